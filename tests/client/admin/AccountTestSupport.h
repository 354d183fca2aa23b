#pragma once

// Shared pieces of the account dialogs' tests: scripted servers for the per-server loop and a
// recorded login.

#include "client/admin/CurrentLogin.h"
#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ServerLoop.h"

#include <map>
#include <memory>

// A connection made by the loop that plays the script of a server the test keeps.
class CForwardingConnection : public ICommandConnection
{
public:
    explicit CForwardingConnection(CFakeCommandConnection &server)
        : m_server(server)
    {}
    void SetOwner(HWND owner) override { m_server.SetOwner(owner); }
    void SetKeepConnect(bool keep) override { m_server.SetKeepConnect(keep); }
    void SetUploadFile(const QString &path) override { m_server.SetUploadFile(path); }
    BOOL SendCmd(const QString &request) override { return m_server.SendCmd(request); }
    EventHandle ArmWaiter() override { return m_server.ArmWaiter(); }
    CSendCmdThread::WaitResult FinishWait(DWORD waitResult) override
    {
        return m_server.FinishWait(waitResult);
    }
    bool Stop(DWORD boundMs) override { return m_server.Stop(boundMs); }

private:
    CFakeCommandConnection &m_server;
};

// Scripted servers by address ("" is the server of the current login); records the order in
// which the loop reached them.
class CFakeServers
{
public:
    CFakeCommandConnection &Server(const QString &address) { return m_servers[address]; }
    CServerLoop::Factory Factory()
    {
        return [this](const QString &address) -> std::unique_ptr<ICommandConnection> {
            m_visits.append(address);
            return std::make_unique<CForwardingConnection>(m_servers[address]);
        };
    }
    QStringList m_visits;

private:
    std::map<QString, CFakeCommandConnection> m_servers;
};

class CRecordedLogin : public ICurrentLogin
{
public:
    QString UserName() const override { return m_user; }
    QString StoredPassword() const override { return m_stored; }
    int Permission() const override { return m_permission; }
    void PasswordChanged(const QString &stored) override
    {
        m_stored = stored;
        ++m_changes;
    }
    QString m_user = QStringLiteral("bob");
    QString m_stored;
    int m_permission = 0;
    int m_changes = 0;
};

inline AdminTimings ShortAccountTimings()
{
    AdminTimings t;
    t.plainWaitMs = 100;
    t.syncWaitMs = 200;
    t.stopBoundMs = 1000;
    return t;
}
