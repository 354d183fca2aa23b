#include "WinThread.h"

#include "platform/kernel/QuickEnd.h"
#include "platform/messages/ThreadQueues.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <set>
#include <typeinfo>
#include <vector>

namespace {

// The threads of the process that run now, for StopAll. A thread leaves the set at the end of
// its run, before it may delete its object, or when its object goes while it was left
// running, so that an object found here is alive while the lock is held. Built on first use
// and never destroyed: threads may end after main returned.
struct RunningThreads
{
    std::mutex lock;
    std::set<CWinThread *> threads;
};

RunningThreads &Running()
{
    static auto *running = new RunningThreads;
    return *running;
}

// A class name as the log shows it.
QByteArray Demangled(const std::type_info &type)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void *)>
        name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QByteArray(status == 0 && name ? name.get() : type.name());
}

} // namespace

CWinThread::CWinThread()
    : m_queue(CThreadQueues::Instance().Create())
    , m_exited(CreateEvent(true, false))
{
    m_nThreadID = m_queue->ThreadId();
}

CWinThread::AutoDeleteFlag &CWinThread::AutoDeleteFlag::operator=(BOOL on)
{
    std::lock_guard<std::mutex> locker(m_owner.m_lock);
    m_value = on;
    return *this;
}

CWinThread::AutoDeleteFlag::operator BOOL() const
{
    std::lock_guard<std::mutex> locker(m_owner.m_lock);
    return m_value;
}

CWinThread::~CWinThread()
{
    // An auto-deleting thread deletes its object on its own thread after its run: then there
    // is nothing left to stop.
    StopBeforeDestruction();
    std::thread thread;
    bool left = false;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        thread = std::move(m_thread);
        left = m_bLeft;
    }
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id() && !left)
        thread.join();
    else if (thread.joinable())
        thread.detach();
    // A thread left running keeps its queue: closing it would end its loop on a gone object.
    if (!left) {
        CThreadQueues::Instance().Close(m_queue->ThreadId());
    } else {
        RunningThreads &running = Running();
        std::lock_guard<std::mutex> registry(running.lock);
        running.threads.erase(this);
    }
}

void CWinThread::StopBeforeDestruction()
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_bLeft)
            return;
    }
    // One bound for the whole stop. A thread that does not end within it is stuck where no
    // wake reaches: the owner goes on (a program ends, a window closes) and the log says
    // which thread was left running.
    if (Stop(m_dwDestroyBoundMs))
        return;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_threadId == std::this_thread::get_id() || !m_running)
            return; // deleted by its own handler, or ended just now
        m_bLeft = true;
    }
    qWarning("CWinThread %u (%s): still running %u ms after its stop; left running",
             unsigned(m_nThreadID),
             Demangled(typeid(*this)).constData(),
             unsigned(m_dwDestroyBoundMs));
}

EventHandle CWinThread::AskToStop()
{
    std::shared_ptr<CMessageQueue> queue;
    EventHandle exited;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (!m_running)
            return nullptr;
        queue = m_queue;
        exited = m_exited;
        m_bStop = true;
    }
    WakeThread();
    queue->Post(MSG(0, WM_QUIT, 0, 0));
    return exited;
}

BOOL CWinThread::Stop(DWORD timeoutMs)
{
    if (!AskToStop())
        return TRUE;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_threadId == std::this_thread::get_id())
            return FALSE; // the loop ends when this handler returns
    }
    if (Join(timeoutMs) == WAIT_OBJECT_0)
        return TRUE;
    qWarning("CWinThread %u: no end within %u ms of its stop",
             unsigned(m_nThreadID),
             unsigned(timeoutMs));
    return FALSE;
}

BOOL CWinThread::StopAndDelete(CWinThread *thread, DWORD timeoutMs)
{
    if (!thread)
        return FALSE;
    if (!thread->Stop(timeoutMs)) {
        std::lock_guard<std::mutex> locker(thread->m_lock);
        if (thread->m_running) {
            // Its run ends later; the object must outlive it, so the thread takes it over.
            thread->m_bAutoDelete.m_value = TRUE;
            qWarning("CWinThread %u: left to delete itself", unsigned(thread->m_nThreadID));
            return FALSE;
        }
    }
    delete thread;
    return TRUE;
}

