#pragma once

// Internal to the message layer: the message queues of this process's threads by id.

#include "platform/messages/MessageQueue.h"

#include <map>
#include <memory>
#include <mutex>

class CThreadQueues
{
public:
    static CThreadQueues &Instance();

    // A new registered queue with a fresh thread id (ids are never 0 and never reused).
    std::shared_ptr<CMessageQueue> Create();
    // Unregisters and closes: later posts fail, waiting messages are freed.
    void Close(DWORD threadId);
    std::shared_ptr<CMessageQueue> Find(DWORD threadId) const;

    // The queue of the calling thread: the one a CWinThread bound to it, or one made on first
    // use for any other thread and closed when that thread ends.
    static CMessageQueue &Current();
    static void BindCurrent(CMessageQueue *queue);

private:
    mutable std::mutex m_lock;
    std::map<DWORD, std::shared_ptr<CMessageQueue>> m_queues;
    DWORD m_nextId = 1;
};
