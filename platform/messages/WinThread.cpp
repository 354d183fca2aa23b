#include "WinThread.h"

#include "platform/messages/ThreadQueues.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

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
    if (!left)
        CThreadQueues::Instance().Close(m_queue->ThreadId());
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

BOOL CWinThread::Stop(DWORD timeoutMs)
{
    std::shared_ptr<CMessageQueue> queue;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (!m_running)
            return TRUE;
        queue = m_queue;
        m_bStop = true;
    }
    WakeThread();
    queue->Post(MSG(0, WM_QUIT, 0, 0));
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
