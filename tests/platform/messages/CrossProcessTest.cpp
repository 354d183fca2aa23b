// The message layer between processes: msg_peer plays the other program.
#include "tests/platform/MessagesTestSupport.h"

#include "platform/messages/Messages.h"

#include <QDir>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <numeric>

#include <unistd.h>

namespace {

constexpr LONG ClientMarker = LONG(0xFAFA00FCu);

struct Peer
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    HWND hwnd = 0;
    qint64 pid = 0;
};

Peer StartPeer(HWND reportTo, LONG userData, const QStringList &more = {})
{
    Peer peer;
    peer.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/msg_peer"),
                        QStringList{QString::number(reportTo), QString::number(userData)} + more);
    if (!peer.process->waitForStarted(10000))
        return peer;
    peer.pid = peer.process->processId();
    QByteArray line;
    while (!line.contains('\n') && peer.process->waitForReadyRead(20000))
        line += peer.process->readAll();
    if (line.startsWith("READY "))
        peer.hwnd = line.mid(6).trimmed().toInt();
    return peer;
}

class CrossProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UsePrivateRuntimeFolder();
        static int argc = 1;
        static char name[] = "test_platform_messages_xproc";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
        ASSERT_TRUE(m_collector.CreateHandle(true));
    }
    void TearDown() override
    {
        for (Peer &peer : m_peers) {
            if (peer.process->state() != QProcess::NotRunning) {
                peer.process->kill();
                peer.process->waitForFinished(5000);
            }
        }
        m_peers.clear();
        m_collector.DestroyHandle();
        m_app.reset();
    }
    HWND Start(LONG userData, const QStringList &more = {})
    {
        m_peers.push_back(StartPeer(m_collector.GetSafeHwnd(), userData, more));
        return m_peers.back().hwnd;
    }
    // The reports (WM_APP) that came from the given window.
    std::vector<UINT> ReportsFrom(HWND hwnd) const
    {
        std::vector<UINT> messages;
        for (const auto &entry : m_collector.Received()) {
            if (entry.message == WM_APP && entry.lParam == hwnd)
                messages.push_back(UINT(entry.wParam));
        }
        return messages;
    }

    std::unique_ptr<QCoreApplication> m_app;
    CRecordingWindow m_collector;
    std::vector<Peer> m_peers;
};

TEST_F(CrossProcessTest, FindPostSendAndBroadcastReachOtherProcesses)
{
    const HWND plain = Start(0);
    const HWND client = Start(ClientMarker);
    ASSERT_NE(plain, 0);
    ASSERT_NE(client, 0);

    // The viewer's search for the client: the first window with the marker.
    EXPECT_EQ(FindTopLevelWindow(ClientMarker), client);
    EXPECT_TRUE(IsWindow(client));
    EXPECT_EQ(GetWindowLong(client, GWL_USERDATA), ClientMarker);
    const std::vector<HWND> all = EnumTopLevelWindows();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], m_collector.GetSafeHwnd());
    EXPECT_EQ(all[1], plain);
    EXPECT_EQ(all[2], client);

    ASSERT_TRUE(PostMessage(client, WM_USER + 201, 0, 1234));
    ASSERT_TRUE(PumpUntil([&] { return !ReportsFrom(client).empty(); }));
    EXPECT_EQ(ReportsFrom(client), std::vector<UINT>{WM_USER + 201});

    LRESULT result = 0;
    ASSERT_TRUE(SendMessageTimeout(client, WM_USER + 2, 40, 2, 5000, &result));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(SendMessage(plain, WM_USER + 2, 1, -3), -2);

    // Pointers do not travel.
    EXPECT_FALSE(PostMessage(client, WM_USER, 0, MakePayload<int>(5)));

    const UINT gotReply = RegisterWindowMessage(QStringLiteral("ORVANE_VIEWER_GOT_REPLY_FAX"));
    ASSERT_TRUE(PostMessage(HWND_BROADCAST, gotReply, 77, 88));
    ASSERT_TRUE(PumpUntil(
        [&] { return ReportsFrom(plain).size() == 1 && ReportsFrom(client).size() == 2; }));
    EXPECT_EQ(ReportsFrom(plain), std::vector<UINT>{gotReply});
    bool collectorGotIt = false;
    for (const auto &entry : m_collector.Received())
        collectorGotIt |= entry.message == gotReply && entry.wParam == 77 && entry.lParam == 88;
    EXPECT_TRUE(collectorGotIt);

    // WM_CLOSE ends the other program.
    ASSERT_TRUE(PostMessage(plain, WM_CLOSE, 0, 0));
    ASSERT_TRUE(m_peers[0].process->waitForFinished(10000));
    EXPECT_EQ(m_peers[0].process->exitCode(), 0);
    EXPECT_FALSE(IsWindow(plain));
    // A window posted to before is not remembered past its end.
    EXPECT_FALSE(PostMessage(plain, WM_USER + 201, 0, 0));
}

