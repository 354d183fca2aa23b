#include "client/app/ClientSession.h"

#include "client/core/ClientContext.h"
#include "client/session/LoginThread.h"
#include "client/session/RecvFaxThread.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/Messages.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The client's own threads against a server that never answers: starting and stopping them
// stays within the bounds, and an offline session's threads are only deleted.
class ClientSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder.path()));
        ClientContext::Instance().SetProgramFolder(m_folder.path());
        ClientContext::Instance().SetCurrentUserName(u"ann"_qs);
    }
    void TearDown() override { CLoginThread::SetPortOffset(0); }

    TempFolder m_folder;
};

TEST_F(ClientSessionTest, OfflineThreadsAreOnlyDeleted)
{
    CClientSession session;
    session.CreateRecvThreads(u"ann"_qs,
                              u"x"_qs,
                              u"127.0.0.1"_qs,
                              {u"127.0.0.2"_qs, u"127.0.0.3"_qs},
                              0);
    session.StopFetcher();
    session.StopMainRecv(true);
    session.StopFurtherRecv(true);
}

TEST_F(ClientSessionTest, RunningThreadsStopWithinTheirBounds)
{
    // A port with nobody listening: every login attempt fails and is tried again.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    ::close(listener);
    CLoginThread::SetPortOffset(ntohs(address.sin_port) - 3005);

    CClientSession session;
    session.StartFetcher();
    session.CreateRecvThreads(u"ann"_qs, u"x"_qs, u"127.0.0.1"_qs, {u"127.0.0.1"_qs}, 0);
    session.StartRecvThreads();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    session.StopFetcher();
    session.StopMainRecv(false);
    session.StopFurtherRecv(false);
}

// The binding dialog's changes: a further connection added and started with the logged-in
// account, and one taken out and stopped by its address while the others stay.
TEST_F(ClientSessionTest, FurtherConnectionsAddedAndStoppedByAddress)
{
    ClientContext::Instance().SetCurrentPassword(u"stored"_qs);
    CClientSession session;
    session.CreateRecvThreads(u"ann"_qs, u"x"_qs, u"127.0.0.1:1"_qs, {u"127.0.0.1:2"_qs}, 0);
    // Connections to a port nobody listens on: they keep trying until stopped.
    session.AddFurtherRecv(u"127.0.0.1:3"_qs);
    auto addresses = [&session] {
        QStringList a;
        for (const CClientSession::RecvState &s : session.FurtherRecvStates()) {
            a << s.address;
            EXPECT_NE(s.state, 2);
            EXPECT_EQ(s.serverId, 0u);
        }
        return a;
    };
    EXPECT_EQ(addresses(), (QStringList{u"127.0.0.1:2"_qs, u"127.0.0.1:3"_qs}));
    EXPECT_FALSE(session.StopFurtherRecv(u"127.0.0.1:9"_qs, 1000));
    EXPECT_TRUE(session.StopFurtherRecv(u"127.0.0.1:3"_qs, 5000));
    EXPECT_EQ(addresses(), QStringList{u"127.0.0.1:2"_qs});
    session.StopMainRecv(true);
    session.StopFurtherRecv(true);
}

// The receive connection of a running session reports to the main window it is given, and to
// nothing else: the GUI thread's own queue, which nobody reads, takes none of its reports.
TEST_F(ClientSessionTest, ReportsReachTheWindowAndNeverPileUpInTheGuiThreadsQueue)
{
    TestApplication();
    MSG msg;
    while (PeekMessage(msg)) {
    }
    const QString stored(128, QLatin1Char('a'));
    // The receive connection stores each fax's row before it acknowledges the fax.
    ASSERT_TRUE(
        QFile::copy(BuildBinFolder() + u"Templates/Fax.fdb"_qs, m_folder.file(u"Fax.fdb"_qs)));
    QFile::setPermissions(m_folder.file(u"Fax.fdb"_qs), QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(m_folder.write(u"commands.txt"_qs, "fax 5 ann 3000\nfax 6 ann 2000\n"));
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start({u"--account"_qs,
                           u"ann:"_qs + stored,
                           u"--recv-commands"_qs,
                           m_folder.file(u"commands.txt"_qs)}));
    ClientContext::Instance().SetCurrentPassword(stored);
    struct Window : CMessageWindow
    {
        ~Window() override { DestroyHandle(); }
        LRESULT WindowProc(MSG &m) override
        {
            if (m.message == WM_RECV_THREAD_MSG && m.wParam == RECV_EVENT_FAX)
                ++faxes;
            ++reports;
            return 0;
        }
        int faxes = 0;
        int reports = 0;
    } window;
    ASSERT_TRUE(window.CreateHandle(false));

    CClientSession session;
    session.CreateRecvThreads(u"ann"_qs, stored, sim.address(), {}, window.GetSafeHwnd());
    session.StartRecvThreads();
    const bool received = ProcessEventsUntil([&] { return window.faxes == 2; });
    session.StopMainRecv(false);
    session.StopFurtherRecv(false);
    ASSERT_TRUE(received);
    EXPECT_GT(window.reports, 2);
    EXPECT_FALSE(PeekMessage(msg)) << msg.message;
}

} // namespace
