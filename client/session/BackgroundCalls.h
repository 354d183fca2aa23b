#pragma once

#include "WaitProgress.h"

#include <functional>
#include <memory>
#include <vector>

// Runs calls that wait on the server on threads of their own, so that the window's thread
// never does: meanwhile the progress keeps the window answering and offers a cancel. A call
// given up runs on to its own end (its waits are bounded) and must own what it writes.
class CBackgroundCalls
{
public:
    explicit CBackgroundCalls(IWaitProgress &progress);
    // Waits for the calls still running, up to joinBoundMs in all; past it they are left to
    // end by themselves (logged).
    ~CBackgroundCalls();
    CBackgroundCalls(const CBackgroundCalls &) = delete;
    CBackgroundCalls &operator=(const CBackgroundCalls &) = delete;

    // True once the call has ended; false when the user gave up first.
    bool Run(std::function<void()> call);

    // Above the longest call's own bounds (a reply wait and its connection's stop).
    unsigned joinBoundMs = 30000;

private:
    struct Call;
    IWaitProgress &m_progress;
    std::vector<std::shared_ptr<Call>> m_calls; // started here, perhaps still running
};
