// The Dunmere program itself, started as users start it: one instance per session, a second
// start giving way, and a killed instance leaving nothing that blocks or misleads the next.

#include "client/session/LoginHistory.h"
#include "client/session/LoginThread.h"
#include "client/session/ui/LoginDlg.h"
#include "platform/kernel/NamedMutex.h"
#include "platform/kernel/SharedBlock.h"
#include "platform/settings/Registry.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <QStandardPaths>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class DunmereProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_runtime.path() + u"config"_qs));
        // A data folder of its own (ORVANE_HOME); the tables and templates are read from the
        // scripted build's install folder.
        // Logging is on when the file exists.
        ASSERT_TRUE(m_home.write(u"Dunmere.log"_qs, QByteArray()));
    }

    std::unique_ptr<QProcess> Start(int quitAfterMs, bool scriptedLogin = true)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_qs, m_runtime.path());
        env.insert(u"ORVANE_HOME"_qs, m_home.path());
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        env.insert(u"XDG_CONFIG_HOME"_qs, m_runtime.path() + u"config"_qs);
        if (scriptedLogin)
            env.insert(u"ORVANE_TEST_LOGIN"_qs, u"ann"_qs);
        env.insert(u"ORVANE_QUIT_AFTER_MS"_qs, QString::number(quitAfterMs));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(ScriptedBinFolder() + u"Dunmere"_qs, QStringList());
        return process;
    }

    static bool WaitFor(const std::function<bool()> &cond, int ms = 30000)
    {
        QDeadlineTimer deadline(ms);
        while (!cond()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    int Started() const { return int(m_home.read(u"Dunmere.log"_qs).count("appEnd\r\n")); }

    TempFolder m_runtime;
    TempFolder m_home;
};

TEST_F(DunmereProcess, StartsShowsItsWindowAndEndsCleanly)
{
    auto client = Start(200);
    ASSERT_TRUE(client->waitForFinished(60000));
    // Under the sanitizers a leak or an error at exit would change the exit code.
    EXPECT_EQ(client->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client->exitCode(), 0);
    EXPECT_EQ(Started(), 1);
    // Nothing of the session is left held.
    EXPECT_FALSE(NamedMutex::IsHeld(u"OrvaneBoxInstance"_qs));
    EXPECT_FALSE(SharedBlock::Exists(u"ORVANE_USER_INFO"_qs));
}

TEST_F(DunmereProcess, SecondStartGivesWayAndAKilledOneBlocksNothing)
{
    auto first = Start(120000);
    ASSERT_TRUE(WaitFor([&] { return Started() == 1; }));
    EXPECT_TRUE(NamedMutex::IsHeld(u"OrvaneBoxInstance"_qs));
    EXPECT_TRUE(SharedBlock::Exists(u"ORVANE_USER_INFO"_qs));

    // The second start ends at once, long before its own window would have closed.
    auto second = Start(120000);
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(Started(), 1);

    first->kill();
    ASSERT_TRUE(first->waitForFinished(10000));
    // The killed client's user block counts as absent: nobody is logged in.
    EXPECT_FALSE(NamedMutex::IsHeld(u"OrvaneBoxInstance"_qs));
    EXPECT_FALSE(SharedBlock::Exists(u"ORVANE_USER_INFO"_qs));

    auto third = Start(200);
    ASSERT_TRUE(third->waitForFinished(60000));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_EQ(Started(), 2);
}

TEST_F(DunmereProcess, LogsInAutomaticallyToTheServerAndEndsCleanly)
{
    const QString stored = CLoginThread::MD5String4(u"secret"_qs);
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start({u"--account"_qs, u"alice:"_qs + stored + u":7:801"_qs}));
    // A remembered login with the automatic login switched on: the dialog logs in by itself.
    CLoginHistory history;
    history.Remember(sim.address(), u"alice"_qs, stored, true);
    ASSERT_TRUE(history.Save(m_home.path() + u"login.dat"_qs));
    ASSERT_TRUE(RegWriteDword(RegistryHive::CurrentUser, CLoginDlg::SettingsKey(), u"AutoLogin", 1));

    auto client = Start(1500, false);
    ASSERT_TRUE(WaitFor([&] { return Started() == 1; }));
    // Online: the user block names the account and the receive connection logs in.
    SharedBlock user;
    ASSERT_TRUE(user.Open(u"ORVANE_USER_INFO"_qs, 2048, SharedBlock::OpenExisting));
    EXPECT_EQ(user.Data()[4], 'a');
    user.Close();
    EXPECT_TRUE(sim.waitForLog(u"ORVANE_RECV_FAX"_qs));
    ASSERT_TRUE(client->waitForFinished(60000));
    EXPECT_EQ(client->exitCode(), 0);
    EXPECT_FALSE(SharedBlock::Exists(u"ORVANE_USER_INFO"_qs));
}

