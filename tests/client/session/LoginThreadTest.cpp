/*
 * Runs CLoginThread against a simulated fax server in another process and checks what it reports.
 * A test fills in a TestThread, starts it and waits with nextMessage for WM_LOGIN_THREAD_DONE or
 * WM_LOGIN_THREAD_LOST, which arrive in the queue of the thread that built the object. Further
 * results come from the object's fields and the simulator's log. The port offset, cached address
 * and remote flag are process-wide, so the fixture puts them back. The two table tests call static
 * functions and start no thread.
 */
#include "client/session/LoginThread.h"

#include "DrainMessages.h"
#include "platform/messages/Messages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/ScopedRestore.h"
#include "tests/support/SimAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <mutex>
#include <thread>

namespace {

// A command connection that records what arrives after the login.
class TestThread : public CLoginThread
{
public:
    TestThread(const QString &address, const QString &password = kStored)
    {
        // The tests keep these objects on the stack, so the thread must not delete its own object.
        m_bAutoDelete = FALSE;
        // The port before the offset is added: a server with base port 4001 gives the offset 4001
        // - 3001 = 1000, and the connection goes to 4007.
        m_nPort = 3007;
        m_strServiceName = QStringLiteral("ORVANE_CMD");
        m_strServerAddr = address;
        m_strUserName = QStringLiteral("alice");
        m_strPassword = password;
        // Build the object on the thread that calls nextMessage: the DONE and LOST messages are
        // posted to this id.
        m_dwOwnerThread = GetCurrentThreadId();
        // Shorter than nextMessage's default wait of 5000 ms, so a loss reported by the connect
        // timer arrives before the test stops waiting.
        m_timings.connectMs = 3000;
    }
    // Joins while the flags and overrides below still exist, because the running thread uses them.
    // This also covers a test that leaves early through a failed ASSERT.
    ~TestThread() override { Join(5000); }
    bool keepAfterLogin = false;
    // Like the receive-fax connection: the thread outlives a lost connection.
    bool keepAfterLoss = false;

protected:
    // With keepAfterLoss set, the base class is not asked to end the thread, which can then still
    // take WM_LOGIN_AGAIN; such a test has to end it with WM_QUIT.
    void Quit() override
    {
        if (!keepAfterLoss)
            CLoginThread::Quit();
    }
    void OnRecv() override
    {
        QString text;
        while (m_objPeer.ReadString(text)) {
        }
    }
    // The base version reports DONE and ends the thread. Skipping it keeps the connection open,
    // and the first message a test then sees is the LOST.
    void OnLogined() override
    {
        if (!keepAfterLogin)
            CLoginThread::OnLogined();
    }
};

// Waits for the next message to this thread; 0 after timeoutMs.
UINT nextMessage(DWORD timeoutMs = 5000)
{
    MSG msg;
    return GetMessage(msg, timeoutMs) == 1 ? msg.message : 0;
}

// The account is one argument of the form name:password:number; its last part, 5, comes back as
// m_nPermission after a login.
QStringList simOptions()
{
    return {u"--verify"_qs, u"v123"_qs, u"--account"_qs, u"alice:"_qs + kStored + u":5"_qs};
}

class LoginThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture's members are built before SetUp runs, so m_offset has saved the old value
        // by now.
        CLoginThread::SetPortOffset(0);
        // Messages left by an earlier test would otherwise be taken for the first result of this
        // one.
        drain();
    }

    // The process-wide values of the connections, as they were before the test.
    ScopedRestore<int> m_offset{&CLoginThread::PortOffset, &CLoginThread::SetPortOffset};
    ScopedRestore<QString> m_cached{&CLoginThread::CachedServerAddress,
                                    &CLoginThread::SetCachedServerAddress};
    ScopedRestore<bool> m_remote{&CLoginThread::RemoteAddressFlag,
                                 &CLoginThread::SetRemoteAddressFlag};
    // Handlers capture locals of the test body by reference, so none may stay installed after the
    // test.
    ScopedReset m_boxes{[] { SetMessageBoxHandler(nullptr); }};
};

} // namespace

