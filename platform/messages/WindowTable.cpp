/*
 * Maps each window handle of this process to the Qt object that receives for it, and brings posts,
 * sends and calls to that object's thread. A top-level window gets its socket first, then its
 * handle, its registry record and its table entry; removal starts from the table entry and lets go
 * of the socket last. One mutex guards the map. It is held while an event is posted, but not while
 * a handler runs, so handlers may call back into the table.
 */
#include "WindowTable.h"

#include "platform/messages/EventHandOff.h"
#include "platform/messages/MsgEndpoint.h"
#include "platform/messages/WindowPort.h"
#include "platform/messages/WindowRegistry.h"
#include "platform/messages/WindowSocket.h"

#include <QCoreApplication>
#include <QThread>

#include <unistd.h>

namespace {

// Every event for a window goes through here (see EventHandOff.h).
void PostTo(QObject *port, QEvent *event)
{
    EventHandOffRelease(event);
    QCoreApplication::postEvent(port, event);
}

} // namespace

CWindowTable &CWindowTable::Instance()
{
    // Never destroyed: a worker left to end alone may post after main returned.
    static auto *table = new CWindowTable;
    return *table;
}

HWND CWindowTable::Add(CWindowPort *port, QObject *object, bool topLevel)
{
    WindowRecord record;
    CWindowSocket *socket = nullptr;
    if (topLevel) {
        socket = CWindowSocket::Acquire();
        // Without a socket of its own thread, the window is reached through the process endpoint.
        record.endpoint = socket ? socket->Path() : CMsgEndpoint::Instance().Path();
        if (record.endpoint.isEmpty())
            return 0;
    }
    const HWND hwnd = CWindowRegistry::AllocateHandle();
    if (hwnd && topLevel) {
        record.hwnd = hwnd;
        record.pid = ::getpid();
    }
    // Child windows need only the handle: no record is written, and other processes cannot find
    // them. On failure the use of the socket taken above is given back; a handle already drawn is
    // simply skipped.
    if (!hwnd || (topLevel && !CWindowRegistry::Write(record))) {
        if (socket)
            socket->Release();
        return 0;
    }
    std::lock_guard<std::mutex> locker(m_lock);
    Entry &entry = m_windows[hwnd];
    entry.port = port;
    entry.object = object;
    entry.topLevel = topLevel;
    entry.endpoint = record.endpoint;
    entry.socket = socket;
    return hwnd;
}

void CWindowTable::Remove(HWND hwnd)
{
    bool topLevel = false;
    CWindowSocket *socket = nullptr;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        const auto found = m_windows.find(hwnd);
        if (found == m_windows.end())
            return;
        topLevel = found->second.topLevel;
        socket = found->second.socket;
        // With the entry gone no new event can be posted to the port, so this must happen before
        // the port is destroyed. The file work and the socket's release follow outside the lock.
        m_windows.erase(found);
    }
    // The record goes before the socket, so that other processes stop finding the window before
    // its door closes.
    if (topLevel)
        CWindowRegistry::Remove(hwnd);
    if (socket)
        socket->Release();
}

bool CWindowTable::Contains(HWND hwnd) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_windows.count(hwnd) > 0;
}

bool CWindowTable::IsTopLevel(HWND hwnd) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    const auto found = m_windows.find(hwnd);
    return found != m_windows.end() && found->second.topLevel;
}

bool CWindowTable::Post(HWND hwnd, MSG &&msg)
{
    // Under the lock, so that the port cannot be destroyed between the look-up and the post.
    std::lock_guard<std::mutex> locker(m_lock);
    const auto found = m_windows.find(hwnd);
    if (found == m_windows.end())
        return false;
    PostTo(found->second.port, new CPostedMsgEvent(std::move(msg)));
    return true;
}

