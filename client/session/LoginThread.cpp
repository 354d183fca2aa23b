/*
 * Runs one server connection on a thread of its own: it connects, answers the greeting with a
 * hash, and reports the outcome to an owner window or thread. InitInstance calls Login; after
 * that, socket notices and timer ticks arrive through OnThreadMessage. m_nState is 0 when idle, 1
 * from the connect until the verdict and 2 once accepted, when incoming data goes to OnRecv
 * instead of the login dialogue. The port offset, cached address and remote flag are shared by all
 * instances under one mutex.
 */
#include "LoginThread.h"

#include "RemoteIp.h"
#include "TagMessage.h"
#include "common/LogFile.h"
#include "common/MD5.h"
#include "platform/messages/Messages.h"
#include "platform/text/CrtInt.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <atomic>
#include <mutex>

namespace {

constexpr UINT IDS_LOGIN_DENIED = 10002;
constexpr UINT IDS_MESSAGE_CAPTION = 10003;

// A refused login raises its box once until the user has answered it: a connection that keeps
// logging in again (the receive-fax connection, every 10 to 20 s) must not pile boxes up.
std::atomic<bool> g_denyBoxOpen{false};

// Each accessor takes the lock for a single read or write, so values fetched by two calls may come
// from different logins.
struct Shared
{
    std::mutex lock;
    // The distance from 3001, not a port: 3011 is kept as 10, and 2001 as -1000.
    int portOffset = 0;
    QString cachedAddress;
    bool remoteFlag = false;
};

// Never destroyed: a connect left to end alone may ask for the address after main returned.
Shared &shared()
{
    static auto *s = new Shared;
    return *s;
}

} // namespace

int CLoginThread::PortOffset()
{
    std::lock_guard<std::mutex> guard(shared().lock);
    return shared().portOffset;
}

void CLoginThread::SetPortOffset(int offset)
{
    std::lock_guard<std::mutex> guard(shared().lock);
    shared().portOffset = offset;
}

QString CLoginThread::CachedServerAddress()
{
    std::lock_guard<std::mutex> guard(shared().lock);
    return shared().cachedAddress;
}

void CLoginThread::SetCachedServerAddress(const QString &address)
{
    std::lock_guard<std::mutex> guard(shared().lock);
    shared().cachedAddress = address;
}

bool CLoginThread::RemoteAddressFlag()
{
    std::lock_guard<std::mutex> guard(shared().lock);
    return shared().remoteFlag;
}

void CLoginThread::SetRemoteAddressFlag(bool remote)
{
    std::lock_guard<std::mutex> guard(shared().lock);
    shared().remoteFlag = remote;
}

CLoginThread::Target CLoginThread::ResolveServerAddress(const QString &address, int currentOffset)
{
    Target t;
    if (address.toUpper().startsWith(QLatin1String("ORV://"))) {
        t.remote = true;
        t.id = address.mid(6).toUpper();
        t.host = CachedServerAddress();
        t.offset = currentOffset;
        return t;
    }
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        t.host = address.left(colon);
        const int port = CrtAtoI(QStringView(address).mid(colon + 1));
        t.offset = port > 0 ? port - 3001 : 0;
    } else {
        t.host = address;
    }
    return t;
}

CLoginThread::CLoginThread()
{
    WriteLog(nullptr, u"##### CLoginThread 0x%x\r\n", quintptr(this));
}

CLoginThread::~CLoginThread()
{
    // The handlers use this object's members: the thread must be gone before they are.
    StopBeforeDestruction();
}

void CLoginThread::WakeThread()
{
    // A send held up by a peer that stopped reading, or a connect in progress, returns now.
    m_objPeer.Abort();
}

BOOL CLoginThread::InitInstance()
{
    WriteLog(nullptr, u"CLoginThread::InitInstance()\r\n");
    m_dwThreadId = m_nThreadID;
    // Set before Login creates and connects the socket, so its notices have a thread to go to from
    // the start.
    m_objPeer.SetNotifyThread(m_dwThreadId);
    return Login();
}

int CLoginThread::ExitInstance()
{
    WriteLog(nullptr, u"CLoginThread::ExitInstance()+++\r\n");
    // The id is zeroed as well as killed, so that a later Login does not kill a timer that is no
    // longer its own.
    if (m_nConnectTimer) {
        KillTimer(0, m_nConnectTimer);
        m_nConnectTimer = 0;
    }
    m_objPeer.Close();
    // A later run starts from the beginning: a request queued for it must wait for its login.
    m_nState = 0;
    const int code = CWinThread::ExitInstance();
    WriteLog(nullptr, u"CLoginThread::ExitInstance()---\r\n");
    return code;
}

