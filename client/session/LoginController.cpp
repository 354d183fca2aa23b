#include "LoginController.h"

#include "LoginThread.h"
#include "TagMessage.h"
#include "client/core/ClientContext.h"
#include "common/LogFile.h"
#include "common/MD5.h"
#include "platform/messages/Messages.h"
#include "platform/text/CrtInt.h"
#include "platform/ui/MessageBox.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr UINT IDS_LOGIN_DENIED = 10002;
constexpr UINT IDS_SERVER_NOT_FOUND = 10004;
constexpr UINT IDS_ENTER_SERVER = 10048;
constexpr UINT IDS_ENTER_USER = 10049;
constexpr UINT IDS_ENTER_PASSWORD = 10050;
constexpr UINT IDS_NO_OFFLINE_PASSWORD = 10051;
constexpr UINT IDS_CONNECT_FAILED = 51495;
constexpr UINT IDS_SERVER_TOO_OLD = 51497;

// From the connecting worker to the controller's window: the attempt, with its socket.
constexpr UINT WM_LOGIN_CONNECT_DONE = WM_APP + 1;

const QString kHiddenPassword = QStringLiteral("******");

// How long a closing controller waits for its worker before leaving it to finish alone. The
// worker shares nothing with the controller but its own state, so it may outlive it.
constexpr int kWorkerJoinMs = 2000;

// "host:port" as every connection splits it: the port sets the offset from 3001.
void SplitAddress(const QString &address, QString *host, int *offset)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    *offset = 0;
    if (colon > 0) {
        *host = address.left(colon);
        const int port = CrtAtoI(QStringView(address).mid(colon + 1));
        if (port > 0)
            *offset = port - CLoginController::kLoginPort;
    } else {
        *host = address;
    }
}

} // namespace

struct CLoginController::Attempt
{
    enum Result { Connected, ConnectFailed, CreateFailed, NoRemoteAnswer };
    Result result = ConnectFailed;
    QString host;
    int offset = 0;
    bool remote = false; // reached through the update server's answer
    std::unique_ptr<CClientSocket> socket;
};

struct CLoginController::Worker
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;

    // Runs on the worker thread: finds the server, connects, and posts the attempt back.
    static void Run(std::shared_ptr<Worker> self,
                    QString server,
                    int loginPort,
                    HWND hwnd,
                    std::shared_ptr<CServerLookup> lookup)
    {
        auto a = std::make_unique<Attempt>();
        if (server.toUpper().startsWith(QLatin1String("ORV://"))) {
            const QString id = server.mid(6).toUpper();
            const QString local = lookup->FindOnLan(id);
            if (!local.isEmpty()) {
                // A server found on the LAN answers at its own ports.
                a->host = local;
                a->offset = 0;
            } else {
                const QString answer = lookup->QueryRemote(id);
                if (answer.isEmpty())
                    a->result = Attempt::NoRemoteAnswer;
                else
                    SplitAddress(answer, &a->host, &a->offset);
                a->remote = true;
            }
        } else {
            SplitAddress(server, &a->host, &a->offset);
        }
        if (a->result != Attempt::NoRemoteAnswer) {
            a->socket = std::make_unique<CClientSocket>();
            if (!a->socket->Create(CNetSocket::TYPE_TCP, 0)) {
                a->result = Attempt::CreateFailed;
                a->socket->Close();
            } else if (!a->socket->Connect(a->host, loginPort + a->offset)) {
                a->result = Attempt::ConnectFailed;
                a->socket->Close();
            } else {
                // Data that came before this are read when the controller takes the socket.
                a->socket->SetNotifyWindow(hwnd);
                a->result = Attempt::Connected;
            }
        }
        // A controller gone in the meantime refuses the post, and the socket goes with it.
        PostMessage(hwnd, WM_LOGIN_CONNECT_DONE, 0, CPayload(std::move(a)));
        std::lock_guard<std::mutex> guard(self->lock);
        self->done = true;
        self->finished.notify_all();
    }

    // Joins a finished worker; a late one is left to end alone.
    void Release(int waitMs)
    {
        std::unique_lock<std::mutex> guard(lock);
        const bool ended
            = finished.wait_for(guard, std::chrono::milliseconds(waitMs), [this] { return done; });
        guard.unlock();
        if (ended) {
            thread.join();
        } else {
            WriteLog(nullptr, u"CLoginDlg: connect thread still running, left to end\r\n");
            thread.detach();
        }
    }
};

QString CLoginController::HistoryFile(const QString &programFolder)
{
    return programFolder + QStringLiteral("login.dat");
}

