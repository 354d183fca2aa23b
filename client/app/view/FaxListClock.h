#pragma once

#include "platform/base/WinTypes.h"
#include "platform/db/OleDateTime.h"

// The fax-list view's clock: the local time now, and its window timers. The program's view
// arms QTimers and calls back CFaxListController::OnTimer; tests fire the timers themselves.
class IFaxListClock
{
public:
    virtual ~IFaxListClock() = default;
    virtual COleDateTime Now() const = 0;
    // Arms (or re-arms) the timer to fire after the interval.
    virtual void SetTimer(UINT id, int intervalMs) = 0;
    virtual void KillTimer(UINT id) = 0;
};
