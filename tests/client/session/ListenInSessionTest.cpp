// The listen-in without its window: against a voice service under the test's control, with the
// file device standing in for the sound card.
#include "client/session/ListenInSession.h"

#include "ListenInTestSupport.h"
#include "client/session/ClientSocket.h"
#include "client/session/LoginThread.h"
#include "platform/audio/FileWaveOut.h"
#include "platform/messages/Messages.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Keeps the last values the session reported. The counters start at -1 so that "never reported"
// differs from a reported 0, and close requests are counted so that a test can insist on exactly
// one more.
class RecordingView : public IListenInView
{
public:
    int progress = -1;
    int queued = -1;
    int datagrams = -1;
    int closeRequests = 0;
    void SetProgress(int q) override { progress = q; }
    void ShowCounters(int q, int d) override
    {
        queued = q;
        datagrams = d;
    }
    void CloseWindow() override { ++closeRequests; }
};

// Used both as the context's password and in the expected login digest, so the two must stay the
// same value.
const QString kListenInSecret = QString(128, QLatin1Char('a'));

QByteArray Block(int index, int size = 2000)
{
    QByteArray b(size, '\0');
    // Bytes run from 1 to 250 and are never 0, so zero filling can't pass for sound. The start
    // shifts by 7 per block: block 0 begins with 1, block 1 with 8, which makes swapped or
    // repeated blocks visible in the recording.
    for (int i = 0; i < size; ++i)
        b[i] = char(1 + (index * 7 + i) % 250);
    return b;
}

class ListenInSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
        m_context.SetProgramFolder(m_dir.path());
        m_context.SetCurrentUserName(u"u"_qs);
        m_context.SetCurrentPassword(kListenInSecret);
        m_context.SetListenInServerAddress(m_server.address());
        // Switched on as the starting state; tests check that the session's end or a failed
        // connect switches it off again.
        m_context.SetListenInActive(true);
        // A range of our own: the usual 3520-3620 may be taken by a parallel test.
        int fds[2];
        // Finds two neighbouring free ports and holds them through the two descriptors; 0 means
        // none were found. They are closed again below so that the session can bind the first one
        // itself.
        m_firstPort = TakeTwoUdpPorts(fds);
        ASSERT_NE(m_firstPort, 0);
        ::close(fds[0]);
        ::close(fds[1]);
    }

    ListenInSettings Settings()
    {
        ListenInSettings s;
        s.firstVoicePort = m_firstPort;
        s.lastVoicePort = m_firstPort + 40;
        // Keeps the tests that reconnect short.
        s.reconnectDelayMs = 50;
        s.appTitle = u"Dunmere"_qs;
        const QString out = m_dir.file(u"played.pcm"_qs);
        // The path is captured by value because the session calls this factory after Settings()
        // has returned.
        s.waveOut = [out] { return std::make_unique<CFileWaveOut>(out); };
        return s;
    }

    // Greeting, LOGIN, verdict OK.
    void LogIn(CListenInSession &session, const QString &greetingName = u"ORVANE_VOICE"_qs)
    {
        // The server speaks first: the client logs in only after the greeting, whose verify string
        // goes into its digest. One accept belongs to one connect, so a test calls this helper
        // again after every reconnection.
        ASSERT_TRUE(m_server.accept());
        m_server.send(u"<SERVICE_NAME>%1</SERVICE_NAME><SERVER_ID>1A2B</SERVER_ID>"
                      "<VERIFY_STRING>v1</VERIFY_STRING>"_qs.arg(greetingName));
        // Kept in a member so that a test can compare the whole login text afterwards.
        ASSERT_TRUE(m_server.receive(&m_login));
        m_server.send(u"<ACTION>LOGIN</ACTION><LOGIN_STATE>OK</LOGIN_STATE>"_qs);
        // The session takes in the verdict through this thread's events, so they have to be pumped
        // until the state reaches 2, logged in.
        ASSERT_TRUE(ProcessEventsUntil([&] { return session.LoginState() == 2; }));
    }

    // Sends blocks one at a time, each taken before the next goes.
    void Stream(CListenInSession &session, int from, int count)
    {
        for (int i = from; i < from + count; ++i) {
            // Waiting for the count to pass this value before the next send keeps the blocks in
            // order and the socket's buffer from filling up. What was sent is gathered in m_sent,
            // the content expected in the recording.
            const int before = session.Datagrams();
            ASSERT_TRUE(m_sender.send(session.VoicePort(), Block(i)));
            ASSERT_TRUE(ProcessEventsUntil([&] { return session.Datagrams() > before; }));
            m_sent += Block(i);
        }
    }

    TempFolder m_dir;
    ClientContext m_context;
    FakeVoiceServer m_server;
    VoiceSender m_sender;
    RecordingView m_view;
    CMessageBoxSpy m_boxes;
    int m_firstPort = 0;
    QString m_login;
    QByteArray m_sent;
};

} // namespace

