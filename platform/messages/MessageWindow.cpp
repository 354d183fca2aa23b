/*
 * Carries messages from Qt's event loop to WindowProc. Each window with a handle has a port, a
 * QObject on the window's thread; posted messages, sends, invoked functions and timers reach the
 * port as Qt events, and all but the invoked functions end in Dispatch. The port can outlive its
 * window when the handle is destroyed from inside WindowProc, so it is detached first and deleted
 * once no dispatch is running.
 */
#include "MessageWindow.h"

#include "platform/messages/EventHandOff.h"
#include "platform/messages/WindowPort.h"
#include "platform/messages/WindowTable.h"

#include <QThread>
#include <QTimerEvent>

namespace {

QEvent::Type registered()
{
    return static_cast<QEvent::Type>(QEvent::registerEventType());
}

} // namespace

QEvent::Type CPostedMsgEvent::EventType()
{
    static const Type type = registered();
    return type;
}

QEvent::Type CSentMsgEvent::EventType()
{
    static const Type type = registered();
    return type;
}

QEvent::Type CInvokeEvent::EventType()
{
    static const Type type = registered();
    return type;
}

LRESULT CWindowPort::Dispatch(MSG &msg)
{
    if (m_detached || !m_window)
        return 0;
    ++m_depth;
    // WindowProc may destroy the handle or start a nested dispatch, so the depth is counted. If
    // the handle goes at depth 2, the inner return leaves depth 1 and the port stays; the outer
    // return reaches 0 and schedules the deletion.
    const LRESULT result = m_window->WindowProc(msg);
    --m_depth;
    if (m_detached && m_depth == 0)
        deleteLater();
    return result;
}

void CWindowPort::Detach()
{
    m_detached = true;
    m_window = nullptr;
    for (const auto &timer : m_timers)
        killTimer(timer.second);
    m_timers.clear();
}

void CWindowPort::StartTimer(UINT_PTR id, UINT elapseMs)
{
    if (m_detached)
        return;
    // Without this a restart would overwrite the map entry and leave the old Qt timer running with
    // nothing to stop it by.
    StopTimer(id);
    // Qt never queues a second timer event for a timer that is already due: the platform's
    // coalescing of WM_TIMER comes with it.
    m_timers[id] = startTimer(int(std::min<UINT>(elapseMs, 0x7FFFFFFF)), Qt::PreciseTimer);
}

bool CWindowPort::StopTimer(UINT_PTR id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return false;
    killTimer(found->second);
    m_timers.erase(found);
    return true;
}

bool CWindowPort::event(QEvent *event)
{
    EventHandOffAcquire(event);
    const QEvent::Type type = event->type();
    if (type == CPostedMsgEvent::EventType()) {
        Dispatch(static_cast<CPostedMsgEvent *>(event)->m_msg);
        return true;
    }
    if (type == CSentMsgEvent::EventType()) {
        auto *sent = static_cast<CSentMsgEvent *>(event);
        if (m_detached) {
            sent->m_call->Fail();
        } else if (sent->m_call->Claim()) {
            // Only a claimed call runs the handler; when the claim fails, the message is dropped
            // unhandled.
            sent->m_call->Complete(Dispatch(sent->m_msg));
        }
        return true;
    }
    if (type == CInvokeEvent::EventType()) {
        static_cast<CInvokeEvent *>(event)->m_fn();
        return true;
    }
    if (type == QEvent::Timer) {
        const int qtId = static_cast<QTimerEvent *>(event)->timerId();
        for (const auto &timer : m_timers) {
            if (timer.second == qtId) {
                // The map goes from the window's timer id to Qt's, hence the search by value. The
                // loop must end after Dispatch, since the handler may start or stop timers and so
                // change the map under the iterator.
                MSG msg(m_window ? m_window->m_hWnd : 0, WM_TIMER, timer.first, 0);
                Dispatch(msg);
                return true;
            }
        }
        return true;
    }
    return QObject::event(event);
}

CMessageWindow::CMessageWindow() = default;

CMessageWindow::~CMessageWindow()
{
    DestroyHandle();
}

BOOL CMessageWindow::CreateHandle(bool topLevel, QObject *object)
{
    if (m_hWnd)
        return FALSE;
    auto *port = new CWindowPort(this);
    const HWND hwnd = CWindowTable::Instance().Add(port, object, topLevel);
    if (!hwnd) {
        delete port;
        return FALSE;
    }
    m_port = port;
    m_hWnd = hwnd;
    return TRUE;
}

void CMessageWindow::DestroyHandle()
{
    if (!m_hWnd)
        return;
    // Out of the table first, so that no other thread can find the port while it is being taken
    // down.
    CWindowTable::Instance().Remove(m_hWnd);
    m_hWnd = 0;
    CWindowPort *port = m_port;
    m_port = nullptr;
    port->Detach();
    // Deleting the port drops its pending events: payloads are freed, senders released.
    // Inside WindowProc the port is still on the stack; it goes when the dispatch returns.
    if (!port->IsDispatching())
        delete port;
}
