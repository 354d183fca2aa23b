#include "ListenInSession.h"

#include "ClientSocket.h"
#include "LoginThread.h"
#include "RemoteIp.h"
#include "common/LogFile.h"
#include "platform/messages/Messages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

constexpr UINT IDS_LOGIN_DENIED = 10002;
constexpr UINT IDS_MESSAGE_CAPTION = 10003;
constexpr UINT IDS_LISTEN_IN_BUSY = 51480;
constexpr UINT IDS_NO_SOUND_DEVICE = 52545;

const QString kTempName = QStringLiteral("temp.wav");

// The connect's end, posted to the session's window: wParam the connect's serial.
constexpr UINT WM_LISTEN_IN_CONNECT_DONE = WM_USER + 420;
// How long the window waits for a connect it let go (a connect wakes within 100 ms; a name
// lookup or the remote-address query may not).
constexpr int kConnectJoinBoundMs = 1000;

// Moves from to to unless to exists: a recording that is there already is never replaced.
bool RenameNoReplace(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails on an existing name as well.
    if (::link(a.constData(), b.constData()) != 0)
        return false;
    ::unlink(a.constData());
    return true;
}

} // namespace

// One connect of the control socket, on a thread of its own. The thread owns its share of
// the job: a connect the session let go finishes alone and takes its socket along.
struct CListenInSession::ConnectJob
{
    std::unique_ptr<CClientSocket> socket;
    unsigned serial = 0;
    CLoginThread::Target target;
    int controlPort = 0;
    bool tryRemote = false;
    std::function<QString(const QString &)> remoteQuery;
    std::atomic<bool> cancelled{false};
    // Written by the thread before done is set.
    bool connected = false;
    QString cachedHost;

    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;

    void Run()
    {
        connected = socket->Connect(target.host, controlPort + target.offset);
        if (!connected && tryRemote && !cancelled) {
            const QString answer = remoteQuery ? remoteQuery(target.id) : QueryRemoteIP(target.id);
            const CLoginThread::Target again = CLoginThread::ResolveServerAddress(answer, 0);
            if (!answer.isEmpty() && !cancelled) {
                socket->Close();
                connected = socket->Create(CNetSocket::TYPE_TCP, 0) && !cancelled
                            && socket->Connect(again.host, controlPort + again.offset);
                if (connected)
                    cachedHost = again.host;
            }
        }
    }
    bool WaitDone(int boundMs)
    {
        std::unique_lock guard(lock);
        return ended.wait_for(guard, std::chrono::milliseconds(boundMs), [this] { return done; });
    }
};

CListenInSession::CListenInSession(IListenInView &view,
                                   ClientContext &context,
                                   ListenInSettings settings,
                                   QObject *owner)
    : m_view(view)
    , m_context(context)
    , m_settings(std::move(settings))
    , m_strServerAddr(context.ListenInServerAddress())
{
    if (!m_settings.waveOut)
        m_settings.waveOut = DefaultWaveOutFactory();
    m_sound = std::make_unique<CSoundOut>(m_settings.waveOut);
    CreateHandle(false, owner);
}

CListenInSession::~CListenInSession()
{
    OnDestroy();
}

WAVEFORMATEX CListenInSession::VoiceFormat()
{
    return CWaveFormat().m_wfx;
}

QString CListenInSession::AppTitle() const
{
    return m_settings.appTitle.isEmpty() ? QCoreApplication::applicationName()
                                         : m_settings.appTitle;
}

void CListenInSession::Fail(const QString &text, const QString &caption)
{
    MessageBox(m_hWnd, text, caption, MB_OK);
    PostMessage(m_hWnd, WM_CLOSE, 0, 0);
}

BOOL CListenInSession::CanOpenWaveOut(const WaveOutFactory &factory)
{
    std::unique_ptr<IWaveOut> device = factory ? factory() : nullptr;
    if (!device)
        return FALSE;
    if (device->Open(VoiceFormat(), [](WAVEHDR *) {}) != MMSYSERR_NOERROR)
        return FALSE;
    device->Close();
    return TRUE;
}

