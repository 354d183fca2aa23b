// The fax printer end to end, as on a stock machine: a scheduler of the test's own (cupsd with
// its configuration, spool and port in a temporary folder, configured like Debian's: Basic
// authentication by default, no one-off temporary folder, so that the scheduler's own one is
// drwxrwx--T root lp), the queue added by Kelmark from a program folder, and documents printed
// by ordinary accounts that the test makes. Where no scheduler or accounts can be had (not
// root: CUPS's backend folder, queues and accounts are root's), the backend is driven directly
// with CUPS's backend arguments.

#include "printing/handoff/FaxPrinter.h"
#include "printing/installer/CommandRunner.h"

#include "platform/kernel/NamedEvent.h"

#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>
#include <tiffio.h>

#include <csignal>
#include <cstring>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct TiffPage
{
    uint32_t width = 0;
    uint32_t height = 0;
    int firstInk = -1; // the first row with a black pixel
};

// The G4 pages of a TIFF file.
QList<TiffPage> TiffPages(const QString &path)
{
    QList<TiffPage> pages;
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return pages;
    do {
        uint16_t compression = 0;
        TiffPage page;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page.height);
        uint16_t photometric = PHOTOMETRIC_MINISWHITE;
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        const uchar white = photometric == PHOTOMETRIC_MINISWHITE ? 0x00 : 0xFF;
        QByteArray row(TIFFScanlineSize(tif), '\0');
        for (uint32_t y = 0; y < page.height && page.firstInk < 0; ++y) {
            if (TIFFReadScanline(tif, row.data(), y) < 0)
                break;
            for (const char byte : std::as_const(row)) {
                if (uchar(byte) != white) {
                    page.firstInk = int(y);
                    break;
                }
            }
        }
        if (compression == COMPRESSION_CCITTFAX4)
            pages << page;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

// A TCP port of the loopback that is free now; 0 when none could be had.
quint16 FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Whether something accepts connections on the local socket at `path`.
bool Answers(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof address.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const bool answered
        = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

// A4 at the fax resolution: 210 x 297 mm at 196 rows an inch.
constexpr uint32_t kA4Rows = 2292;

class FaxQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *program : {"gs", "lp", "lpadmin", "lpstat"}) {
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
                GTEST_SKIP()
                    << program
                    << " is not installed (scripts/deps installs cups-client and ghostscript)";
        }
        ASSERT_TRUE(m_temp.isValid());
        // Open to the accounts the test makes and to the scheduler's filters (user lp).
        ::chmod(QFile::encodeName(m_temp.path()).constData(), 0755);
        for (const char *folder :
             {"run", "data", "etc", "spool", "cache", "state", "log", "bin/backend", "share"})
            ASSERT_TRUE(QDir().mkpath(m_temp.file(QLatin1String(folder))));
        QFile::setPermissions(m_temp.file("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        // A4 pages of PDF, made by Ghostscript from PostScript: a full page of text and a
        // page with one line.
        QByteArray ps = "%!PS\n/Courier findfont 10 scalefont setfont\n";
        for (int line = 0; line < 60; ++line)
            ps += "72 " + QByteArray::number(770 - 11 * line)
                  + " moveto (Line of text that runs across most of the page, number "
                  + QByteArray::number(line) + ") show\n";
        ps += "showpage\n72 770 moveto (Page two, one line) show showpage\n";
        m_temp.write("job.ps", ps);
        ASSERT_EQ(RunProgram(QStringLiteral("gs"),
                             {QStringLiteral("-q"),
                              QStringLiteral("-dSAFER"),
                              QStringLiteral("-dBATCH"),
                              QStringLiteral("-dNOPAUSE"),
                              QStringLiteral("-sPAPERSIZE=a4"),
                              QStringLiteral("-dFIXEDMEDIA"),
                              QStringLiteral("-sDEVICE=pdfwrite"),
                              QStringLiteral("-sOutputFile=") + m_temp.file("job.pdf"),
                              m_temp.file("job.ps")},
                             m_env),
                  0);
        m_temp.write("broken.pdf", "%PDF-1.4\n% nothing more\n");
    }

    void TearDown() override
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(5000);
            }
        }
        // The stand-in viewers the backend started, then the accounts.
        for (const QString &user : m_users) {
            const QByteArray pids = m_temp.read(QStringLiteral("home-") + user + "/viewer.pids");
            for (const QByteArray &pid : pids.split('\n')) {
                if (pid.toInt() > 1)
                    ::kill(pid.toInt(), SIGKILL);
            }
            if (const passwd *pw = getpwnam(user.toLocal8Bit().constData()))
                QDir(QStringLiteral("/tmp/orvane-%1").arg(pw->pw_uid)).removeRecursively();
            // What Qt makes for an account without a runtime folder.
            QDir(QStringLiteral("/tmp/runtime-") + user).removeRecursively();
            RunProgram(QStringLiteral("userdel"), {user}, m_env);
        }
        for (const QString &folder : std::as_const(m_madeFolders))
            QDir(folder).removeRecursively();
    }

    QString Home(const QString &user) const { return m_temp.file(QStringLiteral("home-") + user); }
    QString Output(const QString &user) const
    {
        return Home(user) + QStringLiteral("/.local/share/orv_cvrt_output.tif");
    }

    // An ordinary account with its home in the temporary folder; empty when it cannot be made.
    QString MakeUser(const char *suffix)
    {
        const QString user = QStringLiteral("orvq%1%2").arg(::getpid()).arg(QLatin1String(suffix));
        if (RunProgram(QStringLiteral("useradd"),
                       {QStringLiteral("-M"),
                        QStringLiteral("-d"),
                        Home(user),
                        QStringLiteral("-s"),
                        QStringLiteral("/bin/sh"),
                        user},
                       m_env)
            != 0)
            return QString();
        m_users << user;
        const passwd *pw = getpwnam(user.toLocal8Bit().constData());
        if (!pw || !QDir().mkpath(Home(user)))
            return QString();
        QFile::copy(m_temp.file("job.pdf"), Home(user) + QStringLiteral("/job.pdf"));
        QFile::copy(m_temp.file("broken.pdf"), Home(user) + QStringLiteral("/broken.pdf"));
        for (const QString &name :
             {QString(), QStringLiteral("/job.pdf"), QStringLiteral("/broken.pdf")})
            ::chown(QFile::encodeName(Home(user) + name).constData(), pw->pw_uid, pw->pw_gid);
        return user;
    }

    // Runs a program as `user`, in a clean environment of that account's (no runtime folder,
    // as under su or ssh without a session manager).
    int RunAs(const QString &user,
              const QString &program,
              const QStringList &arguments,
              QByteArray *output = nullptr,
              int milliseconds = 60000,
              const QStringList &variables = {})
    {
        QStringList command = {QStringLiteral("-u"),
                               user,
                               QStringLiteral("--"),
                               QStringLiteral("env"),
                               QStringLiteral("-i"),
                               QStringLiteral("HOME=") + Home(user),
                               QStringLiteral("USER=") + user,
                               QStringLiteral("LOGNAME=") + user,
                               QStringLiteral("PATH=/usr/bin:/bin"),
                               QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                               QStringLiteral("CUPS_SERVER=") + m_temp.file("cups.sock")};
        command << variables << program;
        return RunProgram(QStringLiteral("runuser"),
                          command + arguments,
                          m_env,
                          output,
                          milliseconds);
    }

    bool StartScheduler()
    {
        const QString root = m_temp.path() + u'/';
        for (const char *folder : {"filter", "daemon", "cgi-bin", "driver", "monitor", "notifier"})
            QFile::link(QStringLiteral("/usr/lib/cups/") + QLatin1String(folder),
                        m_temp.file(QStringLiteral("bin/") + QLatin1String(folder)));
        // No TempDir: the scheduler makes <RequestRoot>/tmp itself, mode 1770, root and lp.
        m_temp.write("etc/cups-files.conf",
                     QStringLiteral("ServerRoot %1etc\nRequestRoot %1spool\nCacheDir %1cache\n"
                                    "StateDir %1state\nServerBin %1bin\nDataDir /usr/share/cups\n"
                                    "AccessLog %1log/access_log\nErrorLog %1log/error_log\n"
                                    "PageLog %1log/page_log\nFileDevice No\nSystemGroup root\n")
                         .arg(root)
                         .toUtf8());
        m_port = FreePort();
        if (m_port == 0)
            return false;
        // Debian's defaults: anyone may create jobs without authentication.
        m_temp.write(
            "etc/cupsd.conf",
            QStringLiteral(
                "LogLevel info\nListen %1cups.sock\nListen 127.0.0.1:%2\nWebInterface No\n"
                "Browsing No\nDefaultAuthType Basic\n"
                "<Location />\nOrder allow,deny\nAllow localhost\n</Location>\n"
                "<Location /admin>\nOrder allow,deny\nAllow localhost\n</Location>\n"
                "<Location /admin/conf>\nAuthType Default\nRequire user @SYSTEM\n"
                "Order allow,deny\nAllow localhost\n</Location>\n"
                "<Policy default>\nJobPrivateAccess default\nJobPrivateValues default\n"
                "SubscriptionPrivateAccess default\nSubscriptionPrivateValues default\n"
                "<Limit Create-Job Print-Job Print-URI Validate-Job>\nOrder deny,allow\n</Limit>\n"
                "<Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs "
                "Set-Job-Attributes Create-Job-Subscription Renew-Subscription "
                "Cancel-Subscription Get-Notifications Reprocess-Job Cancel-Current-Job "
                "Suspend-Current-Job Resume-Job Cancel-My-Jobs Close-Job CUPS-Move-Job "
                "CUPS-Get-Document>\nRequire user @OWNER @SYSTEM\nOrder deny,allow\n</Limit>\n"
                "<Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class "
                "CUPS-Delete-Class CUPS-Set-Default CUPS-Get-Devices>\nAuthType Default\n"
                "Require user @SYSTEM\nOrder deny,allow\n</Limit>\n"
                "<Limit Pause-Printer Resume-Printer Enable-Printer Disable-Printer "
                "Pause-Printer-After-Current-Job Hold-New-Jobs Release-Held-New-Jobs "
                "Deactivate-Printer Activate-Printer Restart-Printer Shutdown-Printer "
                "Startup-Printer Promote-Job Schedule-Job-After Cancel-Jobs CUPS-Accept-Jobs "
                "CUPS-Reject-Jobs>\nAuthType Default\nRequire user @SYSTEM\nOrder deny,allow\n"
                "</Limit>\n<Limit Cancel-Job CUPS-Authenticate-Job>\nRequire user @OWNER "
                "@SYSTEM\nOrder deny,allow\n</Limit>\n<Limit All>\nOrder deny,allow\n</Limit>\n"
                "</Policy>\n")
                .arg(root)
                .arg(m_port)
                .toUtf8());
        m_env.insert(QStringLiteral("CUPS_SERVER"), m_temp.file("cups.sock"));
        m_env.insert(QStringLiteral("CUPS_SERVERBIN"), m_temp.file("bin"));
        m_env.insert(QStringLiteral("XDG_DATA_DIRS"), m_temp.file("share"));
        m_cupsd.setProcessEnvironment(m_env);
        m_cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_cupsd.start(QStandardPaths::findExecutable(QStringLiteral("cupsd"),
                                                     {QStringLiteral("/usr/sbin")}),
                      {QStringLiteral("-f"),
                       QStringLiteral("-c"),
                       m_temp.file("etc/cupsd.conf"),
                       QStringLiteral("-s"),
                       m_temp.file("etc/cups-files.conf")});
        if (!m_cupsd.waitForStarted(10000))
            return false;
        // Up once it answers on its socket.
        for (int i = 0; i < 200 && m_cupsd.state() == QProcess::Running; ++i) {
            if (Answers(m_temp.file("cups.sock")))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // The program folder Kelmark installs from: a copy of the build's, root's, with a viewer
    // that notes the environment it was started with, shows the fax once (the scripted build
    // of the real viewer, offscreen, from the program folder, noting the page it shows) and
    // then stays open as long as a user would look at the fax.
    QString MakeProgramFolder()
    {
        const QString bin = QStringLiteral(ORVANE_BIN_DIR "/");
        const QString program = m_temp.file("program/");
        QDir().mkpath(program);
        for (const char *name : {"Kelmark",
                                 "orvane-backend",
                                 "libBrantis.so",
                                 "ORV_PRINTER.ppd",
                                 "orvane-sendfax.desktop"}) {
            if (!QFile::copy(bin + QLatin1String(name), program + QLatin1String(name)))
                return QString();
        }
        // The viewer's own libraries lie beside it.
        QFile::copy(ScriptedBinFolder() + QStringLiteral("Lintrel"), program + "Lintrel.real");
        for (const QString &library : QDir(bin).entryList({QStringLiteral("*.so")}, QDir::Files)) {
            if (!QFileInfo::exists(program + library))
                QFile::copy(bin + library, program + library);
        }
        m_temp.write("program/Lintrel",
                     "#!/bin/sh\necho $$ >> \"$HOME/viewer.pids\"\n"
                     "env > \"$HOME/viewer.env\"\n"
                     "if [ ! -e \"$HOME/viewer.shot\" ]; then\n"
                     "  QT_QPA_PLATFORM=offscreen ORVANE_VIEWER_SHOT=\"$HOME/viewer.shot\" "
                     "\"$(dirname \"$0\")/Lintrel.real\" \"$@\"\n"
                     "fi\n"
                     "exec sleep 600\n");
        ::chmod(QFile::encodeName(program + "Lintrel").constData(), 0755);
        return program;
    }

    TempFolder m_temp;
    QProcessEnvironment m_env;
    QProcess m_cupsd;
    QStringList m_users;
    // Folders the test made outside its temporary folder.
    QStringList m_madeFolders;
    quint16 m_port = 0;
};

} // namespace

