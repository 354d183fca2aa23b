/*
 * Shows a report model's rows in a flat tree view and turns mouse and key input into calls on that
 * model. Row changes arrive through the model's signals, go to the pacer, and are either painted
 * at once or held until a single-shot timer releases them; painting reports its cost back. Editing
 * runs in a loop: the view asks the model to start or end an edit, and the model's signals show or
 * hide the one line edit shared by the cells. The constructor's order matters, because Qt calls
 * slots in the order they were connected.
 */
#include "common/ui/ReportCtrl.h"

#include "platform/messages/MessageWindow.h"
#include "platform/messages/Messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Gives the view the check-box rectangle exactly as the delegate lays it out.
class CheckDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Fills a copy of the option, since initStyleOption sets the flag that tells whether the item
    // has a check box. An empty rectangle contains no point, so a click there is no check.
    QRect CheckRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator))
            return {};
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    }
};

// A header whose column images sit on the right of the title unless the list asks for the left.
class ReportHeader : public QHeaderView
{
public:
    ReportHeader(CReportModel *model, QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
        , m_model(model)
    {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        option->iconAlignment = (m_model->IsHeaderImageLeft(logicalIndex) ? Qt::AlignLeft
                                                                          : Qt::AlignRight)
                                | Qt::AlignVCenter;
    }

private:
    CReportModel *m_model;
};

// Names a click as a Windows mouse message for UserSetCheck. Buttons other than right and middle
// count as the left.
UINT ButtonMessage(Qt::MouseButton button, bool doubleClick)
{
    switch (button) {
    case Qt::RightButton:
        return doubleClick ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
    case Qt::MiddleButton:
        return doubleClick ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
    default:
        return doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    }
}

} // namespace

CReportCtrl::CReportCtrl(QWidget *parent)
    : CReportCtrl(parent, nullptr)
{}

CReportCtrl::CReportCtrl(QWidget *parent, CReportModel *model)
    : QTreeView(parent)
    , m_model(model ? model : new CReportModel(this))
{
    // Connected before the view's own handlers, which ask for the repaints this may hold. The
    // changed cells come through dataChanged.
    m_clock.start();
    m_release = new QTimer(this);
    m_release->setSingleShot(true);
    connect(m_release, &QTimer::timeout, this, &CReportCtrl::ReleaseRepaint);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &CReportCtrl::RowsChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CReportCtrl::RowsChanged);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &CReportCtrl::RowsChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &CReportCtrl::RowsChanged);

    setItemDelegate(new CheckDelegate(this));
    setHeader(new ReportHeader(m_model, this));
    setModel(m_model);
    // setModel has just made a selection model of its own. Replacing it does not delete it, so it
    // is kept aside and deleted once the model's own selection is in use.
    QItemSelectionModel *own = selectionModel();
    setSelectionModel(m_model->SelectionModel());
    delete own;
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    // Must follow setSortingEnabled, which switches clicking off along with sorting. Without
    // clickable sections the header sends no sectionClicked, and the handler below would not run.
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);

    m_editor = new QLineEdit(viewport());
    m_editor->hide();
    m_editor->installEventFilter(this);
    m_model->SetEditorText([this] { return m_editor->text(); });
    // The parent is looked up for each notice, so moving the control to another window needs no
    // new callback. With no handle found the answer is 0.
    m_model->SetNotify([this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        const HWND parent = GetParentHandle();
        return parent ? SendMessage(parent, message, wParam, lParam) : 0;
    });
    m_model->SysColorChange(CReportModel::FromQColor(palette().color(QPalette::Text)),
                            CReportModel::FromQColor(palette().color(QPalette::Base)));

    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        UpdateSortable();
        m_model->OnColumnClick(column);
    });
    // Connected after setModel, so the header has already added its sections when this sizes them.
    // A column asked for at 100 pixels whose title needs 120 gets 120.
    connect(m_model, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex &, int first, int last) {
        // Never narrower than the column's title.
        for (int c = first; c <= last; ++c)
            header()->resizeSection(c, std::max({0, m_model->GetColumnWidth(c), TitleWidth(c)}));
    });
    connect(m_model, &CReportModel::editStarted, this, &CReportCtrl::ShowEditor);
    connect(m_model, &CReportModel::editEnded, this, &CReportCtrl::HideEditor);
}

// Both callbacks capture this view. A caller's model lives on after it, and the view's own model,
// a QObject child, is deleted only after this body, so they are cleared here for either.
CReportCtrl::~CReportCtrl()
{
    // The model outlives the callbacks into this view otherwise.
    m_model->SetEditorText({});
    m_model->SetNotify({});
}

HWND CReportCtrl::GetParentHandle() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *window = dynamic_cast<CMessageWindow *>(w)) {
            if (window->GetSafeHwnd())
                return window->GetSafeHwnd();
        }
    }
    return 0;
}

void CReportCtrl::SetGridLines(BOOL on)
{
    m_gridLines = on;
    viewport()->update();
}

