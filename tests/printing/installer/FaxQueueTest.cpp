// The fax printer end to end: a scheduler of the test's own (cupsd with its configuration in a
// temporary folder), the queue added by Kelmark, a PDF printed with lp, and the fax TIFF that
// the backend and the renderer make of it. Where no scheduler can be run (not root: CUPS's
// backend folder and queues are root's), the backend is driven directly with CUPS's backend
// arguments.

#include "printing/handoff/FaxPrinter.h"

#include "platform/kernel/NamedEvent.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <tiffio.h>

#include <unistd.h>

namespace {

int TiffPages(const QString &path)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return 0;
    int pages = 0;
    do {
        uint16_t compression = 0;
        uint32_t width = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        if (compression == COMPRESSION_CCITTFAX4 && width == 1728)
            ++pages;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

// Runs a program to its end (bounded); its exit code, -1 when it did not run or end.
int RunProgram(const QString &program,
               const QStringList &arguments,
               const QProcessEnvironment &env,
               QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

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
        for (const char *folder :
             {"run", "data", "etc", "spool", "tmp", "cache", "state", "log", "bin/backend"})
            ASSERT_TRUE(QDir().mkpath(m_temp.file(QLatin1String(folder))));
        QFile::setPermissions(m_temp.file("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        // Three pages of PDF, made by Ghostscript from PostScript.
        m_temp.write("job.ps",
                     "%!PS\n/Helvetica findfont 24 scalefont setfont\n"
                     "72 700 moveto (Page one) show showpage\n"
                     "72 700 moveto (Page two) show showpage\n"
                     "72 100 moveto (Page three, at its foot) show showpage\n");
        ASSERT_EQ(RunProgram(QStringLiteral("gs"),
                             {QStringLiteral("-q"),
                              QStringLiteral("-dSAFER"),
                              QStringLiteral("-dBATCH"),
                              QStringLiteral("-dNOPAUSE"),
                              QStringLiteral("-sDEVICE=pdfwrite"),
                              QStringLiteral("-sOutputFile=") + m_temp.file("job.pdf"),
                              m_temp.file("job.ps")},
                             m_env),
                  0);

        // The done event lives in the runtime folder the backend is given.
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_temp.file("run")));
        ASSERT_TRUE(m_done.Create(QString::fromLatin1(PrintDoneEventName)));
    }

    void TearDown() override
    {
        m_done.Close();
        if (!m_oldRuntime.isNull())
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(5000);
            }
        }
    }

    QString Output() const { return m_temp.file("data/orv_cvrt_output.tif"); }

    bool StartScheduler()
    {
        const QString root = m_temp.path();
        for (const char *folder : {"filter", "daemon", "cgi-bin", "driver", "monitor", "notifier"})
            QFile::link(QStringLiteral("/usr/lib/cups/") + QLatin1String(folder),
                        m_temp.file(QStringLiteral("bin/") + QLatin1String(folder)));
        m_temp.write(
            "etc/cups-files.conf",
            QStringLiteral(
                "ServerRoot %1etc\nRequestRoot %1spool\nTempDir %1tmp\nCacheDir %1cache\n"
                "StateDir %1state\nServerBin %1bin\nDataDir /usr/share/cups\n"
                "AccessLog %1log/access_log\nErrorLog %1log/error_log\nPageLog %1log/page_log\n"
                "FileDevice No\nSandboxing Relaxed\n"
                "SetEnv XDG_RUNTIME_DIR %1run\nSetEnv XDG_DATA_HOME %1data\n")
                .arg(root)
                .toUtf8());
        m_temp.write(
            "etc/cupsd.conf",
            QStringLiteral(
                "Listen %1cups.sock\nLogLevel info\nWebInterface No\nBrowsing No\n"
                "DefaultAuthType None\n<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                "<Policy default>\n<Limit All>\nOrder deny,allow\nAllow all\n</Limit>\n</Policy>\n")
                .arg(root)
                .toUtf8());
        m_env.insert(QStringLiteral("CUPS_SERVER"), m_temp.file("cups.sock"));
        m_env.insert(QStringLiteral("CUPS_SERVERBIN"), m_temp.file("bin"));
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
            if (RunProgram(QStringLiteral("lpstat"), {QStringLiteral("-r")}, m_env) == 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    TempFolder m_temp;
    QProcessEnvironment m_env;
    QProcess m_cupsd;
    NamedEvent m_done;
    QByteArray m_oldRuntime;
};

} // namespace

TEST_F(FaxQueueTest, PrintedPdfBecomesAFax)
{
    const QString bin = QStringLiteral(ORVANE_BIN_DIR "/");
    if (geteuid() != 0
        || QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")})
               .isEmpty()) {
        // No scheduler of our own: CUPS's backend arguments, the job on standard input.
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_temp.file("data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_temp.file("run"));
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
        EXPECT_EQ(m_done.Wait(0), WAIT_OBJECT_0);
        EXPECT_EQ(TiffPages(Output()), 3);
        GTEST_SKIP() << "no scheduler of our own here (needs root and cupsd); the backend was "
                        "driven directly";
    }

    ASSERT_TRUE(StartScheduler()) << "cupsd did not come up";
    QByteArray output;
    ASSERT_EQ(RunProgram(bin + QStringLiteral("Kelmark"),
                         {QStringLiteral("install")},
                         m_env,
                         &output),
              0)
        << output.constData();
    ASSERT_EQ(RunProgram(QStringLiteral("lpstat"),
                         {QStringLiteral("-p"), QLatin1String(FaxPrinterQueue)},
                         m_env),
              0);

    ASSERT_EQ(RunProgram(QStringLiteral("lp"),
                         {QStringLiteral("-d"),
                          QLatin1String(FaxPrinterQueue),
                          m_temp.file("job.pdf")},
                         m_env,
                         &output),
              0)
        << output.constData();
    ASSERT_EQ(m_done.Wait(60000), WAIT_OBJECT_0)
        << m_temp.read("log/error_log").right(3000).constData();
    EXPECT_EQ(TiffPages(Output()), 3);

    // A file Ghostscript makes no page of: the job fails, and no fax appears.
    QFile::remove(Output());
    m_temp.write("broken.pdf", "%PDF-1.4\n% nothing more\n");
    ASSERT_EQ(RunProgram(QStringLiteral("lp"),
                         {QStringLiteral("-d"),
                          QLatin1String(FaxPrinterQueue),
                          m_temp.file("broken.pdf")},
                         m_env),
              0);
    ASSERT_EQ(m_done.Wait(60000), WAIT_OBJECT_0);
    EXPECT_FALSE(QFile::exists(Output()));

    ASSERT_EQ(RunProgram(bin + QStringLiteral("Kelmark"),
                         {QStringLiteral("uninstall")},
                         m_env,
                         &output),
              0)
        << output.constData();
    EXPECT_NE(RunProgram(QStringLiteral("lpstat"),
                         {QStringLiteral("-p"), QLatin1String(FaxPrinterQueue)},
                         m_env),
              0);
    EXPECT_FALSE(QFile::exists(m_temp.file("bin/backend/orvane")));
    EXPECT_FALSE(QFile::exists(Output()));
}