// The installer starts the scheduler when it does not answer, and counts it as running only
// while it does ("lpstat -r" exits 0 either way).
TEST_F(FaxQueueTest, TheSchedulerCountsAsRunningWhileItAnswers)
{
    if (geteuid() != 0
        || QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")})
               .isEmpty())
        GTEST_SKIP() << "needs a scheduler of its own (root, cupsd)";
    const QByteArray socket = QFile::encodeName(m_temp.file("cups.sock"));
    const QByteArray before = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket);
    cupsSetServer(nullptr);
    CCommandRunner runner;
    EXPECT_FALSE(runner.SchedulerRunning());
    ASSERT_TRUE(StartScheduler());
    EXPECT_TRUE(runner.SchedulerRunning());
    m_cupsd.terminate();
    ASSERT_TRUE(m_cupsd.waitForFinished(10000));
    EXPECT_FALSE(runner.SchedulerRunning());
    qputenv("CUPS_SERVER", before);
    cupsSetServer(nullptr);
}

TEST_F(FaxQueueTest, OrdinaryAccountsPrintFaxesAndNoOneElses)
{
    const QString bin = QStringLiteral(ORVANE_BIN_DIR "/");
    if (geteuid() != 0
        || QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")})
               .isEmpty()) {
        // No scheduler of our own: CUPS's backend arguments, the job on standard input.
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_temp.file("data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_temp.file("run"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_temp.file("run")));
        NamedEvent done;
        ASSERT_TRUE(done.Create(QString::fromLatin1(PrintDoneEventName)));
        QProcess backend;
        backend.setProcessEnvironment(env);
        backend.setStandardInputFile(m_temp.file("job.pdf"));
        backend.start(bin + QStringLiteral("orvane-backend"),
                      {QStringLiteral("7"),
                       qEnvironmentVariable("USER", QStringLiteral("nobody")),
                       QStringLiteral("job.pdf"),
                       QStringLiteral("1"),
                       QString()});
        ASSERT_TRUE(backend.waitForFinished(60000));
        EXPECT_EQ(backend.exitCode(), 0) << backend.readAllStandardError().constData();
        EXPECT_EQ(done.Wait(0), WAIT_OBJECT_0);
        EXPECT_EQ(TiffPages(m_temp.file("data/orv_cvrt_output.tif")).size(), 2);
        EXPECT_EQ(m_temp.read("run/orvane/ORVANE_CLN_PRINT_RESULT"), "0\n");
        GTEST_SKIP() << "no scheduler or accounts of our own here (needs root and cupsd); the "
                        "backend was driven directly";
    }

    const QString user = MakeUser("u");
    const QString third = MakeUser("t");
    if (user.isEmpty() || third.isEmpty())
        GTEST_SKIP() << "useradd cannot make test accounts here";
    const QString program = MakeProgramFolder();
    ASSERT_FALSE(program.isEmpty());
    ASSERT_TRUE(StartScheduler()) << "cupsd did not come up";

    // Kelmark's jobs of the command line need no display: as in a terminal, over ssh or from a
    // package's scripts.
    QProcessEnvironment console = m_env;
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        console.remove(QLatin1String(name));
    QByteArray output;
    // An ordinary account is told at once that only root installs, and no window waits.
    EXPECT_EQ(RunProgram(QStringLiteral("runuser"),
                         {QStringLiteral("-u"),
                          third,
                          QStringLiteral("--"),
                          QStringLiteral("env"),
                          QStringLiteral("-i"),
                          QStringLiteral("HOME=") + Home(third),
                          QStringLiteral("PATH=/usr/bin:/bin"),
                          program + QStringLiteral("Kelmark"),
                          QStringLiteral("install")},
                         m_env,
                         &output,
                         20000),
              1)
        << output.constData();
    EXPECT_TRUE(output.contains("only root installs")) << output.constData();
    ASSERT_EQ(RunProgram(program + QStringLiteral("Kelmark"),
                         {QStringLiteral("install")},
                         console,
                         &output),
              0)
        << output.constData() << m_temp.read("program/Install.log").constData();
    // It says what it did: the queue, and where the file manager's action went.
    EXPECT_TRUE(output.contains("Added the printer queue \"Orvane_Printer\""))
        << output.constData();
    EXPECT_TRUE(output.contains(m_temp.file("share/applications/orvane-sendfax.desktop").toUtf8()))
        << output.constData();
    ASSERT_EQ(RunProgram(QStringLiteral("lpstat"),
                         {QStringLiteral("-p"), QLatin1String(FaxPrinterQueue)},
                         m_env),
              0);
    // Root runs only root's copies.
    EXPECT_EQ(m_temp.read("bin/backend/orvane"), m_temp.read("program/orvane-backend"));
    EXPECT_EQ(m_temp.read("orvane/libBrantis.so"), m_temp.read("program/libBrantis.so"));
    EXPECT_TRUE(QFile::exists(m_temp.file("share/applications/orvane-sendfax.desktop")));
    // The values the action and the renderer read.
    for (const char *values : {"program/registry.ini", "orvane/registry.ini"}) {
        const QByteArray text = m_temp.read(QLatin1String(values));
        EXPECT_TRUE(text.contains(("APP_PATH=\"" + program + "\"").toUtf8())) << text.constData();
        EXPECT_TRUE(text.contains("|pdf|")) << text.constData();
    }
    // The scheduler's own temporary folder, as on a stock machine.
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(m_temp.file("spool/tmp")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01770u);

    // Two documents in a row through the print-through program, each ending "Done" (it closes
    // by itself only then), though the viewer of the first stays open.
    const QString pemrith = bin + QStringLiteral("Pemrith");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(Output(user));
        ASSERT_EQ(RunAs(user, pemrith, {Home(user) + QStringLiteral("/job.pdf")}, &output, 90000), 0)
            << output.constData() << m_temp.read("log/error_log").right(3000).constData();
        const QList<TiffPage> pages = TiffPages(Output(user));
        ASSERT_EQ(pages.size(), 2);
        for (const TiffPage &page : pages) {
            EXPECT_EQ(page.width, 1728u);
            EXPECT_LE(page.height, kA4Rows);
            EXPECT_GE(page.height, 2000u);
        }
        ASSERT_EQ(::stat(QFile::encodeName(Output(user)).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, getpwnam(user.toLocal8Bit().constData())->pw_uid);
        // The first fax is shown before the next one takes its file's place.
        const QString shot = Home(user) + QStringLiteral("/viewer.shot");
        for (int i = 0; i < 600 && round == 0 && QFileInfo::exists(program + "Lintrel.real")
                        && QFileInfo(shot).size() == 0;
             ++i)
            QThread::msleep(100);
    }
    // Each fax was opened in the viewer, which is still open.
    EXPECT_EQ(m_temp.read(QStringLiteral("home-") + user + "/viewer.pids").count('\n'), 2);
    // The viewer runs as it does when the account starts it: nothing of the backend's or the
    // renderer's names another data folder for it (the renderer's folder, which it may not
    // write and which holds none of its texts), and it shows the fax.
    const QByteArray viewerEnv = m_temp.read(QStringLiteral("home-") + user + "/viewer.env");
    EXPECT_FALSE(viewerEnv.isEmpty());
    EXPECT_FALSE(viewerEnv.contains("ORVANE_HOME=")) << viewerEnv.constData();
    EXPECT_TRUE(viewerEnv.contains("\nHOME=" + Home(user).toUtf8() + '\n'))
        << viewerEnv.constData();
    if (QFileInfo::exists(program + "Lintrel.real")) {
        const QByteArray shown = m_temp.read(QStringLiteral("home-") + user + "/viewer.shot");
        EXPECT_TRUE(shown.startsWith("pages=2 ")) << shown.constData();
    }

    // A broken document fails its own job, with the reason for the print-through program.
    QFile::remove(Output(user));
    ASSERT_EQ(RunAs(user,
                    QStringLiteral("lp"),
                    {QStringLiteral("-d"),
                     QLatin1String(FaxPrinterQueue),
                     Home(user) + QStringLiteral("/broken.pdf")},
                    &output),
              0)
        << output.constData();
    const passwd *pw = getpwnam(user.toLocal8Bit().constData());
    const QString result = QStringLiteral("/tmp/orvane-%1/ORVANE_CLN_PRINT_RESULT").arg(pw->pw_uid);
    QByteArray outcome;
    for (int i = 0; i < 600 && outcome.isEmpty(); ++i) {
        QThread::msleep(100);
        QFile file(result);
        if (file.open(QIODevice::ReadOnly))
            outcome = file.readAll();
    }
    EXPECT_EQ(outcome, QByteArray::number(int(PrintResult::NoPage)) + '\n');
    EXPECT_FALSE(QFile::exists(Output(user)));
    // ... and the queue goes on with the next.
    ASSERT_EQ(RunAs(user, pemrith, {Home(user) + QStringLiteral("/job.pdf")}, &output, 90000), 0)
        << output.constData() << m_temp.read("log/error_log").right(3000).constData();
    EXPECT_EQ(TiffPages(Output(user)).size(), 2);

    // The account has a runtime folder of its own, and its print-through program runs without
    // the variable (su, a remote shell), then with it: either way it hears of its fax.
    const QString runtime = QStringLiteral("/run/user/%1").arg(pw->pw_uid);
    ASSERT_FALSE(QFileInfo::exists(runtime));
    ASSERT_TRUE(QDir().mkpath(runtime));
    m_madeFolders << runtime;
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), pw->pw_uid, pw->pw_gid), 0);
    for (const QStringList &variable :
         {QStringList(), QStringList{QStringLiteral("XDG_RUNTIME_DIR=") + runtime}}) {
        SCOPED_TRACE(variable.join(u' ').toStdString());
        QFile::remove(Output(user));
        ASSERT_EQ(RunAs(user,
                        pemrith,
                        {Home(user) + QStringLiteral("/job.pdf")},
                        &output,
                        90000,
                        variable),
                  0)
            << output.constData() << m_temp.read("log/error_log").right(3000).constData();
        EXPECT_EQ(TiffPages(Output(user)).size(), 2);
    }

    // A third account naming the user, over the local socket and over TCP, reaches no one.
    QFile::remove(Output(user));
    for (const QStringList &server :
         {QStringList(),
          QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1:%1").arg(m_port)}}) {
        SCOPED_TRACE(server.join(u' ').toStdString());
        EXPECT_NE(RunAs(third,
                        QStringLiteral("lp"),
                        server
                            + QStringList{QStringLiteral("-U"),
                                          user,
                                          QStringLiteral("-d"),
                                          QLatin1String(FaxPrinterQueue),
                                          Home(user) + QStringLiteral("/job.pdf")},
                        &output,
                        30000),
                  0)
            << output.constData();
        EXPECT_TRUE(output.contains("Unauthorized")) << output.constData();
    }
    QByteArray jobs;
    RunProgram(QStringLiteral("lpstat"), {QStringLiteral("-o")}, m_env, &jobs);
    EXPECT_TRUE(jobs.trimmed().isEmpty()) << jobs.constData();
    EXPECT_FALSE(QFile::exists(Output(user)));

    ASSERT_EQ(RunProgram(program + QStringLiteral("Kelmark"),
                         {QStringLiteral("uninstall")},
                         console,
                         &output),
              0)
        << output.constData();
    EXPECT_TRUE(output.contains("Removed the printer queue \"Orvane_Printer\""))
        << output.constData();
    // The log names the client's folder the installation had left.
    EXPECT_TRUE(m_temp.read("program/Install.log")
                    .contains(("Application Path = \"" + program + "\"").toUtf8()))
        << m_temp.read("program/Install.log").constData();
    EXPECT_NE(RunProgram(QStringLiteral("lpstat"),
                         {QStringLiteral("-p"), QLatin1String(FaxPrinterQueue)},
                         m_env),
              0);
    EXPECT_FALSE(QFile::exists(m_temp.file("bin/backend/orvane")));
    EXPECT_FALSE(QFile::exists(m_temp.file("orvane")));
    EXPECT_FALSE(QFile::exists(m_temp.file("share/applications/orvane-sendfax.desktop")));
}