BOOL CLoginThread::ConnectTo(const QString &host, int offset)
{
    // The same offset shifts every service from its own base port: with m_nPort 3007 and offset 10
    // this dials 3017.
    return m_objPeer.Connect(host, m_nPort + offset);
}

// TRUE means connected, not logged in: the verdict comes later, through OnReceiveData.
BOOL CLoginThread::Login()
{
    WriteLog(nullptr, u"CLoginThread::Login()\r\n");
    // A WM_LOGIN_AGAIN on a live connection ends here, before its timer or socket is touched.
    if (m_objPeer.GetState() >= CNetSocket::STATE_CONNECTED)
        return TRUE;
    if (m_nConnectTimer)
        KillTimer(0, m_nConnectTimer);
    // This one timer bounds the greeting and the verdict as well as the connect. The failure
    // returns below leave it running, and OnTimer then clears up after the attempt.
    m_nConnectTimer = SetTimer(0, 0, m_timings.connectMs);
    WriteLog(nullptr, u"CLoginThread::Login() SetTimer 5000\r\n");

    m_objPeer.SetConnectTimeout(int(m_timings.connectMs));
    m_objPeer.SetSendTimeout(m_timings.sendMs);
    if (!m_objPeer.Create(CNetSocket::TYPE_TCP, 0)) {
        WriteLog(nullptr, u"CLoginThread::Login() Create socket failed\r\n");
        return FALSE;
    }
    // A stop that came before the socket existed could not wake its connect.
    if (IsStopping())
        return FALSE;
    // Set before connecting, because OnTimer closes the socket only in a state above 0.
    m_nState = 1;
    WriteLog(nullptr, u"CLoginThread::Login() Connect+++\r\n");

    // Host and offset are worked out for this attempt alone, so that threads serving other
    // servers cannot change the port this one dials; the offset is then published.
    const Target target = ResolveServerAddress(m_strServerAddr, PortOffset());
    if (target.remote)
        WriteLog(nullptr, u"CLoginThread::Login() cache IP: %s\r\n", target.host);
    else
        SetPortOffset(target.offset);
    WriteLog(nullptr, u"CLoginThread::Login() Connect %s\r\n", target.host);
    if (ConnectTo(target.host, target.offset)) {
        WriteLog(nullptr, u"CLoginThread::Login() Connect--- TRUE\r\n");
        return TRUE;
    }
    if (target.remote && RemoteAddressFlag()) {
        WriteLog(nullptr, u"CLoginThread::Login() Connect, resync remote IP\r\n");
        const QString answer = m_remoteQuery ? m_remoteQuery(target.id) : QueryRemoteIP(target.id);
        if (answer.isEmpty()) {
            WriteLog(nullptr, u"CLoginThread::Login() resync remote ip failed\r\n");
            return FALSE;
        }
        // The answer is read like a typed "host:port", so "host:3021" gives offset 20. The offset
        // is published before dialling, but the host is cached only once it has been reached, so a
        // failed retry keeps the old one.
        const Target again = ResolveServerAddress(answer, 0);
        SetPortOffset(again.offset);
        WriteLog(nullptr, u"CLoginThread::Login() Connect again %s\r\n", again.host);
        if (ConnectTo(again.host, again.offset)) {
            SetCachedServerAddress(again.host);
            WriteLog(nullptr, u"CLoginThread::Login() Connect again--- TRUE\r\n");
            return TRUE;
        }
        WriteLog(nullptr, u"CLoginThread::Login() Connect again failed\r\n");
        return FALSE;
    }
    WriteLog(nullptr, u"CLoginThread::Login() Connect failed\r\n");
    return FALSE;
}

// Plain values can be sent twice, so both the window and the thread are tried, and one success is
// enough for TRUE.
BOOL CLoginThread::PostMsg(UINT message, WPARAM wParam, LPARAM lParam)
{
    BOOL posted = FALSE;
    if (m_hOwnerWnd && PostMessage(m_hOwnerWnd, message, wParam, lParam))
        posted = TRUE;
    if (m_dwOwnerThread && ::PostThreadMessage(m_dwOwnerThread, message, wParam, lParam))
        posted = TRUE;
    return posted;
}

