// The programs as an installed system has them: the build installed into a folder that only root
// may change, and two ordinary accounts running the installed client against the simulator at
// the same time under one X display. Each logs in, receives the fax pushed to it and opens it in
// the installed viewer; what each writes lies in its own data folder, nothing in the install
// folder. Needs root (the accounts are made for the test), else it is skipped.

#include "tests/support/FaxSimProcess.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#include <csignal>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>

namespace {

// The stored form of the password "demo", as the client sends it.
constexpr char kStoredDemo[]
    = "fe01ce2a7fbac8fafaed7c982a04e2298797f4405706c2b65ba8dd5e4ee599d2471497b0948f4443ebd504bf1"
      "9c576b47cd840548bea04ab7f84d04476a4ffda";

bool WaitFor(const std::function<bool()> &condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// How many rows of the fax table have the task id; -1 when the database cannot be read yet.
int FaxRows(const QString &database, int taskId)
{
    if (!QFileInfo::exists(database))
        return -1;
    sqlite3 *db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = "SELECT COUNT(*) FROM FAXLIST WHERE TASK_ID = "
                               + QByteArray::number(taskId);
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// Calls `visit` with every entry below `folder` (links not followed) and its status.
void EachBelow(const QString &folder,
               const std::function<void(const QString &, const struct stat &)> &visit)
{
    QDirIterator it(folder,
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
            visit(path, st);
    }
}

// Every entry below `folder` with its mode, size and change time.
std::map<QString, QString> Snapshot(const QString &folder)
{
    std::map<QString, QString> files;
    EachBelow(folder, [&](const QString &path, const struct stat &st) {
        files[path] = QStringLiteral("%1 %2 %3.%4")
                          .arg(st.st_mode, 0, 8)
                          .arg(st.st_size)
                          .arg(st.st_mtim.tv_sec)
                          .arg(st.st_mtim.tv_nsec);
    });
    return files;
}

// The entries below `folder` that belong to the account and changed since `since` (an account
// number may be an earlier, deleted account's, whose files can still lie around).
QStringList OwnedBy(const QString &folder, uid_t uid, time_t since)
{
    QStringList owned;
    EachBelow(folder, [&](const QString &path, const struct stat &st) {
        if (st.st_uid == uid && st.st_ctime >= since)
            owned << path;
    });
    return owned;
}

// The program a runuser process runs: its only child.
pid_t ProgramOf(const QProcess &runuser)
{
    const pid_t pid = pid_t(runuser.processId());
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return -1;
    const int child = children.readAll().trimmed().split(' ').value(0).toInt();
    return child > 1 ? pid_t(child) : -1;
}

// The shared objects a running process has mapped, by file name.
QStringList MappedLibraries(pid_t pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList names;
    if (!maps.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int path = line.indexOf('/');
        const QString name = path < 0 ? QString()
                                      : QFileInfo(QString::fromUtf8(line.mid(path))).fileName();
        if (name.contains(QLatin1String(".so")) && !names.contains(name))
            names << name;
    }
    return names;
}

class InstalledClient : public ::testing::Test
{
protected:
    // An ordinary account of the test's own: its home in the temporary folder, and the server
    // account it logs in as.
    struct Account
    {
        QString name;
        uid_t uid = 0;
        QString home;
        QString server;
        int task = 0;
        QString Data() const { return home + QStringLiteral(".local/share/orvane/"); }
    };

    void SetUp() override
    {
        if (!CanActAsOtherAccount())
            GTEST_SKIP() << "only root can make the accounts of this test";
        for (const char *program : {"useradd", "userdel", "runuser", "Xvfb", "xwininfo"}) {
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
                GTEST_SKIP() << program << " is not installed";
        }
        ASSERT_TRUE(m_temp.isValid());
        // Root's, open to the accounts: the install folder below it is as a package lays it out.
        ::chmod(QFile::encodeName(m_temp.path()).constData(), 0755);
        m_env = QProcessEnvironment::systemEnvironment();

        QByteArray said;
        ASSERT_EQ(RunProgram(QStringLiteral(ORVANE_CMAKE_COMMAND),
                             {QStringLiteral("--install"),
                              QStringLiteral(ORVANE_BUILD_DIR),
                              QStringLiteral("--prefix"),
                              m_temp.file(QStringLiteral("usr"))},
                             m_env,
                             &said,
                             120000),
                  0)
            << said.toStdString();
        m_install = m_temp.file(QStringLiteral("usr/lib/orvane/"));
        ASSERT_TRUE(QFileInfo::exists(m_install + QStringLiteral("Dunmere")));

        // One display for both accounts, as on a machine two users share.
        m_display.setProcessChannelMode(QProcess::SeparateChannels);
        m_display.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"),
                         QStringLiteral("1"),
                         QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"),
                         QStringLiteral("-ac"),
                         QStringLiteral("-screen"),
                         QStringLiteral("0"),
                         QStringLiteral("1280x1024x24")});
        ASSERT_TRUE(m_display.waitForReadyRead(20000));
        m_displayName = u':' + QString::fromLatin1(m_display.readLine().trimmed());

        for (const char *suffix : {"a", "b"})
            m_accounts.push_back(MakeAccount(suffix));
        for (const Account &account : m_accounts)
            ASSERT_FALSE(account.name.isEmpty());

        // A fax for each server account, pushed when its receive connection logs in.
        QString push;
        QStringList options;
        for (Account &account : m_accounts) {
            push += QStringLiteral("faxfile %1 %2 %3 555010%1 Harbour\n")
                        .arg(account.task)
                        .arg(account.server, m_install + QStringLiteral("res/OCRTest.tif"));
            options << QStringLiteral("--account")
                    << account.server + u':' + QLatin1String(kStoredDemo)
                           + QStringLiteral(":7:801");
        }
        ASSERT_TRUE(m_temp.write(QStringLiteral("push.txt"), push.toUtf8()));
        options << QStringLiteral("--recv-commands") << m_temp.file(QStringLiteral("push.txt"))
                << QStringLiteral("--send-status") << QStringLiteral("2");
        ASSERT_TRUE(m_sim.start(options));
    }

    void TearDown() override
    {
        for (auto &process : m_running) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        for (const Account &account : m_accounts) {
            if (account.name.isEmpty())
                continue;
            RunProgram(QStringLiteral("pkill"),
                       {QStringLiteral("-KILL"), QStringLiteral("-u"), account.name},
                       m_env);
            RunProgram(QStringLiteral("userdel"), {account.name}, m_env);
        }
        if (m_display.state() != QProcess::NotRunning) {
            m_display.terminate();
            m_display.waitForFinished(5000);
        }
    }

    Account MakeAccount(const char *suffix)
    {
        Account account;
        const QString name = QStringLiteral("orvi%1%2").arg(::getpid()).arg(QLatin1String(suffix));
        const QString home = m_temp.file(QStringLiteral("home-") + name + u'/');
        if (RunProgram(QStringLiteral("useradd"),
                       {QStringLiteral("-M"),
                        QStringLiteral("-d"),
                        home,
                        QStringLiteral("-s"),
                        QStringLiteral("/bin/sh"),
                        name},
                       m_env)
            != 0)
            return account;
        const passwd *pw = getpwnam(name.toLocal8Bit().constData());
        if (!pw || !QDir().mkpath(home + QStringLiteral("run")))
            return account;
        for (const QString &folder : {home, home + QStringLiteral("run")})
            ::chown(QFile::encodeName(folder).constData(), pw->pw_uid, pw->pw_gid);
        ::chmod(QFile::encodeName(home + QStringLiteral("run")).constData(), 0700);
        account.name = name;
        account.uid = pw->pw_uid;
        account.home = home;
        account.server = QStringLiteral("user%1").arg(suffix);
        account.task = suffix[0] == 'a' ? 1001 : 1002;
        return account;
    }

    // The command line that runs a program as the account, in the environment a desktop
    // session gives it: its home, the shared display, a runtime folder of its own, no session
    // bus and nothing of the test's (no ORVANE_HOME, no XDG_DATA_HOME).
    QStringList AsAccount(const Account &account, const QString &program) const
    {
        return {QStringLiteral("-u"),
                account.name,
                QStringLiteral("--"),
                QStringLiteral("env"),
                QStringLiteral("-i"),
                QStringLiteral("HOME=") + account.home,
                QStringLiteral("USER=") + account.name,
                QStringLiteral("LOGNAME=") + account.name,
                QStringLiteral("PATH=") + m_temp.file(QStringLiteral("usr/bin"))
                    + QStringLiteral(":/usr/bin:/bin"),
                QStringLiteral("DISPLAY=") + m_displayName,
                QStringLiteral("XDG_RUNTIME_DIR=") + account.home + QStringLiteral("run"),
                QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + account.home
                    + QStringLiteral("run/no-bus"),
                // The test build's sanitizers: what libdbus keeps to the end is no leak.
                QStringLiteral("LSAN_OPTIONS=suppressions=") + QStringLiteral(ORVANE_SOURCE_DIR)
                    + QStringLiteral("/scripts/lsan.supp"),
                program};
    }

    QProcess *Start(const Account &account, const QString &program, const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral("runuser"), AsAccount(account, program) + arguments);
        m_running.push_back(std::move(process));
        return m_running.back().get();
    }