// A program that ends at once past a thread that will not end (the client past a connection
// that will not end): its message endpoint goes with it, no socket or lock file is left in the
// runtime folder, and the next such program is found and takes messages.
TEST_F(CrossProcessTest, AnEndPastAThreadThatWillNotEndLeavesNoEndpointBehind)
{
    const HWND first = Start(ClientMarker, {QStringLiteral("stuck")});
    ASSERT_NE(first, 0);
    // The runtime folder is the test's own (UsePrivateRuntimeFolder).
    const QString endpoints = qEnvironmentVariable("XDG_RUNTIME_DIR")
                              + QStringLiteral("/orvane/endpoints/");
    const QString prefix = QString::number(m_peers[0].pid) + u'-';
    const auto filesOfFirst = [&] {
        return QDir(endpoints).entryList({prefix + u'*'},
                                         QDir::AllEntries | QDir::System | QDir::Hidden);
    };
    EXPECT_FALSE(filesOfFirst().isEmpty()); // its sockets and lock files, while it runs

    ASSERT_TRUE(PostMessage(first, WM_CLOSE, 0, 0));
    ASSERT_TRUE(m_peers[0].process->waitForFinished(10000));
    EXPECT_EQ(m_peers[0].process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_peers[0].process->exitCode(), 3);
    EXPECT_TRUE(filesOfFirst().isEmpty()) << filesOfFirst().join(u' ').toStdString();
    EXPECT_FALSE(IsWindow(first));

    const HWND next = Start(ClientMarker);
    ASSERT_NE(next, 0);
    EXPECT_EQ(FindTopLevelWindow(ClientMarker), next);
    ASSERT_TRUE(PostMessage(next, WM_USER + 201, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return !ReportsFrom(next).empty(); }));
    EXPECT_EQ(ReportsFrom(next), std::vector<UINT>{WM_USER + 201});
    LRESULT result = 0;
    ASSERT_TRUE(SendMessageTimeout(next, WM_USER + 2, 40, 2, 5000, &result));
    EXPECT_EQ(result, 42);
}

TEST_F(CrossProcessTest, WindowsOfAKilledProcessVanishAndPostsToThemFail)
{
    const HWND victim = Start(ClientMarker);
    const HWND survivor = Start(ClientMarker);
    ASSERT_NE(victim, 0);
    ASSERT_NE(survivor, 0);
    EXPECT_EQ(FindTopLevelWindow(ClientMarker), victim);
    ASSERT_TRUE(PostMessage(victim, WM_USER + 201, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return !ReportsFrom(victim).empty(); }));

    // Killed after a post: its records stay behind, and the next post must still fail.
    ::kill(pid_t(m_peers[0].process->processId()), SIGKILL);
    ASSERT_TRUE(m_peers[0].process->waitForFinished(10000));
    EXPECT_FALSE(PostMessage(victim, WM_USER, 0, 0));

    const std::vector<HWND> all = EnumTopLevelWindows();
    EXPECT_EQ(std::count(all.begin(), all.end(), victim), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), survivor), 1);
    EXPECT_EQ(FindTopLevelWindow(ClientMarker), survivor);
    EXPECT_FALSE(IsWindow(victim));
    EXPECT_FALSE(PostMessage(victim, WM_USER, 0, 0));
    LRESULT result = 99;
    EXPECT_FALSE(SendMessageTimeout(victim, WM_USER + 2, 1, 1, 5000, &result));
    EXPECT_EQ(result, 0);

    // The survivor is still reachable.
    ASSERT_TRUE(SendMessageTimeout(survivor, WM_USER + 2, 1, 1, 5000, &result));
    EXPECT_EQ(result, 2);
}

