/*
 * Keeps the process's message queues by thread id under one lock, and finds the calling thread's
 * own queue through thread-local pointers. Ownership is shared, so a queue that Close takes out of
 * the map stays valid for those who still hold it.
 */
#include "ThreadQueues.h"

namespace {

thread_local CMessageQueue *t_bound = nullptr;

// The queue of a thread that is not a CWinThread, made on first use.
struct AdHocQueue
{
    std::shared_ptr<CMessageQueue> queue;
    ~AdHocQueue()
    {
        if (queue)
            CThreadQueues::Instance().Close(queue->ThreadId());
    }
};
thread_local AdHocQueue t_adHoc;

} // namespace

CThreadQueues &CThreadQueues::Instance()
{
    // Never destroyed: a worker left to end alone may post after main returned.
    static auto *queues = new CThreadQueues;
    return *queues;
}

std::shared_ptr<CMessageQueue> CThreadQueues::Create()
{
    std::lock_guard<std::mutex> locker(m_lock);
    auto queue = std::make_shared<CMessageQueue>(m_nextId++);
    m_queues[queue->ThreadId()] = queue;
    return queue;
}

void CThreadQueues::Close(DWORD threadId)
{
    std::shared_ptr<CMessageQueue> queue;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        const auto found = m_queues.find(threadId);
        if (found == m_queues.end())
            return;
        queue = found->second;
        m_queues.erase(found);
    }
    // Runs after m_lock is released, so that freeing the waiting messages can call back into the
    // registry without deadlock.
    queue->Close();
}

std::shared_ptr<CMessageQueue> CThreadQueues::Find(DWORD threadId) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    const auto found = m_queues.find(threadId);
    return found == m_queues.end() ? nullptr : found->second;
}

CMessageQueue &CThreadQueues::Current()
{
    if (t_bound)
        return *t_bound;
    if (!t_adHoc.queue)
        t_adHoc.queue = Instance().Create();
    return *t_adHoc.queue;
}

void CThreadQueues::BindCurrent(CMessageQueue *queue)
{
    // Not owned: the queue must stay alive until null is bound, after which Current falls back to
    // the ad hoc queue.
    t_bound = queue;
}