TEST(LoginThreadAddress, ResolveTable)
{
    CLoginThread::SetCachedServerAddress(u"10.0.0.9"_qs);
    struct Case
    {
        QString address;
        QString host;
        int offset;
        bool remote;
    };
    // A port becomes its distance from 3001: 4001 gives 1000. A missing or non-numeric port gives
    // 0, not the 77 passed in, and ":4001" has no host and is kept whole. The orv scheme, in
    // either case, takes the cached host and keeps the 77.
    const Case cases[] = {
        {u"127.0.0.1:4001"_qs, u"127.0.0.1"_qs, 1000, false},
        {u"host"_qs, u"host"_qs, 0, false},
        {u"host:"_qs, u"host"_qs, 0, false},
        {u"host:abc"_qs, u"host"_qs, 0, false},
        {u":4001"_qs, u":4001"_qs, 0, false},
        {u"orv://ab12"_qs, u"10.0.0.9"_qs, 77, true},
        {u"ORV://AB12"_qs, u"10.0.0.9"_qs, 77, true},
    };
    for (const Case &c : cases) {
        const CLoginThread::Target t = CLoginThread::ResolveServerAddress(c.address, 77);
        EXPECT_EQ(t.host, c.host) << c.address.toStdString();
        EXPECT_EQ(t.offset, c.offset) << c.address.toStdString();
        EXPECT_EQ(t.remote, c.remote) << c.address.toStdString();
    }
    EXPECT_EQ(CLoginThread::ResolveServerAddress(u"orv://ab12"_qs, 0).id, u"AB12"_qs);
    // This test has no fixture to restore the cached address, so it clears the value itself.
    CLoginThread::SetCachedServerAddress(QString());
}

TEST(LoginThreadAddress, GetValueTable)
{
    // One string with the awkward cases: tags that differ in case, an empty element, a repeated
    // tag, and a closing Q that stands before its opening tag.
    const QString m
        = u"<ACTION>X</ACTION><Feedback>Ok Case</FEEDBACK><E></E><R>1</R><R>2</R></Q><Q>v"_qs;
    EXPECT_EQ(CLoginThread::GetValue(m, u"feedback"_qs), u"Ok Case"_qs);
    // QString() equals an empty string, so an empty element and a missing one look the same to the
    // caller.
    EXPECT_EQ(CLoginThread::GetValue(m, u"E"_qs), QString());
    EXPECT_EQ(CLoginThread::GetValue(m, u"missing"_qs), QString());
    EXPECT_EQ(CLoginThread::GetValue(m, u"R"_qs), u"1"_qs);
    EXPECT_EQ(CLoginThread::GetValue(m, u"Q"_qs), QString());
    // Folding keeps offsets even where lower-casing a character would change the length.
    EXPECT_EQ(CLoginThread::GetValue(u"\u0130<A>x</A>"_qs, u"a"_qs), u"x"_qs);
}

TEST_F(LoginThreadTest, LogsInWithTheExactRequestAndReportsTheEnd)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    TestThread t(sim.address());
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(nextMessage(), WM_LOGIN_THREAD_DONE);
    EXPECT_EQ(t.Join(5000), WAIT_OBJECT_0);
    EXPECT_EQ(t.m_nPermission, 5);
    EXPECT_EQ(t.m_dwServerId, 0x1A2B3C4Du);
    EXPECT_EQ(CLoginThread::PortOffset(), sim.basePort() - 3001);
    // The PASSWORD element holds kAnswer, not the kStored the thread was given. The log is written
    // by another process, hence the wait.
    EXPECT_TRUE(sim.waitForLog(
        u"ORVANE_CMD << <ACTION>LOGIN</ACTION><USERNAME>alice</USERNAME><PASSWORD>"_qs + kAnswer
        + u"</PASSWORD><SERVICE>ORVANE_CMD</SERVICE>"_qs));
}

