#pragma once

#include "SendConnections.h"
#include "client/session/BackgroundCalls.h"

#include "client/session/SessionTimings.h"
#include "platform/base/WinTypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The send connections of the running client: every command and upload gets a connection
// thread of its own (CSendCmdThread, CSendFaxThread) for the account, whose results go to the
// owner window (the main frame's) as messages: WM_FAX_HEADER from uploads and from the
// stop/retry confirmations, the command results of CSendCmdThread.
// The login state comes from whoever follows the connections (the main frame), which keeps it
// current with the setters.
class CSessionSendConnections : public ISendConnections
{
public:
    // `password` in the stored form that the login sends. The connections report to ownerWnd.
    CSessionSendConnections(const QString &userName, const QString &password, HWND ownerWnd);

    void SetOnline(bool online) { m_online = online; }
    void SetOfflineLogin(bool offline) { m_offlineLogin = offline; }
    void SetMainServer(const SendServer &server, bool connected)
    {
        m_main = server;
        m_hasMain = connected;
    }
    // The account's further servers as their receive connections know them now: each one's
    // id and address, and whether it is logged in. Asked at every lookup, since bindings come
    // and go and a connection learns its server's id only at its login.
    struct BoundServer
    {
        SendServer server;
        bool loggedIn = false;
    };
    void SetBoundServers(std::function<std::vector<BoundServer>()> bound)
    {
        m_bound = std::move(bound);
    }
    // Given to every connection made here.
    CSessionTimings m_timings;
    // From then on the busy-server query waits off the window's thread, with this progress.
    void SetWaitProgress(IWaitProgress *progress);

    bool IsOnline() const override { return m_online; }
    bool IsOfflineLogin() const override { return m_offlineLogin; }
    bool HasMainConnection() const override { return m_hasMain; }
    SendServer MainServer() const override { return m_main; }
    int BoundServerCount() const override;
    std::vector<SendServer> LoggedInServers() const override;
    QString ServerAddressById(uint32_t id) const override;
    std::optional<QString> QueryBusy(const QString &server) override;
    bool SendCommand(const QString &server, const QString &request) override;
    bool StartUpload(const CFaxRecord &record, const QString &server) override;

private:
    std::unique_ptr<CBackgroundCalls> m_calls;
    QString m_userName;
    QString m_password;
    HWND m_ownerWnd;
    bool m_online = false;
    bool m_offlineLogin = false;
    bool m_hasMain = false;
    SendServer m_main;
    std::function<std::vector<BoundServer>()> m_bound;
};
