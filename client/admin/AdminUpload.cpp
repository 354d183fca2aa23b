/*
 * Runs at most one upload thread at a time with the address and account of the current login,
 * copied in before the thread starts. Progress reaches the owner window as posted messages, and
 * Stop gives the thread away for good.
 */
#include "AdminUpload.h"

#include "client/core/ClientContext.h"
#include "platform/messages/Messages.h"

CAdminUpload::CAdminUpload(const CSessionTimings &timings)
    : m_timings(timings)
{}

CAdminUpload::~CAdminUpload()
{
    Stop(5000);
}

bool CAdminUpload::Start(const QString &imagePath, HWND owner)
{
    Stop(5000);
    const ClientContext &context = ClientContext::Instance();
    m_thread = std::make_unique<CAdminUpdateThread>();
    // m_thread owns the object, so it must not delete itself when it ends.
    m_thread->m_bAutoDelete = FALSE;
    m_thread->m_timings = m_timings;
    m_thread->m_strServerAddr = context.CurrentServerAddress();
    m_thread->m_strUserName = context.CurrentUserName();
    m_thread->m_strPassword = context.CurrentPassword();
    m_thread->m_hOwnerWnd = owner;
    m_thread->m_strImagePath = imagePath;
    // Called on the upload's thread: only a post may reach the window.
    m_thread->m_pProgress = [owner](int pos) {
        PostMessage(owner, WM_UPGRADE_PROGRESS, WPARAM(pos), LPARAM(0));
    };
    if (m_thread->Start())
        return true;
    m_thread.reset();
    return false;
}

bool CAdminUpload::Stop(DWORD boundMs)
{
    if (!m_thread)
        return true;
    // release() empties m_thread whatever the result: past the bound the thread frees itself, and
    // a second delete here would crash.
    return CWinThread::StopAndDelete(m_thread.release(), boundMs);
}
