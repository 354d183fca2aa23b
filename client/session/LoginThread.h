#pragma once

#include "ClientSocket.h"
#include "FaxHeaderMessage.h"
#include "SessionTimings.h"
#include "platform/messages/WinThread.h"

#include <QString>

#include <atomic>
#include <functional>

// Results of a connection thread to its owner (wParam and lParam 0).
constexpr UINT WM_LOGIN_THREAD_DONE = WM_USER + 502; // ended after a login with nothing else to do
constexpr UINT WM_LOGIN_THREAD_LOST = WM_USER + 504; // the connection was lost
// Posted by a connection thread to itself: connect and log in again.
constexpr UINT WM_LOGIN_AGAIN = WM_USER + 834;

// The base of every connection thread to the fax server. It connects m_objPeer to the server
// address (a host with an optional ":port" that sets the process-wide port offset, or "ORV://"
// and a server identifier), answers the server's greeting with the LOGIN request, judges the
// verdict, keeps the connection alive and ends the thread when the connection is lost.
// A subclass sets its service name and port and fills OnRecv (and usually OnLogined).
//
// States: 0 disconnected, 1 connecting (waiting for the greeting and the verdict), 2 logged in.
class CLoginThread : public CWinThread
{
public:
    ~CLoginThread() override;

    BOOL Start() { return CreateThread(); }
    BOOL Login();
    // Posts to the owner window and to the owner thread (to each that is set). TRUE when a post
    // was taken.
    BOOL PostMsg(UINT message, WPARAM wParam, LPARAM lParam);
    // A heap block has one receiver: the owner window when set, else the owner thread.
    BOOL PostMsg(UINT message, WPARAM wParam, CPayload payload);
    int GetState() const { return m_nState; }
    void SetPingTimer(BOOL stopOnly);
    void SetKeepAliveTimer(BOOL stopOnly);

    // The value of the first <tag>...</tag> of a message, tag names compared without case, the
    // value as received; empty when missing, empty, or closed before it opens.
    static QString GetValue(const QString &message, const QString &tag);
    static QString MD5String(const QString &text);
    static QString MD5String4(const QString &text);

    // Set by the creator before Start.
    HWND m_hOwnerWnd = 0;
    DWORD m_dwOwnerThread = 0;
    QString m_strServerAddr;
    QString m_strUserName;
    QString m_strPassword; // the stored form
    CSessionTimings m_timings;
    // The remote-address query used when an "ORV://" connection fails (QueryRemoteIP when
    // empty).
    std::function<QString(const QString &)> m_remoteQuery;
    // Results of the login.
    std::atomic<DWORD> m_dwServerId{0};
    std::atomic<int> m_nPermission{0};

    // The process-wide values of every connection: the port offset added to each service port,
    // the address an "ORV://" identifier last resolved to, and whether the login reached the
    // server through the remote-address query.
    static int PortOffset();
    static void SetPortOffset(int offset);
    static QString CachedServerAddress();
    static void SetCachedServerAddress(const QString &address);
    static bool RemoteAddressFlag();
    static void SetRemoteAddressFlag(bool remote);

    // Where a server address leads: host and port offset. "ORV://" addresses take the cached
    // address and keep currentOffset.
    struct Target
    {
        QString host;
        int offset = 0;
        bool remote = false; // an "ORV://" address
        QString id;          // its identifier, upper-cased
    };
    static Target ResolveServerAddress(const QString &address, int currentOffset);

protected:
    CLoginThread();

    BOOL InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(MSG &msg) override;
    void WakeThread() override;

    // Ends the thread (WM_QUIT to itself); a subclass may keep its thread after a loss.
    virtual void Quit();
    // Data arrived after the login; the subclass reads m_objPeer itself.
    virtual void OnRecv() = 0;
    // The server accepted the login. Default: report WM_LOGIN_THREAD_DONE and end.
    virtual void OnLogined();

    void OnReceiveData();
    void OnDisconnect();
    void OnTimer(UINT_PTR id);

    int m_nPort = 3001;
    QString m_strServiceName = QStringLiteral("ORVANE_LOGIN");
    DWORD m_dwThreadId = 0;
    std::atomic<int> m_nState{0};
    UINT_PTR m_nConnectTimer = 0;
    UINT_PTR m_nPingTimer = 0;
    UINT_PTR m_nKeepAliveTimer = 0;
    CClientSocket m_objPeer;

private:
    BOOL ConnectTo(const QString &host, int offset);
};