// The first row with ink of Ghostscript's raster at the fax resolution.
static int GhostscriptFirstInk(const QString &pdf, const QProcessEnvironment &env)
{
    QByteArray raster;
    RunProgram(QStringLiteral("gs"),
               {QStringLiteral("-q"),
                QStringLiteral("-dSAFER"),
                QStringLiteral("-dBATCH"),
                QStringLiteral("-dNOPAUSE"),
                QStringLiteral("-sDEVICE=pgmraw"),
                QStringLiteral("-r204x196"),
                QStringLiteral("-sOutputFile=-"),
                pdf},
               env,
               &raster);
    // "P5\n", comment lines, "<width> <height>\n255\n" and the rows.
    QList<QByteArray> header;
    qsizetype start = 0;
    while (header.size() < 3) {
        const qsizetype end = raster.indexOf('\n', start);
        if (end < 0)
            return -1;
        const QByteArray line = raster.mid(start, end - start);
        if (!line.startsWith('#'))
            header << line;
        start = end + 1;
    }
    if (header[0] != "P5")
        return -1;
    const QList<QByteArray> size = header[1].split(' ');
    const int width = size.value(0).toInt();
    const int height = size.value(1).toInt();
    for (int y = 0; y < height; ++y) {
        const QByteArray line = raster.mid(start + qsizetype(y) * width, width);
        for (const char byte : line) {
            if (uchar(byte) < 128)
                return y;
        }
    }
    return -1;
}