CLoginController::CLoginController(ILoginView &view,
                                   const QString &programFolder,
                                   std::shared_ptr<CServerLookup> lookup,
                                   QObject *windowObject)
    : m_view(view)
    , m_programFolder(programFolder)
    , m_lookup(std::move(lookup))
{
    CreateHandle(false, windowObject);
    m_history.Load(HistoryFile(m_programFolder));
}

CLoginController::~CLoginController()
{
    DropSocket();
    DestroyHandle();
    if (m_worker)
        m_worker->Release(kWorkerJoinMs);
}

BOOL CLoginController::SelectUser(const QString &user, CLoginInfo *info)
{
    if (!m_history.FindSavedLogin(user, info))
        return FALSE;
    m_strPassword = info->m_strPassword;
    return TRUE;
}

void CLoginController::ClearServers()
{
    m_history.ClearServers();
    SaveLoginHistory();
}

void CLoginController::ClearUsers()
{
    m_history.ClearLogins();
    m_strPassword.clear();
    SaveLoginHistory();
}

void CLoginController::SaveLoginHistory()
{
    const ILoginView::Form form = m_view.GetForm();
    m_history.Remember(form.server, form.user, m_strPassword, form.remember);
    m_history.Save(HistoryFile(m_programFolder));
}

void CLoginController::OnOK()
{
    if (IsBusy())
        return;
    const ILoginView::Form form = m_view.GetForm();
    if (form.server.isEmpty()) {
        m_view.ShowMessage(IDS_ENTER_SERVER, 0);
        return;
    }
    if (form.user.isEmpty()) {
        m_view.ShowMessage(IDS_ENTER_USER, 0);
        return;
    }
    if (form.passwordText.isEmpty()) {
        m_view.ShowMessage(IDS_ENTER_PASSWORD, 0);
        return;
    }
    const bool typed = form.passwordText != kHiddenPassword;
    m_strUserName = form.user;
    m_strServerAddr = form.server;
    if (form.offline) {
        LoginOffline(form, typed);
        return;
    }
    // The LOGIN request carries the name between tags: a name with "<" or ">" names no
    // account the server can hold, and is not sent.
    if (!CTagMessage::IsSafeValue(form.user)) {
        m_view.ShowMessage(IDS_LOGIN_DENIED, 0);
        return;
    }
    if (typed)
        m_strPassword = MD5String4(form.passwordText);
    m_view.EnableControls(false);
    StartConnect(form.server);
}

void CLoginController::LoginOffline(const ILoginView::Form &form, bool typed)
{
    // The saved login of the typed user alone opens an offline login, whatever user the
    // dialog showed before.
    CLoginInfo info;
    const QString stored = m_history.FindSavedLogin(form.user, &info) ? info.m_strPassword
                                                                      : QString();
    if (stored.isEmpty()) {
        m_view.ShowMessage(IDS_NO_OFFLINE_PASSWORD, MB_ICONERROR);
        return;
    }
    if (typed && MD5String4(form.passwordText) != stored) {
        m_view.ShowMessage(IDS_LOGIN_DENIED, MB_ICONERROR);
        return;
    }
    if (form.user.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0)
        m_nPermission |= 0xF;
    m_strPassword = stored;
    SaveLoginHistory();
    m_bOfflineLogin = true;
    m_view.LoginDone();
}

void CLoginController::StartConnect(const QString &server)
{
    DropSocket();
    if (m_worker) {
        // The last worker posted its result before we got here; it is ending or has ended.
        m_worker->Release(INT_MAX);
        m_worker.reset();
    }
    m_bConnecting = true;
    m_worker = std::make_shared<Worker>();
    m_worker->thread
        = std::thread(&Worker::Run, m_worker, server, m_nLoginPort, GetSafeHwnd(), m_lookup);
}

void CLoginController::OnConnectDone(std::unique_ptr<Attempt> a)
{
    m_bConnecting = false;
    switch (a->result) {
    case Attempt::NoRemoteAnswer:
        m_view.ShowMessage(IDS_CONNECT_FAILED, 0);
        m_view.EnableControls(true);
        m_view.FocusServer();
        return;
    case Attempt::CreateFailed:
        m_view.EnableControls(true);
        return;
    case Attempt::ConnectFailed:
    case Attempt::Connected:
        break;
    }
    // Every later connection of this login dials the same ports.
    CLoginThread::SetPortOffset(a->offset);
    if (a->remote)
        CLoginThread::SetRemoteAddressFlag(true);
    if (a->result == Attempt::ConnectFailed) {
        m_view.ShowMessage(IDS_SERVER_NOT_FOUND, 0);
        m_view.EnableControls(true);
        return;
    }
    CLoginThread::SetCachedServerAddress(a->host);
    m_socket = std::move(a->socket);
    m_bWaiting = true;
    SetTimer(GetSafeHwnd(), kServerTimer, UINT(m_nServerTimeoutMs));
    // The greeting may have come before the socket reached us.
    OnReceive();
}

