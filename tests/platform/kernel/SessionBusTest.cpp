/*
 * Checks how a session bus address is probed and chosen, against fake listeners on real unix
 * sockets. FakeBus plays the far end: with an answer it runs a thread that checks the client's
 * login line and replies, without one it only lets connections queue. The SessionBus fixture gives
 * each test a temporary folder for socket paths and puts DBUS_SESSION_BUS_ADDRESS back afterwards,
 * because Settle writes its choice into the environment. A listener must be up before the call
 * that probes it.
 */
#include "platform/kernel/SessionBus.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening unix socket. A daemon answers each client's first line with `answer`; a silent
// one takes connections into its backlog and never reads them.
class FakeBus
{
public:
    FakeBus(const QByteArray &path, bool abstract, QByteArray answer)
        : m_answer(std::move(answer))
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un un{};
        un.sun_family = AF_UNIX;
        // The zeroed struct supplies the NUL at either end. The exact length matters for an
        // abstract name, where each counted byte is part of the name.
        std::memcpy(un.sun_path + (abstract ? 1 : 0), path.constData(), size_t(path.size()));
        // A path ends in its NUL; an abstract name starts with one.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr *>(&un), length), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
        // Started last, since the thread reads m_fd and m_answer.
        if (!m_answer.isEmpty())
            m_daemon = std::thread([this] { Serve(); });
    }
    ~FakeBus()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        // The shutdown makes a blocked accept fail, which ends Serve. Closing the descriptor waits
        // for the join so that the thread never uses a closed one.
        if (m_daemon.joinable())
            m_daemon.join();
        ::close(m_fd);
    }

private:
    void Serve()
    {
        for (int client; (client = ::accept(m_fd, nullptr, nullptr)) >= 0;)
            Answer(client);
    }
    void Answer(int client)
    {
        QByteArray line;
        char c;
        // Reads byte by byte up to the line end; a client that hangs up ends the loop too.
        while (!line.endsWith("\r\n") && ::read(client, &c, 1) == 1)
            line.append(c);
        // A real daemon checks the NUL byte and the uid it was sent.
        if (line.startsWith(QByteArray(1, '\0') + "AUTH EXTERNAL ")
            && line.mid(15).trimmed() == QByteArray::number(::getuid()).toHex())
            (void) !::write(client, m_answer.constData(), size_t(m_answer.size()));
        ::close(client);
    }

    int m_fd = -1;
    QByteArray m_answer;
    std::thread m_daemon;
};

class SessionBus : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override
    {
        if (m_saved.isNull())
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_saved.constData(), 1);
    }
    QByteArray Path(const char *name) const
    {
        return QFile::encodeName(m_dir.file(QLatin1String(name)));
    }
    QByteArray Runtime() const { return QFile::encodeName(m_dir.path().chopped(1)); }

    TempFolder m_dir;
    // Read when the fixture is built, before a test changes it. Null means it was unset, which
    // TearDown keeps apart from set but empty.
    QByteArray m_saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
};

} // namespace

TEST_F(SessionBus, OnlyADaemonThatAnswersTheGreetingCounts)
{
    // Abstract names live outside the temporary folder, so the process id keeps parallel runs from
    // colliding.
    const QByteArray abstractName = "orvane-test-bus-" + QByteArray::number(::getpid());
    FakeBus daemon(Path("bus"), false, "OK 0123456789abcdef\r\n");
    FakeBus refusing(Path("refusing"), false, "REJECTED EXTERNAL\r\n");
    FakeBus silent(Path("silent"), false, {});
    FakeBus stranger(Path("stranger"), false, "HTTP/1.0 400 Bad Request\r\n");
    FakeBus abstractDaemon(abstractName, true, "OK 00\r\n");
    // "unix:runtime=yes" counts because the first daemon listens at "bus" in the folder passed as
    // Runtime().
    const struct
    {
        QByteArray address;
        bool answers;
    } cases[] = {
        {"unix:path=" + Path("bus") + ",guid=0123", true},
        // A daemon that refuses our way of logging in is there all the same.
        {"unix:path=" + Path("refusing"), true},
        {"unix:abstract=" + abstractName, true},
        {"unix:runtime=yes", true},
        // Takes the connection, never answers: what held the window.
        {"unix:path=" + Path("silent"), false},
        {"unix:path=" + Path("stranger"), false},
        {"unix:path=" + Path("nothing-here"), false},
        {CSessionBus::kNowhere, false},
        {"autolaunch:", false},
        {"unix:", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSessionBus::Answers(c.address, Runtime(), 500), c.answers)
            << c.address.constData();
}

TEST_F(SessionBus, TheFirstAddressThatAnswersIsKeptElseNowhere)
{
    FakeBus silent(Path("silent"), false, {});
    {
        FakeBus daemon(Path("bus"), false, "OK 00\r\n");
        // The silent address comes first, so Settle has to give up on it and still reach the
        // second.
        const QByteArray both = "unix:path=" + Path("silent") + ";unix:path=" + Path("bus");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", both.constData(), 1);
        EXPECT_EQ(CSessionBus::Settle(1000), "unix:path=" + Path("bus"));
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=" + Path("bus"));
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Path("silent")).constData(), 1);
    EXPECT_EQ(CSessionBus::Settle(300), CSessionBus::kNowhere);
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), CSessionBus::kNowhere);
}

TEST_F(SessionBus, WithoutAnAddressTheRuntimeFolderIsTriedNeverALaunchedBus)
{
    EXPECT_EQ(CSessionBus::Address("unix:path=/x", "/run/user/1"), "unix:path=/x");
    EXPECT_EQ(CSessionBus::Address({}, "/run/user/1"), "unix:runtime=yes;autolaunch:");
    EXPECT_EQ(CSessionBus::Address({}, {}), "autolaunch:");

    // Saved here because the fixture restores only the bus address. The checks below are EXPECTs,
    // which do not return early, so the restore at the end is reached.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", Runtime().constData(), 1);
    {
        FakeBus daemon(Path("bus"), false, "OK 00\r\n");
        EXPECT_EQ(CSessionBus::Settle(1000), "unix:path=" + Runtime() + "/bus");
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The daemon is gone but its socket file remains, so a leftover path alone must not count. The
    // address was unset again because the earlier Settle had filled it in.
    EXPECT_EQ(CSessionBus::Settle(1000), CSessionBus::kNowhere);
    if (runtime.isNull())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
}