BOOL CListenInSession::Open()
{
    WriteLog(nullptr, u"CListenInSession::Open()\r\n");
    SetTimer(m_hWnd, kProgressTimer, UINT(m_settings.progressTimerMs));
    if (!CanOpenWaveOut(m_settings.waveOut)) {
        Fail(LoadString(IDS_NO_SOUND_DEVICE), AppTitle());
        return FALSE;
    }
    m_strRecordFolder = m_context.ProgramFolder() + QStringLiteral("VoiceLog/");
    QDir().mkdir(m_strRecordFolder);
    m_view.SetProgress(0);
    return Connect();
}

void CListenInSession::CloseSockets()
{
    // Detached first: a closed socket must not report its own closing as a lost connection.
    if (m_pControlSocket) {
        m_pControlSocket->SetNotifyWindow(0);
        m_pControlSocket->Close();
        m_pControlSocket.reset();
    }
    if (m_pVoiceSocket) {
        m_pVoiceSocket->SetNotifyWindow(0);
        m_pVoiceSocket->Close();
        m_pVoiceSocket.reset();
    }
}

BOOL CListenInSession::Connect()
{
    WriteLog(nullptr, u"CListenInSession::Connect()+++\r\n");
    ++m_nConnects;
    CancelConnect();
    CloseSockets();

    const QString noPort = QStringLiteral("Can't create voice port!");
    m_pVoiceSocket = std::make_unique<CClientSocket>();
    m_pVoiceSocket->SetNotifyWindow(m_hWnd);
    if (!m_pVoiceSocket->Create(CNetSocket::TYPE_UDP, 0)) {
        Fail(noPort, AppTitle());
        return FALSE;
    }
    m_nVoicePort = 0;
    for (int port = m_settings.firstVoicePort; port <= m_settings.lastVoicePort; ++port) {
        if (m_pVoiceSocket->Listen(port)) {
            m_nVoicePort = port;
            break;
        }
    }
    if (!m_nVoicePort) {
        Fail(noPort, AppTitle());
        return FALSE;
    }

    auto control = std::make_unique<CClientSocket>();
    control->SetNotifyWindow(m_hWnd);
    m_nLoginState = 0;
    m_sound->SetDataSource(&CListenInSession::FillPlaybackBuffer, this);
    if (!control->Create(CNetSocket::TYPE_TCP, 0)) {
        control->SetNotifyWindow(0);
        control->Close();
        m_context.SetListenInActive(false);
        Fail(QStringLiteral("Can't connect to server!"), AppTitle());
        return FALSE;
    }

    auto job = std::make_shared<ConnectJob>();
    job->socket = std::move(control);
    job->serial = ++m_nConnectSerial;
    job->target = CLoginThread::ResolveServerAddress(m_strServerAddr, CLoginThread::PortOffset());
    job->controlPort = m_settings.controlPort;
    job->tryRemote = job->target.remote && CLoginThread::RemoteAddressFlag();
    job->remoteQuery = m_settings.remoteQuery;
    m_connect = job;
    const HWND window = m_hWnd;
    job->thread = std::thread([job, window] {
        job->Run();
        {
            std::lock_guard guard(job->lock);
            job->done = true;
            job->ended.notify_all();
        }
        PostMessage(window, WM_LISTEN_IN_CONNECT_DONE, WPARAM(job->serial), 0);
    });
    WriteLog(nullptr, u"CListenInSession::Connect()--- connecting\r\n");
    return TRUE;
}

