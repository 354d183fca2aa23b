/*
 * Runs the updater's dialog against a local HTTP server and checks what the user would see:
 * labels, progress bars, message boxes and whether the window appears. The fixture's dialog() sets
 * the server's reply and wires the launcher, the timings and the finished flag; a test then queues
 * its answers, calls Start() and pumps events until the flag is set. Pumping is needed because the
 * worker's reports reach the controls as posted messages. One test posts such messages itself and
 * another drives real message boxes with a timer.
 */
#include "tests/utilities/updater/FakeUpdateView.h"
#include "tests/utilities/updater/UpdateTestServer.h"

#include "utilities/updater/FileCrc.h"
#include "utilities/updater/UpdateIds.h"
#include "utilities/updater/ui/HollitDlg.h"

#include "platform/messages/Messages.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/widgets/WidgetUi.h"

#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString labelText(QWidget &w, int id)
{
    auto *l = w.findChild<QLabel *>(QString::number(id));
    return l ? l->text() : QStringLiteral("<none>");
}

int barValue(QWidget &w, int id)
{
    auto *b = w.findChild<QProgressBar *>(QString::number(id));
    // A missing bar reads -1, so a wait for a value of 2 or more cannot end by mistake.
    return b ? b->value() : -1;
}

// GoogleTest makes a new fixture for each test, so the folder, the server, the queued answers and
// the finished flag start afresh.
class HollitDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, because Qt widgets need an application object.
        TestApplication();
        LoadAppStrings(QStringLiteral(ORVANE_RESOURCES_DIR "/"), QStringLiteral("Hollit"), 1033);
        // Short limits let the failing cases end soon. A test that needs others changes timings
        // before it calls dialog(), which hands them over.
        timings.connectTimeoutMs = 2000;
        timings.stallTimeoutMs = 2000;
        timings.retryPauseMs = 10;
    }

    // The dialog is returned before it is started, so a test can still change the server's
    // replies. The program's two folders are both home.
    std::unique_ptr<CHollitDlg> dialog(const QByteArray &reply)
    {
        // Set for "/" alone: the server drops the query before it looks a reply up.
        server.set("/", {200, reply});
        auto dlg = std::make_unique<CHollitDlg>(home.path(),
                                                home.path(),
                                                QString::fromLatin1(
                                                    server.url("/?act=chkclnupdate&clnver=2.1.0")));
        // The dialog owns the wrapper, while the fixture keeps the launcher behind it and can ask
        // later what was opened.
        dlg->SetLauncher(std::make_unique<SharedLauncher>(launcher));
        dlg->SetTimings(timings);
        // The lambda uses the fixture, which outlives the dialog because the dialog is a local of
        // the test body.
        QObject::connect(dlg.get(), &QDialog::finished, [this] { finished = true; });
        return dlg;
    }

    TempFolder home;
    UpdateTestServer server;
    UpdateTimings timings;
    CMessageBoxSpy boxes;
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    bool finished = false;
};

TEST_F(HollitDlgTest, WorkerReportsReachTheControlsThroughPostedMessages)
{
    // No address and no Start(): what changes here comes from the messages posted below.
    CHollitDlg dlg(home.path(), home.path(), QString());
    // The handle has to exist before the thread can post to it.
    ASSERT_TRUE(dlg.CreateHandle(false, &dlg));
    const HWND hwnd = dlg.GetSafeHwnd();
    auto received = std::make_shared<std::atomic<qint64>>(0);
    // Posts from another thread, as the worker does. The texts travel as payloads, the percentages
    // as plain numbers.
    std::thread worker([&] {
        PostMessage(hwnd,
                    WM_HOLLIT_TEXT,
                    IDC_VERSION_LINE,
                    MakePayload<QString>(QStringLiteral("Upgrading from 2.1.0 to 2.2")));
        PostMessage(hwnd,
                    WM_HOLLIT_TEXT,
                    IDC_FILE_LINE,
                    MakePayload<QString>(QStringLiteral("Downloading Setup.run")));
        PostMessage(hwnd,
                    WM_HOLLIT_TEXT,
                    IDC_STATUS_LINE,
                    MakePayload<QString>(QStringLiteral("Downloading file ...")));
        PostMessage(hwnd, WM_HOLLIT_PROGRESS, IDC_FILE_PROGRESS, 64);
        PostMessage(hwnd, WM_HOLLIT_PROGRESS, IDC_TOTAL_PROGRESS, 250); // clamped
        // Posted last, so once the window is visible the texts and values before it have been
        // handled too.
        PostMessage(hwnd, WM_HOLLIT_SHOW, 0, 0);
    });
    // Joined before any event is pumped: a post that waited for the GUI thread would hang here.
    worker.join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg.isVisible(); }));
    EXPECT_EQ(labelText(dlg, IDC_VERSION_LINE), QStringLiteral("Upgrading from 2.1.0 to 2.2"));
    EXPECT_EQ(labelText(dlg, IDC_FILE_LINE), QStringLiteral("Downloading Setup.run"));
    EXPECT_EQ(barValue(dlg, IDC_FILE_PROGRESS), 64);
    EXPECT_EQ(barValue(dlg, IDC_TOTAL_PROGRESS), 100);
    // Offscreen there is no notification area: hiding would lose the window for good.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(dlg.findChild<QCheckBox *>(QString::number(IDC_HIDE_WINDOW))->isEnabled());
    }
    EXPECT_TRUE(SaveScreenshot(&dlg, QStringLiteral("HollitDlg")));
}

