#pragma once

#include <QString>

#include <atomic>
#include <functional>

// A call that can take long (a helper program's conversion), kept off the window's thread. On
// the GUI thread, with a busy box installed, the call runs on a thread of its own while the
// windows keep painting; a busy box with Cancel shows once the wait is long enough to be
// noticed, and the user's input goes to it alone: what is clicked, typed or closed in the
// other windows meanwhile is dropped, not run after the wait. Cancel sets the flag the call is
// given, and the call must end soon after it is set. Elsewhere the call runs right there with a
// flag that is never set. RunBusy returns once the call has ended, so the call may use the caller's
// memory, and true. A call asked for while the window's thread is already waiting for one (from
// a timer or a posted message run during that wait) is refused: RunBusy returns false without
// running it. The call already waited for goes on to its end on its own thread; the refusal
// keeps the window's thread from being stacked under a second wait, which the first one's
// could not end before.
using BusyCall = std::function<void(const std::atomic<bool> &cancel)>;
bool RunBusy(const QString &text, const BusyCall &call);

// The busy box: waits, showing `text`, until finished() holds; the user's Cancel sets `cancel`.
// The programs install the widget one at start-up (InstallWidgetUi); empty: calls run on the
// calling thread.
using BusyHandler = std::function<
    void(const QString &text, const std::function<bool()> &finished, std::atomic<bool> &cancel)>;
void SetBusyHandler(BusyHandler handler);
