// The Lintrel program itself, started as the client and the fax printer start it: it starts and
// ends cleanly, a draft is listed for printing viewers while it runs, and two viewers merge a
// print across processes; started for its scan settings alone, it ends soundly beside a scanner
// that never answers. Also the hand-over block as another process reads it.

#include "viewer/core/LintrelApp.h"
#include "viewer/core/PrintMergeList.h"

#include "common/HandOverBlock.h"
#include "platform/image/TiffCodec.h"
#include "platform/kernel/SharedBlock.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/Messages.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <functional>
#include <memory>

namespace {

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "test_viewer_core_process";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}

// A fax file of one blank page: the viewer opens what it is given as pages.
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

// A draft viewer of the test process that refuses or takes what is merged into it.
class TestDraft : public CMessageWindow
{
public:
    TestDraft() { CreateHandle(true); }
    ~TestDraft() override { DestroyHandle(); }

    LRESULT m_answer = 0;
    QStringList m_received;

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        if (msg.message != CLintrelApp::WM_MERGE_PRINT)
            return 0;
        m_received << CHandOverBlock::Load(int(msg.lParam));
        return m_answer;
    }
};

class LintrelProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        ASSERT_TRUE(QFile::link(BuildBinFolder() + u"strings"_qs, m_home.path() + u"strings"_qs));
        ASSERT_TRUE(m_home.write(u"Lintrel.log"_qs, QByteArray()));
        ASSERT_TRUE(m_home.write(u"Draft é.tif"_qs, FaxFile()));
        ASSERT_TRUE(m_home.write(u"Printed job.tif"_qs, FaxFile()));
    }

    std::unique_ptr<QProcess> Start(const QStringList &arguments,
                                    int quitAfterMs,
                                    int answer = 0,
                                    QProcessEnvironment env
                                    = QProcessEnvironment::systemEnvironment())
    {
        auto process = std::make_unique<QProcess>();
        env.insert(u"XDG_RUNTIME_DIR"_qs, m_runtime.path());
        env.insert(u"ORVANE_HOME"_qs, m_home.path());
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        env.insert(u"ORVANE_QUIT_AFTER_MS"_qs, QString::number(quitAfterMs));
        if (answer)
            env.insert(u"ORVANE_TEST_ANSWER"_qs, QString::number(answer));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(ScriptedBinFolder() + u"Lintrel"_qs, arguments);
        return process;
    }

    static void ExpectCleanEnd(QProcess &process)
    {
        ASSERT_TRUE(PumpUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
        // Under the sanitizers a leak or an error at exit would change the exit code.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    HWND WaitForDraft()
    {
        HWND found = 0;
        CPrintMergeList list;
        PumpUntil([&] { return (found = list.Find()) != 0; }, 30000);
        return found;
    }

    // The windows of the list as it stands, without pruning it as a lookup would.
    static std::vector<HWND> Listed()
    {
        SharedBlock block;
        if (!block.Open(CPrintMergeList::BlockName(), 2200, SharedBlock::OpenExisting))
            return {};
        return CPrintMergeList::Entries(CPrintMergeList::ReadText(block.Data(), block.Size()));
    }

    QByteArray Log() const { return m_home.read(u"Lintrel.log"_qs); }

    TempFolder m_runtime;
    TempFolder m_home;
};

TEST_F(LintrelProcess, StartsWithANewFaxAndEndsCleanly)
{
    auto viewer = Start({}, 200);
    ExpectCleanEnd(*viewer);
    EXPECT_TRUE(Log().contains("] Lintrel Init+++\r\n"));
    EXPECT_TRUE(Log().contains("] Lintrel cmd=\r\n"));
    EXPECT_TRUE(Log().contains("] Lintrel Init---\r\n"));
}

TEST_F(LintrelProcess, AFileThatCannotBeOpenedEndsTheViewerWithAFailure)
{
    // Its box (answered here) names the file; the shell sees the failure.
    ASSERT_TRUE(m_home.write(u"cut.tif"_qs, QByteArray("II*\0\x08\0\0\0\x20\0", 10)));
    for (const QString &name : {u"missing.tif"_qs, u"cut.tif"_qs}) {
        auto viewer = Start({m_home.file(name)}, 60000, 1);
        ASSERT_TRUE(PumpUntil([&] { return viewer->state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(viewer->exitStatus(), QProcess::NormalExit) << name.toStdString();
        EXPECT_EQ(viewer->exitCode(), 1) << name.toStdString();
        EXPECT_FALSE(Log().contains("] Lintrel Init---\r\n"));
    }
}

TEST_F(LintrelProcess, ADraftIsListedWhileItRunsAndClosesOnWmClose)
{
    auto draft = Start({m_home.file(u"Draft é.tif"_qs), u"/SEND"_qs}, 60000);
    const HWND window = WaitForDraft();
    ASSERT_NE(window, 0);
    EXPECT_TRUE(PostMessage(window, WM_CLOSE, 0, 0));
    ExpectCleanEnd(*draft);
    EXPECT_EQ(CPrintMergeList().Find(), 0);
    EXPECT_FALSE(SharedBlock::Exists(CPrintMergeList::BlockName()));
}

TEST_F(LintrelProcess, TwoViewersMergeAPrint)
{
    auto draft = Start({m_home.file(u"Draft é.tif"_qs) + u" /edit"_qs}, 60000);
    const HWND window = WaitForDraft();
    ASSERT_NE(window, 0);

    // The fax printer's viewer asks, is answered Yes, hands the file over and ends.
    const QString printed = m_home.file(u"Printed job.tif"_qs);
    auto printer = Start({printed, u"/print"_qs}, 60000, 6);
    ExpectCleanEnd(*printer);
    // The draft answered that it has the pages, so the printed file is gone.
    EXPECT_FALSE(QFile::exists(printed));
    EXPECT_FALSE(Log().contains("merge print"));
    // The draft stays for more.
    EXPECT_EQ(CPrintMergeList().Find(), window);

    EXPECT_TRUE(PostMessage(window, WM_CLOSE, 0, 0));
    ExpectCleanEnd(*draft);
}

TEST_F(LintrelProcess, APrintThatNoDraftTookIsSentByItsOwnViewer)
{
    TestDraft refusing;
    CPrintMergeList list; // holds the list while the test runs
    ASSERT_TRUE(list.Register(refusing.GetSafeHwnd()));

    const QString printed = m_home.file(u"Printed job.tif"_qs);
    auto printer = Start({printed + u" /print"_qs}, 60000, 6);
    // The printing viewer falls back to a draft of its own: it lists itself in front.
    HWND own = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<HWND> listed = Listed();
            own = listed.empty() ? 0 : listed.front();
            return own != 0 && own != refusing.GetSafeHwnd();
        },
        30000));
    EXPECT_EQ(refusing.m_received, QStringList{printed});
    EXPECT_TRUE(QFile::exists(printed));
    EXPECT_TRUE(Log().contains("merge print to"));

    EXPECT_TRUE(PostMessage(own, WM_CLOSE, 0, 0));
    ExpectCleanEnd(*printer);
    EXPECT_TRUE(QFile::exists(printed));
}

TEST_F(LintrelProcess, TheHandOverBlockIsReadByAnotherProcess)
{
    const QString reader = QCoreApplication::applicationDirPath() + u"/orvane_handover_reader"_qs;
    auto read = [&](int number) {
        QProcess process;
        process.start(reader, {QString::number(number)});
        EXPECT_TRUE(process.waitForFinished(30000));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    const QString path = m_home.file(u"FaxFiles/Temp/FAX 00000001 Факс.tif"_qs);
    CHandOverBlock writer;
    ASSERT_TRUE(writer.Save(path, 65537));
    EXPECT_EQ(read(65537), u"["_qs + path + u"]"_qs);
    // Nobody holds the block once its writer let go: the reader finds nothing.
    writer.Close();
    EXPECT_EQ(read(65537), u"[]"_qs);
}

} // namespace

// The scan settings alone, beside a scanner that never answers when it is opened: the search
// for its sources is left when the dialog closes, and the viewer then ends at once, without
// tearing down what the search is still in (the silent backend's library).
TEST_F(LintrelProcess, TheScanSettingsEndBesideAScannerThatNeverAnswers)
{
    TempFolder sane;
    ASSERT_TRUE(sane.write(u"dll.conf"_qs, "silent\n"));
    QString config = sane.path();
    config.chop(1);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"SANE_CONFIG_DIR"_qs, config);
    env.insert(u"LD_LIBRARY_PATH"_qs,
               QStringLiteral(ORVANE_SANE_SILENT_DIR) + u':' + env.value(u"LD_LIBRARY_PATH"_qs));
    env.insert(u"ORVANE_TEST_SANE_LOG"_qs, sane.file(u"scanner.log"_qs));
    // Closed once the search waits for the scanner.
    env.insert(u"ORVANE_CLOSE_DIALOG_WHEN"_qs, sane.file(u"scanner.log"_qs));
    QElapsedTimer clock;
    clock.start();
    auto viewer = Start({u"setscan"_qs}, -1, 0, env);
    ExpectCleanEnd(*viewer);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(sane.read(u"scanner.log"_qs).toStdString(), "open\n");
}
