#pragma once

#include "VoiceBlockQueue.h"
#include "WaveFileWriter.h"
#include "client/core/ClientContext.h"
#include "platform/audio/SoundOut.h"
#include "platform/messages/MessageWindow.h"

#include <QString>

#include <functional>
#include <memory>

class CByteBuffer;
class CClientSocket;
class QObject;

// What the listen-in window shows; the session tells it, on the user-interface thread.
class IListenInView
{
public:
    virtual ~IListenInView() = default;
    // The number of voice blocks queued (the progress bar, 0 to 12).
    virtual void SetProgress(int queued) = 0;
    // The two counters: blocks queued at the last datagram, voice notifications so far.
    virtual void ShowCounters(int queued, int datagrams) = 0;
    // The window is to close (which ends the session).
    virtual void CloseWindow() = 0;
};

struct ListenInSettings
{
    // The local UDP ports tried in order for the voice stream (no port offset applies).
    int firstVoicePort = 3520;
    int lastVoicePort = 3620;
    // The server's voice service, before the port offset.
    int controlPort = 3003;
    int reconnectDelayMs = 2000;
    int progressTimerMs = 1000;
    // The wave device (the sound card unless set).
    WaveOutFactory waveOut;
    // The remote-address query of an "ORV://" address (QueryRemoteIP when empty).
    std::function<QString(const QString &)> remoteQuery;
    // The caption of the boxes whose text is not from the string table (the application's
    // name when empty).
    QString appTitle;
};

// The listen-in to a fax line, without its widgets: a UDP port for the line's audio, the login
// on the server's voice service (TCP) announcing that port, the jitter queue, the player and
// the recording into a WAVE file under "VoiceLog/". It runs on the user-interface thread as a
// window of its own, which the sockets notify.
//
// The session ends with OnDestroy (or its destructor): the player is stopped and joined, the
// sockets closed, and a recording made under "temp.wav" takes the name the opener gave it
// meanwhile. A file of that name is never replaced.
class CListenInSession : public CMessageWindow
{
public:
    static constexpr UINT_PTR kProgressTimer = 8888;
    static constexpr UINT_PTR kReconnectTimer = 8889;

    // owner: the window object that message boxes belong to.
    CListenInSession(IListenInView &view,
                     ClientContext &context,
                     ListenInSettings settings,
                     QObject *owner = nullptr);
    ~CListenInSession() override;

    // The recording's file name inside the recording folder; may change until the end.
    void SetRecordingName(const QString &name) { m_strRecordName = name; }
    QString RecordingName() const { return m_strRecordName; }
    QString RecordingFolder() const { return m_strRecordFolder; }

    // The window's start: the device check, the recording folder, Connect. FALSE when the
    // window is to close (the box has been shown, WM_CLOSE posted).
    BOOL Open();
    // Opens the voice port and starts the connect to the voice service; also after a loss.
    // The connect runs on a thread of its own: a voice service that never answers holds that
    // thread up to the connect's bound, never the window. A connect that fails later shows its
    // box and closes the window as a failure here does.
    BOOL Connect();
    void OnDestroy();

    // Whether the wave device opens with the voice format.
    static BOOL CanOpenWaveOut(const WaveOutFactory &factory);
    // The player's data source; context is the session.
    static void FillPlaybackBuffer(CByteBuffer &buffer, void *context);
    static WAVEFORMATEX VoiceFormat();

    // For tests and the window.
    int VoicePort() const { return m_nVoicePort; }
    int LoginState() const { return m_nLoginState; }
    DWORD ServerId() const { return m_dwServerId; }
    bool Reconnecting() const { return m_bReconnecting; }
    bool PlaybackStarted() const { return m_bPlaybackStarted; }
    int QueuedBlocks() const { return m_nQueued; }
    int Datagrams() const { return m_nDatagrams; }
    int Connects() const { return m_nConnects; }
    // True from the start of a connect until it has succeeded or failed.
    bool Connecting() const { return m_connect != nullptr; }
    CVoiceBlockQueue &Queue() { return m_queue; }
    CSoundOut &SoundOut() { return *m_sound; }

protected:
    LRESULT WindowProc(MSG &msg) override;

private:
    struct ConnectJob;
    // The connect's end, on this window's thread: the control socket is taken over, or the
    // failure is said.
    void OnConnectDone(WPARAM serial);
    // Lets a running connect go: it is woken, and waited for within a bound (past it, left to
    // end by itself).
    void CancelConnect();
    void OnReceiveData();
    void OnVoiceData();
    void OnNetClose();
    void OnTimer(UINT_PTR id);
    void StartPlayback();
    void FinishRecording();
    void CloseSockets();
    // A box, then WM_CLOSE to this window.
    void Fail(const QString &text, const QString &caption);
    QString AppTitle() const;

    IListenInView &m_view;
    ClientContext &m_context;
    ListenInSettings m_settings;

    bool m_bReconnecting = false;
    bool m_bClosing = false;
    bool m_bDestroyed = false;
    std::unique_ptr<CClientSocket> m_pVoiceSocket;
    int m_nVoicePort = 0;
    QString m_strServerAddr;
    QString m_strRecordFolder;
    QString m_strRecordName;
    // The name the recording was opened under: only a "temp.wav" recording is renamed.
    QString m_strOpenedName;
    CWaveFileWriter m_record;
    int m_nQueued = 0;
    int m_nDatagrams = 0;
    std::unique_ptr<CSoundOut> m_sound;
    std::unique_ptr<CClientSocket> m_pControlSocket;
    QString m_strServiceName = QStringLiteral("ORVANE_VOICE");
    DWORD m_dwServerId = 0;
    int m_nLoginState = 0;
    bool m_bPlaybackStarted = false;
    int m_nConnects = 0;
    std::shared_ptr<ConnectJob> m_connect;
    unsigned m_nConnectSerial = 0;
    CVoiceBlockQueue m_queue;
};
