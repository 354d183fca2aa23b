#include "WindowTable.h"

#include "platform/messages/EventHandOff.h"
#include "platform/messages/MsgEndpoint.h"
#include "platform/messages/WindowPort.h"
#include "platform/messages/WindowRegistry.h"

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
    static CWindowTable table;
    return table;
}

HWND CWindowTable::Add(CWindowPort *port, QObject *object, bool topLevel)
{
    WindowRecord record;
    if (topLevel) {
        record.endpoint = CMsgEndpoint::Instance().Path();
        if (record.endpoint.isEmpty())
            return 0;
    }
    const HWND hwnd = CWindowRegistry::AllocateHandle();
    if (!hwnd)
        return 0;
    if (topLevel) {
        record.hwnd = hwnd;
        record.pid = ::getpid();
        if (!CWindowRegistry::Write(record))
            return 0;
    }
    std::lock_guard<std::mutex> locker(m_lock);
    Entry &entry = m_windows[hwnd];
    entry.port = port;
    entry.object = object;
    entry.topLevel = topLevel;
    return hwnd;
}

void CWindowTable::Remove(HWND hwnd)
{
    bool topLevel = false;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        const auto found = m_windows.find(hwnd);
        if (found == m_windows.end())
            return;
        topLevel = found->second.topLevel;
        m_windows.erase(found);
    }
    if (topLevel)
        CWindowRegistry::Remove(hwnd);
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
    if (found == m_windows.end())
        return false;
    PostTo(found->second.port, new CSentMsgEvent(std::move(msg), call));
    return true;
}

bool CWindowTable::Invoke(HWND hwnd, std::function<void(CWindowPort *)> fn)
{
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
    PostTo(target, new CInvokeEvent([target, fn] { fn(target); }));
    return true;
}

CWindowPort *CWindowTable::PortOnThisThread(HWND hwnd) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    const auto found = m_windows.find(hwnd);
    if (found == m_windows.end() || found->second.port->thread() != QThread::currentThread())
        return nullptr;
    return found->second.port;
}

bool CWindowTable::GetUserData(HWND hwnd, LONG &value) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    const auto found = m_windows.find(hwnd);
    if (found == m_windows.end())
        return false;
    value = found->second.userData;
    return true;
}

bool CWindowTable::SetUserData(HWND hwnd, LONG value, LONG &previous)
{
    bool topLevel = false;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        const auto found = m_windows.find(hwnd);
        if (found == m_windows.end())
            return false;
        previous = found->second.userData;
        found->second.userData = value;
        topLevel = found->second.topLevel;
    }
    if (topLevel) {
        WindowRecord record;
        record.hwnd = hwnd;
        record.pid = ::getpid();
        record.userData = value;
        record.endpoint = CMsgEndpoint::Instance().Path();
        CWindowRegistry::Write(record);
    }
    return true;
}

QObject *CWindowTable::Object(HWND hwnd) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    const auto found = m_windows.find(hwnd);
    return found == m_windows.end() ? nullptr : found->second.object.data();
}