TEST_F(DunmereProcess, EndsCleanlyOnASignalWhileItsConnectionsAreBusy)
{
    // Logged in, with the receive connection up and the user-list fetch held up by a server
    // that takes a minute to answer: the session's end (SIGTERM) must stop every connection
    // before the program's statics go. Under the sanitizers a thread reading freed memory, or
    // one left running into the exit, changes the exit code or hangs the end.
    const QString stored = CLoginThread::MD5String4(u"secret"_qs);
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start({u"--account"_qs,
                           u"alice:"_qs + stored + u":7:801"_qs,
                           u"--cmd-delay"_qs,
                           u"GET_USER_LIST:60000"_qs}));
    CLoginHistory history;
    history.Remember(sim.address(), u"alice"_qs, stored, true);
    ASSERT_TRUE(history.Save(m_home.path() + u"login.dat"_qs));
    ASSERT_TRUE(RegWriteDword(RegistryHive::CurrentUser, CLoginDlg::SettingsKey(), u"AutoLogin", 1));

    auto client = Start(-1, false);
    ASSERT_TRUE(sim.waitForLog(u"GET_USER_LIST"_qs, 30000));
    ASSERT_TRUE(WaitFor([&] { return Started() == 1; }));
    ASSERT_TRUE(sim.waitForLog(u"ORVANE_RECV_FAX"_qs));
    ::kill(pid_t(client->processId()), SIGTERM);
    // Well within the minute the server would take to answer.
    ASSERT_TRUE(client->waitForFinished(30000));
    EXPECT_EQ(client->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client->exitCode(), 0);
    EXPECT_FALSE(NamedMutex::IsHeld(u"OrvaneBoxInstance"_qs));
    EXPECT_FALSE(SharedBlock::Exists(u"ORVANE_USER_INFO"_qs));
}

// The session's end at fixed points of the start: while the login waits for the server's
// verdict, and as the window first appears. Each start ends promptly and cleanly: a quit asked
// before the program's loop runs is kept, and no box opened afterwards waits for a user.
TEST_F(DunmereProcess, ASignalAtAnyPointOfTheStartEndsIt)
{
    const QString stored = CLoginThread::MD5String4(u"secret"_qs);
    CLoginHistory history;
    ASSERT_TRUE(RegWriteDword(RegistryHive::CurrentUser, CLoginDlg::SettingsKey(), u"AutoLogin", 1));
    struct Point
    {
        const char *name;
        QStringList simOptions;
        bool waitForWindow;
    };
    const Point points[] = {
        {"login waiting for its verdict", {u"--no-verdict"_qs}, false},
        {"window appearing", {}, true},
    };
    for (const Point &point : points) {
        SCOPED_TRACE(point.name);
        m_home.write(u"Dunmere.log"_qs, QByteArray());
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(QStringList{u"--account"_qs, u"alice:"_qs + stored + u":7:801"_qs}
                              + point.simOptions));
        history.Remember(sim.address(), u"alice"_qs, stored, true);
        ASSERT_TRUE(history.Save(m_home.path() + u"login.dat"_qs));
        auto client = Start(-1, false);
        if (point.waitForWindow)
            ASSERT_TRUE(WaitFor([&] { return Started() == 1; }));
        else
            ASSERT_TRUE(sim.waitForLog(u"VERIFY_STRING"_qs, 30000));
        ::kill(pid_t(client->processId()), SIGTERM);
        ASSERT_TRUE(client->waitForFinished(30000));
        EXPECT_EQ(client->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client->exitCode(), 0);
        EXPECT_FALSE(NamedMutex::IsHeld(u"OrvaneBoxInstance"_qs));
    }
}

} // namespace

