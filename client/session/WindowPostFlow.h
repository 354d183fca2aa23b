#pragma once

#include "platform/base/WinTypes.h"

#include <functional>
#include <memory>

// Keeps a worker that posts to a window from running ahead of it. What a server pushes is
// turned into posts as fast as it comes; a window that handles each in a few milliseconds
// would otherwise fall behind a flood, and the queue of posts would hold its thread for
// seconds at a time. Every few steps a marker goes to the window behind the worker's posts;
// while the window has not reached the one before it, the worker waits (and so stops
// reading the server, which then waits in turn).
class CWindowPostFlow
{
public:
    // The marker message: the window need not handle it; the marker is let go with it.
    static constexpr UINT WM_POST_FLOW_MARK = WM_USER + 304;
    // Steps between markers.
    static constexpr int kStepsPerMark = 4;
    // The longest wait for a window that does not move (it may be stopped in a debugger, or
    // held by something of its own): the worker then goes on.
    static constexpr int kWaitBoundMs = 2000;

    CWindowPostFlow();
    ~CWindowPostFlow();
    CWindowPostFlow(const CWindowPostFlow &) = delete;
    CWindowPostFlow &operator=(const CWindowPostFlow &) = delete;

    // One step of the worker that may have posted to the window. Every kStepsPerMark-th step
    // posts a marker and waits while the marker before it has not been reached: at most
    // kWaitBoundMs, and not at all once stop() is true (it is asked every 50 ms). Nothing
    // without a window.
    void Step(HWND window, const std::function<bool()> &stop);
    // Forgets the count (a new connection).
    void Reset();

    // Markers posted and not yet reached by the window.
    int Pending() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    int m_nSteps = 0;
};