TEST_F(CrossProcessTest, SendToAStalledProcessFailsWithinItsBound)
{
    const HWND peer = Start(0);
    ASSERT_NE(peer, 0);
    ::kill(pid_t(m_peers[0].process->processId()), SIGSTOP);
    LRESULT result = 99;
    EXPECT_FALSE(SendMessageTimeout(peer, WM_USER + 9, 1, 1, 200, &result));
    EXPECT_EQ(result, 0);
    ::kill(pid_t(m_peers[0].process->processId()), SIGCONT);
    // The peer answers the next send normally; the late message was dropped there, unhandled
    // (handled, it would have reported itself ahead of this answer).
    ASSERT_TRUE(SendMessageTimeout(peer, WM_USER + 2, 2, 3, 5000, &result));
    EXPECT_EQ(result, 5);
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(ReportsFrom(peer).empty());
}

TEST_F(CrossProcessTest, APostFromOutsideComesAfterWhatWasPostedHereBefore)
{
    const HWND peer = Start(0);
    ASSERT_NE(peer, 0);
    // Posted here first, then the other process echoes a message back; both wait until the
    // loop runs, and the echo has reached this process's socket by then.
    const HWND self = m_collector.GetSafeHwnd();
    for (WPARAM i = 1; i <= 3; ++i)
        ASSERT_TRUE(PostMessage(self, WM_USER + 7, i, 0));
    ASSERT_TRUE(PostMessage(peer, WM_USER + 3, 4, 0));
    ::usleep(300 * 1000);
    ASSERT_TRUE(PumpUntil([&] { return m_collector.Count() >= 4; }));
    std::vector<WPARAM> order;
    for (const auto &entry : m_collector.Received())
        order.push_back(entry.wParam);
    EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3, 4}));
}

TEST_F(CrossProcessTest, WindowsPostingToEachOtherFarPastTheSocketQueueLoseNothing)
{
    // The peer echoes every message back while this thread, posting, reads nothing: both
    // sockets fill, and each side must keep taking in what comes while it waits for room.
    const HWND peer = Start(0);
    ASSERT_NE(peer, 0);
    constexpr WPARAM kCount = 4000;
    for (WPARAM i = 1; i <= kCount; ++i)
        ASSERT_TRUE(PostMessage(peer, WM_USER + 3, i, 0)) << "post " << i;
    ASSERT_TRUE(PumpUntil([&] { return m_collector.Count() >= kCount; }, 30000))
        << m_collector.Count();
    std::vector<WPARAM> order;
    for (const auto &entry : m_collector.Received())
        order.push_back(entry.wParam);
    std::vector<WPARAM> expected(kCount);
    std::iota(expected.begin(), expected.end(), WPARAM(1));
    EXPECT_EQ(order, expected);
}

