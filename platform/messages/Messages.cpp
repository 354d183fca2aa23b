/*
 * Routes each call to the place where its target lives. A window is looked for first in this
 * process's window table, then in the session's registry, whose record names the endpoint that
 * reaches the owning process. Calls about the current thread, and timers without a window, go to
 * that thread's own queue. Posts return once queued, while sends run the handler directly or wait
 * for another thread or process to answer.
 */
#include "Messages.h"

#include "platform/messages/MsgEndpoint.h"
#include "platform/messages/ThreadQueues.h"
#include "platform/messages/WindowPort.h"
#include "platform/messages/WindowRegistry.h"
#include "platform/messages/WindowTable.h"

namespace {

struct RegisteredMessage
{
    const char16_t *name;
    UINT number;
};

// Appended to, never reordered: the numbers are what the processes agree on.
constexpr RegisteredMessage RegisteredMessages[] = {
    {u"ORVANE_VIEWER_GOT_REPLY_FAX", 0xC000},
    {u"ORVANE_VIEWER_GOT_PRINT_FAX", 0xC001},
};

BOOL postToWindow(MSG &&msg)
{
    const HWND hwnd = msg.hwnd;
    if (CWindowTable::Instance().Post(hwnd, std::move(msg)))
        return TRUE;
    WindowRecord record;
    if (msg.payload || !CWindowRegistry::LookupCached(hwnd, record))
        return FALSE;
    CMsgEndpoint &endpoint = CMsgEndpoint::Instance();
    if (endpoint.Post(record.endpoint, hwnd, msg.message, msg.wParam, msg.lParam))
        return TRUE;
    // Perhaps a remembered window whose process died: the next post looks again, and a
    // look now clears the records of a dead process. A window's endpoint never changes, so
    // there is nothing to send again.
    CWindowRegistry::Forget(hwnd);
    CWindowRegistry::Lookup(hwnd, record);
    return FALSE;
}

BOOL broadcast(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Each window gets a message of its own, through the table when it is in this process and
    // otherwise through its endpoint. Single failures are not reported: the result is TRUE even
    // when no window was reached.
    for (const WindowRecord &record : CWindowRegistry::Enumerate()) {
        MSG msg(record.hwnd, message, wParam, lParam);
        if (!CWindowTable::Instance().Post(record.hwnd, std::move(msg)))
            CMsgEndpoint::Instance().Post(record.endpoint, record.hwnd, message, wParam, lParam);
    }
    return TRUE;
}

} // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST)
        return broadcast(message, wParam, lParam);
    return postToWindow(MSG(hwnd, message, wParam, lParam));
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, CPayload payload)
{
    // A payload has one owner, so it cannot be shared out among many windows.
    if (hwnd == HWND_BROADCAST)
        return FALSE;
    return postToWindow(MSG(hwnd, message, wParam, std::move(payload)));
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An id without a queue fails here, just as a closed queue refuses the message.
    const auto queue = CThreadQueues::Instance().Find(threadId);
    return queue && queue->Post(MSG(0, message, wParam, lParam)) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, CPayload payload)
{
    const auto queue = CThreadQueues::Instance().Find(threadId);
    return queue && queue->Post(MSG(0, message, wParam, std::move(payload))) ? TRUE : FALSE;
}

BOOL SendMessageTimeout(
    HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, LRESULT *result)
{
    LRESULT value = 0;
    BOOL handled = FALSE;
    CWindowTable &windows = CWindowTable::Instance();
    // A window of the calling thread has to be served directly: waiting for a queued event would
    // block the very thread that must deliver it. timeoutMs plays no part on this path.
    if (CWindowPort *port = windows.PortOnThisThread(hwnd)) {
        MSG msg(hwnd, message, wParam, lParam);
        value = port->Dispatch(msg);
        handled = TRUE;
    } else if (windows.Contains(hwnd)) {
        // The call object is shared with the queued event, because a sender that times out leaves
        // while the event may still be waiting in the other thread's loop.
        auto call = std::make_shared<CSendCall>();
        if (windows.PostSend(hwnd, MSG(hwnd, message, wParam, lParam), call))
            handled = call->Wait(timeoutMs, value) ? TRUE : FALSE;
    } else {
        WindowRecord record;
        if (CWindowRegistry::Lookup(hwnd, record))
            handled = CMsgEndpoint::Instance()
                              .Send(record.endpoint, hwnd, message, wParam, lParam, timeoutMs, value)
                          ? TRUE
                          : FALSE;
    }
    // A failed send stores 0, which a handler may also return; only the BOOL tells the two apart.
    if (result)
        *result = handled ? value : 0;
    return handled;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The outcome is ignored here, so a caller that must tell a failed send from a handler's 0
    // needs SendMessageTimeout.
    SendMessageTimeout(hwnd, message, wParam, lParam, SendMessageDefaultTimeoutMs, &result);
    return result;
}