TEST_F(ListenInSessionTest, LogsInAnnouncingTheFirstFreeVoicePort)
{
    // Either service name is accepted in the greeting, while the login asks for ORVANE_VOICE both
    // times.
    for (const QString &greeting : {u"ORVANE_VOICE"_qs, u"ORVANE_UNI"_qs}) {
        SCOPED_TRACE(greeting.toStdString());
        int fds[2];
        // Both descriptors stay open until the session is gone, so first and first + 1 are taken
        // and the search must settle on first + 2.
        const int first = TakeTwoUdpPorts(fds);
        ASSERT_NE(first, 0);
        ListenInSettings settings = Settings();
        settings.firstVoicePort = first;
        settings.lastVoicePort = first + 40;
        {
            CListenInSession session(m_view, m_context, settings);
            ASSERT_TRUE(session.Open());
            EXPECT_EQ(session.VoicePort(), first + 2);
            LogIn(session, greeting);
            EXPECT_FALSE(session.Connecting());
            EXPECT_EQ(m_context.ListenInWindow(), session.GetSafeHwnd());
            // The password never travels as it is: the login carries the hex MD5 of the greeting's
            // verify string, "v1", followed by the stored password.
            const QString answer = QString::fromLatin1(
                QCryptographicHash::hash((u"v1"_qs + kListenInSecret).toUtf8(),
                                         QCryptographicHash::Md5)
                    .toHex());
            EXPECT_EQ(m_login,
                      u"<ACTION>LOGIN</ACTION><USERNAME>u</USERNAME><PASSWORD>%1</PASSWORD>"
                      "<UDP_PORT>%2</UDP_PORT><SERVICE>ORVANE_VOICE</SERVICE>"_qs.arg(answer)
                          .arg(first + 2));
            // The greeting's SERVER_ID, 1A2B, is read as a hexadecimal number.
            EXPECT_EQ(session.ServerId(), 0x1A2Bu);
        }
        // Ending the session must take its window out of the context, or others would go on using
        // a dead handle.
        EXPECT_EQ(m_context.ListenInWindow(), 0);
        EXPECT_FALSE(m_context.ListenInActive());
        ::close(fds[0]);
        ::close(fds[1]);
    }
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(ListenInSessionTest, TheSixthBlockStartsPlaybackAndTheRecordingHoldsEveryBlock)
{
    {
        CListenInSession session(m_view, m_context, Settings());
        session.SetRecordingName(u"Listenin.wav"_qs);
        ASSERT_TRUE(session.Open());
        LogIn(session);
        // Five blocks are only queued. Neither the device nor the recording file is started before
        // the sixth.
        Stream(session, 0, 5);
        EXPECT_FALSE(session.PlaybackStarted());
        EXPECT_FALSE(session.SoundOut().IsPlaying());
        EXPECT_EQ(m_view.queued, 5);
        EXPECT_EQ(m_view.datagrams, 5);
        EXPECT_FALSE(QFile::exists(m_dir.file(u"VoiceLog/Listenin.wav"_qs)));

        Stream(session, 5, 1);
        EXPECT_TRUE(session.PlaybackStarted());
        EXPECT_TRUE(session.SoundOut().IsPlaying());
        // Makes eight blocks in all, hence the 16000 bytes checked at the end.
        Stream(session, 6, 2);

        // A notification left over from a socket that was replaced reads nothing and queues
        // nothing: an empty block would end the playback for good.
        const int queued = session.Queue().Size();
        // The notification is still counted, so the step from 8 to 9 shows that it has been
        // handled, while the queue must keep its size.
        PostMessage(session.GetSafeHwnd(), WM_NET_ON_RECEIVE_UDP, 0, 0);
        ProcessEventsUntil([&] { return session.Datagrams() == 9; });
        EXPECT_EQ(session.Queue().Size(), queued);
        EXPECT_TRUE(session.SoundOut().IsPlaying());
    }
    // The file holds the blocks that started the playback as well.
    const QByteArray wav = m_dir.read(u"VoiceLog/Listenin.wav"_qs);
    // The sound data begins at byte 46 of the file. It is read after the session's scope has
    // closed, when the recording is complete.
    ASSERT_GE(wav.size(), 46);
    EXPECT_EQ(wav.mid(46), m_sent);
    EXPECT_EQ(m_sent.size(), 16000);
}

TEST_F(ListenInSessionTest, ARefusedLoginSaysWhyAndCloses)
{
    struct Case
    {
        QString error;
        QString text;
    } cases[] = {
        {u"VOICE INSTANCE LIMITED"_qs,
         u"Start listen in failed. Maybe someone is listening. Only one user is permitted to "
         "listen in at one time."_qs},
        {u"WRONG PASSWORD"_qs, u"Account or password is incorrect."_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        // A view and a box spy for each case, so that the counts start from zero.
        RecordingView view;
        CMessageBoxSpy boxes;
        CListenInSession session(view, m_context, Settings());
        ASSERT_TRUE(session.Open());
        ASSERT_TRUE(m_server.accept());
        // Played by hand because LogIn() insists on an OK verdict.
        m_server.send(u"<SERVICE_NAME>ORVANE_VOICE</SERVICE_NAME><SERVER_ID>1</SERVER_ID>"
                      "<VERIFY_STRING>v</VERIFY_STRING>"_qs);
        QString login;
        ASSERT_TRUE(m_server.receive(&login));
        m_server.send(
            u"<ACTION>LOGIN</ACTION><LOGIN_STATE>DENY</LOGIN_STATE><ERROR>%1</ERROR>"_qs.arg(
                c.error));
        ASSERT_TRUE(ProcessEventsUntil([&] { return view.closeRequests == 1; }));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, c.text);
        EXPECT_EQ(boxes.Calls()[0].caption, u"Orvane Message"_qs);
    }
}

TEST_F(ListenInSessionTest, TwoLossNoticesLeadToOneReconnection)
{
    CListenInSession session(m_view, m_context, Settings());
    ASSERT_TRUE(session.Open());
    LogIn(session);
    const int firstPort = session.VoicePort();
    // Both notices are in the queue before any event is processed, so the second one meets a
    // session that is already dealing with the loss.
    PostMessage(session.GetSafeHwnd(), WM_NET_ON_CLOSE, 0, 0);
    PostMessage(session.GetSafeHwnd(), WM_NET_ON_CLOSE, 0, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return session.Connects() == 2; }));
    EXPECT_TRUE(session.Reconnecting());
    LogIn(session);
    EXPECT_FALSE(session.Reconnecting());
    // Checked again after the login: a second reconnection caused by the other notice would have
    // made it 3.
    EXPECT_EQ(session.Connects(), 2);
    // The old port was given back before the new one was taken.
    EXPECT_EQ(session.VoicePort(), firstPort);

    // A real loss: the server hangs up.
    m_server.hangUp();
    ASSERT_TRUE(ProcessEventsUntil([&] { return session.Connects() == 3; }));
    LogIn(session);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(ListenInSessionTest, FailuresBeforeTheLoginCloseTheWindow)
{
    {
        // No sound device: said at once, and nothing is connected.
        ListenInSettings settings = Settings();
        settings.waveOut = [] {
            auto device = std::make_unique<CFileWaveOut>();
            // The device itself reports the failure, so the session's own handling of a failed
            // open is what gets tested.
            device->SetOpenResult(MMSYSERR_NODRIVER);
            return device;
        };
        CListenInSession session(m_view, m_context, settings);
        EXPECT_FALSE(session.Open());
        EXPECT_EQ(session.Connects(), 0);
        ASSERT_TRUE(ProcessEventsUntil([&] { return m_view.closeRequests == 1; }));
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Calls()[0].text, u"Open sound device failed."_qs);
        // This box carries the appTitle from the settings, whereas a refused login is shown under
        // "Orvane Message".
        EXPECT_EQ(m_boxes.Calls()[0].caption, u"Dunmere"_qs);
    }
    {
        // Every voice port taken.
        int fds[2];
        const int first = TakeTwoUdpPorts(fds);
        ListenInSettings settings = Settings();
        settings.firstVoicePort = first;
        // The range ends at the second held port, so the search runs out of candidates and Open()
        // itself fails.
        settings.lastVoicePort = first + 1;
        CListenInSession session(m_view, m_context, settings);
        EXPECT_FALSE(session.Open());
        ::close(fds[0]);
        ::close(fds[1]);
        // The spy lives as long as the fixture, so its count runs on through the three blocks: 1,
        // 2, then 3.
        ASSERT_EQ(m_boxes.Count(), 2u);
        EXPECT_EQ(m_boxes.Calls()[1].text, u"Can't create voice port!"_qs);
    }
    {
        // Nobody listens on the voice service: the connect fails after the window opened.
        m_context.SetListenInActive(true);
        m_context.SetListenInServerAddress(u"127.0.0.1:1"_qs); // port 3003 + (1 - 3001) = 3
        CListenInSession session(m_view, m_context, Settings());
        // The view is shared with the blocks above, so only the increase counts. It is read before
        // Open() so that an early close request is not missed.
        const int closes = m_view.closeRequests;
        // Open() succeeds because the connect's outcome is only delivered later, through the event
        // loop.
        EXPECT_TRUE(session.Open());
        ASSERT_TRUE(ProcessEventsUntil([&] { return m_view.closeRequests == closes + 1; }));
        ASSERT_EQ(m_boxes.Count(), 3u);
        EXPECT_EQ(m_boxes.Calls()[2].text, u"Can't connect to server!"_qs);
        EXPECT_FALSE(session.Connecting());
        EXPECT_FALSE(m_context.ListenInActive());
        EXPECT_EQ(m_context.ListenInWindow(), 0);
    }
}

