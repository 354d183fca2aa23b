/*
 * Keeps a flag under a mutex and wakes waiters through a condition variable. Because the flag
 * outlasts the notification, a Set that comes before the Wait still releases it, while two Sets
 * with no Wait between them release just one auto-reset waiter.
 */
#include "Event.h"

#include <chrono>

CEvent::CEvent(bool manualReset, bool initialState)
    : m_manualReset(manualReset)
    , m_signalled(initialState)
{}

void CEvent::Set()
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_signalled = true;
    }
    if (m_manualReset)
        m_changed.notify_all();
    else
        m_changed.notify_one();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_signalled = false;
}

DWORD CEvent::Wait(DWORD timeoutMs)
{
    std::unique_lock<std::mutex> locker(m_lock);
    // Checked before sleeping and after each wake, so a spurious wake releases nobody and a
    // timeout of 0 simply polls.
    const auto ready = [this] { return m_signalled; };
    if (timeoutMs == INFINITE)
        m_changed.wait(locker, ready);
    else if (!m_changed.wait_for(locker, std::chrono::milliseconds(timeoutMs), ready))
        return WAIT_TIMEOUT;
    // Cleared under the lock that saw it set, so two waiters cannot both consume one Set.
    if (!m_manualReset)
        m_signalled = false;
    return WAIT_OBJECT_0;
}

EventHandle CreateEvent(bool manualReset, bool initialState)
{
    return std::make_shared<CEvent>(manualReset, initialState);
}

BOOL SetEvent(const EventHandle &event)
{
    if (!event)
        return FALSE;
    event->Set();
    return TRUE;
}

BOOL ResetEvent(const EventHandle &event)
{
    if (!event)
        return FALSE;
    event->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(const EventHandle &event, DWORD timeoutMs)
{
    return event ? event->Wait(timeoutMs) : WAIT_FAILED;
}