TEST_F(HollitDlgTest, LatestVersionEndsTheProgramUnseen)
{
    // A reply without a version tag counts as up to date, so no question is asked.
    auto dlg = dialog("<html>up to date</html>");
    ASSERT_TRUE(dlg->Start());
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }));
    EXPECT_EQ(labelText(*dlg, IDC_VERSION_LINE), QStringLiteral("This is the latest version"));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(boxes.Count(), 0u);
}

// An update server that does not answer: the version line says so, with the error, never
// "This is the latest version"; the program ends unseen, as after an answer that offers nothing.
TEST_F(HollitDlgTest, UnansweredCheckSaysTheServerCouldNotBeReached)
{
    UpdateTestServer::Reply silent;
    silent.neverAnswer = true;
    // Has to be lowered before dialog() passes the timings on.
    timings.stallTimeoutMs = 500;
    auto dlg = dialog(QByteArray());
    // Set after dialog(), which stores a reply of its own for "/" and would replace this one.
    server.set("/", silent);
    ASSERT_TRUE(dlg->Start());
    // 20 seconds leave room for the stall limit of 500 ms even if the check is repeated.
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }, 20000));
    const QString text = labelText(*dlg, IDC_VERSION_LINE);
    EXPECT_TRUE(text.startsWith(u"The update server could not be reached: "_qs))
        << text.toStdString();
    // The opening text is 40 characters long, so more than 41 means at least two characters of
    // error.
    EXPECT_GT(text.size(), 41); // the error follows
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HollitDlgTest, AgreedUpdateShowsTheWindowDownloadsAndStartsThePackage)
{
    // 15 bytes, the size that the second question has to name.
    const QByteArray a = "installer bytes";
    server.set("/Setup.run", {200, a});
    // FileCrc32 works on a file, so the expected checksum needs one. A folder apart from home
    // keeps the download's place empty.
    TempFolder crcDir;
    crcDir.write(QStringLiteral("a"), a);
    const QByteArray crc = CrcText(FileCrc32(crcDir.file(QStringLiteral("a")))).toLatin1();
    // Two answers are queued before the start: one for the upgrade, one for opening the package.
    boxes.QueueAnswer(IDYES);
    boxes.QueueAnswer(IDYES);
    auto dlg = dialog("<newversion>2.2</newversion><downloadfilelist>" + server.url("/Setup.run")
                      + "[CRC:" + crc + "];</downloadfilelist><run>Setup.run</run>");
    ASSERT_TRUE(dlg->Start());
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }));

    const std::vector<CMessageBoxSpy::Call> calls = boxes.Calls();
    // ASSERT, because both calls are read by index below.
    ASSERT_EQ(calls.size(), 2u);
    // The test server is named with its port: it is asked in plain HTTP, and the offer says so.
    EXPECT_EQ(calls[0].text,
              QStringLiteral("New version found. Do you want to upgrade now?\n\nThe update server "
                             "was asked over plain HTTP, as the configuration names it: nothing "
                             "proves that this offer comes from it."));
    EXPECT_EQ(calls[0].caption, QStringLiteral("Orvane Live Update"));
    EXPECT_EQ(calls[0].flags & MB_YESNO, MB_YESNO);
    // The worker needs the answer, but the box must open on the GUI thread.
    EXPECT_TRUE(calls[0].onGuiThread);
    // Before the package is opened: what, how large, from where, and that it runs.
    EXPECT_EQ(calls[1].text,
              QStringLiteral("Open the installation package now?\n\nFile: Setup.run\nSize: %1 "
                             "bytes\nFrom: 127.0.0.1:%2\n\nThis file is a program: opening it "
                             "runs it with your rights.")
                  .arg(a.size())
                  .arg(server.port()));
    EXPECT_EQ(calls[1].flags & MB_YESNO, MB_YESNO);
    EXPECT_TRUE(calls[1].onGuiThread);
    EXPECT_EQ(labelText(*dlg, IDC_VERSION_LINE), QStringLiteral("Upgrading from 2.1.0 to 2.2"));
    EXPECT_EQ(labelText(*dlg, IDC_STATUS_LINE), QStringLiteral("Download finished"));
    EXPECT_EQ(barValue(*dlg, IDC_TOTAL_PROGRESS), 100);
    // The download lands in the Update folder below home, byte for byte as served.
    EXPECT_EQ(home.read(QStringLiteral("Update/Setup.run")), a);
    EXPECT_EQ(launcher->opened().size(), 1);
}