void CListenInSession::OnConnectDone(WPARAM serial)
{
    const std::shared_ptr<ConnectJob> job = m_connect;
    // The end of a connect this session let go meanwhile.
    if (!job || serial != job->serial)
        return;
    m_connect.reset();
    job->WaitDone(kConnectJoinBoundMs);
    job->thread.join();
    m_pControlSocket = std::move(job->socket);
    if (!job->connected) {
        WriteLog(nullptr, u"CListenInSession::Connect()--- failed\r\n");
        m_pControlSocket->SetNotifyWindow(0);
        m_pControlSocket->Close();
        m_pControlSocket.reset();
        m_context.SetListenInActive(false);
        Fail(QStringLiteral("Can't connect to server!"), AppTitle());
        return;
    }
    if (!job->cachedHost.isEmpty())
        CLoginThread::SetCachedServerAddress(job->cachedHost);
    m_context.SetListenInWindow(m_hWnd);
    WriteLog(nullptr, u"CListenInSession::Connect()--- TRUE\r\n");
    // The greeting may have come before this: its notice found no socket here to read.
    if (m_pControlSocket->GetDataSize() > 0)
        OnReceiveData();
}

void CListenInSession::CancelConnect()
{
    const std::shared_ptr<ConnectJob> job = std::move(m_connect);
    if (!job)
        return;
    // Told nothing more: its socket's end is no loss of this session's connection.
    job->socket->SetNotifyWindow(0);
    job->cancelled = true;
    job->socket->Abort();
    if (job->WaitDone(kConnectJoinBoundMs)) {
        job->thread.join();
    } else {
        WriteLog(nullptr, u"CListenInSession: a connect to the voice service is left to end\r\n");
        job->thread.detach();
    }
}

LRESULT CListenInSession::WindowProc(MSG &msg)
{
    switch (msg.message) {
    case WM_NET_ON_RECEIVE:
        OnReceiveData();
        break;
    case WM_NET_ON_RECEIVE_UDP:
        OnVoiceData();
        break;
    case WM_NET_ON_CLOSE:
        OnNetClose();
        break;
    case WM_TIMER:
        OnTimer(UINT_PTR(msg.wParam));
        break;
    case WM_LISTEN_IN_CONNECT_DONE:
        OnConnectDone(msg.wParam);
        break;
    case WM_CLOSE:
        m_view.CloseWindow();
        break;
    default:
        break;
    }
    return 0;
}

void CListenInSession::OnReceiveData()
{
    m_bReconnecting = false;
    if (!m_pControlSocket)
        return;
    QString message;
    // One notification can stand for several messages: every queued one is taken.
    while (m_pControlSocket && m_pControlSocket->GetDataSize() > 0
           && m_pControlSocket->ReadString(message)) {
        // After the login the server only streams; what it still says here is not for us.
        if (m_nLoginState == 2)
            continue;
        const QString service = CLoginThread::GetValue(message, QStringLiteral("SERVICE_NAME"));
        if (service == m_strServiceName || service == QLatin1String("ORVANE_UNI")) {
            m_dwServerId
                = CLoginThread::GetValue(message, QStringLiteral("SERVER_ID")).toUInt(nullptr, 16);
            const QString answer = CLoginThread::MD5String(
                CLoginThread::GetValue(message, QStringLiteral("VERIFY_STRING"))
                + m_context.CurrentPassword());
            m_pControlSocket->SendLine(
                QStringLiteral("<ACTION>%1</ACTION><USERNAME>%2</USERNAME><PASSWORD>%3</PASSWORD>"
                               "<UDP_PORT>%4</UDP_PORT><SERVICE>%5</SERVICE>")
                    .arg(QStringLiteral("LOGIN"), m_context.CurrentUserName(), answer)
                    .arg(m_nVoicePort)
                    .arg(m_strServiceName));
            continue;
        }
        const QString state = CLoginThread::GetValue(message, QStringLiteral("LOGIN_STATE"));
        if (state == QLatin1String("OK")) {
            m_nLoginState = 2;
        } else if (state == QLatin1String("DENY")) {
            const bool busy = CLoginThread::GetValue(message, QStringLiteral("ERROR"))
                              == QLatin1String("VOICE INSTANCE LIMITED");
            Fail(LoadString(busy ? IDS_LISTEN_IN_BUSY : IDS_LOGIN_DENIED),
                 LoadString(IDS_MESSAGE_CAPTION));
            return;
        }
    }
}

