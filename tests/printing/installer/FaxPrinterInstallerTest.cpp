/*
 * Runs the fax printer's installer against a scripted CUPS and temporary folders, and checks
 * files, modes, commands, progress, log and the texts for the user. The fixture lays out a program
 * folder; RunJob builds a logger and a CFaxPrinterInstaller over it, runs Install or Uninstall and
 * collects what they report. FakeRunner takes the place of the system's commands and keeps its
 * state between jobs, so a second install meets the queue and policy of the first. Recorded
 * commands, m_progress and m_errors add up until a test clears them, while RunJob replaces m_log
 * and m_done.
 */
#include "printing/installer/FaxPrinterInstaller.h"
#include "printing/handoff/ProductConfig.h"
#include "printing/installer/CommandRunner.h"
#include "printing/renderer/DebugLoger.h"

#include "platform/settings/Registry.h"

#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <functional>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replays a scripted CUPS: the commands run are recorded; the scheduler's state and lpstat
// answer from the state, and `answer` decides the exit code of everything else (0 when it has
// no opinion).
class FakeRunner : public ICommandRunner
{
public:
    // Each call is recorded before anything is decided, so commands that fail show up too.
    // `answer` comes before the state changes: a command it fails leaves `queue` and `running` as
    // they were. Commands not named here succeed without effect, such as service cups start.
    int Run(const QString &program, const QStringList &arguments, int, QString *message) override
    {
        // Arguments are joined with spaces, so one that holds a space, such as the description
        // Orvane Printer, looks like two in the recorded line.
        const QString line = (QStringList{program} + arguments).join(u' ');
        commands << line;
        if (!cupsInstalled)
            return message ? (*message = QStringLiteral("not found"), -1) : -1;
        if (answer) {
            const int code = answer(line);
            if (code != 0)
                return code;
        }
        if (line == QStringLiteral("lpstat -p Orvane_Printer"))
            return queue ? 0 : 1;
        if (program == QStringLiteral("lpadmin") && arguments.value(0) == QStringLiteral("-p"))
            queue = true;
        if (line == QStringLiteral("lpadmin -x Orvane_Printer"))
            queue = false;
        // With startWorks false the command still succeeds but the scheduler stays down, so only
        // asking SchedulerRunning reveals it.
        if (line == QStringLiteral("systemctl start cups"))
            running = startWorks;
        return 0;
    }
    void Sleep(int milliseconds) override { sleeps << milliseconds; }
    bool SchedulerRunning() override
    {
        commands << QStringLiteral("scheduler?");
        return cupsInstalled && running;
    }
    bool GetSchedulerConfig(QByteArray *config, QString *) override
    {
        *config = schedulerConfig;
        return cupsInstalled;
    }
    bool PutSchedulerConfig(const QByteArray &config, QString *) override
    {
        schedulerConfig = config;
        ++configPuts;
        return true;
    }

    QStringList Commands(const QString &program) const
    {
        return commands.filter(QRegularExpression(u'^' + program + u' '));
    }

    bool cupsInstalled = true;
    bool running = true;
    bool queue = false;
    bool startWorks = true;
    // Ends with a newline, so adding the fax policy and taking it out again gives back exactly
    // this text.
    QByteArray schedulerConfig = "LogLevel warn\n<Policy default>\n</Policy>\n";
    int configPuts = 0;
    std::function<int(const QString &)> answer;
    QStringList commands;
    QList<int> sleeps;
};

class FaxPrinterInstallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each file holds its own name as text, so a copy shows by its content which file it came
        // from.
        for (const char *file : {"ORV_PRINTER.ppd", "orvane-backend", "libBrantis.so"})
            m_temp.write(QStringLiteral("bin/") + QLatin1String(file), file);
        m_temp.write(QStringLiteral("bin/orvane-sendfax.desktop"),
                     "[Desktop Entry]\nName=Send Fax\nExec=/build/Tavrek64 %F\n\n"
                     "[Desktop Action SendFax]\nExec=/build/Tavrek64 %F\n");
        m_temp.write(QStringLiteral("cups/backend/.keep"), "");
        // Only its owner may change the program folder, whatever the umask.
        ::chmod(QFile::encodeName(m_temp.file("bin")).constData(), 0755);
        for (const QString &name : QDir(m_temp.file("bin")).entryList(QDir::Files))
            ::chmod(QFile::encodeName(m_temp.file("bin/") + name).constData(), 0644);
    }

    void TearDown() override { SetMachineRegistryFolder(QString()); }

    // In order: the program folder, CUPS's backends, the renderer's folder, the file manager's
    // actions and whether systemd runs. The paths keep their closing slash, as APP_PATH is
    // expected to have it. m_systemd is read at the call, so a test sets it before RunJob.
    CFaxPrinterInstaller::Folders Folders() const
    {
        return {m_temp.file("bin/"),
                m_temp.file("cups/backend/"),
                m_temp.file("lib/orvane/"),
                m_temp.file("share/applications/"),
                m_systemd};
    }

    // Reads one value from the registry file in a folder below the temporary one. The result of
    // the read is ignored: a missing value is expected to come back empty, which is what the
    // uninstall test looks for.
    QString Value(const char *folder, const char16_t *name) const
    {
        SetMachineRegistryFolder(m_temp.file(QLatin1String(folder)));
        QString value;
        RegReadString(RegistryHive::LocalMachine, CProductConfig::Key, name, &value);
        SetMachineRegistryFolder(QString());
        return value;
    }

    // Runs a job with a logger of its own and returns the log's message texts.
    bool RunJob(bool install)
    {
        {
            // The block ends the lives of the logger and the installer before the log is read, so
            // nothing is still held back in them.
            CDebugLoger log(m_temp.file("Install.log"));
            CFaxPrinterInstaller installer(m_runner, log, Folders());
            installer.Progress = [this](int p) { m_progress << p; };
            installer.Error = [this](const QString &text) { m_errors << text; };
            m_result = install ? installer.Install() : installer.Uninstall();
            m_done = installer.Done();
        }
        m_log.clear();
        for (const QString &line :
             QString::fromUtf8(m_temp.read("Install.log")).split(QStringLiteral("\r\n"))) {
            // The message starts two characters past the first "] ". The empty piece after the
            // last line break has no such mark and is dropped.
            const int end = line.indexOf(QStringLiteral("] "));
            if (end > 0)
                m_log << line.mid(end + 2);
        }
        QFile::remove(m_temp.file("Install.log"));
        return m_result;
    }

    // CUPS picks a backend by the scheme of the device URI, so the file has to be called orvane
    // for orvane:/ORV2.
    QString Backend() const { return m_temp.file("cups/backend/orvane"); }

    TempFolder m_temp;
    FakeRunner m_runner;
    QList<int> m_progress;
    QStringList m_errors;
    QStringList m_log;
    QStringList m_done;
    bool m_result = false;
    bool m_systemd = false;
};

} // namespace