bool CWindowTable::PostSend(HWND hwnd, MSG &&msg, std::shared_ptr<CSendCall> call)
{
    std::lock_guard<std::mutex> locker(m_lock);
    const auto found = m_windows.find(hwnd);
    // On false no event was made and the call is still open: the caller has to fail it, as
    // CWindowSocket::Deliver does.
    if (found == m_windows.end())
        return false;
    PostTo(found->second.port, new CSentMsgEvent(std::move(msg), call));
    return true;
}

bool CWindowTable::DeliverFromOutside(HWND hwnd, MSG &&msg, const std::shared_ptr<CSendCall> &call)
{
    auto portHere = [this, hwnd]() -> CWindowPort * {
        std::lock_guard<std::mutex> locker(m_lock);
        const auto found = m_windows.find(hwnd);
        // Null stands for an unknown handle, a child window or a window of another thread; the
        // code below tells the last case apart and posts to it.
        if (found == m_windows.end() || !found->second.topLevel
            || found->second.port->thread() != QThread::currentThread())
            return nullptr;
        return found->second.port;
    };
    CWindowPort *port = portHere();
    if (!port) {
        // Only top-level windows are reachable from outside.
        if (!IsTopLevel(hwnd))
            return false;
        return call ? PostSend(hwnd, std::move(msg), call) : Post(hwnd, std::move(msg));
    }
    // The thread's loop hands out what was posted here before it looks at the socket, so
    // the order of one queue holds.
    if (!call)
        port->Dispatch(msg);
    else if (call->Claim())
        call->Complete(port->Dispatch(msg));
    return true;
}

bool CWindowTable::Invoke(HWND hwnd, std::function<void(CWindowPort *)> fn)
{
    // On the window's own thread the function runs at once, before Invoke returns. Otherwise it is
    // queued, and true means only that it was posted.
    CWindowPort *port = PortOnThisThread(hwnd);
    if (port) {
        fn(port);
        return true;
    }
    std::lock_guard<std::mutex> locker(m_lock);
    const auto found = m_windows.find(hwnd);
    if (found == m_windows.end())
        return false;
    CWindowPort *target = found->second.port;
    // The function is copied into the event because it must outlive this call. Qt discards events
    // still pending for a destroyed object, so target is valid whenever the function runs.
    PostTo(target, new CInvokeEvent([target, fn] { fn(target); }));
    return true;
}

CWindowPort *CWindowTable::PortOnThisThread(HWND hwnd) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    const auto found = m_windows.find(hwnd);
    // Null also for a known window of another thread, which is why Invoke looks the handle up
    // again before it gives up.
    if (found == m_windows.end() || found->second.port->thread() != QThread::currentThread())
        return nullptr;
    return found->second.port;
}

bool CWindowTable::GetUserData(HWND hwnd, LONG &value) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    const auto found = m_windows.find(hwnd);
    // Windows of other processes are unknown here too; value is then left as it was.
    if (found == m_windows.end())
        return false;
    value = found->second.userData;
    return true;
}

bool CWindowTable::SetUserData(HWND hwnd, LONG value, LONG &previous)
{
    bool topLevel = false;
    QByteArray endpoint;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        const auto found = m_windows.find(hwnd);
        if (found == m_windows.end())
            return false;
        // Read and replaced under one lock, so of two threads setting the word, the later one gets
        // the earlier one's value as previous.
        previous = found->second.userData;
        found->second.userData = value;
        topLevel = found->second.topLevel;
        endpoint = found->second.endpoint;
    }
    // Other processes read the word from the registry, so the record is written anew as a whole;
    // the entry keeps the endpoint for this. The file work is done outside the lock.
    if (topLevel) {
        WindowRecord record;
        record.hwnd = hwnd;
        record.pid = ::getpid();
        record.userData = value;
        record.endpoint = endpoint;
        CWindowRegistry::Write(record);
    }
    return true;
}

QObject *CWindowTable::Object(HWND hwnd) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    const auto found = m_windows.find(hwnd);
    // The lock covers the look-up only; the caller must see to it that the object lives as long as
    // the pointer is used.
    return found == m_windows.end() ? nullptr : found->second.object.data();
}
