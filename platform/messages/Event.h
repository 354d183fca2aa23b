#pragma once

#include "platform/base/WinTypes.h"

#include <condition_variable>
#include <memory>
#include <mutex>

// An in-process event with the behaviour of the platform's unnamed events: auto-reset (one
// waiter is released and the event clears) or manual-reset, with timed waits.
// Held through EventHandle (a shared pointer), so that a thread that still holds its copy may
// set an event whose waiter has already given up and "closed" it: setting it stays harmless.
class CEvent
{
public:
    explicit CEvent(bool manualReset = false, bool initialState = false);

    void Set();
    void Reset();
    // WAIT_OBJECT_0 when the event was (or became) signalled within timeoutMs, else
    // WAIT_TIMEOUT. INFINITE waits without limit.
    DWORD Wait(DWORD timeoutMs);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    const bool m_manualReset;
    bool m_signalled;
};

using EventHandle = std::shared_ptr<CEvent>;

EventHandle CreateEvent(bool manualReset, bool initialState);
BOOL SetEvent(const EventHandle &event);
BOOL ResetEvent(const EventHandle &event);
// WAIT_FAILED for a null handle.
DWORD WaitForSingleObject(const EventHandle &event, DWORD timeoutMs);