TEST_F(ListenInSessionTest, AVoiceServiceThatNeverAnswersLeavesTheWindowFree)
{
    // A listening socket whose queue is full: the connect is never answered.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), length), 0);
    // With a backlog of 0 the filler connection below takes up the queue, and nobody accepts it.
    // Linux then leaves the session's connect unanswered instead of refusing it, which would end
    // the wait at once.
    ASSERT_EQ(::listen(silent, 0), 0);
    // Reads back the port P that the kernel chose. The address given to the session carries P - 2,
    // since 3003 + (P - 2 - 3001) = P.
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr *>(&address), length), 0);
    // The voice service is at 3003 plus the offset of the address's port.
    m_context.SetListenInServerAddress(u"127.0.0.1:"_qs
                                       + QString::number(int(ntohs(address.sin_port)) - 2));

    // How long the window's thread leaves a timer of its own waiting meanwhile.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // restart() returns the time since the previous tick and begins the next measurement. With
        // a tick every 5 ms, a connect that blocked this thread would show up as a gap of seconds.
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    {
        // Given up when the connect's bound has passed: said, and the window closes.
        CListenInSession session(m_view, m_context, Settings());
        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        tick.start(5);
        ASSERT_TRUE(session.Open());
        EXPECT_TRUE(session.Connecting());
        // The window is not entered in the context while the connect is still open.
        EXPECT_EQ(m_context.ListenInWindow(), 0);
        ASSERT_TRUE(ProcessEventsUntil([&] { return m_view.closeRequests == 1; }, 20000));
        tick.stop();
        // The 100 ms are slack for timers that fire slightly early.
        EXPECT_GE(clock.elapsed(), CNetSocket::kConnectTimeoutMs - 100);
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Calls()[0].text, u"Can't connect to server!"_qs);
        std::printf("listen-in connect never answered: longest wait of the window's timer %lld "
                    "ms\n",
                    static_cast<long long>(longestGap));
        // A bound for a loaded machine; the connect itself takes 5 s.
        EXPECT_LT(longestGap, 1000);
    }
    {
        // Closed while it connects: at once, and nothing is said afterwards.
        auto session = std::make_unique<CListenInSession>(m_view, m_context, Settings());
        ASSERT_TRUE(session->Open());
        // The condition is never true, so this just processes events for 100 ms and leaves the
        // connect under way.
        ProcessEventsUntil([] { return false; }, 100);
        QElapsedTimer clock;
        clock.start();
        session.reset();
        // Far below the connect's own bound, so a destructor that waited for the connect to give
        // up would fail here.
        EXPECT_LT(clock.elapsed(), 1000);
        // Gives a late result of the abandoned connect time to arrive. The one box counted next is
        // still that of the block above.
        ProcessEventsUntil([] { return false; }, 300);
        EXPECT_EQ(m_boxes.Count(), 1u);
        EXPECT_FALSE(m_context.ListenInActive());
    }
    ::close(filler);
    ::close(silent);
}

