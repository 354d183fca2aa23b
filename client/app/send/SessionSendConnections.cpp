#include "SessionSendConnections.h"

#include "client/session/CmdRequests.h"
#include "client/session/SendCmdThread.h"
#include "client/session/SendFaxThread.h"
#include "client/store/FaxRecord.h"

CSessionSendConnections::CSessionSendConnections(const QString &userName,
                                                 const QString &password,
                                                 HWND ownerWnd)
    : m_userName(userName)
    , m_password(password)
    , m_ownerWnd(ownerWnd)
{}

int CSessionSendConnections::BoundServerCount() const
{
    return m_bound ? int(m_bound().size()) : 0;
}

std::vector<SendServer> CSessionSendConnections::LoggedInServers() const
{
    std::vector<SendServer> servers;
    if (m_hasMain && m_online)
        servers.push_back(m_main);
    if (m_bound) {
        for (const BoundServer &bound : m_bound()) {
            if (bound.loggedIn && bound.server.id != 0)
                servers.push_back(bound.server);
        }
    }
    return servers;
}

QString CSessionSendConnections::ServerAddressById(uint32_t id) const
{
    if (id == 0)
        return QString();
    if (id == m_main.id)
        return m_main.name;
    // The first bound server with the id, logged in or not: a command for a server that is
    // away fails there rather than going to another server.
    if (m_bound) {
        for (const BoundServer &bound : m_bound()) {
            if (bound.server.id == id)
                return bound.server.name;
        }
    }
    return QString();
}

namespace {

std::optional<QString> QueryBusyOn(const QString &server,
                                   const QString &userName,
                                   const QString &password,
                                   const CSessionTimings &timings)
{
    auto *thread = new CSendCmdThread(server);
    thread->m_bAutoDelete = FALSE;
    thread->m_strUserName = userName;
    thread->m_strPassword = password;
    thread->m_timings = timings;
    CSendCmdThread::WaitResult result = thread->SendCmdAndWait(*CmdServerBusyRequest(u"now"_qs));
    std::unique_ptr<QString> reply = result.Take<QString>();
    // The thread may still wait for a reply that came too late: it is told to end and, when
    // it does not end in time, deletes itself when it does; it is never freed under itself.
    CWinThread::StopAndDelete(thread, CWinThread::kStopBoundMs);
    if (!reply)
        return std::nullopt;
    return *reply;
}

} // namespace

void CSessionSendConnections::SetWaitProgress(IWaitProgress *progress)
{
    m_calls = progress ? std::make_unique<CBackgroundCalls>(*progress) : nullptr;
}

std::optional<QString> CSessionSendConnections::QueryBusy(const QString &server)
{
    if (!m_calls)
        return QueryBusyOn(server, m_userName, m_password, m_timings);
    // Written by the call's thread; read here only once that call has ended.
    auto reply = std::make_shared<std::optional<QString>>();
    if (!m_calls->Run(
            [reply, server, user = m_userName, password = m_password, timings = m_timings] {
                *reply = QueryBusyOn(server, user, password, timings);
            }))
        return std::nullopt;
    return *reply;
}

bool CSessionSendConnections::SendCommand(const QString &server, const QString &request)
{
    // Deletes itself when the reply is handled and the connection closes.
    auto *thread = new CSendCmdThread(server);
    thread->m_strUserName = m_userName;
    thread->m_strPassword = m_password;
    thread->m_timings = m_timings;
    thread->m_hOwnerWnd = m_ownerWnd;
    if (!thread->SendCmd(request)) {
        delete thread;
        return false;
    }
    return true;
}

bool CSessionSendConnections::StartUpload(const CFaxRecord &record, const QString &server)
{
    // One fax per connection; the thread deletes itself when the server has answered.
    auto *thread = new CSendFaxThread;
    thread->m_strServerAddr = server;
    thread->m_strUserName = m_userName;
    thread->m_strPassword = m_password;
    thread->m_timings = m_timings;
    thread->m_hOwnerWnd = m_ownerWnd;
    // The headers the upload reports carry the server the fax went to, so that the poll and
    // the commands find it there.
    uint32_t serverId = m_main.id;
    for (const SendServer &s : LoggedInServers()) {
        if (s.name == server)
            serverId = s.id;
    }
    thread->m_dwServerId = serverId;
    CFaxRecord copy = record;
    thread->SetFaxRecord(copy);
    if (!thread->Start()) {
        delete thread;
        return false;
    }
    return true;
}
