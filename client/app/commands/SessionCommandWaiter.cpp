#include "SessionCommandWaiter.h"

#include "client/session/SendCmdThread.h"

CSessionCommandWaiter::CSessionCommandWaiter(const QString &userName,
                                             const QString &password,
                                             HWND ownerWnd)
    : m_userName(userName)
    , m_password(password)
    , m_ownerWnd(ownerWnd)
{}

void CSessionCommandWaiter::Abandon()
{
    m_nAbandoned = 1;
}

CmdReply CSessionCommandWaiter::SendAndWait(const QString &server, const QString &request)
{
    if (m_nAbandoned)
        return CmdReply{};
    auto *thread = new CSendCmdThread(server);
    thread->m_bAutoDelete = FALSE;
    thread->m_strUserName = m_userName;
    thread->m_strPassword = m_password;
    thread->m_timings = m_timings;
    thread->m_hOwnerWnd = m_ownerWnd;
    // An abandoned wait ends as one that had no reply in time: the connection is dropped.
    CSendCmdThread::WaitResult result = thread->SendCmdAndWait(request, &m_nAbandoned);
    CmdReply reply;
    if (result.wait != WAIT_OBJECT_0) {
        reply.kind = result.ended ? CmdReply::SendFailed : CmdReply::NoReply;
    } else if (result.ended) {
        reply.kind = CmdReply::NoReply;
    } else {
        reply.kind = CmdReply::Answered;
        if (std::unique_ptr<QString> text = result.Take<QString>())
            reply.text = *text;
        else
            reply.code = result.code;
    }
    // A thread still waiting for a late reply is told to end; when it does not end in time it
    // deletes itself when it does, so it is never freed under itself.
    CWinThread::StopAndDelete(thread, CWinThread::kStopBoundMs);
    return reply;
}
