#pragma once

#include "platform/base/WinTypes.h"

#include <functional>

// The GUI thread is the thread of the QCoreApplication. Qt widgets live there only: a worker
// that needs one done hands the work over.

// True on the GUI thread, and on any thread while no QCoreApplication exists.
bool IsGuiThread();

// Runs fn on the GUI thread and waits for it: at once when called there (or without an
// application), else queued, waiting at most timeoutMs for it to start. TRUE when fn ran.
// A fn that has not started in time never runs; one that has started is waited for to its
// end, since it may use the caller's memory.
BOOL RunOnGuiThread(const std::function<void()> &fn, DWORD timeoutMs);

// Waits `milliseconds` on the calling thread. On the GUI thread the windows stay alive meanwhile:
// they repaint, and timers, posted messages and connections are served, but what the user
// types or clicks waits until the pause is over. Elsewhere (or without an application) it
// sleeps.
void PauseKeepingWindowsAlive(DWORD milliseconds);
