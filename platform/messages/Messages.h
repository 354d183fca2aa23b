#pragma once

// The message functions of the platform, as this system's callers use them.
//
// Windows (CMessageWindow) are reached by handle from any thread of the process; top-level
// windows also from the other processes of the user's session, with integer parameters only.
// Threads are reached by the id of their queue (CWinThread::m_nThreadID, GetCurrentThreadId).

#include "platform/messages/Msg.h"

#include <QString>

#include <vector>

class QObject;

constexpr int GWL_USERDATA = -21;

// The limit of SendMessage: a send to a target that does not answer in time fails (result 0)
// rather than hang its caller.
constexpr DWORD SendMessageDefaultTimeoutMs = 10000;

// Queues the message for the window (or, with HWND_BROADCAST, for every top-level window of
// the session). False when the window does not exist or cannot be reached. A payload is
// in-process only: posting one to another process (or broadcasting it) fails and frees it.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, CPayload payload);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, CPayload payload);

// Runs the window's handler and returns its result: directly when the window belongs to the
// calling thread, otherwise on the window's thread while the caller waits, at most timeoutMs
// for the handler to start. TRUE when the handler ran. A handler that has started is waited
// for to its end, since lParam may point into the caller's memory.
BOOL SendMessageTimeout(
    HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, LRESULT *result);
// SendMessageTimeout with SendMessageDefaultTimeoutMs; 0 when the send failed.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND hwnd);
// Only GWL_USERDATA. Another process's top-level window can be read, not written.
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
// The Qt object that stands for a window of this process, if it gave one.
QObject *WindowObject(HWND hwnd);

// Every live top-level window of the session, oldest first.
std::vector<HWND> EnumTopLevelWindows();
// The first top-level window (in creation order) whose GWL_USERDATA is userData; 0 if none.
HWND FindTopLevelWindow(LONG userData);

// The number of a registered message: a fixed table, the same in every process (0xC000 and
// up); 0 for a name that is not in it. Names compare without regard to case.
UINT RegisterWindowMessage(const QString &name);

// With a window: a window timer (id nonzero), WM_TIMER delivered to that window; setting an
// existing id restarts it. Without a window: a timer of the calling thread's queue; id 0 (or an
// id not in use) gives a new nonzero id; it fires only in a thread that takes its messages
// (a CWinThread; the GUI thread uses window timers). Returns the id, 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// The queue of the calling thread (made on first use for a thread that is not a CWinThread).
DWORD GetCurrentThreadId();
void PostQuitMessage(int exitCode);
// From the calling thread's queue: 1 with a message, 0 with WM_QUIT, -1 when nothing came
// within timeoutMs.
int GetMessage(MSG &msg, DWORD timeoutMs = INFINITE);
BOOL PeekMessage(MSG &msg);
