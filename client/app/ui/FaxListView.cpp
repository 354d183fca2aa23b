/*
 * Connects the fax lists on screen with their controller in both directions. Clicks, selection
 * changes, menus, the Delete key and drags go from each list to the controller, tagged with the
 * list's id where it matters; the controller in turn uses the view as its clock. One stacked
 * layout holds the picture list and the report lists, so a single list is visible at a time. The
 * report lists exist only after Attach.
 */
#include "client/app/ui/FaxListView.h"

#include "client/app/ui/FaxListCtrl.h"
#include "client/app/ui/ImageListCtrl.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/app/view/FaxListStrings.h"
#include "platform/ui/StringTable.h"

#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QStackedLayout>
#include <QTimer>

#include <span>

using namespace FaxListIds;

namespace {

// The commands of the other context menus, whose texts follow the outbox's in the string
// table, in this order.
constexpr UINT kFurtherMenuCommands[] = {
    ID_REPLY,
    ID_MARK_READ,
    ID_MARK_UNREAD,
    ID_UNDELETE,
};

// Attach makes one report list for each id here; an id that is not in this table leads ShowList to
// the picture list.
constexpr int kListIds[] = {IDC_LIST_SEND,
                            IDC_LIST_RECV,
                            IDC_LIST_DELT,
                            IDC_LIST_PUB_RECV,
                            IDC_LIST_PUB_DELT,
                            IDC_LIST_FOLDER};

} // namespace

// Finds the text by position: the string ids run on without a gap through both tables, so the
// tables and the string table must keep the same order. With n commands in the first table,
// ID_REPLY, unless it is listed there too, gets IDS_MENU_FIRST + n and ID_MARK_READ the id after
// it.
UINT CFaxListView::MenuTextId(UINT command)
{
    UINT text = FaxListStrings::IDS_MENU_FIRST;
    for (const auto &commands :
         {std::span<const UINT>(kSentFaxCommands), std::span<const UINT>(kFurtherMenuCommands)}) {
        for (UINT id : commands) {
            if (id == command)
                return text;
            ++text;
        }
    }
    return 0;
}

QString CFaxListView::MenuText(UINT command)
{
    const UINT text = MenuTextId(command);
    return text ? LoadString(text) : QString();
}

CFaxListView::CFaxListView(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
{
    m_image = new CImageListCtrl(this);
    // The first widget added becomes the current one, so the picture list shows until ShowList
    // picks another.
    m_stack->addWidget(m_image);
}

CFaxListView::~CFaxListView() = default;

// Needs a controller that is not null and outlives the lists' signals, and is meant to be called
// once, since each call makes a new set of lists. The install folder should be set before, because
// SetInstallFolder only stores the path and the icons are loaded at the end of this method.
void CFaxListView::Attach(CFaxListController *controller)
{
    m_controller = controller;
    for (int id : kListIds) {
        auto *list = new CFaxListCtrl(id, controller->Model(id), this);
        m_lists.insert(id, list);
        m_stack->addWidget(list);
        connect(list, &QAbstractItemView::clicked, this, [this, id](const QModelIndex &index) {
            m_controller->OnClick(id, index.row());
        });
        connect(list, &QAbstractItemView::doubleClicked, this, [this, id] {
            m_controller->OnDblClick(id);
        });
        connect(list->selectionModel(),
                &QItemSelectionModel::selectionChanged,
                this,
                [this, id](const QItemSelection &selected, const QItemSelection &) {
                    // Only newly selected rows are looked at. A change that merely deselects gives
                    // -1 and false; one that selects several rows reports the first index of the
                    // selection.
                    const QModelIndexList rows = selected.indexes();
                    m_controller->OnItemChanged(id,
                                                rows.isEmpty() ? -1 : rows.first().row(),
                                                !rows.isEmpty());
                });
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &p) {
            ShowMenu(list, p);
        });
        connect(list, &CFaxListCtrl::deletePressed, this, [this] {
            m_controller->OnCommand(ID_DELETE);
        });
        connect(list, &CFaxListCtrl::dragStarted, this, [this, list, id] {
            // If the controller refuses the drag, the cursor stays as it is until the first move.
            if (m_controller->BeginDrag(id))
                list->setCursor(Qt::ForbiddenCursor);
        });
        connect(list, &CFaxListCtrl::dragMoved, this, [this, list](const QPoint &at) {
            // The locator is first asked without selecting. Only when the controller accepts the
            // folder is it called again to select the item, so a folder that refuses the drop is
            // never marked as the target.
            const int folder = m_folderAt ? m_folderAt(at, false) : -1;
            const bool take = m_controller->CanDropOn(folder);
            if (take && m_folderAt)
                m_folderAt(at, true);
            list->setCursor(take ? Qt::UpArrowCursor : Qt::ForbiddenCursor);
        });
        connect(list, &CFaxListCtrl::dragDropped, this, [this, list](const QPoint &at) {
            list->unsetCursor();
            // A release outside the folders still reaches the controller, with -1, so that it
            // learns that the drag is over.
            m_controller->Drop(m_folderAt ? m_folderAt(at, false) : -1);
        });
    }
    ApplyIcons();
}

