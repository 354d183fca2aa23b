#pragma once

#include "platform/base/WinTypes.h"

// The window timers of an administration dialog (ids 888, 999), behind an interface: the
// dialog's window sets platform window timers and hands each tick to its controller's
// OnTimer; tests use CFakeAdminTimer and call OnTimer themselves.
class IAdminTimer
{
public:
    virtual ~IAdminTimer() = default;
    // Starts (or restarts) the timer id with the period ms.
    virtual void StartTimer(UINT_PTR id, UINT ms) = 0;
    virtual void KillTimer(UINT_PTR id) = 0;
};
