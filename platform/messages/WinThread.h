#pragma once

#include "platform/messages/Event.h"
#include "platform/messages/Msg.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class CMessageQueue;

// A worker thread with a message queue, in place of the class library's CWinThread.
// The queue exists from construction, so that messages posted before the thread runs wait for
// it. CreateThread runs InitInstance, then (when it returned TRUE) the message loop until
// WM_QUIT, then ExitInstance, whose result is the exit code; a failed InitInstance goes
// straight to ExitInstance. When the thread ends its queue closes (what is still in it is
// freed) and, with m_bAutoDelete set (the default), the object deletes itself on its thread.
// A thread that ended may be started again: it gets a new queue and a new thread id.
// The loop needs no Qt; thread timers (SetTimer with no window) come through the same queue.
class CWinThread
{
public:
    CWinThread();
    // Stops a thread that still runs: posts WM_QUIT and joins it. Subclasses whose handlers use
    // their own members stop the thread in their own destructor (Join with a bound first).
    virtual ~CWinThread();
    CWinThread(const CWinThread &) = delete;
    CWinThread &operator=(const CWinThread &) = delete;

    BOOL CreateThread();
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL PostThreadMessage(UINT message, WPARAM wParam, CPayload payload);

    // Waits up to timeoutMs for the thread to end: WAIT_OBJECT_0 when it ended (or never ran),
    // WAIT_TIMEOUT otherwise. Not for an auto-deleting thread (use GetExitEvent).
    DWORD Join(DWORD timeoutMs);
    // A manual-reset event set when the current run ends; it outlives the object, so a caller
    // may wait on an auto-deleting thread.
    EventHandle GetExitEvent() const;
    bool IsRunning() const;
    int GetExitCode() const { return m_exitCode.load(); }

    DWORD m_nThreadID = 0;
    // Atomic: an owner may clear it while the thread is ending and reads it.
    std::atomic<BOOL> m_bAutoDelete{TRUE};

protected:
    virtual BOOL InitInstance();
    // Default: the wParam of the WM_QUIT that ended the loop.
    virtual int ExitInstance();
    virtual int Run();
    // Sees every message first; TRUE when it took care of it.
    virtual BOOL PreTranslateMessage(MSG &msg);
    // The thread's message map.
    virtual void OnThreadMessage(MSG &msg);

    // The message of the loop in hand (its WM_QUIT after the loop ends).
    MSG m_msgCur;

private:
    void ThreadMain();

    mutable std::mutex m_lock;
    std::shared_ptr<CMessageQueue> m_queue;
    std::thread m_thread;
    EventHandle m_exited;
    bool m_running = false;
    std::atomic<int> m_exitCode{0};
};
