/*
 * Keeps a separate size for a pane docked left or right, docked at the top or bottom, and
 * floating, and carries these sizes and the pane's place to and from the application's profile.
 * Create must give the bar its frame first: without one CurrentDocking reports floating and the
 * dock state is neither read nor written. Qt's docking signals lead to OnDockingChanged and on to
 * ApplySize, which sets the remembered size and turns on m_tracking. From then on resizeEvent
 * feeds new sizes back into m_state, which SaveState writes out.
 */
#include "common/ui/SizingControlBar.h"

#include "common/ProfileStore.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QTimer>

CSizingControlBar::CSizingControlBar(QWidget *parent)
    : QDockWidget(parent)
{
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // topLevelChanged covers floating and docking again, dockLocationChanged a move to another
    // side, which may need another size.
    connect(this, &QDockWidget::topLevelChanged, this, [this] { OnDockingChanged(); });
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { OnDockingChanged(); });
}

BOOL CSizingControlBar::Create(const QString &title, QMainWindow *parent, UINT id, DWORD style)
{
    if (!parent)
        return FALSE;
    m_frame = parent;
    m_id = id;
    m_style = style;
    setParent(parent);
    setWindowTitle(title);
    // QMainWindow::saveState and restoreState know dock widgets by objectName, so the id must
    // differ from those of the frame's other bars.
    setObjectName(QString::number(id));
    return TRUE;
}

BOOL CSizingControlBar::Create(
    const QString &title, QMainWindow *parent, const QSize &size, BOOL, UINT id, DWORD style)
{
    m_state.SetAllSizes(size);
    return Create(title, parent, id, style);
}

CSizingBarState::Docking CSizingControlBar::CurrentDocking() const
{
    if (isFloating() || !m_frame)
        return CSizingBarState::Float;
    switch (m_frame->dockWidgetArea(const_cast<CSizingControlBar *>(this))) {
    case Qt::LeftDockWidgetArea:
    case Qt::RightDockWidgetArea:
        return CSizingBarState::Vert;
    case Qt::TopDockWidgetArea:
    case Qt::BottomDockWidgetArea:
        return CSizingBarState::Horz;
    default:
        return CSizingBarState::Float;
    }
}

void CSizingControlBar::LoadState(const QString &profileName)
{
    if (CProfileStore *store = AppProfile()) {
        m_state.LoadState(*store, profileName, int(m_id));
        // Without a frame this takes the floating branch, so m_frame is not touched.
        ApplySize();
    }
}

void CSizingControlBar::SaveState(const QString &profileName)
{
    if (CProfileStore *store = AppProfile()) {
        // A hidden bar, or one that has had no size applied yet, would overwrite a good remembered
        // size, so m_state is then written as it stands.
        if (isVisible() && m_tracking)
            m_state.SetSize(CurrentDocking(), size());
        m_state.SaveState(*store, profileName, int(m_id));
    }
}

namespace {

// The dock bars' ids for the sides of the frame.
constexpr int kDockBarTop = 0xE81B;
constexpr int kDockBarLeft = 0xE81C;
constexpr int kDockBarRight = 0xE81D;
constexpr int kDockBarBottom = 0xE81E;

// Profile "Main" and id 7 give "Main-Bar7"; loading and saving must build the same name.
QString DockSection(const QString &profileName, UINT id)
{
    return QStringLiteral("%1-Bar%2").arg(profileName).arg(id);
}

} // namespace

void CSizingControlBar::LoadDockState(const QString &profileName)
{
    CProfileStore *store = AppProfile();
    if (!store || !m_frame)
        return;
    const QString section = DockSection(profileName, m_id);
    const int dockId = store->GetProfileInt(section, QStringLiteral("MRUDockID"), 0);
    if (store->GetProfileInt(section, QStringLiteral("Floating"), 0) != 0) {
        setFloating(true);
        move(store->GetProfileInt(section, QStringLiteral("XPos"), x()),
             store->GetProfileInt(section, QStringLiteral("YPos"), y()));
        return;
    }
    Qt::DockWidgetArea area = Qt::NoDockWidgetArea;
    switch (dockId) {
    case kDockBarTop:
        area = Qt::TopDockWidgetArea;
        break;
    case kDockBarLeft:
        area = Qt::LeftDockWidgetArea;
        break;
    case kDockBarRight:
        area = Qt::RightDockWidgetArea;
        break;
    case kDockBarBottom:
        area = Qt::BottomDockWidgetArea;
        break;
    default:
        return; // nothing stored, or a value of no side
    }
    // A side the bar may not dock on is not taken.
    if (!isAreaAllowed(area))
        return;
    setFloating(false);
    m_frame->addDockWidget(area, this);
}

void CSizingControlBar::SaveDockState(const QString &profileName) const
{
    CProfileStore *store = AppProfile();
    if (!store || !m_frame)
        return;
    const QString section = DockSection(profileName, m_id);
    int dockId = 0;
    switch (m_frame->dockWidgetArea(const_cast<CSizingControlBar *>(this))) {
    case Qt::TopDockWidgetArea:
        dockId = kDockBarTop;
        break;
    case Qt::LeftDockWidgetArea:
        dockId = kDockBarLeft;
        break;
    case Qt::RightDockWidgetArea:
        dockId = kDockBarRight;
        break;
    case Qt::BottomDockWidgetArea:
        dockId = kDockBarBottom;
        break;
    default:
        break;
    }
    store->WriteProfileInt(section, QStringLiteral("Floating"), isFloating() ? 1 : 0);
    // With no side to report, the stored MRUDockID is left alone and not overwritten with 0.
    if (dockId != 0)
        store->WriteProfileInt(section, QStringLiteral("MRUDockID"), dockId);
    if (isFloating()) {
        store->WriteProfileInt(section, QStringLiteral("XPos"), x());
        store->WriteProfileInt(section, QStringLiteral("YPos"), y());
    }
}

// The minimum goes first because a resize is held to it. A bar at the left or right has its width
// set, one at the top or bottom its height; the frame's layout decides the other dimension.
void CSizingControlBar::ApplySize()
{
    m_docking = CurrentDocking();
    const QSize size = m_state.Size(m_docking);
    setMinimumSize(m_state.MinSize(m_docking));
    if (m_docking == CSizingBarState::Vert)
        m_frame->resizeDocks({this}, {size.width()}, Qt::Horizontal);
    else if (m_docking == CSizingBarState::Horz)
        m_frame->resizeDocks({this}, {size.height()}, Qt::Vertical);
    else
        resize(size);
    m_tracking = true;
}

void CSizingControlBar::OnDockingChanged()
{
    if (m_frame)
        ApplySize();
}

void CSizingControlBar::closeEvent(QCloseEvent *event)
{
    // Only the bar's own close button hides it.
    event->ignore();
}

void CSizingControlBar::resizeEvent(QResizeEvent *event)
{
    QDockWidget::resizeEvent(event);
    // When the bar moves, a resize may arrive before OnDockingChanged has updated m_docking; the
    // comparison keeps that size out of the old docking's entry.
    if (m_tracking && isVisible() && CurrentDocking() == m_docking)
        m_state.SetSize(m_docking, size());
}
