/*
 * Holds one thread's posted messages and timers behind a single lock, with a condition variable to
 * wake the reader. Timers are not queued: a WM_TIMER is made up at the moment a reader finds one
 * due, so Size() does not count it. Closing drops both and makes later posts fail.
 */
#include "MessageQueue.h"

CMessageQueue::CMessageQueue(DWORD threadId)
    : m_threadId(threadId)
{}

CMessageQueue::~CMessageQueue()
{
    Close();
}

bool CMessageQueue::Post(MSG &&msg)
{
    bool queued = false;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (!m_closed) {
            m_messages.push_back(std::move(msg));
            queued = true;
        }
    }
    if (!queued) {
        // Refused: freed here, outside the lock, since a payload's destructor may post.
        msg.payload.Reset();
        return false;
    }
    m_arrived.notify_one();
    return true;
}

// The caller must hold m_lock. Posted messages go first, so a timer fires only once the queue is
// empty.
bool CMessageQueue::TakeLocked(MSG &msg)
{
    if (!m_messages.empty()) {
        msg = std::move(m_messages.front());
        m_messages.pop_front();
        return true;
    }
    const auto now = Clock::now();
    for (auto &[id, timer] : m_timers) {
        // With a period of 100 ms, due at 1000 but looked at at 1350, one message results and the
        // next is due at 1450.
        if (timer.due <= now) {
            // The next one counts from now: a busy thread gets one WM_TIMER, not a backlog.
            timer.due = now + timer.period;
            msg = MSG(0, WM_TIMER, id, 0);
            return true;
        }
    }
    return false;
}

// Returns 1 for a message, 0 for WM_QUIT, and -1 both for a closed queue and for a timeout.
int CMessageQueue::Get(MSG &msg, DWORD timeoutMs)
{
    std::unique_lock<std::mutex> locker(m_lock);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_closed)
            return -1;
        if (TakeLocked(msg))
            return msg.message == WM_QUIT ? 0 : 1;
        auto wakeAt = timeoutMs == INFINITE ? Clock::time_point::max() : deadline;
        for (const auto &entry : m_timers)
            wakeAt = std::min(wakeAt, entry.second.due);
        // Tested after TakeLocked, so a timeout of 0 still delivers what is already there.
        if (timeoutMs != INFINITE && Clock::now() >= deadline)
            return -1;
        if (wakeAt == Clock::time_point::max())
            m_arrived.wait(locker);
        else
            m_arrived.wait_until(locker, wakeAt);
    }
}

bool CMessageQueue::Peek(MSG &msg)
{
    std::lock_guard<std::mutex> locker(m_lock);
    return !m_closed && TakeLocked(msg);
}

UINT_PTR CMessageQueue::SetTimer(UINT_PTR id, UINT elapseMs)
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_closed)
            return 0;
        // Zero means failure to the caller, so it is skipped, as are ids in use: with 3 next but
        // taken, 4 is returned.
        if (id == 0) {
            while (m_nextTimerId == 0 || m_timers.count(m_nextTimerId))
                ++m_nextTimerId;
            id = m_nextTimerId++;
        }
        const std::chrono::milliseconds period(elapseMs);
        m_timers[id] = Timer{period, Clock::now() + period};
    }
    // A waiting Get must recompute when to wake.
    m_arrived.notify_one();
    return id;
}

bool CMessageQueue::KillTimer(UINT_PTR id)
{
    // No wake is needed: a Get sleeping towards the erased timer wakes, finds nothing due and
    // waits again.
    std::lock_guard<std::mutex> locker(m_lock);
    return m_timers.erase(id) > 0;
}

void CMessageQueue::Close()
{
    std::deque<MSG> dropped;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_closed = true;
        dropped.swap(m_messages);
        m_timers.clear();
    }
    m_arrived.notify_all();
    // dropped goes out of scope here, outside the lock: payload destructors may post.
}

bool CMessageQueue::IsClosed() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_closed;
}

size_t CMessageQueue::Size() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_messages.size();
}
