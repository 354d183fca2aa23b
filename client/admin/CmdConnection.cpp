#include "CmdConnection.h"

#include "common/LogFile.h"

CCmdConnection::CCmdConnection(QString serverAddr, const CSessionTimings &timings)
    : m_serverAddr(std::move(serverAddr))
    , m_timings(timings)
{}

CCmdConnection::~CCmdConnection()
{
    Stop(kCloseBoundMs);
}

CSendCmdThread &CCmdConnection::Ensure()
{
    if (!m_thread) {
        m_thread = std::make_unique<CSendCmdThread>(m_serverAddr);
        m_thread->m_bAutoDelete = FALSE;
        m_thread->m_timings = m_timings;
        m_thread->m_hOwnerWnd = m_owner;
        m_thread->m_bKeepConnect = m_keep ? TRUE : FALSE;
        m_thread->m_strFilePath = m_uploadFile;
    }
    return *m_thread;
}

void CCmdConnection::SetOwner(HWND owner)
{
    m_owner = owner;
    if (m_thread)
        m_thread->m_hOwnerWnd = owner;
}

void CCmdConnection::SetKeepConnect(bool keep)
{
    m_keep = keep;
    if (m_thread)
        m_thread->m_bKeepConnect = keep ? TRUE : FALSE;
}

void CCmdConnection::SetUploadFile(const QString &path)
{
    m_uploadFile = path;
    if (m_thread)
        m_thread->m_strFilePath = path;
}

BOOL CCmdConnection::SendCmd(const QString &request)
{
    return Ensure().SendCmd(request);
}

EventHandle CCmdConnection::ArmWaiter()
{
    return Ensure().ArmWaiter();
}

CSendCmdThread::WaitResult CCmdConnection::FinishWait(DWORD waitResult)
{
    if (!m_thread) {
        CSendCmdThread::WaitResult r;
        r.wait = waitResult;
        r.ended = true;
        return r;
    }
    return m_thread->FinishWait(waitResult);
}

bool CCmdConnection::Stop(DWORD boundMs)
{
    if (!m_thread)
        return true;
    // A connection whose server never answers keeps its thread in a read: the quit message
    // and the shut socket end it, and the bound keeps the user-interface thread from waiting
    // for good. Past the bound the thread frees its own object when it ends.
    const BOOL deleted = CWinThread::StopAndDelete(m_thread.release(), boundMs);
    if (!deleted)
        WriteLog(nullptr, u"CCmdConnection::Stop() thread still running, left to end\r\n");
    return deleted;
}