TEST_F(LoginThreadTest, DenyShowsTheBoxAndTheConnectTimerEndsTheAttempt)
{
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    // Declared before the thread, so both outlive it: the handler can run on the login thread and
    // uses them until the join.
    std::mutex lock;
    QStringList boxes;
    SetMessageBoxHandler([&](HWND, const QString &text, const QString &caption, UINT) {
        std::lock_guard<std::mutex> guard(lock);
        boxes << text + u"|"_qs + caption;
        return IDOK;
    });
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    TestThread t(sim.address(), QString(128, QLatin1Char('b')));
    ASSERT_TRUE(t.Start());
    // The refusal itself posts nothing; LOST comes when the 3000 ms of the connect timer are over.
    EXPECT_EQ(nextMessage(), WM_LOGIN_THREAD_LOST);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(boxes, QStringList{u"Account or password is incorrect.|Orvane Message"_qs});
}

TEST_F(LoginThreadTest, RefusedLoginsRaiseOneBoxUntilTheUserAnswersIt)
{
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    // This thread is the GUI thread: the boxes that workers ask for wait for its events.
    int argc = 1;
    char name[] = "LoginThreadTest";
    char *argv[] = {name, nullptr};
    // QCoreApplication keeps references to argc and argv, so both are locals that live as long as
    // it does.
    QCoreApplication app(argc, argv);
    int boxes = 0; // touched on this thread only
    SetMessageBoxHandler([&](HWND, const QString &, const QString &, UINT) {
        ++boxes;
        return IDOK;
    });
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    // Each attempt is joined before the next begins, so the refusals come strictly one after
    // another. A failed ASSERT in here leaves the lambda, not the test.
    const auto refusedLogin = [&] {
        TestThread t(sim.address(), QString(128, QLatin1Char('b')));
        ASSERT_TRUE(t.Start());
        EXPECT_EQ(nextMessage(), WM_LOGIN_THREAD_LOST);
        EXPECT_EQ(t.Join(5000), WAIT_OBJECT_0);
    };
    // Three refusals while the first box is still unanswered: one box.
    for (int i = 0; i < 3; ++i)
        refusedLogin();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, 1);
    // Answered: the next refusal raises it again.
    refusedLogin();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, 2);
}

TEST_F(LoginThreadTest, GreetingsOfOtherServicesAreNotAnswered)
{
    for (const QString &name : {u"ORVANE_RECV_FAX"_qs, u"ORVANE_UNI"_qs}) {
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(simOptions() + QStringList{u"--service-name"_qs, name}));
        TestThread t(sim.address());
        ASSERT_TRUE(t.Start());
        // ORVANE_UNI is accepted in place of the service asked for; the greeting of
        // ORVANE_RECV_FAX goes unanswered until the connect timer ends the attempt.
        const bool universal = name == QLatin1String("ORVANE_UNI");
        EXPECT_EQ(nextMessage(), universal ? WM_LOGIN_THREAD_DONE : WM_LOGIN_THREAD_LOST)
            << name.toStdString();
        // Join first, then drain: a thread still running could post into the next round.
        t.Join(5000);
        drain();
    }
}

TEST_F(LoginThreadTest, NameThatCannotStandBetweenTagsIsNeverSent)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    TestThread t(sim.address());
    // Put between the tags, this name would close its USERNAME element and open a second one
    // holding alice.
    t.m_strUserName = u"x</USERNAME><USERNAME>alice"_qs;
    ASSERT_TRUE(t.Start());
    // Unanswered, the greeting is left to the connect timer, as a refused login is.
    EXPECT_EQ(nextMessage(), WM_LOGIN_THREAD_LOST);
    EXPECT_FALSE(sim.log().contains(u"<< <ACTION>LOGIN"_qs));
}

TEST_F(LoginThreadTest, SilentServerAndUnreachableServer)
{
    {
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(simOptions() + QStringList{u"--silent"_qs}));
        TestThread t(sim.address());
        ASSERT_TRUE(t.Start());
        EXPECT_EQ(nextMessage(), WM_LOGIN_THREAD_LOST);
    }
    drain();
    // Nobody listens: the thread ends at once and posts nothing.
    int port = 0;
    {
        // Started just to learn a port that was in use a moment ago; leaving the scope stops the
        // server.
        FaxSimProcess gone;
        ASSERT_TRUE(gone.start(simOptions()));
        port = gone.basePort();
    }
    TestThread t(QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.Join(5000), WAIT_OBJECT_0);
    // The thread has ended, so anything it posted is already queued and 200 ms are enough.
    EXPECT_EQ(nextMessage(200), 0u);
}

