/*
 * Shows the core's matches in a window of its own. The matches, the selected row and the first
 * visible row stay in the core; painting and hit tests read them from there. Sync() is the link
 * between the two: it tells the core how many rows fit and sets the scroll bar, so it runs after a
 * change of size or of matches. One timer watches the owner while the list is shown, another
 * scrolls row by row, and HideList() stops both.
 */
#include "AutoCompleteList.h"

#include "viewer/frame/AutoCompleteCore.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace {

constexpr int kBorder = 1;

} // namespace

// The window has no parent, so its creator must delete it, and the core and the owner must outlive
// it.
CAutoCompleteList::CAutoCompleteList(CAutoCompleteCore &core, QWidget *owner)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
    , m_core(core)
    , m_owner(owner)
    , m_scroll(new QScrollBar(Qt::Vertical, this))
{
    setObjectName(QStringLiteral("1000"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves would arrive only with a button held and the selection could not
    // follow the pointer.
    setMouseTracking(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        m_core.ScrollTo(value);
        update();
    });
    m_check.setInterval(kCheckMs);
    connect(&m_check, &QTimer::timeout, this, &CAutoCompleteList::CheckOwner);
    m_step.setInterval(kScrollStepMs);
    connect(&m_step, &QTimer::timeout, this, [this] {
        // One row per tick: from 2 to 5 the list shows 3, 4 and 5 in turn. It also stops when
        // ScrollTo leaves the first row where it was, or the timer would run on towards a row it
        // cannot reach.
        const int first = m_core.FirstVisible();
        m_core.ScrollTo(first + (m_stepTarget > first ? 1 : -1));
        if (m_core.FirstVisible() == m_stepTarget || m_core.FirstVisible() == first)
            m_step.stop();
        Sync();
        update();
    });
}

void CAutoCompleteList::ScrollStepwise(int from, int to)
{
    m_step.stop();
    // With 51 matches or more the core simply stays where the key put it. The scroll in progress
    // was stopped above, so two targets do not compete.
    if (from == to || m_core.Matches().size() >= kStepwiseBelow)
        return;
    // The core is already at the new row, so it is put back to the old one before the steps begin.
    m_core.ScrollTo(from);
    m_stepTarget = to;
    Sync();
    update();
    m_step.start();
}

int CAutoCompleteList::RowHeight() const
{
    // The two letters cover the height above and below the baseline. Painting, hit tests and the
    // list's height all use this value and must agree.
    return QFontMetrics(font()).boundingRect(QStringLiteral("Hg")).height();
}

void CAutoCompleteList::ShowUnder()
{
    const QPoint below = m_owner->mapToGlobal(QPoint(0, m_owner->height()));
    const int count = int(m_core.Matches().size());
    int width = m_owner->width();
    int height = CAutoCompleteCore::ListHeight(count, RowHeight(), kBorder);
    if (m_userSize.isValid()) {
        // A size chosen by dragging widens the list but does not stretch it past its matches: with
        // 200 chosen and 80 needed, the height is 80.
        width = std::max(width, m_userSize.width());
        height = std::min(height, m_userSize.height());
    }
    setGeometry(below.x(), below.y(), width, height);
    m_ownerRect = m_owner->window()->geometry();
    m_ownerActive = m_owner->window()->isActiveWindow();
    // Called here as well as on resize, because the number of matches can change while the size
    // stays the same.
    Sync();
    show();
    raise();
    m_check.start();
}

void CAutoCompleteList::HideList()
{
    m_check.stop();
    m_step.stop();
    hide();
}

void CAutoCompleteList::Sync()
{
    // A height of 102 with rows of 16 gives (102 - 2) / 16 = 6 whole rows. The lower limits keep a
    // tiny list or a zero row height from giving no rows or a division by zero.
    const int rows = std::max(1, (height() - 2 * kBorder) / std::max(1, RowHeight()));
    m_core.SetRowsFit(rows);
    const int count = int(m_core.Matches().size());
    const bool scrolls = count > rows;
    m_scroll->setVisible(scrolls);
    if (scrolls) {
        const int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The bar ends one bar width above the bottom, which leaves the corner free for the resize
        // grip.
        m_scroll->setGeometry(width() - w - kBorder, kBorder, w, height() - 2 * kBorder - w);
        // Without the blocker, setting the range or value would call the handler that scrolls the
        // core.
        QSignalBlocker block(m_scroll);
        // The value is the first row shown: 20 matches with 6 visible give 0 to 14.
        m_scroll->setRange(0, count - rows);
        m_scroll->setPageStep(rows);
        m_scroll->setValue(m_core.FirstVisible());
    }
    update();
}

int CAutoCompleteList::RowAt(const QPoint &point) const
{
    if (point.y() < kBorder || (m_scroll->isVisible() && point.x() >= m_scroll->x()))
        return -1;
    // With first row 3 and rows of 16, y = 35 gives 3 + 34 / 16 = row 5. Blank space below the
    // last match gives -1.
    const int row = m_core.FirstVisible() + (point.y() - kBorder) / std::max(1, RowHeight());
    return row < m_core.Matches().size() ? row : -1;
}

QRect CAutoCompleteList::GripRect() const
{
    const int s = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QRect(width() - s - kBorder, height() - s - kBorder, s, s);
}

void CAutoCompleteList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette pal = QApplication::palette();
    painter.fillRect(rect(), pal.color(QPalette::Base));
    const int rowHeight = RowHeight();
    const int textWidth = width() - 2 * kBorder - (m_scroll->isVisible() ? m_scroll->width() : 0);
    const QStringList &matches = m_core.Matches();
    // A last row that fits only in part is still drawn; the frame is painted afterwards, over its
    // edge.
    for (int row = m_core.FirstVisible(), y = kBorder;
         row < matches.size() && y < height() - kBorder;
         ++row, y += rowHeight) {
        const QRect r(kBorder, y, textWidth, rowHeight);
        if (row == m_core.Selected()) {
            painter.fillRect(r, pal.color(QPalette::Button));
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, matches.at(row));
    }
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CAutoCompleteList::mouseMoveEvent(QMouseEvent *event)
{
    if (m_sizing) {
        const QPoint delta = event->globalPosition().toPoint() - m_sizeFrom;
        const int minHeight = 2 * kBorder + 3 * style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Measured from the size at the press, not from the last move, so reaching a limit does
        // not shift the grip from the pointer.
        const QSize size(std::max(m_owner->width(), m_sizeStart.width() + delta.x()),
                         std::max(minHeight, m_sizeStart.height() + delta.y()));
        resize(size);
        m_userSize = size;
        return;
    }
    const int row = RowAt(event->position().toPoint());
    if (row >= 0 && row != m_core.Selected()) {
        m_core.Hover(row);
        update();
    }
}

void CAutoCompleteList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        HideList();
        return;
    }
    // Tested before the rows: without a scroll bar the corner lies over a row, and a drag there
    // must not take it.
    if (GripRect().contains(event->position().toPoint())) {
        m_sizing = true;
        m_sizeFrom = event->globalPosition().toPoint();
        m_sizeStart = size();
        return;
    }
    const int row = RowAt(event->position().toPoint());
    if (row >= 0)
        emit rowTaken(row);
}

void CAutoCompleteList::mouseReleaseEvent(QMouseEvent *)
{
    m_sizing = false;
}

void CAutoCompleteList::resizeEvent(QResizeEvent *)
{
    Sync();
}

// The list is a separate window and would stay behind when the owner moves, so the state stored by
// ShowUnder() is compared at each tick.
void CAutoCompleteList::CheckOwner()
{
    // Another application took over when the owner's window was active and is no longer.
    if (!m_owner->isVisible() || m_owner->window()->geometry() != m_ownerRect
        || (m_ownerActive && !m_owner->window()->isActiveWindow()))
        HideList();
}