// A PDF page of one line of text an inch below the top edge, made by Ghostscript.
static bool MakeOneLinePdf(TempFolder &temp,
                           const QString &name,
                           const QString &paper,
                           const QProcessEnvironment &env)
{
    temp.write(name + QStringLiteral(".ps"),
               "%!PS\n/Helvetica findfont 12 scalefont setfont\n"
               "72 currentpagedevice /PageSize get 1 get 72 sub 12 sub moveto (Top line) show\n"
               "showpage\n");
    return RunProgram(QStringLiteral("gs"),
                      {QStringLiteral("-q"),
                       QStringLiteral("-dSAFER"),
                       QStringLiteral("-dBATCH"),
                       QStringLiteral("-dNOPAUSE"),
                       QStringLiteral("-sPAPERSIZE=") + paper,
                       QStringLiteral("-dFIXEDMEDIA"),
                       QStringLiteral("-sDEVICE=pdfwrite"),
                       QStringLiteral("-sOutputFile=") + temp.file(name),
                       temp.file(name + QStringLiteral(".ps"))},
                      env)
           == 0;
}

TEST_F(FaxQueueTest, ALetterPageKeepsItsTopMarginAsAnA4PageDoes)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root's backend takes on accounts";
    const QString user = MakeUser("m");
    if (user.isEmpty())
        GTEST_SKIP() << "useradd cannot make test accounts here";
    const passwd *pw = getpwnam(user.toLocal8Bit().constData());
    ASSERT_NE(pw, nullptr);
    const struct
    {
        const char *paper;
        int cut; // rows Ghostscript's page has beyond the fax window, cut evenly
    } cases[] = {{"a4", (2292 - 2200) / 2}, {"letter", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.paper);
        const QString pdf = QLatin1String(c.paper) + QStringLiteral(".pdf");
        ASSERT_TRUE(MakeOneLinePdf(m_temp, pdf, QLatin1String(c.paper), m_env));
        const int ink = GhostscriptFirstInk(m_temp.file(pdf), m_env);
        ASSERT_GT(ink, 150);
        QFile::remove(Output(user));
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        QProcess backend;
        backend.setProcessEnvironment(env);
        backend.start(QStringLiteral(ORVANE_BIN_DIR "/orvane-backend"),
                      {QStringLiteral("9"),
                       user,
                       pdf,
                       QStringLiteral("1"),
                       QString(),
                       m_temp.file(pdf)});
        ASSERT_TRUE(backend.waitForFinished(60000));
        ASSERT_EQ(backend.exitCode(), 0) << backend.readAllStandardError().constData();
        const QList<TiffPage> pages = TiffPages(Output(user));
        ASSERT_EQ(pages.size(), 1);
        // The line keeps its distance from the top (Letter is scaled by 1728/1734 only).
        EXPECT_NEAR(pages[0].firstInk, ink - c.cut, 3);
    }
}

