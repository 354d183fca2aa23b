// The viewer, the print-through program, the file manager's action, the update program and the
// server finder as an ordinary account runs them from an install folder it cannot write (root's,
// mode 0755), without ORVANE_HOME: they read their texts and start their partners from the
// install folder, and what they write lands in the account's own data folder below
// XDG_DATA_HOME. Nothing is written below the install folder.

#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"
#include "tests/utilities/updater/UpdateTestServer.h"

#include "platform/image/TiffCodec.h"
#include "platform/settings/Registry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "tests_utilities";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}

// A one-page fax the viewer opens.
QByteArray FaxFile()
{
    TiffPage page;
    page.image = QImage(1728, 1100, QImage::Format_Mono);
    page.image.fill(Qt::white);
    page.xdpi = 204;
    page.ydpi = 98;
    QByteArray bytes;
    QString error;
    TiffEncode({page}, bytes, error);
    return bytes;
}

// Every entry below a folder (links not followed) with its owner, for comparing before and after.
QStringList Listing(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st = {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        entries << QStringLiteral("%1 uid %2").arg(path).arg(st.st_uid);
    }
    entries.sort();
    return entries;
}

bool Chown(const QString &path)
{
    return ::chown(QFile::encodeName(path).constData(), kOtherUid, kOtherGid) == 0;
}

class ProgramFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        if (!CanActAsOtherAccount())
            GTEST_SKIP() << "only root can run the programs as another account";
        ScopedUmask mask(022);
        ASSERT_TRUE(m_install.isValid() && m_home.isValid());
        // Root's install folder, open to every account for reading only.
        ASSERT_EQ(::chmod(QFile::encodeName(m_install.path()).constData(), 0755), 0);
        // Its files and the shared libraries of the programs.
        QStringList names = {u"strings"_qs, u"res"_qs, u"Templates"_qs, u"tools"_qs, u"sound"_qs};
        names += QDir(BuildBinFolder()).entryList({u"*.so"_qs}, QDir::Files);
        for (const QString &name : names)
            ASSERT_TRUE(QFile::link(BuildBinFolder() + name, m_install.file(name)));
        // The account's home, with a private runtime folder and temporary folder.
        for (const char *name : {"run", "tmp"})
            ASSERT_TRUE(QDir().mkpath(m_home.file(QLatin1String(name))));
        ASSERT_TRUE(m_home.write(u"fax.tif"_qs, FaxFile()));
        ASSERT_TRUE(m_home.write(u"letter.pdf"_qs, "%PDF-1.4\n"));
        for (const QString &path : Listing(m_home.path()))
            ASSERT_TRUE(Chown(path.section(u' ', 0, -3)));
        ASSERT_TRUE(Chown(m_home.path()));
        ::chmod(QFile::encodeName(m_home.file(u"run"_qs)).constData(), 0700);
    }

    QString DataFolder() const { return m_home.file(u"data/orvane/"_qs); }

    // A program of the build in the install folder: a hard link (a copy where the file system
    // refuses one), so that the running program finds the install folder as its own.
    void Install(const QString &program, const QString &name)
    {
        const QString target = m_install.file(name);
        if (::link(QFile::encodeName(program).constData(), QFile::encodeName(target).constData())
            != 0) {
            ASSERT_TRUE(QFile::copy(program, target)) << program.toStdString();
        }
    }

    // A stand-in partner program that notes where it was started from and with what.
    void InstallRecorder(const QString &name)
    {
        ASSERT_TRUE(m_install.write(name,
                                    "#!/bin/sh\nprintf '%s %s %s\\n' \"$0\" \"$PWD\" \"$1\" > "
                                    "\"$HOME/started\"\n"));
        ::chmod(QFile::encodeName(m_install.file(name)).constData(), 0755);
    }

    // Runs a program of the install folder as the other account, in an environment of its own
    // (no ORVANE_HOME), until it ends or `done` holds; then it is ended.
    int Run(const QString &name,
            const QStringList &arguments,
            const std::function<bool(const QByteArray &output)> &done = {},
            const QStringList &extra = {})
    {
        QProcessEnvironment env;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const QString &key : system.keys()) {
            if (key == u"PATH" || key.endsWith(u"SAN_OPTIONS") || key == u"LANG")
                env.insert(key, system.value(key));
        }
        env.insert(u"HOME"_qs, m_home.path());
        env.insert(u"XDG_DATA_HOME"_qs, m_home.file(u"data"_qs));
        env.insert(u"XDG_CONFIG_HOME"_qs, m_home.file(u"config"_qs));
        env.insert(u"XDG_RUNTIME_DIR"_qs, m_home.file(u"run"_qs));
        env.insert(u"TMPDIR"_qs, m_home.file(u"tmp"_qs));
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        for (const QString &pair : extra)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_home.path());
        process.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGid) != 0 || ::setuid(kOtherUid) != 0)
                ::_exit(127);
        });
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_install.file(name), arguments);
        if (!process.waitForStarted(10000))
            return -1;
        QByteArray output;
        QDeadlineTimer deadline(60000);
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            process.waitForReadyRead(50);
            QCoreApplication::processEvents();
            output += process.readAll();
            if (done && done(output))
                break;
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
            m_output = output + process.readAll();
            return done && done(m_output) ? 0 : -2;
        }
        m_output = output + process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
    }

    TempFolder m_install;
    TempFolder m_home;
    QByteArray m_output;
};

