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
//
// Ending a thread: Stop sets the stop flag (the loop ends after the message in hand), calls
// WakeThread so that a call blocked in the network returns (a subclass shuts its socket down or
// aborts its transfer), posts WM_QUIT and joins with a bound. Nothing is killed. An owner that
// cannot wait longer uses StopAndDelete: a thread still running after the bound is logged and
// left to delete its own object when it ends, so that nothing it uses is freed under it.
class CWinThread
{
public:
    // The longest a destructor waits for its thread: above every bounded wait a woken thread
    // may still be in (a connect, a name look-up, a reply wait).
    static constexpr DWORD kStopBoundMs = 15000;

    // The auto-delete switch, written by owners on other threads and read by the ending thread:
    // both go through the thread's one lock.
    class AutoDeleteFlag
    {
    public:
        AutoDeleteFlag &operator=(BOOL on);
        operator BOOL() const;
        AutoDeleteFlag(const AutoDeleteFlag &) = delete;
        AutoDeleteFlag &operator=(const AutoDeleteFlag &) = delete;

    private:
        friend class CWinThread;
        explicit AutoDeleteFlag(CWinThread &owner)
            : m_owner(owner)
        {}
        CWinThread &m_owner;
        BOOL m_value = TRUE; // guarded by m_owner.m_lock
    };

    CWinThread();
    // Stops a thread that still runs (Stop with m_dwDestroyBoundMs). Subclasses whose handlers
    // use their own members stop the thread in their own destructor, before those members go.
    // The whole stop has that one bound: a thread still running past it is logged by its id
    // and class, and left running (detached, its queue kept); its owner goes on. Owners that
    // can hand the object over instead use StopAndDelete, which keeps it alive for the thread.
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

    // Ends the thread and waits up to timeoutMs for it (see above). TRUE when the thread is
    // gone or never ran; FALSE when it still runs (logged). On the thread itself it only asks.
    // For an object the caller owns (m_bAutoDelete off), as every join.
    BOOL Stop(DWORD timeoutMs);
    // Set by Stop until the next CreateThread; long handlers check it between steps.
    bool IsStopping() const { return m_bStop.load(); }
    // Stops a heap thread and deletes it. A thread that outlives the bound is logged and becomes
    // auto-deleting: it deletes its object when it ends. TRUE when the object was deleted here.
    static BOOL StopAndDelete(CWinThread *thread, DWORD timeoutMs);
    // For the end of a program, before its statics go: stops every thread of the process that
    // still runs, owned or auto-deleting, and waits up to timeoutMs in all for them to end.
    // TRUE when none runs any more; FALSE when some are left (each one logged).
    static BOOL StopAll(DWORD timeoutMs);
    // The end of a program whose threads read its statics: StopAll(timeoutMs), and when some
    // thread will not end, the process ends here with `status`, as it stands: standard output
    // flushed and only the quick-exit handlers run (the message endpoint closes its socket and
    // removes its files), no static destroyed under the threads left. Returns when all ended.
    static void EndUnlessAllStopped(int status, DWORD timeoutMs);

    DWORD m_nThreadID = 0;
    AutoDeleteFlag m_bAutoDelete{*this};
    // The bound of the stop on destruction (kStopBoundMs; owners with a shorter wait set it).
    DWORD m_dwDestroyBoundMs = kStopBoundMs;

protected:
    // Called by Stop on the stopping thread: make a blocking call of the thread return (shut
    // its socket down, abort its transfer, release its waits). Must not block; may run while
    // the thread runs any handler, and again after it ended.
    virtual void WakeThread() {}
    // For destructors of subclasses, before their members go: Stop with m_dwDestroyBoundMs,
    // and past it the thread is left running with a log line (see the destructor).
    void StopBeforeDestruction();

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
    // Sets the stop flag, wakes the thread and posts its WM_QUIT. The run's exit event when it
    // runs, null otherwise.
    EventHandle AskToStop();

    mutable std::mutex m_lock;
    std::shared_ptr<CMessageQueue> m_queue;
    std::thread m_thread;
    EventHandle m_exited;
    bool m_running = false;
    std::thread::id m_threadId; // of the current run
    std::atomic<bool> m_bStop{false};
    bool m_bLeft = false; // left running by a destructor; guarded by m_lock
    std::atomic<int> m_exitCode{0};
};