TEST_F(ListenInSessionTest, ARecordingUnderTempTakesItsFinalNameButReplacesNothing)
{
    struct Case
    {
        const char *name;
        QString openedAs;
        QString finalName;
        QByteArray staleTemp;  // a temp.wav there before (empty: none)
        QByteArray staleFinal; // a file under the final name before (empty: none)
        // Where the sound must be found once the session has ended; it differs from finalName only
        // when that name was already taken.
        QString recordingEndsAs;
    } cases[] = {
        {"renamed at the end", u"temp.wav"_qs, u"20260101.wav"_qs, {}, {}, u"20260101.wav"_qs},
        {"final name from the start", u"x.wav"_qs, u"x.wav"_qs, "stale", {}, u"x.wav"_qs},
        {"final name taken", u"temp.wav"_qs, u"y.wav"_qs, {}, "other", u"temp.wav"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        // Each case records into its own folder, so files of an earlier case can't affect the
        // next.
        m_context.SetProgramFolder(dir.path());
        if (!c.staleTemp.isEmpty())
            dir.write(u"VoiceLog/temp.wav"_qs, c.staleTemp);
        if (!c.staleFinal.isEmpty())
            dir.write(u"VoiceLog/"_qs + c.finalName, c.staleFinal);
        // Stream() appends to this member, which would otherwise still hold the blocks of the
        // previous case.
        m_sent.clear();
        {
            CListenInSession session(m_view, m_context, Settings());
            session.SetRecordingName(c.openedAs);
            ASSERT_TRUE(session.Open());
            LogIn(session);
            // Six blocks are the fewest that start the playback, and with it the recording.
            Stream(session, 0, 6);
            ASSERT_TRUE(session.PlaybackStarted());
            // Given while the file is still being written under its first name. The results are
            // read only after the session has gone, when the renaming must be done.
            session.SetRecordingName(c.finalName);
        }
        const QByteArray recording = dir.read(u"VoiceLog/"_qs + c.recordingEndsAs);
        EXPECT_EQ(recording.mid(46), m_sent);
        // A temp.wav that this session did not open is not its own to rename or overwrite.
        if (!c.staleTemp.isEmpty()) {
            EXPECT_EQ(dir.read(u"VoiceLog/temp.wav"_qs), c.staleTemp);
        }
        // When the name is taken the older file wins: y.wav keeps "other" and the new sound stays
        // in temp.wav.
        if (!c.staleFinal.isEmpty()) {
            EXPECT_EQ(dir.read(u"VoiceLog/"_qs + c.finalName), c.staleFinal);
        }
        // Holds for the first case alone, where temp.wav must have been moved and not copied.
        if (c.recordingEndsAs != u"temp.wav"_qs && c.staleTemp.isEmpty()) {
            EXPECT_FALSE(QFile::exists(dir.file(u"VoiceLog/temp.wav"_qs)));
        }
    }
}