BOOL CWinThread::StopAll(DWORD timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::pair<DWORD, EventHandle>> ending;
    {
        // Every thread is told first, so that they wind down side by side.
        RunningThreads &running = Running();
        std::lock_guard<std::mutex> locker(running.lock);
        for (CWinThread *thread : running.threads) {
            if (EventHandle exited = thread->AskToStop())
                ending.emplace_back(thread->m_nThreadID, exited);
        }
    }
    BOOL all = TRUE;
    for (const auto &[id, exited] : ending) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (exited->Wait(DWORD(std::max<qint64>(left.count(), 0))) != WAIT_OBJECT_0) {
            qWarning("CWinThread %u: still running %u ms after the program's end",
                     unsigned(id),
                     unsigned(timeoutMs));
            all = FALSE;
        }
    }
    return all;
}

void CWinThread::EndUnlessAllStopped(int status, DWORD timeoutMs)
{
    if (!StopAll(timeoutMs))
        EndProcessNow(status);
}

BOOL CWinThread::CreateThread()
{
    std::thread previous;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_running)
            return FALSE;
        previous = std::move(m_thread);
    }
    // The previous run has passed its last use of the lock; only its return is left.
    if (previous.joinable())
        previous.join();
    // The set of running threads is locked before the thread's own lock, as StopAll does.
    RunningThreads &running = Running();
    std::lock_guard<std::mutex> registry(running.lock);
    std::lock_guard<std::mutex> locker(m_lock);
    if (m_queue->IsClosed()) {
        m_queue = CThreadQueues::Instance().Create();
        m_nThreadID = m_queue->ThreadId();
    }
    m_exited = CreateEvent(true, false);
    m_running = true;
    m_bStop = false;
    try {
        m_thread = std::thread([this] { ThreadMain(); });
        m_threadId = m_thread.get_id();
    } catch (const std::system_error &) {
        m_running = false;
        m_exited->Set();
        return FALSE;
    }
    running.threads.insert(this);
    return TRUE;
}

void CWinThread::ThreadMain()
{
    std::shared_ptr<CMessageQueue> queue;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        queue = m_queue;
    }
    CThreadQueues::BindCurrent(queue.get());
    const int code = InitInstance() ? Run() : ExitInstance();
    CThreadQueues::BindCurrent(nullptr);
    CThreadQueues::Instance().Close(queue->ThreadId());
    m_exitCode = code;

    {
        RunningThreads &running = Running();
        std::lock_guard<std::mutex> registry(running.lock);
        running.threads.erase(this);
    }
    EventHandle exited;
    bool autoDelete;
    {
        // Also waits for CreateThread to have stored m_thread.
        std::lock_guard<std::mutex> locker(m_lock);
        exited = m_exited;
        m_running = false;
        autoDelete = m_bAutoDelete.m_value;
        if (autoDelete)
            m_thread.detach();
    }
    if (autoDelete)
        delete this;
    // From here on the object may be gone (deleted above, or by a joiner woken below).
    exited->Set();
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<CMessageQueue> queue;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        queue = m_queue;
    }
    return queue->Post(MSG(0, message, wParam, lParam)) ? TRUE : FALSE;
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, CPayload payload)
{
    std::shared_ptr<CMessageQueue> queue;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        queue = m_queue;
    }
    return queue->Post(MSG(0, message, wParam, std::move(payload))) ? TRUE : FALSE;
}

DWORD CWinThread::Join(DWORD timeoutMs)
{
    EventHandle exited;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (!m_running && !m_thread.joinable())
            return WAIT_OBJECT_0;
        exited = m_exited;
    }
    if (exited->Wait(timeoutMs) != WAIT_OBJECT_0)
        return WAIT_TIMEOUT;
    std::thread finished;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        finished = std::move(m_thread);
    }
    if (finished.joinable())
        finished.join();
    return WAIT_OBJECT_0;
}

EventHandle CWinThread::GetExitEvent() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_exited;
}

bool CWinThread::IsRunning() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_running;
}

BOOL CWinThread::InitInstance()
{
    return TRUE;
}

int CWinThread::ExitInstance()
{
    return m_msgCur.message == WM_QUIT ? int(m_msgCur.wParam) : 0;
}

int CWinThread::Run()
{
    for (;;) {
        if (m_bStop) {
            // Stopped: what is still queued is not handled; ExitInstance sees a WM_QUIT.
            m_msgCur = MSG(0, WM_QUIT, 0, 0);
            break;
        }
        m_msgCur = MSG();
        if (CThreadQueues::Current().Get(m_msgCur, INFINITE) <= 0)
            break;
        if (!PreTranslateMessage(m_msgCur))
            OnThreadMessage(m_msgCur);
    }
    return ExitInstance();
}

BOOL CWinThread::PreTranslateMessage(MSG &)
{
    return FALSE;
}

void CWinThread::OnThreadMessage(MSG &) {}