LRESULT CLoginController::WindowProc(MSG &msg)
{
    switch (msg.message) {
    case WM_LOGIN_CONNECT_DONE:
        if (std::unique_ptr<Attempt> a = msg.TakePayload<Attempt>())
            OnConnectDone(std::move(a));
        break;
    case WM_NET_ON_RECEIVE:
        OnReceive();
        break;
    case WM_NET_ON_CLOSE:
        // A server that closes before its verdict is as good as one that never answers. After
        // a refusal the controls are already back.
        if (m_bWaiting)
            OnServerLost();
        else
            DropSocket();
        break;
    case WM_TIMER:
        if (msg.wParam == kServerTimer)
            OnServerLost();
        break;
    default:
        break;
    }
    return 0;
}

void CLoginController::OnReceive()
{
    // One notification may announce several messages: take every whole one.
    QString message;
    while (m_socket && m_socket->ReadString(message)) {
        if (!HandleMessage(message))
            return;
    }
}

bool CLoginController::HandleMessage(const QString &message)
{
    const auto value = [&](QStringView tag) { return CTagMessage::GetValue(message, tag); };
    if (value(u"SERVICE_NAME") == QLatin1String("ORVANE_LOGIN")) {
        KillTimer(GetSafeHwnd(), kServerTimer);
        const QString version = value(u"SWVER");
        if (version.isEmpty()) {
            m_bWaiting = false;
            DropSocket();
            m_view.ShowMessage(IDS_SERVER_TOO_OLD, 0);
            m_view.EnableControls(true);
            m_view.SelectPassword();
            return false;
        }
        m_dwServerId = CrtStrToUL(value(u"SERVER_ID"), 16);
        const QString answer = MD5String(value(u"VERIFY_STRING") + m_strPassword);
        // The dialog's LOGIN names no service. The name was checked before connecting.
        m_socket->SendLine(CTagMessage::Login(m_strUserName, answer, QString()).Unchecked());
        m_strServerVersion = version.toLower();
        if (m_strServerVersion.startsWith(QLatin1String("ver ")))
            m_strServerVersion.remove(0, 4);
        // The verdict is waited for no longer than the greeting was.
        SetTimer(GetSafeHwnd(), kServerTimer, UINT(m_nServerTimeoutMs));
        return true;
    }
    const QString verdict = value(u"LOGIN_STATE");
    if (verdict == QLatin1String("OK")) {
        KillTimer(GetSafeHwnd(), kServerTimer);
        m_bWaiting = false;
        m_nPermission = CrtAtoI(value(u"PERMISSION"));
        m_strExtNum = value(u"EXT_NUM");
        m_listBoundServers.clear();
        for (const QString &bound : value(u"BIND").split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (bound != m_strServerAddr)
                m_listBoundServers.append(bound);
        }
        ClientContext &context = ClientContext::Instance();
        context.SetServerId(m_dwServerId);
        context.SetServerSoftwareVersion(m_strServerVersion);
        context.SetBoundServerAddresses(m_listBoundServers);
        SaveLoginHistory();
        DropSocket();
        m_view.LoginDone();
        return false;
    }
    if (verdict == QLatin1String("DENY")) {
        // The connection stays open; the next Login replaces it.
        KillTimer(GetSafeHwnd(), kServerTimer);
        m_bWaiting = false;
        m_view.ShowMessage(IDS_LOGIN_DENIED, 0);
        m_view.EnableControls(true);
        m_view.SelectPassword();
        return m_socket != nullptr;
    }
    // Anything else (a keep-alive that was not filtered, a greeting of another service) is
    // not what we wait for: timer 8888 keeps running and ends the wait.
    return true;
}

void CLoginController::OnServerLost()
{
    KillTimer(GetSafeHwnd(), kServerTimer);
    m_bWaiting = false;
    DropSocket();
    m_view.ShowMessage(IDS_SERVER_NOT_FOUND, 0);
    m_view.EnableControls(true);
}

void CLoginController::DropSocket()
{
    if (!m_socket)
        return;
    // Detached first: the close it reports must not reach a later attempt.
    m_socket->SetNotifyWindow(0);
    m_socket->Close();
    m_socket.reset();
}
