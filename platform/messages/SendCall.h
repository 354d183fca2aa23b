#pragma once

#include "platform/base/WinTypes.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// The shared state of one synchronous send between the sender and the target's thread.
// The target claims the call before it runs the handler; a sender whose time ran out abandons
// a call that nobody claimed yet, so the handler never runs later with a stale lParam. A call
// already running when the limit passes (its lParam may point into the sender's memory) gets
// the same time once more to end; a handler that outlives that too (blocked on a user, say)
// is logged and given up, so that no sender waits without a bound: a sender whose lParam
// points into its own memory keeps that memory alive or sends to a handler that cannot block.
class CSendCall
{
public:
    using Clock = std::chrono::steady_clock;
    enum State { Pending, Running, Done, Failed, Abandoned };

    // onFinished (optional) runs once, with the outcome, on the thread that finishes the call
    // (the target's thread, or whoever drops it). A deadline makes late claims fail.
    explicit CSendCall(std::function<void(bool handled, LRESULT result)> onFinished = {},
                       Clock::time_point deadline = Clock::time_point::max());

    // The target takes the call; false when the sender gave up or the deadline passed.
    bool Claim();
    void Complete(LRESULT result);
    // The target is gone before it claimed the call.
    void Fail();

    // The sender's side: true with the handler's result, false when the target failed, nobody
    // claimed the call within timeoutMs (the call is then abandoned), or a claimed call did
    // not end within a second timeoutMs (its late result is dropped).
    bool Wait(DWORD timeoutMs, LRESULT &result);

private:
    void Finish(State state, LRESULT result, std::unique_lock<std::mutex> &locker);

    std::mutex m_lock;
    std::condition_variable m_changed;
    State m_state = Pending;
    LRESULT m_result = 0;
    std::function<void(bool, LRESULT)> m_onFinished;
    const Clock::time_point m_deadline;
};