TEST_F(HollitDlgTest, ClosingDuringASlowDownloadStopsTheWorkerInTime)
{
    // 300 blocks of 1 KiB with 50 ms after each take at least 15 seconds, so the close below falls
    // in the middle of the transfer.
    UpdateTestServer::Reply slow{200, QByteArray(300 * 1024, 'z')};
    slow.delayPerBlockMs = 50;
    server.set("/big.bin", slow);
    // One answer is enough: the download never gets as far as the question about the package.
    boxes.QueueAnswer(IDYES);
    auto dlg = dialog("<newversion>2.2</newversion><downloadfilelist>" + server.url("/big.bin")
                      + "[CRC:1];</downloadfilelist>");
    ASSERT_TRUE(dlg->Start());
    // 2 percent of 300 KiB is 6 KiB, reached after about 0.3 seconds.
    ASSERT_TRUE(ProcessEventsUntil([&] { return barValue(*dlg, IDC_FILE_PROGRESS) >= 2; }));
    // A second of transfer shows a speed above nothing.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return labelText(*dlg, IDC_SPEED) != QStringLiteral("Speed: 0.0 KB/sec"); }, 3000));

    QElapsedTimer t;
    t.start();
    // No events are pumped afterwards, so the join and the finished signal have to happen inside
    // this call. The limit of 5 seconds is well below what the rest of the file would take, which
    // shows that the worker was stopped and did not run to its end.
    dlg->reject();
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(dlg->WorkerJoined());
    EXPECT_TRUE(finished);
}

// A file the server never sends as listed: after the bounded tries the worker says why nothing
// was installed, in the box the program shows, and the program ends only when the user has
// closed it.
TEST_F(HollitDlgTest, GivingUpOnAFileIsSaidUntilTheUserClosesTheBox)
{
    UpdateTestServer::Reply endless;
    // The size query is told 1000 bytes; later requests get a body without length or end, so the
    // client has to stop by itself.
    endless.listedLength = 1000;
    endless.endless = true;
    server.set("/a.exe", endless);
    auto dlg = dialog("<newversion>2.2</newversion><downloadfilelist>" + server.url("/a.exe")
                      + "[CRC:1];</downloadfilelist><run>a.exe</run>");
    // From here real boxes open and wait for a click, instead of the spy answering.
    InstallWidgetUi(); // the boxes the user sees, as the program installs them
    QStringList shown;
    // The user: Yes to the question; the notice he reads for a while, then OK. The test goes
    // on inside the box's own event loop meanwhile.
    QMessageBox *notice = nullptr;
    QElapsedTimer reading;
    bool endedWhileReading = false;
    // A modal box blocks the test's own flow, but timers still fire in its event loop, so the
    // clicks come from here.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The timer finds the same box many times; comparing with notice records its text once.
        if (box != notice) {
            shown.append(box->text());
            // The Yes button tells the question from the notice, which has just OK.
            if (box->button(QMessageBox::Yes)) {
                box->button(QMessageBox::Yes)->click();
                return;
            }
            notice = box;
            reading.start();
        }
        // The worker posted its end right after the notice.
        if (reading.elapsed() < 500)
            return;
        // Read just before the click: while the notice is open the dialog must still be visible
        // and unfinished.
        endedWhileReading = finished || !dlg->isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    user.start(20);
    ASSERT_TRUE(dlg->Start());
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }, 30000));
    EXPECT_NE(notice, nullptr);
    EXPECT_FALSE(endedWhileReading);
    // One question and one notice in this order: repeated tries must not bring further boxes.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("New version found. Do you want to upgrade now?\n\nThe "
                                          "update server was asked over plain HTTP, as the "
                                          "configuration names it: nothing proves that this "
                                          "offer comes from it."),
                           QStringLiteral("The update was not installed: a file could not be "
                                          "downloaded as the server listed it.")}));
    EXPECT_TRUE(launcher->opened().isEmpty());
    // The handler holds for the whole process, so it is taken out again before other tests run.
    SetMessageBoxHandler({});
}

} // namespace