TEST_F(ProgramFoldersTest, AnAccountRunsTheProgramsOfAnInstallFolderItCannotWrite)
{
    UpdateTestServer server;
    server.set("/", {200, "<html>no update</html>"});
    // The machine's values, as the installation leaves them.
    SetMachineRegistryFolder(m_install.path());
    ASSERT_TRUE(RegWriteString(RegistryHive::LocalMachine,
                               u"SOFTWARE\\Quorin\\Orvane",
                               u"APP_PATH",
                               m_install.path()));
    ASSERT_TRUE(RegWriteString(RegistryHive::LocalMachine,
                               u"SOFTWARE\\Quorin\\Orvane",
                               u"SupportList",
                               u"|pdf|tif|"));
    SetMachineRegistryFolder(QString());

    struct Case
    {
        const char *name;
        QString program;  // the build's program
        QString recorder; // the partner it starts, a stand-in
        QStringList arguments;
        QStringList environment;
        std::function<bool(const QByteArray &)> done; // for a program that does not end
        std::function<void()> check;
    };
    const QString started = m_home.file(u"started"_qs);
    const Case cases[] = {
        // The viewer: its texts and pictures from the install folder, its log in the account's
        // data folder (switched on by the file's presence, as the client's folder has it).
        {"Lintrel",
         ScriptedBinFolder() + u"Lintrel"_qs,
         {},
         {m_home.file(u"fax.tif"_qs)},
         {u"ORVANE_VIEWER_SHOT="_qs + m_home.file(u"shot"_qs)},
         {},
         [&] {
             EXPECT_TRUE(m_home.read(u"shot"_qs).startsWith("pages=1 "));
             EXPECT_TRUE(m_home.read(u"data/orvane/Lintrel.log"_qs).contains("Lintrel Init+++"));
         }},
        // The print-through program hands a picture to the viewer beside it.
        {"Pemrith",
         BuildBinFolder() + u"Pemrith"_qs,
         u"Lintrel"_qs,
         {m_home.file(u"fax.tif"_qs)},
         {},
         {},
         [&] {
             const QByteArray line = m_home.read(u"started"_qs);
             EXPECT_TRUE(line.startsWith(QFile::encodeName(m_install.file(u"Lintrel "_qs))))
                 << line.constData();
             EXPECT_TRUE(line.contains(QFile::encodeName(m_home.file(u"tmp/viewfilelist"_qs))));
         }},
        // "Send Fax" of the file manager starts the print-through program beside it.
        {"Tavrek64",
         BuildBinFolder() + u"Tavrek64"_qs,
         u"Pemrith"_qs,
         {m_home.file(u"letter.pdf"_qs)},
         {},
         {},
         [&] {
             const QByteArray line = m_home.read(u"started"_qs);
             EXPECT_TRUE(line.startsWith(QFile::encodeName(m_install.file(u"Pemrith "_qs))))
                 << line.constData();
             EXPECT_TRUE(line.contains(QFile::encodeName(m_home.file(u"tmp/faxfilelist"_qs))));
         }},
        // The update program asks and ends: nothing new.
        {"Hollit",
         BuildBinFolder() + u"Hollit"_qs,
         {},
         {QString::fromLatin1(server.url("/?act=chkclnupdate&svrid=0000ABCD&swver=5.0"
                                         "&clnver=2.1.0"))},
         {},
         {},
         [&] {
             ASSERT_EQ(server.requests().size(), 1);
             EXPECT_TRUE(server.requests()[0].startsWith("GET /?act=chkclnupdate&"));
         }},
        // The server finder prints its banner from its string table, and listens on.
        {"Skelvin",
         BuildBinFolder() + u"Skelvin"_qs,
         {},
         {},
         {},
         [](const QByteArray &output) { return output.contains("Orvane Server Finder"); },
         [] {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        Install(c.program, name);
        if (!c.recorder.isEmpty())
            InstallRecorder(c.recorder);
        QFile::remove(started);
        // The viewer's log is the only file the test makes in the data folder; every other
        // program finds none.
        QDir(DataFolder()).removeRecursively();
        if (name == u"Lintrel") {
            ASSERT_TRUE(m_home.write(u"data/orvane/Lintrel.log"_qs, QByteArray()));
            for (const char *path : {"data", "data/orvane", "data/orvane/Lintrel.log"})
                ASSERT_TRUE(Chown(m_home.file(QLatin1String(path))));
            ::chmod(QFile::encodeName(DataFolder()).constData(), 0700);
        }
        const QStringList before = Listing(m_install.path());

        EXPECT_EQ(Run(name, c.arguments, c.done, c.environment), 0) << m_output.constData();
        c.check();
        EXPECT_EQ(Listing(m_install.path()), before);
        // The account's own data folder, owner-only where a program needed one.
        if (QFileInfo::exists(DataFolder())) {
            EXPECT_EQ(ModeOf(DataFolder().chopped(1)), 0700);
        }
        QFile::remove(m_install.file(name));
        if (!c.recorder.isEmpty())
            QFile::remove(m_install.file(c.recorder));
    }
}

} // namespace
