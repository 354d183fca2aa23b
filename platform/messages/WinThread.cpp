#include "WinThread.h"

#include "platform/messages/ThreadQueues.h"

CWinThread::CWinThread()
    : m_queue(CThreadQueues::Instance().Create())
    , m_exited(CreateEvent(true, false))
{
    m_nThreadID = m_queue->ThreadId();
}

CWinThread::~CWinThread()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_running)
            m_queue->Post(MSG(0, WM_QUIT, 0, 0));
        thread = std::move(m_thread);
    }
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
    else if (thread.joinable())
        thread.detach();
    CThreadQueues::Instance().Close(m_queue->ThreadId());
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
    try {
        m_thread = std::thread([this] { ThreadMain(); });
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
        autoDelete = m_bAutoDelete;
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