TEST_F(CrossProcessTest, PostsAndSendsToAStoppedProcessFailWithinTheBound)
{
    const HWND peer = Start(0);
    ASSERT_NE(peer, 0);
    const pid_t pid = pid_t(m_peers[0].process->processId());
    ::kill(pid, SIGSTOP);
    // Its socket fills; the post that finds no room gives up after a bounded wait.
    using Clock = std::chrono::steady_clock;
    WPARAM accepted = 0;
    Clock::duration failedAfter{};
    for (WPARAM i = 1; i <= 5000; ++i) {
        const auto start = Clock::now();
        if (!PostMessage(peer, WM_USER + 3, i, 0)) {
            failedAfter = Clock::now() - start;
            break;
        }
        accepted = i;
    }
    ASSERT_LT(accepted, WPARAM(5000));
    EXPECT_GE(failedAfter, std::chrono::milliseconds(500));
    EXPECT_LT(failedAfter, std::chrono::seconds(5));
    // A send waits no longer than its own limit, even for room.
    LRESULT result = 99;
    const auto sendStart = Clock::now();
    EXPECT_FALSE(SendMessageTimeout(peer, WM_USER + 2, 1, 1, 300, &result));
    EXPECT_LT(Clock::now() - sendStart, std::chrono::milliseconds(1500));

    // Woken, it takes what was accepted, in order, and answers again.
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(PumpUntil([&] { return m_collector.Count() >= accepted; }, 10000));
    std::vector<WPARAM> order;
    for (const auto &entry : m_collector.Received())
        order.push_back(entry.wParam);
    std::vector<WPARAM> expected(accepted);
    std::iota(expected.begin(), expected.end(), WPARAM(1));
    EXPECT_EQ(order, expected);
    ASSERT_TRUE(SendMessageTimeout(peer, WM_USER + 2, 2, 3, 5000, &result));
    EXPECT_EQ(result, 5);
}

// A top-level window on a thread of its own, with that thread's event loop.
class CThreadWindow : public CRecordingWindow
{
public:
    std::atomic<Qt::HANDLE> m_handledOn{nullptr};
    // Counted once each message is done with, the window's closing included, so that a thread
    // that sees the count sees the window as its own thread left it.
    std::atomic<int> m_handled{0};

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        m_handledOn = QThread::currentThreadId();
        const LRESULT result = CRecordingWindow::WindowProc(msg);
        // The second message closes the window while more wait in its socket.
        if (m_handled.load() == 1)
            DestroyHandle();
        ++m_handled;
        return result;
    }
};

// Makes the window, runs the thread's loop, and closes the window on the thread once the loop
// ends. What the thread did reaches the test through promises: Qt's own hand-offs between
// threads are invisible to ThreadSanitizer.
class CWindowThread : public QThread
{
public:
    CThreadWindow m_window;
    Qt::HANDLE m_id = nullptr;
    std::promise<HWND> m_made;
    std::promise<void> m_closed;

protected:
    void run() override
    {
        m_id = QThread::currentThreadId();
        m_made.set_value(m_window.CreateHandle(true) ? m_window.GetSafeHwnd() : 0);
        exec();
        m_window.DestroyHandle();
        m_closed.set_value();
    }
};

TEST_F(CrossProcessTest, AWindowOnAnotherThreadTakesPostsFromOutsideOnThatThread)
{
    CWindowThread thread;
    std::future<void> closed = thread.m_closed.get_future();
    thread.start();
    struct Stop
    {
        CWindowThread &thread;
        std::future<void> &closed;
        ~Stop()
        {
            thread.quit();
            closed.wait();
            thread.wait();
        }
    } stop{thread, closed};
    const HWND hwnd = thread.m_made.get_future().get();
    ASSERT_NE(hwnd, 0);
    m_peers.push_back(StartPeer(hwnd, 0));
    const HWND peer = m_peers.back().hwnd;
    ASSERT_NE(peer, 0);

    LRESULT result = 0;
    ASSERT_TRUE(SendMessageTimeout(peer, WM_USER + 2, 1, 2, 5000, &result));
    for (WPARAM i = 1; i <= 5; ++i)
        ASSERT_TRUE(PostMessage(peer, WM_USER + 3, i, 0));
    ASSERT_TRUE(PumpUntil([&] { return thread.m_window.m_handled >= 2; }));
    // The rest were for a window that is gone: dropped, and the thread goes on.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(thread.m_window.m_handled, 2);
    EXPECT_EQ(thread.m_window.m_handledOn, thread.m_id);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_USER + 3, 9, 0));
}

} // namespace