TEST_F(LoginThreadTest, KeepAliveSendsPingsAndExpiresOnSilence)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions() + QStringList{u"--ping-ms"_qs, u"0"_qs}));
    TestThread t(sim.address());
    t.m_timings.connectMs = 5000;
    t.m_timings.pingMs = 100;
    // Six ping intervals: if the thread's own pings counted as traffic, each would renew the 600
    // ms and the connection would not expire.
    t.m_timings.keepAliveMs = 600;
    t.keepAfterLogin = true;
    ASSERT_TRUE(t.Start());
    // Own keep-alives do not count as traffic: the server's silence ends the connection.
    EXPECT_EQ(nextMessage(), WM_LOGIN_THREAD_LOST);
    EXPECT_TRUE(sim.waitForLog(u"ORVANE_CMD << <PING>"_qs));
}

TEST_F(LoginThreadTest, RemoteAddressIsQueriedAgainAfterAFailure)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    QString asked;
    CLoginThread::SetCachedServerAddress(u"127.0.0.1"_qs); // nothing listens at 3007 + 0 there
    CLoginThread::SetRemoteAddressFlag(true);
    TestThread t(u"orv://ab12"_qs);
    t.m_remoteQuery = [&](const QString &id) {
        asked = id;
        return sim.address();
    };
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(nextMessage(), WM_LOGIN_THREAD_DONE);
    t.Join(5000);
    // Read without a lock because the thread that ran the query has been joined.
    EXPECT_EQ(asked, u"AB12"_qs);
    // The query's answer is split: the host goes to the cached address, the port to the offset.
    EXPECT_EQ(CLoginThread::CachedServerAddress(), u"127.0.0.1"_qs);
    EXPECT_EQ(CLoginThread::PortOffset(), sim.basePort() - 3001);
}

TEST_F(LoginThreadTest, AfterALossTheIdentifierLeadsToTheServersNewAddress)
{
    // Held by pointer so that this server can be stopped in the middle of the test.
    auto first = std::make_unique<FaxSimProcess>();
    ASSERT_TRUE(first->start(simOptions()));
    FaxSimProcess moved;
    // Started while the first server still runs, so the two cannot share a port.
    ASSERT_TRUE(moved.start(simOptions()));
    QStringList asked;
    std::mutex lock;
    // Where the dialog found the server: the cached address and the offset of its port.
    CLoginThread::SetCachedServerAddress(u"127.0.0.1"_qs);
    CLoginThread::SetPortOffset(first->basePort() - 3001);
    CLoginThread::SetRemoteAddressFlag(true);
    TestThread t(u"ORV://ab12"_qs);
    t.m_remoteQuery = [&](const QString &id) {
        std::lock_guard<std::mutex> guard(lock);
        asked << id;
        return moved.address();
    };
    t.keepAfterLogin = true;
    t.keepAfterLoss = true;
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(first->waitForLog(u"ORVANE_CMD << <ACTION>LOGIN</ACTION>"_qs));

    first.reset(); // the server goes away
    EXPECT_EQ(nextMessage(), WM_LOGIN_THREAD_LOST);
    drain();
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_TRUE(asked.isEmpty()); // the cached address served the first time
    }
    // Logging in again: the old port is dead, the query gives the new one and its offset.
    ASSERT_TRUE(t.PostThreadMessage(WM_LOGIN_AGAIN, 0, 0));
    EXPECT_TRUE(moved.waitForLog(u"ORVANE_CMD << <ACTION>LOGIN</ACTION>"_qs));
    // The log shows that the request arrived, not that the thread has its answer, so the state is
    // polled for up to 250 * 20 ms = 5 s.
    for (int i = 0; i < 250 && t.GetState() != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(t.GetState(), 2);
    EXPECT_EQ(CLoginThread::PortOffset(), moved.basePort() - 3001);
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(asked, QStringList{u"AB12"_qs});
    }
    // With both keep flags set the thread does not end by itself, and the Join would run into its
    // limit.
    t.PostThreadMessage(WM_QUIT, 0, 0);
    EXPECT_EQ(t.Join(5000), WAIT_OBJECT_0);
}