TEST_F(DunmereProcess, ASessionBusThatNeverAnswersHoldsNothingUp)
{
    // Qt's accessibility bridge reaches for the session bus on the X11 platform only.
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_qs);
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const int display = 90 + int(::getpid() % 500);
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(xvfb, {u":%1"_qs.arg(display), u"-nolisten"_qs, u"tcp"_qs});
    ASSERT_TRUE(server.waitForStarted(10000));
    ASSERT_TRUE(
        WaitFor([&] { return QFile::exists(u"/tmp/.X11-unix/X%1"_qs.arg(display)); }, 10000));
    // A bus that takes every connection and never says a word.
    const QByteArray path = QFile::encodeName(m_runtime.path() + u"silent-bus"_qs);
    const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    std::memcpy(un.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(bus, reinterpret_cast<const sockaddr *>(&un), sizeof un), 0);
    ASSERT_EQ(::listen(bus, 16), 0);

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_qs, m_runtime.path());
    env.insert(u"ORVANE_HOME"_qs, m_home.path());
    env.insert(u"XDG_CONFIG_HOME"_qs, m_runtime.path() + u"config"_qs);
    env.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    env.insert(u"DISPLAY"_qs, u":%1"_qs.arg(display));
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path="_qs + QFile::decodeName(path));
    env.insert(u"ORVANE_TEST_LOGIN"_qs, u"ann"_qs);
    env.insert(u"ORVANE_QUIT_AFTER_MS"_qs, u"300"_qs);
    // What libdbus keeps until the end is no leak of ours.
    env.insert(u"LSAN_OPTIONS"_qs,
               u"suppressions="_qs + TestDataFolder() + u"../../scripts/lsan.supp"_qs);
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(ScriptedBinFolder() + u"Dunmere"_qs, QStringList());
    // libdbus alone would wait 25 s for the bus's greeting before the window could show.
    const bool ended = client.waitForFinished(20000);
    if (!ended)
        client.kill();
    ::close(bus);
    server.terminate();
    server.waitForFinished(5000);
    ASSERT_TRUE(ended);
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    EXPECT_EQ(Started(), 1);
}

namespace {

// Every entry below the folder (links as they are, not followed), relative to it.
QStringList EntriesBelow(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

} // namespace

// Installed for every account: an install folder that belongs to root (mode 0755), no
// ORVANE_HOME, and the client started by an ordinary account. It reads its tables, pictures
// and templates from the install folder, makes the account's own data folder below
// XDG_DATA_HOME owner-only, and writes there alone.
TEST(DunmereInstalled, AnOrdinaryAccountWritesIntoItsOwnDataFolderOnly)
{
    if (!CanActAsOtherAccount())
        GTEST_SKIP() << "only root can start the client as another account";
    TempFolder install;
    TempFolder home;
    ASSERT_TRUE(install.isValid() && home.isValid());
    // The client's install folder is the folder it lies in: a copy of the scripted client,
    // beside the build's libraries and files.
    ASSERT_TRUE(QFile::copy(ScriptedBinFolder() + u"Dunmere"_qs, install.file(u"Dunmere"_qs)));
    QStringList beside = QDir(BuildBinFolder()).entryList({u"lib*.so"_qs}, QDir::Files);
    beside << u"res"_qs << u"sound"_qs << u"Templates"_qs << u"strings"_qs << u"tools"_qs;
    for (const QString &name : beside)
        ASSERT_TRUE(QFile::link(BuildBinFolder() + name, install.file(name)));
    ASSERT_EQ(::chmod(QFile::encodeName(install.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(install.file(u"Dunmere"_qs)).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(home.file(u"run"_qs)));
    for (const QString &own : {home.path(), home.file(u"run"_qs)})
        ASSERT_EQ(::chown(QFile::encodeName(own).constData(), kOtherUid, kOtherGid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home.file(u"run"_qs)).constData(), 0700), 0);
    const QStringList installed = EntriesBelow(install.path());

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"ORVANE_HOME"_qs);
    env.insert(u"HOME"_qs, home.path());
    env.insert(u"XDG_DATA_HOME"_qs, home.file(u"data"_qs));
    env.insert(u"XDG_CONFIG_HOME"_qs, home.file(u"config"_qs));
    env.insert(u"XDG_RUNTIME_DIR"_qs, home.file(u"run"_qs));
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    env.insert(u"ORVANE_TEST_LOGIN"_qs, u"ann"_qs);
    env.insert(u"ORVANE_QUIT_AFTER_MS"_qs, u"200"_qs);
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGid) != 0 || ::setuid(kOtherUid) != 0)
            ::_exit(125);
    });
    client.start(install.file(u"Dunmere"_qs), QStringList());
    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);

    // The fax database, made from the install folder's template, in the account's own folder.
    const QString data = home.file(u"data/orvane"_qs);
    EXPECT_EQ(ModeOf(data), 0700);
    EXPECT_TRUE(QFile::exists(data + u"/Fax.fdb"_qs));
    EXPECT_EQ(EntriesBelow(install.path()), installed);
}