// Asks the pacer whether a change may show now. If not, the change is added to what is held, as a
// range of cells or as the whole list. HoldsAll is compared before and after adding, so the
// viewport's updates are switched off once per hold.
bool CReportCtrl::PaceChange(const QRect *cells)
{
    // A hidden list paints nothing to hold.
    if (!isVisible())
        return true;
    const bool wasHeld = m_pacer.IsHeld();
    if (m_pacer.Change(m_clock.elapsed()))
        return true;
    const bool heldAll = m_pacer.HoldsAll();
    if (cells)
        m_pacer.HoldCells(*cells);
    else
        m_pacer.HoldAll();
    // Updates asked for while they are off are dropped; turning them on repaints the whole list.
    if (m_pacer.HoldsAll() && !heldAll)
        viewport()->setUpdatesEnabled(false);
    // The first held change starts the timer; later ones join the same release instead of starting
    // another.
    if (!wasHeld)
        m_release->start(int(m_pacer.DueIn(m_clock.elapsed())));
    return false;
}

void CReportCtrl::ReleaseRepaint()
{
    const bool all = m_pacer.HoldsAll();
    const QList<QRect> cells = m_pacer.HeldCells();
    m_pacer.Release(m_clock.elapsed());
    if (all) {
        viewport()->setUpdatesEnabled(true);
        return;
    }
    // No row came or went since these were held (that holds everything): they are where they were.
    for (const QRect &c : cells)
        QTreeView::dataChanged(m_model->index(c.top(), c.left()),
                               m_model->index(c.bottom(), c.right()));
}

// PaceChange runs before HoldsAll is read, so this change is already counted. Cells held on their
// own are not passed to the base now; ReleaseRepaint sends them later, calling the base directly
// so that they are not paced a second time. An invalid index goes straight to the base.
void CReportCtrl::dataChanged(const QModelIndex &topLeft,
                              const QModelIndex &bottomRight,
                              const QList<int> &roles)
{
    const QRect cells(QPoint(topLeft.column(), topLeft.row()),
                      QPoint(bottomRight.column(), bottomRight.row()));
    // Held with the whole list, the view's updates go nowhere until the list is repainted.
    if (!topLeft.isValid() || !bottomRight.isValid() || PaceChange(&cells) || m_pacer.HoldsAll())
        QTreeView::dataChanged(topLeft, bottomRight, roles);
}

bool CReportCtrl::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return QTreeView::viewportEvent(event);
    const qint64 start = m_clock.elapsed();
    const bool handled = QTreeView::viewportEvent(event);
    m_pacer.Painted(start, m_clock.elapsed() - start);
    return handled;
}

// Refreshed before a sort or a header click is passed on, since callers can change the header
// through GetHeaderCtrl without the model being told.
void CReportCtrl::UpdateSortable()
{
    // A list without a header, or with a header that cannot be clicked, is not sortable.
    m_model->SetSortable(!isHeaderHidden() && header()->sectionsClickable());
}

void CReportCtrl::SortItems(int column, BOOL ascending)
{
    UpdateSortable();
    m_model->SortItems(column, ascending);
}

// The check box is laid out within option.rect, so the cell's place must be filled in first. An
// item delegate of another class gives an empty rectangle.
QRect CReportCtrl::CheckRect(const QModelIndex &index) const
{
    auto *delegate = dynamic_cast<CheckDelegate *>(itemDelegate());
    if (!delegate)
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return delegate->CheckRect(option, index);
}

void CReportCtrl::mousePressEvent(QMouseEvent *event)
{
    HandleButton(event, false);
}

void CReportCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    HandleButton(event, true);
}

// A first click selects a row, a second click on the selected row edits the cell; a click on
// a check box changes it as the list's check style allows.
void CReportCtrl::HandleButton(QMouseEvent *event, bool doubleClick)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const int row = index.isValid() ? index.row() : -1;
    const int column = index.isValid() ? index.column() : -1;
    const bool left = event->button() == Qt::LeftButton;
    // The states are read before the base handler runs, because that handler selects and focuses
    // the clicked row. Read afterwards, a first click on an unselected row 3 would look like a
    // second one and open the editor.
    const int states = m_model->GetItemStates(row);
    const bool wasChecked = (states & RC_ITEM_CHECKED) != 0;
    const bool wasEditing = m_model->IsEditing();
    const bool wasSelectedAndFocused = left && (states & RC_ITEM_SELECTED)
                                       && (states & RC_ITEM_FOCUSED);
    const bool onCheckBox = left && row >= 0 && m_model->GetCheckStyle() != 0
                            && CheckRect(index).contains(pos);
    // Commits the open edit before the click moves the selection.
    m_model->EndEdit(TRUE);

    if (doubleClick)
        QTreeView::mouseDoubleClickEvent(event);
    else
        QTreeView::mousePressEvent(event);

    BOOL evaluated = FALSE;
    if (onCheckBox)
        evaluated
            = m_model->UserSetCheck(row, !wasChecked, ButtonMessage(event->button(), doubleClick));
    // A click that ended another edit, or that the check box used up, starts none. A click on row
    // 3 while it is selected and focused edits the cell under the pointer.
    if (m_model->IsEditable() && left && !evaluated && !wasEditing && wasSelectedAndFocused)
        m_model->StartEdit(row, column);
}