TEST_F(FaxQueueTest, KelmarkSaysWhyItFailedInTheUsersLanguage)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the installer as an ordinary account";
    const QString user = MakeUser("l");
    if (user.isEmpty())
        GTEST_SKIP() << "useradd cannot make test accounts here";
    const struct
    {
        const char *lang;
        const char *text;
    } cases[] = {
        {"C", "Kelmark: only root installs or removes the fax printer"},
        {"ru_RU.UTF-8", "Kelmark: устанавливать и удалять факс-принтер может только root"},
        {"es_ES.UTF-8", "Kelmark: solo root instala o quita la impresora de fax"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang);
        QByteArray output;
        EXPECT_EQ(RunAs(user,
                        QStringLiteral(ORVANE_BIN_DIR "/Kelmark"),
                        {QStringLiteral("install")},
                        &output,
                        20000,
                        {QStringLiteral("LANG=") + QLatin1String(c.lang)}),
                  1)
            << output.constData();
        EXPECT_TRUE(output.contains(c.text)) << output.constData();
    }
}

TEST_F(FaxQueueTest, JobsOfRootAreRefusedWhereRootsPrintThroughProgramLooks)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root's backend takes on accounts";
    // CUPS starts the backend as root with its own TMPDIR and no runtime folder; root's
    // print-through program (under sudo or su) has neither and meets it in /tmp/orvane-0.
    QProcessEnvironment env;
    env.insert(QStringLiteral("TMPDIR"), m_temp.file("spool"));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    QProcess backend;
    backend.setProcessEnvironment(env);
    backend.start(QStringLiteral(ORVANE_BIN_DIR "/orvane-backend"),
                  {QStringLiteral("8"),
                   QStringLiteral("root"),
                   QStringLiteral("job.pdf"),
                   QStringLiteral("1"),
                   QString(),
                   m_temp.file("job.pdf")});
    ASSERT_TRUE(backend.waitForFinished(60000));
    EXPECT_EQ(backend.exitCode(), 5) << backend.readAllStandardError().constData();
    QFile result(QStringLiteral("/tmp/orvane-0/ORVANE_CLN_PRINT_RESULT"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray::number(int(PrintResult::RootRefused)) + '\n');
    result.remove();
}