// A payload can be moved only once, so the window takes precedence and the thread is used just
// when there is no window. A failed post to the window is not retried on the thread.
BOOL CLoginThread::PostMsg(UINT message, WPARAM wParam, CPayload payload)
{
    if (m_hOwnerWnd)
        return PostMessage(m_hOwnerWnd, message, wParam, std::move(payload));
    if (m_dwOwnerThread)
        return ::PostThreadMessage(m_dwOwnerThread, message, wParam, std::move(payload));
    return FALSE;
}

// FALSE restarts the full interval. As each WM_NET_ON_SEND does this, a ping falls due only after
// pingMs without such a notice.
void CLoginThread::SetPingTimer(BOOL stopOnly)
{
    if (m_nPingTimer)
        KillTimer(0, m_nPingTimer);
    if (stopOnly)
        return;
    m_nPingTimer = SetTimer(0, 0, m_timings.pingMs);
}

// Received data, pings and sends all restart this timer, so its expiry means the connection was
// silent for keepAliveMs, and OnTimer closes it.
void CLoginThread::SetKeepAliveTimer(BOOL stopOnly)
{
    if (m_nKeepAliveTimer)
        KillTimer(0, m_nKeepAliveTimer);
    if (stopOnly)
        return;
    m_nKeepAliveTimer = SetTimer(0, 0, m_timings.keepAliveMs);
}

void CLoginThread::Quit()
{
    PostThreadMessage(WM_QUIT, 0, 0);
}

// The owner is told before the thread asks itself to quit, so this handler makes the connection a
// login and nothing more.
void CLoginThread::OnLogined()
{
    PostMsg(WM_LOGIN_THREAD_DONE, 0, LPARAM(0));
    PostThreadMessage(WM_QUIT, 0, 0);
}

void CLoginThread::OnThreadMessage(MSG &msg)
{
    switch (msg.message) {
    case WM_NET_ON_RECEIVE:
        OnReceiveData();
        break;
    case WM_NET_ON_CLOSE:
        OnDisconnect();
        break;
    case WM_LOGIN_AGAIN:
        Login();
        break;
    case WM_NET_ON_PING:
        SetKeepAliveTimer(FALSE);
        break;
    case WM_NET_ON_SEND:
        SetKeepAliveTimer(FALSE);
        SetPingTimer(FALSE);
        break;
    case WM_TIMER:
        OnTimer(msg.wParam);
        break;
    default:
        CWinThread::OnThreadMessage(msg);
        break;
    }
}

void CLoginThread::OnReceiveData()
{
    WriteLog(nullptr, u"CLoginThread::OnReceiveData() \r\n");
    if (m_nPort == 3007)
        WriteLog(nullptr, u"CLoginThread::OnReceiveData() NET_PORT_COMMAND\r\n");
    SetKeepAliveTimer(FALSE);
    // After acceptance the bytes belong to OnRecv; reading them as login strings here would take
    // them away from it.
    if (m_nState >= 2) {
        const int size = m_objPeer.GetDataSize();
        if (size > 0) {
            WriteLog(nullptr, u"$$$$$  GetDataSize() = %d\r\n", size);
            OnRecv();
        }
        return;
    }
    QString message;
    if (!m_objPeer.ReadString(message)) {
        WriteLog(nullptr, u"CLoginThread::OnReceiveData() no data\r\n");
        return;
    }
    const QString service = GetValue(message, QStringLiteral("SERVICE_NAME"));
    // "ORVANE_UNI" is accepted whatever service this thread wants, and the LOGIN reply still names
    // m_strServiceName. SERVER_ID is hexadecimal: "1F" becomes 31.
    if (service == m_strServiceName || service == QLatin1String("ORVANE_UNI")) {
        m_dwServerId = CrtStrToUL(GetValue(message, QStringLiteral("SERVER_ID")), 16);
        WriteLog(nullptr, u"@@@@@@@@@@@@@@ Server ID = %08X\r\n", m_dwServerId.load());
        // The challenge goes first: "ab" with password "cd" hashes "abcd". Only the hash is sent,
        // never m_strPassword itself.
        const QString answer
            = MD5String(GetValue(message, QStringLiteral("VERIFY_STRING")) + m_strPassword);
        const std::optional<QString> login
            = CTagMessage::Login(m_strUserName, answer, m_strServiceName).Text();
        // A user name the server's format cannot carry is never sent; the connect timer ends
        // the attempt as it ends a refused one.
        if (login)
            m_objPeer.SendLine(*login);
        else
            WriteLog(nullptr, u"CLoginThread::OnReceiveData() bad user name\r\n");
        return;
    }
    const QString verdict = GetValue(message, QStringLiteral("LOGIN_STATE"));
    if (verdict == QLatin1String("OK")) {
        // Permission and state are stored before OnLogined, since the owner may look at them as
        // soon as it gets the message. The connect timer must go too, or its tick would close the
        // accepted connection.
        m_nPermission = CrtAtoI(GetValue(message, QStringLiteral("PERMISSION")));
        m_nState = 2;
        if (m_nConnectTimer) {
            KillTimer(0, m_nConnectTimer);
            m_nConnectTimer = 0;
        }
        OnLogined();
        SetKeepAliveTimer(FALSE);
        SetPingTimer(FALSE);
    } else if (verdict == QLatin1String("DENY")) {
        // The connect timer, still running, ends the attempt.
        if (g_denyBoxOpen.exchange(true)) {
            WriteLog(nullptr, u"CLoginThread::OnReceiveData() DENY, box already open\r\n");
            return;
        }
        // The exchange above tests and sets the flag in one step, so of two threads refused
        // together only one gets here. Answering the box clears the flag for the next refusal.
        MessageBoxThen(0,
                       LoadString(IDS_LOGIN_DENIED),
                       LoadString(IDS_MESSAGE_CAPTION),
                       MB_OK,
                       [](int) { g_denyBoxOpen = false; });
    }
}

