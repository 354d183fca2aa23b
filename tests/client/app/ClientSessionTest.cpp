#include "client/app/ClientSession.h"

#include "client/core/ClientContext.h"
#include "client/session/LoginThread.h"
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
        ASSERT_TRUE(m_folder.write(u"Templates/Contacts.dat"_qs,
                                   m_folder.read(BuildBinFolder() + u"Templates/Contacts.dat"_qs)));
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

} // namespace