TEST_F(FaxQueueTest, APasswordProtectedDocumentSaysSoInThePrintersLanguage)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root's backend takes on accounts";
    const QString user = MakeUser("p");
    if (user.isEmpty())
        GTEST_SKIP() << "useradd cannot make test accounts here";
    const passwd *pw = getpwnam(user.toLocal8Bit().constData());
    ASSERT_NE(pw, nullptr);
    ASSERT_EQ(RunProgram(QStringLiteral("gs"),
                         {QStringLiteral("-q"),
                          QStringLiteral("-dSAFER"),
                          QStringLiteral("-dBATCH"),
                          QStringLiteral("-dNOPAUSE"),
                          QStringLiteral("-sDEVICE=pdfwrite"),
                          QStringLiteral("-sOwnerPassword=owner"),
                          QStringLiteral("-sUserPassword=user"),
                          QStringLiteral("-sOutputFile=") + m_temp.file("locked.pdf"),
                          m_temp.file("job.ps")},
                         m_env),
              0);
    const QString result = QStringLiteral("/tmp/orvane-%1/ORVANE_CLN_PRINT_RESULT").arg(pw->pw_uid);
    // CUPS gives the backend the job's language in LANG.
    const struct
    {
        const char *lang;
        const char *text;
    } cases[] = {
        {"C", "ERROR: The document is protected by a password"},
        {"es_ES.UTF-8", "ERROR: El documento está protegido con contraseña"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang);
        QFile::remove(result);
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("LANG"), QLatin1String(c.lang));
        QProcess backend;
        backend.setProcessEnvironment(env);
        backend.start(QStringLiteral(ORVANE_BIN_DIR "/orvane-backend"),
                      {QStringLiteral("10"),
                       user,
                       QStringLiteral("locked.pdf"),
                       QStringLiteral("1"),
                       QString(),
                       m_temp.file("locked.pdf")});
        ASSERT_TRUE(backend.waitForFinished(60000));
        const QByteArray said = backend.readAllStandardError();
        // The job is given up, the queue goes on.
        EXPECT_EQ(backend.exitCode(), 5) << said.constData();
        EXPECT_TRUE(said.contains(c.text)) << said.constData();
        // What Ghostscript says is for the job's log; every line is one CUPS reads as such.
        for (const QByteArray &line : said.split('\n')) {
            if (line.isEmpty())
                continue;
            EXPECT_TRUE(line.startsWith("DEBUG: ") || line.startsWith("INFO: ")
                        || line.startsWith("ERROR: "))
                << line.constData();
        }
        EXPECT_TRUE(said.contains("DEBUG: gs: ")) << said.constData();
        // The print-through program learns why.
        QFile outcome(result);
        ASSERT_TRUE(outcome.open(QIODevice::ReadOnly));
        EXPECT_EQ(outcome.readAll(), QByteArray::number(int(PrintResult::Password)) + '\n');
    }
}