    int Run(const Account &account, const QString &program, const QStringList &arguments)
    {
        QByteArray said;
        const int code = RunProgram(QStringLiteral("runuser"),
                                    AsAccount(account, program) + arguments,
                                    m_env,
                                    &said);
        if (code != 0)
            ADD_FAILURE() << program.toStdString() << ": " << said.toStdString();
        return code;
    }

    // The names of the display's windows.
    QString WindowNames()
    {
        QByteArray tree;
        RunProgram(QStringLiteral("xwininfo"),
                   {QStringLiteral("-display"),
                    m_displayName,
                    QStringLiteral("-root"),
                    QStringLiteral("-tree")},
                   m_env,
                   &tree);
        return QString::fromUtf8(tree);
    }

    TempFolder m_temp;
    QProcessEnvironment m_env;
    QString m_install;
    QProcess m_display;
    QString m_displayName;
    std::vector<Account> m_accounts;
    FaxSimProcess m_sim;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

TEST_F(InstalledClient, TwoAccountsReceiveAndViewEachInTheirOwnDataFolder)
{
    const std::map<QString, QString> installed = Snapshot(m_install);
    const time_t started = ::time(nullptr);
    const QString client = m_temp.file(QStringLiteral("usr/bin/orvane"));
    ASSERT_TRUE(QFileInfo(client).isExecutable());

    // Each account's data folder gets a remembered login, so that its client logs in by itself;
    // then both clients run at the same time.
    for (const Account &account : m_accounts)
        ASSERT_EQ(Run(account,
                      BuildBinFolder() + QStringLiteral("orvane-demo-login"),
                      {account.Data(), m_sim.address(), account.server, QStringLiteral("demo")}),
                  0);
    std::vector<QProcess *> clients;
    for (const Account &account : m_accounts)
        clients.push_back(Start(account, client, {}));
    for (const Account &account : m_accounts)
        EXPECT_TRUE(WaitFor(
            [&] { return FaxRows(account.Data() + QStringLiteral("Fax.fdb"), account.task) == 1; },
            60000))
            << account.name.toStdString() << " received nothing; the simulator said:\n"
            << m_sim.log().toStdString();

    // Logged in, lists shown and a fax received, the clients have loaded none of the libraries
    // that only some commands need (OCR, HTTP, ImageMagick's decoders, scanning, ODBC), nor
    // what those need.
    for (QProcess *process : clients) {
        const QString mapped = MappedLibraries(ProgramOf(*process)).join(u' ');
        ASSERT_TRUE(mapped.contains(QLatin1String("libOrvanePlatform.so"))) << mapped.toStdString();
        for (const char *lazy : {"libOrvaneOcr.so",
                                 "libtesseract",
                                 "liblept",
                                 "libOrvaneNet.so",
                                 "libcurl",
                                 "libOrvaneMagick.so",
                                 "libMagickCore",
                                 "libOrvaneScan.so",
                                 "libsane",
                                 "libOrvaneOdbc.so",
                                 "libodbc",
                                 "libltdl"})
            EXPECT_FALSE(mapped.contains(QLatin1String(lazy))) << lazy << " is loaded";
    }

    // The viewer the account starts shows the received fax with the texts of its install
    // folder: its window is "View Fax" (without its string table it would bear the program's
    // name).
    const Account &first = m_accounts.front();
    QString fax;
    const QDir received(first.Data() + QStringLiteral("FaxFiles/") + first.server
                        + QStringLiteral("/Recv/"));
    for (const QString &name : received.entryList(QDir::Files)) {
        if (!name.endsWith(QStringLiteral(".ffd")))
            fax = received.filePath(name);
    }
    ASSERT_FALSE(fax.isEmpty());
    QProcess *viewer = Start(first,
                             m_temp.file(QStringLiteral("usr/bin/orvane-viewer")),
                             {fax, QStringLiteral("/view")});
    EXPECT_TRUE(WaitFor(
        [&] { return WindowNames().contains(QStringLiteral("\"View Fax\": (\"orvane-viewer\"")); },
        30000))
        << WindowNames().toStdString();
    // Nor has the viewer showing a fax (a TIFF) loaded ImageMagick's decoders or the scanning.
    const QString viewerMapped = MappedLibraries(ProgramOf(*viewer)).join(u' ');
    for (const char *lazy : {"libOrvaneMagick.so", "libMagickCore", "libOrvaneScan.so", "libsane"})
        EXPECT_FALSE(viewerMapped.contains(QLatin1String(lazy))) << lazy << " is loaded";

    // Ended as a session's end ends them; the clients finish on their own (runuser would kill
    // a program that took more than two seconds).
    clients.push_back(viewer);
    for (QProcess *process : clients)
        EXPECT_EQ(::kill(ProgramOf(*process), SIGTERM), 0);
    for (QProcess *process : clients) {
        EXPECT_TRUE(process->waitForFinished(30000));
        if (process != viewer) {
            EXPECT_EQ(process->exitCode(), 0);
        }
    }

    // Each account kept its own: its data folder below its home, its own, and only its fax.
    for (const Account &account : m_accounts) {
        EXPECT_EQ(ModeOf(account.Data()), 0700);
        for (const Account &other : m_accounts)
            EXPECT_EQ(FaxRows(account.Data() + QStringLiteral("Fax.fdb"), other.task),
                      &other == &account ? 1 : 0);
        // Below the test's folder only in its home; in the temporary folder nothing.
        for (const QString &path : OwnedBy(QStringLiteral("/tmp"), account.uid, started))
            EXPECT_TRUE((path + u'/').startsWith(account.home)) << path.toStdString();
    }
    // Nothing in the install folder changed.
    EXPECT_EQ(Snapshot(m_install), installed);
}

} // namespace