void CReportCtrl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier))
        m_model->SetAllItemStates(RC_ITEM_UNSELECTED, RC_ITEM_SELECTED);
    // Qt toggles the current row's check box with Space; the list never does.
    if (event->key() == Qt::Key_Space && !m_model->IsEditing()) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool CReportCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress && m_model->IsEditing())
        return EditorKey(static_cast<QKeyEvent *>(event));
    return QTreeView::eventFilter(watched, event);
}

bool CReportCtrl::EditorKey(QKeyEvent *event)
{
    const int row = m_model->GetEditRow();
    const int column = m_model->GetEditColumn();
    switch (event->key()) {
    case Qt::Key_Tab: {
        m_model->EndEdit(TRUE);
        // Wraps within the row: of three columns, 0 leads to 1, and 2 leads back to 0.
        const int next = column + 1 < m_model->GetColumnCount() ? column + 1 : 0;
        m_model->StartEdit(row, next);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_model->EndEdit(TRUE);
        return true;
    case Qt::Key_Escape:
        m_model->EndEdit(FALSE);
        return true;
    case Qt::Key_Up:
        // On the first row the key is left to the line edit and the edit goes on.
        if (row <= 0)
            return false;
        m_model->EndEdit(TRUE);
        // Scrolled before StartEdit, because ShowEditor places the line edit where the cell is at
        // that moment.
        scrollTo(m_model->index(row - 1, column));
        m_model->StartEdit(row - 1, column);
        return true;
    case Qt::Key_Down:
        if (row >= m_model->GetItemCount() - 1)
            return false;
        m_model->EndEdit(TRUE);
        scrollTo(m_model->index(row + 1, column));
        m_model->StartEdit(row + 1, column);
        return true;
    default:
        return false;
    }
}

void CReportCtrl::ShowEditor(int row, int column)
{
    const QModelIndex index = m_model->index(row, column);
    QRect rect = visualRect(index);
    if (column > 0 && m_model->GetItemImage(row, column) >= 0)
        rect.adjust(16, 0, 0, 0);
    const int format = m_model->GetColumnFormat(column);
    m_editor->setAlignment(format == 1 ? Qt::AlignHCenter
                                       : (format == 2 ? Qt::AlignRight : Qt::AlignLeft));
    m_editor->setFont(font());
    m_editor->setGeometry(rect);
    m_editor->setText(m_model->GetItemText(row, column));
    m_editor->show();
    m_editor->selectAll();
    m_editor->setFocus(Qt::OtherFocusReason);
}

void CReportCtrl::HideEditor()
{
    // Asked before hiding, which takes the focus away. The list takes it back only if the editor
    // had it, so an edit ended from another control does not pull the focus here.
    const bool hadFocus = m_editor->hasFocus();
    m_editor->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void CReportCtrl::ResizeColumns(int total)
{
    if (total < 1)
        total = viewport()->width();
    QVector<int> widths;
    QVector<int> minimums;
    for (int c = 0; c < m_model->GetColumnCount(); ++c) {
        widths.append(header()->sectionSize(c));
        minimums.append(std::max({0, m_model->GetMinColumnWidth(c), TitleWidth(c)}));
    }
    const QVector<int> spread = CReportModel::SpreadWidths(widths, minimums, total);
    for (int c = 0; c < spread.size(); ++c)
        header()->resizeSection(c, spread[c]);
}

// Adds up the text, a margin on either side and room for the sort mark: a title of 60 pixels with
// margins of 4 and a mark of 16 needs 84. An empty title needs nothing.
int CReportCtrl::TitleWidth(int column) const
{
    const QString title = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (title.isEmpty())
        return 0;
    return header()->fontMetrics().horizontalAdvance(title)
           + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin)
           + style()->pixelMetric(QStyle::PM_HeaderMarkSize);
}

void CReportCtrl::AdjustColumnWidths()
{
    // Must come first, because ResizeColumns(0) spreads the columns over the viewport's width.
    // Without a parent only the columns change.
    if (QWidget *parent = parentWidget())
        setGeometry(parent->rect());
    ResizeColumns(0);
}

void CReportCtrl::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        m_model->SysColorChange(CReportModel::FromQColor(palette().color(QPalette::Text)),
                                CReportModel::FromQColor(palette().color(QPalette::Base)));
    }
}

void CReportCtrl::drawRow(QPainter *painter,
                          const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    // The base paints first, so the row's background does not cover the lines.
    QTreeView::drawRow(painter, option, index);
    if (!m_gridLines)
        return;
    painter->save();
    painter->setPen(palette().color(QPalette::Midlight));
    const QRect r = option.rect;
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    for (int c = 0; c < header()->count(); ++c) {
        // The last pixel of the section, with horizontal scrolling counted in: a section at 100
        // that is 80 wide gets its line at 179.
        const int x = header()->sectionViewportPosition(c) + header()->sectionSize(c) - 1;
        painter->drawLine(x, r.top(), x, r.bottom());
    }
    painter->restore();
}
