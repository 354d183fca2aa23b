#pragma once

#include "platform/messages/Msg.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

// The message queue of one thread: posted messages in order, and the thread's timers.
// A timer produces WM_TIMER (wParam = its id) only when the thread asks for a message and no
// posted message is waiting, and at most one per timer however long the thread was busy
// (the platform's coalescing). A closed queue refuses posts and has freed what it held.
class CMessageQueue
{
public:
    explicit CMessageQueue(DWORD threadId);
    ~CMessageQueue();

    DWORD ThreadId() const { return m_threadId; }

    // False (and the message, with its payload, is freed) when the queue is closed.
    bool Post(MSG &&msg);
    // 1 with a message, 0 with WM_QUIT (msg filled), -1 when nothing came within timeoutMs or
    // the queue is closed. INFINITE waits without limit.
    int Get(MSG &msg, DWORD timeoutMs);
    // A message (posted or a due timer) without waiting; false when there is none.
    bool Peek(MSG &msg);

    // Starts or restarts a timer; id 0 picks a new nonzero id. Returns the id, 0 when closed.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    bool KillTimer(UINT_PTR id);

    // Refuses further posts and frees every waiting message and timer.
    void Close();
    bool IsClosed() const;
    size_t Size() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Timer
    {
        std::chrono::milliseconds period;
        Clock::time_point due;
    };

    bool TakeLocked(MSG &msg);

    const DWORD m_threadId;
    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<MSG> m_messages;
    std::map<UINT_PTR, Timer> m_timers;
    UINT_PTR m_nextTimerId = 1;
    bool m_closed = false;
};