void CListenInSession::OnVoiceData()
{
    ++m_nDatagrams;
    // Everything queued is taken in blocks: a datagram that came while a notification was
    // pending brings none of its own, and what is left behind would only grow the delay. A
    // read of nothing (a notification of a socket replaced meanwhile) queues nothing.
    while (m_pVoiceSocket) {
        auto block = std::make_unique<VoiceBlock>();
        const int n = m_pVoiceSocket->ReadData(block->data, VoiceBlock::kBytes);
        if (n <= 0)
            break;
        block->length = DWORD(n);
        if (m_record.IsOpen())
            m_record.Write(block->data, n);
        m_nQueued = m_queue.Append(std::move(block));
        if (m_nQueued >= CVoiceBlockQueue::kStartBlocks && !m_bPlaybackStarted) {
            StartPlayback();
            m_bPlaybackStarted = true;
        }
    }
    m_view.SetProgress(m_nQueued);
    m_view.ShowCounters(m_nQueued, m_nDatagrams);
}

void CListenInSession::StartPlayback()
{
    const WAVEFORMATEX format = VoiceFormat();
    m_sound->m_wfx = format;
    if (!m_strRecordName.isEmpty()) {
        if (m_record.Open(m_strRecordFolder + m_strRecordName, format)) {
            m_strOpenedName = m_strRecordName;
            // The blocks that started the playback belong to the recording as well.
            const QByteArray queued = m_queue.QueuedBytes();
            m_record.Write(queued.constData(), queued.size());
        }
    }
    m_sound->start(&format);
}

void CListenInSession::FillPlaybackBuffer(CByteBuffer &buffer, void *context)
{
    static_cast<CListenInSession *>(context)->m_queue.Fill(buffer);
}

void CListenInSession::OnTimer(UINT_PTR id)
{
    if (id == kProgressTimer) {
        m_view.SetProgress(m_queue.Size());
    } else if (id == kReconnectTimer) {
        KillTimer(m_hWnd, kReconnectTimer);
        if (!m_bClosing)
            Connect();
    }
}

void CListenInSession::OnNetClose()
{
    if (m_bClosing || m_bReconnecting)
        return;
    WriteLog(nullptr, u"CListenInSession::OnNetClose() reconnect\r\n");
    m_bReconnecting = true;
    // The wait runs on a timer: the window stays responsive meanwhile.
    SetTimer(m_hWnd, kReconnectTimer, UINT(m_settings.reconnectDelayMs));
}

void CListenInSession::FinishRecording()
{
    if (!m_record.IsOpen())
        return;
    m_record.Close();
    if (m_strOpenedName == kTempName && !m_strRecordName.isEmpty() && m_strRecordName != kTempName) {
        if (!RenameNoReplace(m_strRecordFolder + kTempName, m_strRecordFolder + m_strRecordName))
            WriteLog(nullptr,
                     u"CListenInSession::FinishRecording() rename to %s failed\r\n",
                     m_strRecordName);
    }
}

void CListenInSession::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    m_bClosing = true;
    KillTimer(m_hWnd, kProgressTimer);
    KillTimer(m_hWnd, kReconnectTimer);
    // A data source waiting for the queue to refill lets go at once.
    m_queue.Release();
    m_sound->stop();
    m_sound->PostThreadMessage(WM_QUIT, 0, 0);
    if (m_sound->Join(CWinThread::kStopBoundMs) != WAIT_OBJECT_0)
        WriteLog(nullptr, u"CListenInSession::OnDestroy() the player did not end\r\n");
    m_bPlaybackStarted = false;
    CancelConnect();
    CloseSockets();
    m_queue.Clear();
    FinishRecording();
    if (m_context.ListenInWindow() == m_hWnd)
        m_context.SetListenInWindow(0);
    m_context.SetListenInActive(false);
    DestroyHandle();
}
