/*
 * Gives the tooltip engine a real window and feeds it input. An event filter on the whole
 * application picks out the events of the owner and of the tip, turns a mouse move into a tool
 * through FindTool, and relays it; the engine answers through the host calls at the end, which run
 * timers and show, move or hide the widget. Nothing is relayed until Create has succeeded. The
 * engine's picture is fetched at paint time, and a redraw message makes the next paint an opaque
 * one.
 */
#include "viewer/controls/ui/PPToolTip.h"

#include "platform/messages/Messages.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimerEvent>
#include <QToolBar>

CPPToolTip::CPPToolTip(ITextMeasurer *measurer)
    : QWidget(nullptr,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                  | Qt::WindowDoesNotAcceptFocus)
    , m_engine(*this, measurer)
{
    // Showing the tip must not activate it, or the owner would lose the keyboard while the user
    // types.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Lets the alpha of the engine's picture reach the screen; paintEvent relies on it.
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over a link.
    setMouseTracking(true);
}

CPPToolTip::~CPPToolTip()
{
    // The filter and the engine's set-up exist only after a successful Create. Both are undone
    // here, while the engine's host is still whole.
    if (m_created) {
        qApp->removeEventFilter(this);
        m_engine.Destroy();
    }
    DestroyHandle();
}

bool CPPToolTip::Create(QWidget *parent, bool balloon)
{
    if (m_created)
        return false;
    m_owner = parent;
    // The flags are passed again because setParent with the parent alone resets them, and the tip
    // would become a child drawn inside its parent.
    if (parent)
        setParent(parent, windowFlags());
    // On failure m_created stays false, so no filter is installed and ShowHelpTooltip does
    // nothing.
    if (!CreateHandle(false, this))
        return false;
    m_created = true;
    m_engine.Create(balloon);
    // Needs the handle made above: the renderer's redraw requests are addressed to it and arrive
    // in WindowProc.
    m_engine.Renderer().SetRedrawTarget(GetSafeHwnd(), RedrawMessage, 0);
    // On the application the filter sees the events of every widget, children of the owner
    // included; Relayed narrows them down.
    qApp->installEventFilter(this);
    // A tip stays above other windows, so it has to go when the application stops being active.
    // With this as context, the connection ends with the widget.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive)
            m_engine.RelayPop();
    });
    return true;
}

void CPPToolTip::ShowHelpTooltip(const QPoint &point, const QString &text, uint32_t icon)
{
    if (m_created)
        m_engine.ShowHelpTooltip(point, text, icon);
}

void CPPToolTip::HideTooltip()
{
    m_engine.HideTooltip();
}

void CPPToolTip::Pop()
{
    m_engine.Pop();
}

void CPPToolTip::SetNotify(HWND target)
{
    if (!target) {
        m_engine.SetNotify({});
        return;
    }
    // SendMessage returns only when the target has handled the message. The pointers therefore
    // stay valid throughout, and changes to point and record are in place when the engine goes on.
    m_engine.SetNotify([target](quintptr tool, QPoint &point, CToolTipEngine::ToolRecord &record) {
        Notify notify;
        notify.toolWindow = tool;
        notify.point = &point;
        notify.record = &record;
        SendMessage(target, NotifyMessage, 0, reinterpret_cast<LPARAM>(&notify));
    });
}

void CPPToolTip::AddTool(QWidget *window, const QString &text, const QRect &bounds)
{
    if (!window)
        return;
    CToolTipEngine::ToolRecord record;
    record.text = text;
    record.bounds = bounds;
    // Records keep the order they were added in; where rectangles overlap, FindTool returns the
    // earliest.
    m_tools[window].push_back(record);
}

void CPPToolTip::AddToolBar(QToolBar *toolBar)
{
    if (toolBar && !m_toolBars.contains(toolBar))
        m_toolBars.push_back(toolBar);
}

void CPPToolTip::RemoveAllTools()
{
    m_tools.clear();
    m_toolBars.clear();
}

std::optional<CToolTipEngine::ToolHit> CPPToolTip::FindTool(const QPoint &global)
{
    QWidget *under = QApplication::widgetAt(global);
    for (const QPointer<QToolBar> &bar : m_toolBars) {
        // A deleted toolbar reads as null. Requiring the cursor's widget to be the bar or inside
        // it keeps a bar covered by another window from answering.
        if (!bar || !under || (under != bar && !bar->isAncestorOf(under)))
            continue;
        const QPoint local = bar->mapFromGlobal(global);
        QAction *action = bar->actionAt(local);
        // Over a gap or a separator the search goes on, so the toolbar can still be found as a
        // plain tool below.
        if (!action || action->isSeparator())
            continue;
        CToolTipEngine::ToolHit hit;
        hit.window = quintptr(bar.data());
        hit.bounds = bar->actionGeometry(action);
        hit.record.bounds = hit.bounds;
        // Lines count from 0, so 1 is the second. Action data that is no number gives command id
        // 0.
        hit.record.text = m_engine.Renderer().GetStringResourceLine(action->data().toInt(), 1);
        return hit;
    }
    // The widget under the cursor, or the nearest enabled window above it that has tools.
    for (QWidget *w = under; w; w = w->parentWidget()) {
        if (!w->isEnabled())
            continue;
        const auto found = m_tools.constFind(w);
        if (found == m_tools.constEnd())
            continue;
        const QList<CToolTipEngine::ToolRecord> &records = *found;
        // A lone record with an empty rectangle stands for the whole window. Among several records
        // a default QRect contains no point and is never hit.
        if (records.size() == 1 && records.front().bounds.isEmpty())
            return CToolTipEngine::ToolHit{quintptr(w), QRect(), records.front()};
        // For example, in a view scrolled down by 200, a cursor 30 below the top is looked up at
        // 230.
        QPoint local = w->mapFromGlobal(global);
        // A scrolling view's tools are in its content's coordinates.
        if (const auto *view = qobject_cast<const QAbstractScrollArea *>(w))
            local += QPoint(view->horizontalScrollBar()->value(),
                            view->verticalScrollBar()->value());
        for (const CToolTipEngine::ToolRecord &record : records)
            if (record.bounds.contains(local))
                return CToolTipEngine::ToolHit{quintptr(w), record.bounds, record};
        // The nearest window with tools decides: when none of its rectangles is hit, its parents
        // are not asked.
        return std::nullopt;
    }
    return std::nullopt;
}