void CLoginThread::OnDisconnect()
{
    WriteLog(nullptr, u"CLoginThread::OnDisconnect(UINT wParam, LONG lParam)\r\n");
    // State, socket and timers are settled before the owner hears of the loss, and it hears only
    // of one it did not cause.
    m_nState = 0;
    if (m_nConnectTimer) {
        KillTimer(0, m_nConnectTimer);
        m_nConnectTimer = 0;
    }
    m_objPeer.Close();
    SetKeepAliveTimer(TRUE);
    SetPingTimer(TRUE);
    if (IsStopping())
        return; // the owner ended the connection itself
    PostMsg(WM_LOGIN_THREAD_LOST, 0, LPARAM(0));
    Quit();
}

void CLoginThread::OnTimer(UINT_PTR id)
{
    // Unset timer ids are 0, so without the zero checks a tick with id 0 would match a timer that
    // is not running. A tick matching none of the three, such as one queued before its timer was
    // replaced, is just killed at the end.
    if (id != 0 && id == m_nConnectTimer) {
        KillTimer(0, id);
        m_nConnectTimer = 0;
        if (m_nState > 0) {
            m_nState = 0;
            WriteLog(nullptr, u"### Disconnect --- CLoginThread::OnTimer\r\n");
            m_objPeer.Close();
        }
    } else if (id != 0 && id == m_nPingTimer) {
        m_objPeer.SendLine(QStringLiteral("<PING>"));
        SetPingTimer(FALSE);
    } else if (id != 0 && id == m_nKeepAliveTimer) {
        // Fires once: the timer is removed and the state reset before the silent connection is
        // closed.
        KillTimer(0, id);
        m_nKeepAliveTimer = 0;
        m_nState = 0;
        m_objPeer.Close();
        WriteLog(nullptr, u"KeepAlive timeout\r\n");
    } else {
        KillTimer(0, id);
    }
}

QString CLoginThread::GetValue(const QString &message, const QString &tag)
{
    bool found = false;
    const QString value = CTagMessage::GetValue(message, tag, &found);
    // A tag that is present but empty is logged, an absent one is not. The text is cut to 256
    // characters while Len gives the full length.
    if (found)
        WriteLog(nullptr,
                 u"CLoginThread::GetValue() %s = \"%s\" Len=%d\r\n",
                 tag,
                 value.left(256),
                 int(value.size()));
    return value;
}

QString CLoginThread::MD5String(const QString &text)
{
    // The leading :: reaches the global function; without it this method would call itself without
    // end.
    return ::MD5String(text);
}

QString CLoginThread::MD5String4(const QString &text)
{
    return ::MD5String4(text);
}
