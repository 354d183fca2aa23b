#pragma once

#include "ClientSocket.h"
#include "LoginHistory.h"
#include "LoginView.h"
#include "ServerLookup.h"
#include "platform/messages/MessageWindow.h"

#include <QStringList>

#include <memory>

// The interactive login, without widgets: checks what was typed, logs in offline from the
// remembered password, or connects to the login port (3001 plus the port offset), answers the
// server's greeting and takes its verdict. Remembers servers and logins in "login.dat".
//
// Finding an "ORV://" server (LAN search, update-server query), resolving the host and the
// connect itself run on a worker thread, which hands the connected socket back through this
// object's window; the thread of the user interface never waits for the network.
//
// Timer 8888 bounds the wait for the greeting, and then for the verdict: when it expires the
// socket is closed and "Server not found" (10004) is shown. Messages that are neither (a stray
// keep-alive, a greeting of another service) leave it running.
class CLoginController : public CMessageWindow
{
public:
    static constexpr UINT_PTR kServerTimer = 8888;
    static constexpr int kLoginPort = 3001;

    // windowObject, when given, is the Qt object this controller's window stands for (the
    // dialog): message boxes owned by the window are owned by it.
    CLoginController(ILoginView &view,
                     const QString &programFolder,
                     std::shared_ptr<CServerLookup> lookup = std::make_shared<CServerLookup>(),
                     QObject *windowObject = nullptr);
    ~CLoginController() override;

    static QString HistoryFile(const QString &programFolder);

    const CLoginHistory &History() const { return m_history; }
    // Takes the saved login of a user as the one shown: its stored password is what an
    // unchanged "******" logs in with. FALSE, and nothing changes, when there is none.
    BOOL SelectUser(const QString &user, CLoginInfo *info);
    // The user name was edited: the shown password no longer belongs to it.
    void ForgetPassword() { m_strPassword.clear(); }
    void ClearServers();
    void ClearUsers();

    // The Login button.
    void OnOK();
    // A connection is under way (between OnOK and the verdict or a failure).
    bool IsBusy() const { return m_bConnecting || m_bWaiting; }

    // What the login yields.
    QString m_strUserName;
    QString m_strPassword; // the stored form (128 hexadecimal digits)
    QString m_strServerAddr;
    int m_nPermission = 0;
    QString m_strExtNum;
    bool m_bOfflineLogin = false;
    DWORD m_dwServerId = 0;
    QString m_strServerVersion;
    QStringList m_listBoundServers;

    // The limit of each wait for the server (timer 8888).
    int m_nServerTimeoutMs = 5000;
    // The login port the offset is added to; tests move it to a free one.
    int m_nLoginPort = kLoginPort;

protected:
    LRESULT WindowProc(MSG &msg) override;

private:
    struct Attempt;
    struct Worker;

    void LoginOffline(const ILoginView::Form &form, bool typed);
    void StartConnect(const QString &server);
    void OnConnectDone(std::unique_ptr<Attempt> attempt);
    void OnReceive();
    // FALSE when the message ended the exchange.
    bool HandleMessage(const QString &message);
    // Timer 8888 expired, or the server closed before its verdict.
    void OnServerLost();
    void DropSocket();
    void SaveLoginHistory();

    ILoginView &m_view;
    QString m_programFolder;
    std::shared_ptr<CServerLookup> m_lookup;
    CLoginHistory m_history;
    std::unique_ptr<CClientSocket> m_socket;
    std::shared_ptr<Worker> m_worker;
    bool m_bConnecting = false; // the worker is finding and connecting
    bool m_bWaiting = false;    // connected, waiting for the greeting or the verdict
};
