#include "tests/platform/PrivateRuntimeFolder.h"

#include "printing/handoff/FaxPrinter.h"
#include "printing/printthrough/PrintThrough.h"
#include "printing/printthrough/PrintThroughHost.h"
#include "printing/printthrough/ui/PemrithDlg.h"
#include "tests/support/GuiTest.h"

#include "common/ui/ReportCtrl.h"

#include "platform/kernel/NamedEvent.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/ui/StringTable.h"

#include <QEvent>
#include <QProgressBar>
#include <QTimer>

namespace {

// The installed outside world, with lp replaced by the fake printer.
class FakeLpHost : public CPrintThroughHost
{
public:
    QString FindProgram(const QString &name) override
    {
        return name == u"lp" ? QStringLiteral(ORVANE_FAKE_PRINTER) : QString();
    }
};

class PrintDoneAcrossProcesses : public PrivateRuntimeFolder
{
protected:
    void SetUp() override
    {
        PrivateRuntimeFolder::SetUp();
        ASSERT_TRUE(LoadAppStrings(QStringLiteral(ORVANE_RESOURCES_DIR "/"),
                                   QStringLiteral("Pemrith"),
                                   1033));
        qputenv("ORVANE_FAKE_PRINTER_LOG", QFile::encodeName(m_runtime.file(u"lp.log"_qs)));
        qunsetenv("ORVANE_FAKE_PRINTER_EXIT");
        qunsetenv("ORVANE_FAKE_PRINTER_RESULT");
    }
    void TearDown() override
    {
        qunsetenv("ORVANE_FAKE_PRINTER_LOG");
        qunsetenv("ORVANE_FAKE_PRINTER_EXIT");
        qunsetenv("ORVANE_FAKE_PRINTER_RESULT");
        qunsetenv("ORVANE_FAKE_PRINTER_DELAY_MS");
    }
};

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

TEST_F(PrintDoneAcrossProcesses, ThePrinterSidesSignalMarksEachPdfDone)
{
    FakeLpHost host;
    CPrintThrough core(host, m_runtime.path());
    // Two documents, two jobs: each wait is ended by its own job's signal.
    ASSERT_TRUE(core.Init(m_runtime.path() + u"a.pdf"_qs));
    EXPECT_TRUE(core.Start(false));
    EXPECT_EQ(core.Rows()[0].status, u"Done");
    CPrintThrough second(host, m_runtime.path());
    ASSERT_TRUE(second.Init(m_runtime.path() + u"b c.pdf"_qs));
    EXPECT_TRUE(second.Start(false));
    EXPECT_EQ(second.Rows()[0].status, u"Done");
    EXPECT_EQ(m_runtime.read(u"lp.log"_qs),
              "-d Orvane_Printer " + QFile::encodeName(m_runtime.path()) + "a.pdf\n"
                  + "-d Orvane_Printer " + QFile::encodeName(m_runtime.path()) + "b c.pdf\n");
}

TEST_F(PrintDoneAcrossProcesses, AFailedJobIsNotWaitedForAndAStaleSignalDoesNotCount)
{
    // A signal left over from a job of an earlier run.
    NamedEvent stale;
    ASSERT_TRUE(stale.Create(QString::fromLatin1(PrintDoneEventName)));
    stale.Set();

    qputenv("ORVANE_FAKE_PRINTER_EXIT", "1");
    FakeLpHost host;
    CPrintThrough core(host, m_runtime.path());
    ASSERT_TRUE(core.Init(m_runtime.path() + u"a.pdf"_qs));
    EXPECT_FALSE(core.Start(false));
    EXPECT_EQ(core.Rows()[0].status, u"Failed");
    EXPECT_EQ(stale.Wait(0), WAIT_TIMEOUT); // dropped before the job
}

TEST_F(PrintDoneAcrossProcesses, AJobThePrinterSideFailedShowsFailedWithItsReason)
{
    ASSERT_TRUE(
        LoadAppStrings(QStringLiteral(ORVANE_RESOURCES_DIR "/"), QStringLiteral("Pemrith"), 1033));
    FakeLpHost host;
    // The backend took the job but made no fax of it; then the next job is written. The
    // outcome of the first must not stand for the second.
    qputenv("ORVANE_FAKE_PRINTER_RESULT", "2");
    CPrintThrough core(host, m_runtime.path());
    ASSERT_TRUE(core.Init(m_runtime.path() + u"a.pdf"_qs));
    EXPECT_FALSE(core.Start(false));
    EXPECT_EQ(core.Rows()[0].status, u"Failed: the document has no page that can be printed");

    // A document that needs its password says so.
    qputenv("ORVANE_FAKE_PRINTER_RESULT", QByteArray::number(int(PrintResult::Password)));
    CPrintThrough locked(host, m_runtime.path());
    ASSERT_TRUE(locked.Init(m_runtime.path() + u"locked.pdf"_qs));
    EXPECT_FALSE(locked.Start(false));
    EXPECT_EQ(locked.Rows()[0].status, u"Failed: the document is protected by a password");

    qunsetenv("ORVANE_FAKE_PRINTER_RESULT");
    ASSERT_TRUE(
        WriteOwnerOnlyFile(QFile::decodeName(
                               KernelObjectPath(QString::fromLatin1(PrintResultFileName), "")),
                           "3\n"));
    CPrintThrough next(host, m_runtime.path());
    ASSERT_TRUE(next.Init(m_runtime.path() + u"b.pdf"_qs));
    EXPECT_TRUE(next.Start(false));
    EXPECT_EQ(next.Rows()[0].status, u"Done");
}

TEST_F(PrintDoneAcrossProcesses, AJobWhoseOutcomeCannotBeReadIsNotDone)
{
    FakeLpHost host;
    // The printer side signals but left no outcome (its runtime folder was full), or one that
    // is no number.
    for (const char *result : {"none", "garbled"}) {
        SCOPED_TRACE(result);
        qputenv("ORVANE_FAKE_PRINTER_RESULT", result);
        CPrintThrough core(host, m_runtime.path());
        ASSERT_TRUE(core.Init(m_runtime.path() + u"a.pdf"_qs));
        EXPECT_FALSE(core.Start(false));
        EXPECT_EQ(core.Rows()[0].status, u"Failed");
    }
}

TEST_F(PrintDoneAcrossProcesses, TheWindowPaintsAndShowsTheWaitWhileAJobIsTaken)
{
    TestApplication();
    // The printer side takes its time over the job, then fails it with a long reason.
    qputenv("ORVANE_FAKE_PRINTER_DELAY_MS", "1500");
    qputenv("ORVANE_FAKE_PRINTER_RESULT", "2");
    FakeLpHost host;
    CPrintThrough core(host, m_runtime.path());
    ASSERT_TRUE(core.Init(m_runtime.path() + u"a.pdf"_qs));
    CPemrithDlg dialog(core);
    dialog.OnInitDialog();
    dialog.show();
    PaintCounter painted;
    dialog.WaitBar()->installEventFilter(&painted);
    int progressSeen = 0;
    int lastValue = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const QProgressBar *bar = dialog.WaitBar();
        if (bar->isVisible() && bar->value() > lastValue) {
            lastValue = bar->value();
            ++progressSeen;
        }
    });
    probe.start(200);
    // The run blocks this thread while it waits; the window goes on painting all the same.
    dialog.OnStart();
    probe.stop();
    EXPECT_GE(progressSeen, 3);
    EXPECT_GT(painted.paints, 0);
    EXPECT_FALSE(dialog.WaitBar()->isVisible());
    const QString status = core.Rows()[0].status;
    EXPECT_EQ(status, u"Failed: the document has no page that can be printed"_qs);
    // The whole reason shows: the column is as wide as the text.
    EXPECT_GE(dialog.List()->columnWidth(0), dialog.List()->fontMetrics().horizontalAdvance(status));
}