CToolTipEngine::InspectedWindow CPPToolTip::Describe(const QWidget *widget) const
{
    CToolTipEngine::InspectedWindow w;
    w.className = QString::fromLatin1(widget->metaObject()->className());
    w.title = widget->windowTitle();
    // A window id only for a native window; asking for one would make the widget native.
    w.handle = widget->internalWinId() ? quint32(widget->internalWinId()) : 0;
    w.controlId = widget->objectName();
    w.styles = quint32(widget->windowFlags());
    w.rect = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // The cast only matches the hash's key type; the widget is looked up, not changed.
    w.hasTooltip = m_tools.contains(const_cast<QWidget *>(widget));
    return w;
}

bool CPPToolTip::Relayed(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    // m_owner clears itself when the owner is deleted, leaving only the tip's own events.
    // isAncestorOf stays within one window, so a dialog opened from the owner is not watched.
    return widget == this || (m_owner && (widget == m_owner || m_owner->isAncestorOf(widget)));
}

bool CPPToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_created || !Relayed(watched))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (m_engine.InspectorMode()) {
            const QWidget *under = QApplication::widgetAt(global);
            // The tip itself is left out, or the inspector would describe its own window.
            if (under && under->window() != this) {
                const QWidget *owner = under->parentWidget();
                m_engine.RelayInspectorMove(global,
                                            quintptr(this),
                                            CToolTipEngine::InspectorText(Describe(under),
                                                                          owner ? std::optional(
                                                                              Describe(owner))
                                                                                : std::nullopt,
                                                                          global));
            }
            break;
        }
        // The second argument tells the engine that the mouse is on the tip and not on the owner.
        m_engine.RelayMouseMove(global, watched == this, FindTool(global));
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // A left click counts only on the tip; elsewhere it is the owner's business.
            if (watched == this) {
                m_engine.RelayClickOnTip(mapFromGlobal(mouse->globalPosition().toPoint()));
                // The click ends here; every other relayed event still reaches its widget.
                return true;
            }
            break;
        }
        m_engine.RelayPop();
        break;
    }
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        m_engine.RelayPop();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CPPToolTip::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(m_engine.SetCursor(event->position().toPoint()) ? Qt::PointingHandCursor
                                                              : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void CPPToolTip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Source mode replaces the pixels, alpha included, instead of blending the picture over what
    // was there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, m_engine.RenderTip(m_opaqueOnce));
    // The flag holds for a single paint; the next one has the usual opacity again.
    m_opaqueOnce = false;
}

void CPPToolTip::timerEvent(QTimerEvent *event)
{
    // Translates Qt's timer id back to the engine's. A QBasicTimer repeats, so the engine gets
    // ticks until it calls KillTimer.
    for (auto &[id, timer] : m_timers) {
        if (timer.timerId() == event->timerId()) {
            m_engine.OnTimer(id);
            return;
        }
    }
    QWidget::timerEvent(event);
}

LRESULT CPPToolTip::WindowProc(MSG &msg)
{
    // A link under the mouse changed: drawn again at full opacity.
    if (msg.message == RedrawMessage && m_engine.RedrawOnRequest() && isVisible()) {
        // update only schedules a paint, so the request is kept in a flag until paintEvent runs.
        m_opaqueOnce = true;
        update();
    }
    return 0;
}

void CPPToolTip::SetTimer(int id, int ms)
{
    // The first use of an id creates its timer; starting a running one restarts it with the new
    // interval.
    m_timers[id].start(ms, this);
}

void CPPToolTip::KillTimer(int id)
{
    // An id that was never set is ignored. A stopped timer stays in the map for the next SetTimer.
    const auto found = m_timers.find(id);
    if (found != m_timers.end())
        found->second.stop();
}

QPoint CPPToolTip::CursorPos()
{
    return QCursor::pos();
}

QRect CPPToolTip::VirtualScreen()
{
    QRect all;
    // Two 1920 x 1080 screens side by side give 3840 x 1080; a screen left of the primary one
    // makes the left edge negative.
    for (const QScreen *screen : QGuiApplication::screens())
        all = all.united(screen->geometry());
    // With no screen at all, placement still gets a rectangle to work in.
    return all.isEmpty() ? QRect(0, 0, 800, 600) : all;
}

void CPPToolTip::ShowWindow(const QRect &rect, const QRegion &shape)
{
    // Place and shape are set before show, so the tip does not flash up with its previous ones.
    // The final update covers a tip already visible, which show alone would not repaint.
    setGeometry(rect);
    setMask(shape);
    show();
    raise();
    update();
}

void CPPToolTip::MoveWindow(const QPoint &topLeft)
{
    move(topLeft);
}

void CPPToolTip::HideWindow()
{
    hide();
}

bool CPPToolTip::IsWindowVisible()
{
    return isVisible();
}

void CPPToolTip::Repaint()
{
    update();
}
