#include "common/ui/SizingControlBar.h"

#include "common/ProfileStore.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QTimer>

CSizingControlBar::CSizingControlBar(QWidget *parent)
    : QDockWidget(parent)
{
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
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
        ApplySize();
    }
}

void CSizingControlBar::SaveState(const QString &profileName)
{
    if (CProfileStore *store = AppProfile()) {
        if (isVisible() && m_tracking)
            m_state.SetSize(CurrentDocking(), size());
        m_state.SaveState(*store, profileName, int(m_id));
    }
}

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
    if (m_tracking && isVisible() && CurrentDocking() == m_docking)
        m_state.SetSize(m_docking, size());
}