TEST_F(FaxPrinterInstallerTest, InstallAddsTheBackendAndTheQueue)
{
    ASSERT_TRUE(RunJob(true));
    // The whole sequence is pinned, with the 50 that is reported twice. 90 belongs to the fallback
    // way of adding the queue and is missing here.
    EXPECT_EQ(m_progress,
              (QList<int>{0, 10, 20, 30, 35, 42, 50, 50, 51, 52, 60, 62, 64, 66, 68, 70, 80, 100}));
    EXPECT_TRUE(m_errors.isEmpty());
    // CUPS runs a backend as root only when no one else may run it; it and the renderer are
    // root's copies, never the program folder's files.
    const struct
    {
        QString path;
        QByteArray content;
        mode_t mode;
    } copies[] = {
        {Backend(), "orvane-backend", 0700},
        {m_temp.file("lib/orvane/libBrantis.so"), "libBrantis.so", 0644},
        {m_temp.file("lib/orvane/registry.ini"), QByteArray(), 0644},
        {m_temp.file("share/applications/orvane-sendfax.desktop"), QByteArray(), 0644},
    };
    for (const auto &c : copies) {
        SCOPED_TRACE(qPrintable(c.path));
        struct stat st = {};
        // lstat looks at the entry itself, so a link to the program folder's file would fail
        // S_ISREG, where stat would follow it.
        ASSERT_EQ(lstat(QFile::encodeName(c.path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        // A null content means that the row checks kind and mode only; those two files are looked
        // into further down.
        if (!c.content.isNull()) {
            EXPECT_EQ(m_temp.read(c.path.mid(m_temp.path().size())), c.content);
        }
    }
    // The product values, for the action and the client, and for the renderer beside it.
    for (const char *folder : {"bin/", "lib/orvane/"}) {
        EXPECT_EQ(Value(folder, u"APP_PATH"), m_temp.file("bin/"));
        EXPECT_TRUE(CProductConfig::IsSupportedExtension(Value(folder, u"SupportList"), u"pdf"_qs));
    }
    // The action runs the program folder's Tavrek64.
    QByteArrayList execs;
    for (const QByteArray &line :
         m_temp.read("share/applications/orvane-sendfax.desktop").split('\n')) {
        if (line.startsWith("Exec="))
            execs << line;
    }
    EXPECT_EQ(execs, QByteArrayList(2, "Exec=" + m_temp.file("bin/Tavrek64").toUtf8() + " %F"));
    // Jobs only from authenticated accounts; a failed job ends alone.
    EXPECT_TRUE(m_runner.schedulerConfig.contains("<Policy default>"));
    EXPECT_TRUE(m_runner.schedulerConfig.contains("<Policy orvane-fax>"));
    // One call both makes and opens the queue: -E after -p enables it and lets it accept jobs. The
    // list has one entry, so a second lpadmin call would fail the test too.
    EXPECT_EQ(m_runner.Commands(QStringLiteral("lpadmin")),
              QStringList{
                  QStringLiteral("lpadmin -p Orvane_Printer -D Orvane Printer -v orvane:/ORV2 -P ")
                  + m_temp.file("bin/ORV_PRINTER.ppd")
                  + QStringLiteral(" -o printer-error-policy=abort-job -o "
                                   "printer-op-policy=orvane-fax -E")});
    // No systemd here: nothing is enabled.
    EXPECT_TRUE(m_runner.Commands(QStringLiteral("systemctl")).isEmpty());
    EXPECT_EQ(m_runner.Commands(QStringLiteral("cupsenable")).size(), 1);
    EXPECT_TRUE(m_log.contains(QStringLiteral("InstallMonitor done.")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("AddPrinter done.")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Start service, Already started.")));
    // What the user is told: the backend, the queue and where the action went.
    EXPECT_EQ(m_done,
              (QStringList{u"The CUPS backend is "_qs + Backend() + u"."_qs,
                           u"Added the printer queue \"Orvane_Printer\" (Orvane Printer)."_qs,
                           u"The file manager's \"Send Fax\" action is "_qs
                               + m_temp.file("share/applications/orvane-sendfax.desktop")
                               + u"."_qs}));

    // Again: the backend and the queue are there already, and that is no error.
    m_progress.clear();
    ASSERT_TRUE(RunJob(true));
    EXPECT_TRUE(m_log.contains(QStringLiteral("InstallMonitor add port only.")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("AddPrinter, Already exists.")));
    EXPECT_TRUE(m_done.contains(
        u"The printer queue \"Orvane_Printer\" (Orvane Printer) was there; it is set up again."_qs));
    EXPECT_TRUE(m_errors.isEmpty());
    // Still one write after two installs: with the policy already in the config, it is not put
    // again.
    EXPECT_EQ(m_runner.configPuts, 1);
}

TEST_F(FaxPrinterInstallerTest, UnderSystemdTheSchedulerStartsAtBoot)
{
    m_systemd = true;
    ASSERT_TRUE(RunJob(true));
    EXPECT_EQ(m_runner.Commands(QStringLiteral("systemctl")),
              QStringList{QStringLiteral("systemctl enable cups")});
}

// Root's copies come from the program folder, so an install is refused when another account could
// change a file in it or swap the folder itself. The latter takes only a writable folder above:
// without the sticky bit, anyone who may write there can rename what lies in it. The refusal comes
// before the first command and the first copy, so it leaves nothing to undo.
TEST_F(FaxPrinterInstallerTest, NothingIsInstalledFromAFolderOthersCanChange)
{
    const QString bin = m_temp.file("bin");
    const QByteArray top = QFile::encodeName(m_temp.path());
    const auto give = [](const QString &path, uid_t uid) {
        return ::lchown(QFile::encodeName(path).constData(), uid, uid) == 0;
    };
    m_temp.write("bin/Lintrel", "viewer");
    ::chmod(QFile::encodeName(bin + "/Lintrel").constData(), 0755);
    const int topMode = ModeOf(m_temp.path());
    const struct
    {
        const char *what;
        bool needsRoot;
        // `mend` undoes what `spoil` did to the program folder or the one above it, so each case
        // has one thing wrong.
        std::function<void()> spoil;
        std::function<void()> mend;
    } cases[] = {
        // Another account's: it could put anything in place of what every account runs.
        {"the folder is another account's",
         true,
         [&] { give(bin, kOtherUid); },
         [&] { give(bin, geteuid()); }},
        {"the viewer is another account's",
         true,
         [&] { give(bin + "/Lintrel", kOtherUid); },
         [&] { give(bin + "/Lintrel", geteuid()); }},
        {"a folder above is open to everyone without the sticky bit",
         false,
         [&] { ::chmod(top.constData(), 0777); },
         [&] { ::chmod(top.constData(), mode_t(topMode)); }},
        {"the product values are a link",
         false,
         [&] {
             m_temp.write("elsewhere.ini", "");
             QFile::link(m_temp.file("elsewhere.ini"), bin + "/registry.ini");
         },
         [&] { QFile::remove(bin + "/registry.ini"); }},
        {"the folder is open to the group",
         false,
         [&] { ::chmod(QFile::encodeName(bin).constData(), 0775); },
         [&] { ::chmod(QFile::encodeName(bin).constData(), 0755); }},
        {"the backend may be written by anyone",
         false,
         [&] { ::chmod(QFile::encodeName(bin + "/orvane-backend").constData(), 0666); },
         [&] { ::chmod(QFile::encodeName(bin + "/orvane-backend").constData(), 0644); }},
        {"the renderer is a link",
         false,
         [&] {
             QFile::rename(bin + "/libBrantis.so", bin + "/real.so");
             QFile::link(bin + "/real.so", bin + "/libBrantis.so");
         },
         [&] {
             QFile::remove(bin + "/libBrantis.so");
             QFile::rename(bin + "/real.so", bin + "/libBrantis.so");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0)
            continue; // only root gives a file to another account
        c.spoil();
        m_errors.clear();
        EXPECT_FALSE(RunJob(true));
        // Mended before the checks, as an ASSERT that fails leaves the test at once.
        c.mend();
        ASSERT_EQ(m_errors.size(), 1);
        // It says what to do instead.
        EXPECT_TRUE(m_errors[0].contains(u"Install the Orvane package"_qs))
            << qPrintable(m_errors[0]);
        EXPECT_TRUE(
            m_errors[0].contains(u"copy the program folder to a place only root can change"_qs));
        EXPECT_FALSE(QFileInfo::exists(Backend()));
        EXPECT_FALSE(QFileInfo::exists(m_temp.file("lib/orvane/libBrantis.so")));
        EXPECT_TRUE(m_runner.commands.isEmpty());
    }
    // With everything mended the same folder installs, which ties each refusal to its case.
    EXPECT_TRUE(RunJob(true));
}

TEST_F(FaxPrinterInstallerTest, TheLogIsNeverWrittenThroughALink)
{
    m_temp.write("root-file", "kept\n");
    ASSERT_TRUE(QFile::link(m_temp.file("root-file"), m_temp.file("Install.log")));
    {
        // The logger goes out of scope before the target is read, so text written late would show
        // as well.
        CDebugLoger log(m_temp.file("Install.log"));
        log.WriteLog("Something\r\n");
    }
    EXPECT_EQ(m_temp.read("root-file"), "kept\n");
}

TEST(FaxPrinterInstaller, PolicyAndDesktopEntryText)
{
    const QByteArray config = "Listen /run/cups/cups.sock\n<Policy default>\n</Policy>";
    // The config has no newline at its end, so one is added before the policy, and it stays when
    // the policy is taken out: the result is the config plus a newline. Adding twice changes
    // nothing, and a config without the policy comes back from WithoutFaxPolicy as it was, still
    // without the newline.
    const QByteArray with = CFaxPrinterInstaller::WithFaxPolicy(config);
    EXPECT_TRUE(with.startsWith(config + '\n'));
    EXPECT_TRUE(with.contains("<Limit Create-Job Print-Job Print-URI Validate-Job>\n"
                              "    AuthType Default\n    Require valid-user\n"));
    EXPECT_EQ(CFaxPrinterInstaller::WithFaxPolicy(with), with);
    EXPECT_EQ(CFaxPrinterInstaller::WithoutFaxPolicy(with), config + '\n');
    EXPECT_EQ(CFaxPrinterInstaller::WithoutFaxPolicy(config), config);

    // Quotes go around a path with a space or a special character, but %F stays outside, since
    // field codes do not belong inside quotes. A percent sign is doubled to keep it from starting
    // a field code. A dollar sign or quote gets two backslashes: one for the quoting of Exec,
    // doubled because the escapes of the string value are resolved first. So a$b"c/100% becomes
    // a\\$b\\"c/100%% in the file.
    const struct
    {
        const char *program;
        const char *exec;
    } cases[] = {
        {"/opt/orvane/Tavrek64", "Exec=/opt/orvane/Tavrek64 %F"},
        {"/opt/My Fax/Tavrek64", "Exec=\"/opt/My Fax/Tavrek64\" %F"},
        {"/opt/a$b\"c/100%/Tavrek64", "Exec=\"/opt/a\\\\$b\\\\\"c/100%%/Tavrek64\" %F"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CFaxPrinterInstaller::DesktopEntryFor("[Desktop Entry]\nExec=old %F\nName=x",
                                                        QString::fromUtf8(c.program)),
                  "[Desktop Entry]\n" + QByteArray(c.exec) + "\nName=x");
    }
}

TEST_F(FaxPrinterInstallerTest, InstallFallsBackAndReportsWhatFailed)
{
    // The first lpadmin fails; the second way works.
    int adds = 0;
    // adds++ is reached only for lpadmin -p lines, so the first of them gives 1 and later ones 0.
    // The fake returns before setting `queue`, so the failed call leaves no queue behind.
    m_runner.answer = [&adds](const QString &line) {
        return line.startsWith(QStringLiteral("lpadmin -p")) && adds++ == 0 ? 1 : 0;
    };
    EXPECT_TRUE(RunJob(true));
    EXPECT_TRUE(m_progress.contains(90));
    EXPECT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_log.contains(QStringLiteral("InstallPrinter failed, call version 2.")));
    EXPECT_FALSE(
        m_runner.Commands(QStringLiteral("lpadmin")).last().endsWith(QStringLiteral(" -E")));

    // A missing program-folder file fails the install.
    QFile::remove(m_temp.file("bin/libBrantis.so"));
    // `adds` is past 0 by now, so lpadmin would work; the missing renderer alone makes this job
    // fail.
    EXPECT_FALSE(RunJob(true));
    EXPECT_TRUE(m_log.filter(QStringLiteral("libBrantis.so\", not found.")).size() == 1);
}

TEST_F(FaxPrinterInstallerTest, WithoutCupsNothingIsReportedAsDone)
{
    // Every command gives -1 and the scheduler does not run, but the job still goes to its end:
    // progress reaches 100, and the failure shows in the result, the errors and a text that says
    // the queue could not be added.
    m_runner.cupsInstalled = false;
    EXPECT_FALSE(RunJob(true));
    EXPECT_FALSE(m_log.contains(QStringLiteral("AddPrinter done.")));
    EXPECT_TRUE(m_done.contains(
        u"The printer queue \"Orvane_Printer\" (Orvane Printer) could not be added."_qs));
    EXPECT_FALSE(m_errors.isEmpty());
    EXPECT_EQ(m_progress.last(), 100);
}

// In the other order there would be a queue for a while whose device URI names a backend that is
// gone.
TEST_F(FaxPrinterInstallerTest, UninstallRemovesTheQueueThenTheBackend)
{
    ASSERT_TRUE(RunJob(true));
    m_runner.commands.clear();
    m_progress.clear();
    ASSERT_TRUE(RunJob(false));
    EXPECT_EQ(m_progress, (QList<int>{0, 30, 50, 70, 100}));
    EXPECT_TRUE(m_runner.commands.contains(QStringLiteral("lpadmin -x Orvane_Printer")));
    EXPECT_FALSE(QFileInfo::exists(Backend()));
    EXPECT_FALSE(QFileInfo::exists(m_temp.file("lib/orvane")));
    EXPECT_FALSE(QFileInfo::exists(m_temp.file("share/applications/orvane-sendfax.desktop")));
    EXPECT_TRUE(Value("bin/", u"APP_PATH").isEmpty());
    EXPECT_EQ(m_runner.schedulerConfig, "LogLevel warn\n<Policy default>\n</Policy>\n");
    // The filter ignores case and takes every message with done in it, so the list shows the order
    // and that no third step claims success.
    EXPECT_EQ(m_log.filter(QStringLiteral("Done"), Qt::CaseInsensitive),
              (QStringList{QStringLiteral("DeletePrinter done."),
                           QStringLiteral("DeleteMonitor done.")}));
    EXPECT_EQ(m_done,
              (QStringList{u"Removed the printer queue \"Orvane_Printer\"."_qs,
                           u"Removed the CUPS backend "_qs + Backend() + u"."_qs,
                           u"Removed the file manager's \"Send Fax\" action "_qs
                               + m_temp.file("share/applications/orvane-sendfax.desktop")
                               + u"."_qs}));

    // A queue that refuses to go: its jobs are cancelled and it is removed again.
    ASSERT_TRUE(RunJob(true));
    int removes = 0;
    // The first lpadmin -x fails before the fake clears `queue`, so the queue is still there for
    // the second try.
    m_runner.answer = [&removes](const QString &line) {
        return line == QStringLiteral("lpadmin -x Orvane_Printer") && removes++ == 0 ? 1 : 0;
    };
    m_runner.commands.clear();
    EXPECT_TRUE(RunJob(false));
    EXPECT_EQ(m_runner.commands.filter(QRegularExpression(QStringLiteral("^(cancel|lpadmin)"))),
              (QStringList{QStringLiteral("lpadmin -x Orvane_Printer"),
                           QStringLiteral("cancel -a Orvane_Printer"),
                           QStringLiteral("lpadmin -x Orvane_Printer")}));
    EXPECT_TRUE(m_log.contains(QStringLiteral("UninstallPrinter failed, call version 2.")));
}

TEST_F(FaxPrinterInstallerTest, SchedulerControl)
{
    CDebugLoger log{QString()};
    CFaxPrinterInstaller installer(m_runner, log, Folders());
    // Started by systemctl: no polls needed.
    m_runner.running = false;
    EXPECT_TRUE(installer.ControlService(true));
    EXPECT_TRUE(m_runner.sleeps.isEmpty());
    // systemctl does not bring it up: 30 polls a second apart, then the service command.
    m_runner.running = false;
    m_runner.startWorks = false;
    EXPECT_FALSE(installer.ControlService(true));
    // ServicePolls waits of 1000 and one of 5000 for the service command make 31. The fake takes
    // that command without setting `running`, so the last question is still answered no and the
    // result is false.
    EXPECT_EQ(m_runner.sleeps.size(), CFaxPrinterInstaller::ServicePolls + 1);
    EXPECT_EQ(m_runner.sleeps.first(), 1000);
    EXPECT_EQ(m_runner.sleeps.last(), 5000);
    EXPECT_EQ(m_runner.commands.last(), QStringLiteral("scheduler?"));
    EXPECT_TRUE(m_runner.commands.contains(QStringLiteral("service cups start")));
}

// The word is matched at the start, after a quote or slash if there is one, in any case of
// letters: installer counts as install, while instal is too short. Leading spaces are not skipped.
// uninstall is told apart although it contains install.
TEST(FaxPrinterInstaller, JobFromCommandLine)
{
    struct
    {
        const char *line;
        CFaxPrinterInstaller::Job job;
    } cases[] = {
        {"install", CFaxPrinterInstaller::InstallJob},
        {"INSTALL", CFaxPrinterInstaller::InstallJob},
        {"\"install\"", CFaxPrinterInstaller::InstallJob},
        {"/Uninstall", CFaxPrinterInstaller::UninstallJob},
        {"uninstall", CFaxPrinterInstaller::UninstallJob},
        {"installer", CFaxPrinterInstaller::InstallJob},
        {"  install", CFaxPrinterInstaller::None},
        {"instal", CFaxPrinterInstaller::None},
        {"", CFaxPrinterInstaller::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CFaxPrinterInstaller::JobFromCommandLine(QString::fromLatin1(c.line)), c.job)
            << c.line;
}

TEST_F(FaxPrinterInstallerTest, ValuesAreNeverWrittenThroughALink)
{
    // A root-only file that a link in the renderer's folder points at, installing and
    // uninstalling alike.
    m_temp.write("secret", "root only\n");
    ::chmod(QFile::encodeName(m_temp.file("secret")).constData(), 0600);
    // No job has run yet, so the renderer's folder is made here for the link to lie in.
    ASSERT_TRUE(QDir().mkpath(m_temp.file("lib/orvane")));
    for (const bool install : {true, false}) {
        SCOPED_TRACE(install ? "install" : "uninstall");
        if (!install) {
            // Removes the link of the first round, not its target, so that a working install is
            // there to be uninstalled.
            QFile::remove(m_temp.file("lib/orvane/registry.ini"));
            ASSERT_TRUE(RunJob(true));
        }
        QFile::remove(m_temp.file("lib/orvane/registry.ini"));
        ASSERT_TRUE(QFile::link(m_temp.file("secret"), m_temp.file("lib/orvane/registry.ini")));
        m_errors.clear();
        EXPECT_FALSE(RunJob(install));
        // Content and mode are both checked: a chmod to 0644 through the link would open the file
        // to everyone without changing a byte.
        EXPECT_EQ(m_temp.read("secret"), "root only\n");
        EXPECT_EQ(ModeOf(m_temp.file("secret")), 0600);
        EXPECT_EQ(m_errors.size(), 1);
    }
}

TEST_F(FaxPrinterInstallerTest, APackageBringsItsFilesAndKelmarkAddsOnlyTheQueue)
{
    // The package's layout: the program folder is the renderer's folder, and CUPS's backend,
    // the product values and the action are the package's files.
    m_temp.write("cups/backend/orvane", "the package's backend");
    ::chmod(QFile::encodeName(Backend()).constData(), 0700);
    // APP_PATH differs from the test's own bin folder, so an install that wrote its own values
    // over these would change the file.
    const QByteArray values = "[SOFTWARE\\Quorin\\Orvane]\nAPP_PATH=\"/usr/lib/orvane/\"\n";
    m_temp.write("bin/registry.ini", values);
    ::chmod(QFile::encodeName(m_temp.file("bin/registry.ini")).constData(), 0644);
    const auto folders = [this] {
        CFaxPrinterInstaller::Folders f = Folders();
        // Library is the only member that differs from Folders(), and that is enough for LogFile
        // to give another answer below.
        f.Library = m_temp.file("bin/");
        return f;
    };
    // RunJob is not used since it builds the installer over Folders(). The PackageInstall check
    // makes sure that each run is taken as a package.
    const auto run = [&](bool install) {
        CDebugLoger log{QString()};
        CFaxPrinterInstaller installer(m_runner, log, folders());
        installer.Error = [this](const QString &text) { m_errors << text; };
        EXPECT_TRUE(CFaxPrinterInstaller::PackageInstall(folders()));
        const bool ok = install ? installer.Install() : installer.Uninstall();
        m_done = installer.Done();
        return ok;
    };
    const auto files = [this] {
        // Maps the name of every file in bin to its content, so that one comparison finds a
        // changed, added or removed file.
        QMap<QString, QByteArray> contents;
        for (const QString &name : QDir(m_temp.file("bin")).entryList(QDir::Files))
            contents[name] = m_temp.read(QStringLiteral("bin/") + name);
        return contents;
    };
    const QMap<QString, QByteArray> shipped = files();
    // Its log goes where logs go, not among the package's files.
    EXPECT_EQ(CFaxPrinterInstaller::LogFile(folders()), u"/var/log/orvane/Install.log"_qs);
    EXPECT_EQ(CFaxPrinterInstaller::LogFile(Folders()), m_temp.file("bin/Install.log"));

    ASSERT_TRUE(run(true));
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join(u'\n'));
    // The queue with the package's PPD, and the policy.
    EXPECT_EQ(m_runner.Commands(QStringLiteral("lpadmin")).size(), 1);
    EXPECT_TRUE(m_runner.Commands(QStringLiteral("lpadmin"))
                    .value(0)
                    .contains(u" -P "_qs + m_temp.file("bin/ORV_PRINTER.ppd") + u' '));
    EXPECT_TRUE(m_runner.schedulerConfig.contains("<Policy orvane-fax>"));
    // Nothing copied over the package's files or onto themselves, nothing added beside them.
    EXPECT_EQ(files(), shipped);
    EXPECT_EQ(m_temp.read("cups/backend/orvane"), "the package's backend");
    EXPECT_EQ(ModeOf(Backend()), 0700);
    EXPECT_FALSE(QFileInfo::exists(m_temp.file("share/applications")));
    EXPECT_FALSE(QFileInfo::exists(m_temp.file("lib/orvane")));
    EXPECT_EQ(m_done.value(0),
              u"The CUPS backend is "_qs + Backend() + u", as the package installed it."_qs);

    // Uninstall: the queue and the policy go; the package's files stay for its manager.
    m_runner.commands.clear();
    ASSERT_TRUE(run(false));
    EXPECT_EQ(m_runner.Commands(QStringLiteral("lpadmin")),
              QStringList{QStringLiteral("lpadmin -x Orvane_Printer")});
    EXPECT_FALSE(m_runner.schedulerConfig.contains("<Policy orvane-fax>"));
    EXPECT_EQ(files(), shipped);
    EXPECT_EQ(m_temp.read("cups/backend/orvane"), "the package's backend");

    // A package whose backend is missing is not reported as installed.
    QFile::remove(Backend());
    EXPECT_FALSE(run(true));
}
