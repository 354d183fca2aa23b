// Every connection thread ends within its bound when its owner ends it while it is blocked in
// the network, and its object is destroyed only after the thread is gone (the sanitizers see
// any use after free).
#include "client/core/ClientContext.h"
#include "client/session/AdminUpdateThread.h"
#include "client/session/GetUserListThread.h"
#include "client/session/LoginThread.h"
#include "client/session/RecvFaxThread.h"
#include "client/session/SendCmdThread.h"
#include "client/session/SendFaxThread.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/SimAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A port whose connects hang: its accept queue is full, so the kernel drops every further
// SYN and a connect waits for its own limit.
class BlackHole
{
public:
    BlackHole()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listen, 0);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        for (int i = 0; i < 2; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
            m_fillers.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~BlackHole()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listen);
    }
    // The "host:port" that leads a connection of the given service port here.
    QString addressFor(int servicePort) const
    {
        return QStringLiteral("127.0.0.1:%1").arg(3001 + m_port - servicePort);
    }

private:
    int m_listen = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

class ThreadStopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClientContext &c = ClientContext::Instance();
        c.SetProgramFolder(folder.path());
        c.SetCurrentUserName(u"alice"_qs);
        c.SetCurrentPassword(kStored);
        CLoginThread::SetPortOffset(0);
    }

    TempFolder folder;
};

struct Case
{
    const char *name;
    int port;
    std::function<std::unique_ptr<CLoginThread>()> make;
};

} // namespace

TEST_F(ThreadStopTest, ThreadInAConnectThatHangsStopsWithinItsBound)
{
    const Case cases[] = {
        {"receive fax", 3005, [] { return std::make_unique<CRecvFaxThread>(); }},
        {"command", 3007, [] { return std::make_unique<CSendCmdThread>(u"-"_qs); }},
        {"send fax", 3002, [] { return std::make_unique<CSendFaxThread>(); }},
        {"admin upload", 3006, [] { return std::make_unique<CAdminUpdateThread>(); }},
    };
    BlackHole hole;
    for (const Case &c : cases) {
        std::unique_ptr<CLoginThread> t = c.make();
        t->m_bAutoDelete = FALSE;
        t->m_strServerAddr = hole.addressFor(c.port);
        ASSERT_TRUE(t->Start()) << c.name;
        // Into its connect, which alone would last the connect limit (5 s).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(t->IsRunning()) << c.name;
        EXPECT_TRUE(t->Stop(2000)) << c.name;
        EXPECT_FALSE(t->IsRunning()) << c.name;
        t.reset();
    }
}

TEST_F(ThreadStopTest, UserListFetcherStopsWithoutAskingEveryAccount)
{
    // The server lists many accounts and then answers nothing: each account alone would hold
    // the fetcher for its reply wait.
    QByteArray script = "[ORVANE_CMD]\nexpect GET_USER_LIST\nsend <ACTION>GET_USER_LIST</ACTION>"
                        "<FEEDBACK>OK</FEEDBACK><USER_LIST>";
    for (int i = 0; i < 20; ++i)
        script += "user" + QByteArray::number(i) + ",";
    script += "</USER_LIST><VER>1</VER>\nexpect GET_USER_INFO\nsleep 60000\n";
    ASSERT_TRUE(folder.write(u"script.txt"_qs, script));
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start({u"--account"_qs,
                           u"alice:"_qs + kStored + u":1:101"_qs,
                           u"--script"_qs,
                           folder.file(u"script.txt"_qs)}));
    ClientContext::Instance().SetCurrentServerAddress(sim.address());
    ASSERT_TRUE(folder.write(u"UserList.ini"_qs, "[USER0001]\nNAME=old\n"));
    {
        CGetUserListThread fetcher;
        ASSERT_TRUE(fetcher.Start());
        ASSERT_TRUE(sim.waitForLog(u"<USER_NAME>user0</USER_NAME>"_qs));
        EXPECT_TRUE(fetcher.Stop(3000));
    }
    EXPECT_FALSE(sim.log().contains(u"<USER_NAME>user2</USER_NAME>"_qs));
    EXPECT_EQ(folder.read(u"UserList.ini"_qs), QByteArray("[USER0001]\nNAME=old\n"));
}