CFaxListCtrl *CFaxListView::List(int listId) const
{
    return m_lists.value(listId);
}

void CFaxListView::ShowList(int listId)
{
    CFaxListCtrl *list = m_lists.value(listId);
    if (!list) {
        m_stack->setCurrentWidget(m_image);
        m_image->FitToParent();
        return;
    }
    m_stack->setCurrentWidget(list);
    // A list starts at its top whenever it is shown, and its columns are fitted now because
    // resizeEvent adjusts only the visible list.
    list->scrollToTop();
    list->AdjustColumnWidths();
}

QList<QIcon> CFaxListView::LoadIcons(const QString &file, const QColor &background)
{
    QImage strip(file);
    QList<QIcon> icons;
    if (strip.isNull())
        return icons;
    // In this format each pixel is one 32-bit QRgb, which the cast of the scan line below relies
    // on.
    strip = strip.convertToFormat(QImage::Format_RGB32);
    const QRgb key = qRgb(0xFF, 0x00, 0xFF);
    for (int y = 0; y < strip.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x) {
            // The mask leaves out the alpha byte, so only red, green and blue decide whether a
            // pixel is the key colour.
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[x] = background.rgb();
        }
    }
    // A remainder narrower than 16 pixels is dropped: a strip 40 wide gives icons at 0 and 16, and
    // stops at 32 because 32 + 16 is more than 40.
    for (int x = 0; x + 16 <= strip.width(); x += 16)
        icons.append(QIcon(QPixmap::fromImage(strip.copy(x, 0, 16, 16))));
    return icons;
}

void CFaxListView::ApplyIcons()
{
    // A palette change can arrive before Attach or before the install folder is known; there is
    // nothing to load then.
    if (!m_controller || m_installFolder.isEmpty())
        return;
    m_controller->SetStatusIcons(
        LoadIcons(m_installFolder + u"res/fax_status.png"_qs, palette().color(QPalette::Base)));
    m_controller->SetTitleIcons(LoadIcons(m_installFolder + u"res/list_title_icons.png"_qs,
                                          palette().color(QPalette::Button)));
}

void CFaxListView::ShowMenu(CFaxListCtrl *list, const QPoint &pos)
{
    // Beside the rows indexAt gives an invalid index, so the controller is asked with row -1;
    // resource 0 means that no menu is wanted.
    const CFaxListController::Menu menu = m_controller->ContextMenu(list->ListId(),
                                                                    list->indexAt(pos).row());
    if (menu.resource == 0)
        return;
    QMenu popup(this);
    popup.setObjectName(QString::number(menu.resource));
    for (const auto &entry : menu.entries) {
        QAction *action = popup.addAction(MenuText(entry.id));
        action->setData(entry.id);
        action->setEnabled(entry.enabled);
    }
    // exec waits for the user and returns null when the menu is closed without a choice. The
    // position counts from the viewport, not from the list's frame, hence the mapping through it.
    if (QAction *chosen = popup.exec(list->viewport()->mapToGlobal(pos)))
        m_controller->OnCommand(chosen->data().toUInt());
}

COleDateTime CFaxListView::Now() const
{
    return COleDateTime::GetCurrentTime();
}

void CFaxListView::SetTimer(UINT id, int intervalMs)
{
    // The reference points into the hash, so a timer made below is stored under its id at once. A
    // later call for the same id reuses it, and start on a running timer begins again with the new
    // interval.
    QTimer *&timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] {
            if (m_controller)
                m_controller->OnTimer(id);
        });
    }
    timer->start(intervalMs);
}

void CFaxListView::KillTimer(UINT id)
{
    // The timer is stopped but kept, so the controller may kill it from within its own OnTimer
    // call and set it again later.
    if (QTimer *timer = m_timers.value(id))
        timer->stop();
}

void CFaxListView::changeEvent(QEvent *event)
{
    // The icons have the palette's colours painted in where the key colour was, so new colours
    // mean loading them again.
    if (event->type() == QEvent::PaletteChange)
        ApplyIcons();
    QWidget::changeEvent(event);
}

void CFaxListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (auto *list = qobject_cast<CFaxListCtrl *>(m_stack->currentWidget()))
        list->AdjustColumnWidths();
    else
        m_image->FitToParent();
}