BOOL IsWindow(HWND hwnd)
{
    if (hwnd <= 0)
        return FALSE;
    if (CWindowTable::Instance().Contains(hwnd))
        return TRUE;
    WindowRecord record;
    return CWindowRegistry::Lookup(hwnd, record) ? TRUE : FALSE;
}

LONG GetWindowLong(HWND hwnd, int index)
{
    if (index != GWL_USERDATA)
        return 0;
    LONG value = 0;
    // The table has the value for this process's windows; the registry record is read only for a
    // handle the table does not know.
    if (CWindowTable::Instance().GetUserData(hwnd, value))
        return value;
    WindowRecord record;
    return CWindowRegistry::Lookup(hwnd, record) ? record.userData : 0;
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    LONG previous = 0;
    // Only the table is written, so a window of another process is left unchanged. For an index
    // other than GWL_USERDATA nothing is stored and the result is 0.
    if (index == GWL_USERDATA)
        CWindowTable::Instance().SetUserData(hwnd, value, previous);
    return previous;
}

QObject *WindowObject(HWND hwnd)
{
    return CWindowTable::Instance().Object(hwnd);
}

std::vector<HWND> EnumTopLevelWindows()
{
    std::vector<HWND> windows;
    for (const WindowRecord &record : CWindowRegistry::Enumerate())
        windows.push_back(record.hwnd);
    return windows;
}

HWND FindTopLevelWindow(LONG userData)
{
    for (const WindowRecord &record : CWindowRegistry::Enumerate()) {
        if (record.userData == userData)
            return record.hwnd;
    }
    return 0;
}

UINT RegisterWindowMessage(const QString &name)
{
    for (const RegisteredMessage &entry : RegisteredMessages) {
        // For example, "orvane_viewer_got_print_fax" gives 0xC001, while an unlisted name falls
        // through to 0.
        if (name.compare(QString::fromUtf16(entry.name), Qt::CaseInsensitive) == 0)
            return entry.number;
    }
    return 0;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs)
{
    if (!hwnd)
        return CThreadQueues::Current().SetTimer(id, elapseMs);
    // 0 is the failure result, so it cannot also name a window timer; only a thread's queue picks
    // an id for the caller.
    if (id == 0)
        return 0;
    // A Qt timer must be started on the thread its object lives in, so the port is reached through
    // Invoke rather than called from here.
    const bool known = CWindowTable::Instance().Invoke(hwnd, [id, elapseMs](CWindowPort *port) {
        port->StartTimer(id, elapseMs);
    });
    return known ? id : 0;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    if (!hwnd)
        return CThreadQueues::Current().KillTimer(id) ? TRUE : FALSE;
    bool stopped = false;
    // On the window's own thread the answer tells whether the timer existed. From another thread
    // it is Invoke's result, and what StopTimer returned is not passed back.
    if (CWindowPort *port = CWindowTable::Instance().PortOnThisThread(hwnd))
        return port->StopTimer(id) ? TRUE : FALSE;
    stopped = CWindowTable::Instance().Invoke(hwnd,
                                              [id](CWindowPort *port) { port->StopTimer(id); });
    return stopped ? TRUE : FALSE;
}

DWORD GetCurrentThreadId()
{
    return CThreadQueues::Current().ThreadId();
}

void PostQuitMessage(int exitCode)
{
    // The quit message takes its turn behind messages already posted, so GetMessage hands those
    // out before it returns 0. The exit code travels in wParam.
    CThreadQueues::Current().Post(MSG(0, WM_QUIT, WPARAM(exitCode), 0));
}

int GetMessage(MSG &msg, DWORD timeoutMs)
{
    return CThreadQueues::Current().Get(msg, timeoutMs);
}

BOOL PeekMessage(MSG &msg)
{
    return CThreadQueues::Current().Peek(msg) ? TRUE : FALSE;
}
