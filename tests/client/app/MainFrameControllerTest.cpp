// The main window's logic with recording fakes: the administration gates, the close box, the
// server-log download, the connection notices, the progress texts and the clicks of the tray
// icon and the toast.

#include "client/app/MainFrameController.h"
#include "client/app/AdminDialogFactory.h"
#include "client/app/MainFrameSession.h"
#include "client/app/MainFrameUi.h"
#include "client/app/MainFrameView.h"
#include "client/app/PrinterWatcher.h"
#include "client/core/ClientContext.h"
#include "client/session/FaxHeaderMessage.h"
#include "client/session/RecvFaxThread.h"
#include "client/session/WindowPostFlow.h"
#include "client/store/FaxRecord.h"
#include "common/HandOverBlock.h"
#include "platform/settings/Registry.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <deque>
#include <functional>
#include <utility>

using dunmere::IMainFrameUi;

namespace {

// Stands in for the main window. It records what the controller asks of it and answers from plain
// fields that a test sets beforehand. The controller keeps working on the fixture's one object, so
// assigning a new FakeUi() to m_ui wipes the record and restores the default answers without
// building a new controller.
struct FakeUi : IMainFrameUi
{
    // Actions in the order they came, as text. Toasts, pane texts, the tray icon and tip, timers
    // and posted messages go to fields of their own instead, so a test that compares this list
    // exactly is not disturbed by them.
    QStringList calls;
    QString pane[3];
    int trayIcon = 0;
    QString tip;
    struct ToastCall
    {
        QString text;
        int mode;
    };
    std::vector<ToastCall> toasts;
    bool minimized = false;
    bool visible = true;
    bool listenIn = false;
    bool listenInConnecting = false;
    QString listenInFile;
    // Running timers by id, with their interval in milliseconds. A repeated SetTimer replaces the
    // interval. Reading an absent id with [] inserts 0, so a timer that was never set shows up as
    // a failed comparison and not as a crash.
    std::map<UINT, int> timers;
    int exitChoice = 0;
    bool exitRemember = false;
    int exitChoiceRuns = 0;
    struct Download
    {
        QString text, local, server;
    };
    // One entry for each call of RunDownload, made before the script is looked at, so downloads
    // beyond the end of the script are counted too.
    std::vector<Download> downloads;
    // Per download: the result and what the server file held.
    std::deque<std::pair<DownloadResult, QByteArray>> downloadScript;
    bool shellOk = true;
    QString shellOpened;

    void SetPaneText(int index, const QString &text) override { pane[index] = text; }
    void SetTrayIcon(int id) override { trayIcon = id; }
    void SetTrayTip(const QString &text) override { tip = text; }
    void StartTrayBlink(int a, int b, int ms) override
    {
        calls << QStringLiteral("blink %1/%2 %3").arg(a).arg(b).arg(ms);
    }
    // The three durations are checked here for each toast, so the tests need to compare only the
    // text and the mode. The mode is also what a click on the toast later carries: 1 for faxes, 2
    // for a caller.
    void Toast(const QString &text, int mode, int showMs, int stayMs, int hideMs) override
    {
        EXPECT_EQ(showMs, 500);
        EXPECT_EQ(stayMs, 10000);
        EXPECT_EQ(hideMs, 500);
        toasts.push_back({text, mode});
    }
    bool IsMinimized() const override { return minimized; }
    bool IsVisible() const override { return visible; }
    void Hide() override
    {
        visible = false;
        calls << u"hide"_qs;
    }
    void ShowNormal() override
    {
        visible = true;
        minimized = false;
        calls << u"show"_qs;
    }
    void BringToFront() override { calls << u"front"_qs; }
    void Quit() override { calls << u"quit"_qs; }
    // Notes the message even when it then reports failure. Nothing is delivered from here: a test
    // that wants the posted message to arrive must send it itself, which lets it choose what comes
    // in between.
    bool PostToFrame(UINT message) override
    {
        posted.push_back(message);
        return canPost;
    }
    // False by default, so fax headers are handled at once. A test of the waiting queue must set
    // it to true before it sends its first header.
    bool canPost = false;
    std::vector<UINT> posted;
    // Stands for a wait that holds the windows. While it is true the controller must swallow
    // clicks on the tray icon and the toast.
    bool held = false;
    bool IsInputHeld() const override { return held; }
    void SetTimer(UINT id, int ms) override { timers[id] = ms; }
    void KillTimer(UINT id) override { timers.erase(id); }
    // Plays the question asked by the close box: 1 closes, 2 hides and 0 is a dialog left without
    // a choice. The remember flag is written whatever the choice is, so the controller has to
    // check for itself that there is a choice worth storing.
    int RunExitChoice(bool *remember) override
    {
        ++exitChoiceRuns;
        *remember = exitRemember;
        return exitChoice;
    }
    DownloadResult RunDownload(const QString &title,
                               const QString &text,
                               const QString &local,
                               const QString &server) override
    {
        EXPECT_EQ(title, u"Orvane"_qs);
        downloads.push_back({text, local, server});
        // An exhausted script means a failed transfer, and in that case no local file is written.
        if (downloadScript.empty())
            return DownloadFailed;
        // The pair is copied, not bound by reference, because the next line removes it from the
        // queue.
        auto [result, bytes] = downloadScript.front();
        downloadScript.pop_front();
        // Opening for writing empties the file, so each download replaces the previous day's
        // bytes. The bytes are written for unsuccessful results too, which shows whether the
        // controller wrongly appends the contents of a day that did not succeed.
        QFile file(local);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return result;
    }
    bool OpenWithShell(const QString &path) override
    {
        shellOpened = path;
        return shellOk;
    }
    void TrackTrayMenu() override { calls << u"traymenu"_qs; }
    QString picked;
    bool launchOk = true;
    // Joins the arguments in the order filter, folder, title with a blank between them. An empty
    // pick stands for a cancelled dialog.
    QString PickFile(const QString &filter, const QString &folder, const QString &title) override
    {
        calls << u"pick "_qs + filter + u' ' + folder + u' ' + title;
        return picked;
    }
    bool Launch(const QString &program, const QString &parameters) override
    {
        calls << u"launch "_qs + program + u' ' + parameters;
        return launchOk;
    }
    // A listen-in that is still connecting counts as open as well, so this answer alone does not
    // tell a running one from one being set up. The controller has to ask IsListenInConnecting to
    // decide whether a refusal is shown.
    bool IsListenInOpen() const override { return listenIn || listenInConnecting; }
    bool IsListenInConnecting() const override { return listenInConnecting; }
    // Closing and opening are only recorded. Neither changes listenIn or listenInConnecting, so a
    // test moves the listen-in from one state to the next by hand.
    void CloseListenIn() override { calls << u"closelistenin"_qs; }
    void OpenListenIn(const QString &file) override { listenInFile = file; }
};

// Stands in for the fax list. It records the calls as text and supplies the unread counts from
// which the controller decides about toasts, blinking and the folder to open.
struct FakeView : IMainFrameView
{
    QStringList calls;
    bool accept = true;
    int unread = 0;
    int myUnread = 0;
    int landsUnread = 1; // what a new fax adds to the unread count
    int headers = 0;
    // Runs inside the handling of each header: a loop of its own, in which the window
    // handles what comes meanwhile.
    std::function<void()> whileHandling;
    bool SendFaxFiles(const QString &path) override
    {
        calls << u"send "_qs + path;
        return accept;
    }
    void RefreshList(DWORD task, DWORD server, bool print) override
    {
        calls << QStringLiteral("%1 %2 %3").arg(print ? "print" : "reply").arg(task).arg(server);
    }
    // Raises the unread count during the call, as a fax landing in the list would. The controller
    // has to read the count afterwards to announce the right number: with 2 unread before and
    // landsUnread at 1, the toast says 3.
    void OnNewRecvFax(int code, std::unique_ptr<FAX_HEADER> header) override
    {
        calls << QStringLiteral("newfax %1 %2").arg(code).arg(header ? 1 : 0);
        unread += landsUnread;
    }
    // Takes over the header and notes its task number, read back through CFaxRecord. A null header
    // is a valid call, the end of a status query, and is noted with -1 as its task.
    void OnFaxHeader(WPARAM code, std::unique_ptr<FAX_HEADER> header) override
    {
        headers += header ? 1 : 0;
        CFaxRecord record;
        if (header)
            record.FromHeader(header.get());
        // Noted before whileHandling runs, so the list shows the order in which handling began.
        // The hook is emptied before it is called, so a header handled from inside it does not
        // start it again.
        calls << QStringLiteral("header %1 %2").arg(code).arg(header ? record.m_TaskId : -1);
        if (whileHandling)
            std::exchange(whileHandling, nullptr)();
    }
    void ResetUploadingFaxes() override { calls << u"resetuploading"_qs; }
    // All unread faxes, while the next method counts the user's own. The difference between them
    // is what sends a click to the public folder instead of the user's inbox.
    int GetNewFaxCount() const override { return unread; }
    int GetMyNewFaxCount() const override { return myUnread; }
    void PostCommand(UINT id) override { calls << QStringLiteral("cmd %1").arg(id); }
    void SelectFolderById(int id) override { calls << QStringLiteral("folder %1").arg(id); }
};

// Stands in for the connection state, the clock and messages to other windows. The controller both
// reads and writes connected through it, so a test can set the state up front and look at it
// afterwards.
struct FakeFrameSession : IMainFrameSession
{
    bool connected = true;
    QString address = u"10.0.0.5"_qs;
    QString resolved;
    QStringList down;
    int announced = 0;
    // A fixed clock, so that names built from the time can be compared exactly: this moment
    // becomes 20240303090501 in the name of a recording.
    QDateTime now{QDate(2024, 3, 3), QTime(9, 5, 1)};
    struct Post
    {
        HWND window;
        UINT message;
    };
    std::vector<Post> posts;

    bool IsConnected() const override { return connected; }
    void SetConnected(bool c) override { connected = c; }
    QString ServerAddress() const override { return address; }
    QString ResolvedServerAddress() const override { return resolved; }
    QStringList DisconnectedBoundServers() const override { return down; }
    void AnnounceNewFax() override { ++announced; }
    QDateTime Now() const override { return now; }
    // Keeps the target window and the message, and drops both parameters. It reports success each
    // time, so a window that is gone is not covered by these tests.
    BOOL Post(HWND window, UINT message, WPARAM, LPARAM) override
    {
        posts.push_back({window, message});
        return TRUE;
    }
};

// Notes which administration dialog was asked for. An empty list proves that a gate held the
// command back before the factory was reached.
struct FakeAdmin : IAdminDialogFactory
{
    std::vector<UINT> opened;
    bool RunAdminDialog(UINT id) override
    {
        opened.push_back(id);
        return true;
    }
};

// Answers the printer probe from a flag and counts the repairs. A repair does not make the printer
// usable again, so a further probe would ask for another one.
struct FakePrinter : IPrinterWatcher
{
    bool usable = true;
    int repairs = 0;
    bool IsPrinterUsable() override { return usable; }
    void RepairPrinter() override { ++repairs; }
};

// Puts a real controller on top of the fakes, with temporary folders for the data and the install
// files. Tests drive it through OnCommand, OnTimer and HandleMessage, then compare what the fakes
// recorded.
class MainFrameControllerTest : public ::testing::Test
{
protected:
    // Runs after the members are built, so the constructor of m_frame sees neither these paths nor
    // the loaded strings. The variables lead to the test's own folder to keep stored settings and
    // runtime files apart from the user's. The strings are needed because the tests compare whole
    // message texts.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder.file(u"run"_qs)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder.file(u"config"_qs)));
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    }

    // Builds a report of the receive connection: the code travels in wParam and, for a lost
    // connection, the reason in lParam.
    MSG Report(int code, LPARAM lParam = 0)
    {
        return MSG(0, WM_RECV_THREAD_MSG, WPARAM(code), lParam);
    }
    // Also demands that the controller claims the message as handled. A message it is meant to
    // pass on has to go to HandleMessage directly.
    void Send(MSG msg) { EXPECT_TRUE(m_frame.HandleMessage(msg)); }
    QStringList ToastTexts() const
    {
        QStringList texts;
        for (const auto &t : m_ui.toasts)
            texts << t.text;
        return texts;
    }

    // The order of these members matters. The controller takes references to the fakes and reads
    // both folder paths when it is built, so it must stay last; it is then also destroyed first,
    // while everything it refers to still exists.
    TempFolder m_folder;
    FakeUi m_ui;
    FakeView m_view;
    FakeFrameSession m_session;
    FakeAdmin m_admin;
    FakePrinter m_printer;
    // The viewer and the caller-location books lie in the install folder, apart from the data.
    TempFolder m_install;
    // The last argument is the id of the tray icon. Tray callbacks with 1117 in wParam are acted
    // on, and those with another id are ignored.
    CMainFrameController m_frame{m_ui,
                                 m_view,
                                 m_session,
                                 m_admin,
                                 m_printer,
                                 m_folder.path(),
                                 m_install.path(),
                                 1117};
};

// The spy takes the place of real message boxes, which would wait for a user. Each gated command
// must show exactly one box and still count as handled; command 32848 opens its dialog without a
// connection.
TEST_F(MainFrameControllerTest, AdminCommandsNeedTheConnectionExceptBackup)
{
    CMessageBoxSpy boxes;
    m_session.connected = false;
    const UINT gated[] = {1109, 1111, 1112, 1113, 1089, 32829, 32851, 32830, 32839, 32847, 32852};
    for (UINT id : gated) {
        SCOPED_TRACE(id);
        const size_t before = boxes.Count();
        EXPECT_TRUE(m_frame.OnCommand(id));
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.Calls().back().text, u"This feature is unavailable in offline state."_qs);
        EXPECT_EQ(boxes.Calls().back().caption, u"Orvane Message"_qs);
    }
    EXPECT_TRUE(m_admin.opened.empty());
    EXPECT_TRUE(m_frame.OnCommand(32848));
    EXPECT_EQ(m_admin.opened, std::vector<UINT>{32848});

    // Online every one opens.
    m_session.connected = true;
    m_admin.opened.clear();
    for (UINT id : gated)
        m_frame.OnCommand(id);
    EXPECT_EQ(m_admin.opened.size(), std::size(gated));
}

// The session reports a, an empty name and b as disconnected. The text lists only a and b, so
// empty names are skipped and leave no blank line. The connection itself is up here, so the
// refusal comes from the bound servers and not from the offline gate.
TEST_F(MainFrameControllerTest, UserAccountsRefusedWhileABoundServerIsAway)
{
    CMessageBoxSpy boxes;
    m_session.down = {u"a"_qs, u""_qs, u"b"_qs};
    m_frame.OnCommand(1112);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text,
              u"The following bound device is not connected:\r\na\r\nb\r\nThe operation can't "
              u"continue. Please check connection of the device or unbind it."_qs);
    EXPECT_TRUE(m_admin.opened.empty());
    // Other dialogs do not care.
    m_frame.OnCommand(1109);
    EXPECT_EQ(m_admin.opened, std::vector<UINT>{1109});
}

TEST_F(MainFrameControllerTest, CloseBoxFollowsTheStoredChoiceOrAsks)
{
    const QString key = CMainFrameController::SettingsKey();
    // A stored 1 closes and a stored 2 hides, both without asking. No value, or a number outside
    // those two, brings up the question, whose answer is stored only if it is to be remembered and
    // is a real choice.
    struct Case
    {
        int stored; // -1: no value
        int choice;
        bool remember;
        bool asked;
        bool closes;
        bool hides;
        int storedAfter; // -1: no value
    };
    const Case cases[] = {
        {1, 0, false, false, true, false, 1},
        {2, 0, false, false, false, true, 2},
        {-1, 1, false, true, true, false, -1},
        {0, 2, false, true, false, true, 0},
        {3, 0, true, true, false, false, 3}, // closed without a choice: nothing stored
        {5, 2, true, true, false, true, 2},  // remembered
        {-1, 1, true, true, true, false, 1},
    };
    for (const Case &c : cases) {
        // Packs the row into one number for the failure output: stored 5, choice 2, remembered
        // gives 521, and the row without a stored value, choice 1, not remembered gives -90.
        SCOPED_TRACE(c.stored * 100 + c.choice * 10 + c.remember);
        // Rows share one settings store, so the value left by the previous row has to go first.
        // Otherwise a row meant to have no value would find the old one.
        RegDeleteValue(RegistryHive::CurrentUser, key, u"OnCloseBtn");
        if (c.stored >= 0) {
            ASSERT_TRUE(RegWriteDword(RegistryHive::CurrentUser, key, u"OnCloseBtn", c.stored));
        }
        // Clears the count of questions and the recorded hide from the previous row. The
        // controller stays the same, which also shows that it reads the stored choice afresh at
        // each close.
        m_ui = FakeUi();
        m_ui.exitChoice = c.choice;
        m_ui.exitRemember = c.remember;
        EXPECT_EQ(m_frame.OnCloseBox(), c.closes);
        EXPECT_EQ(m_ui.exitChoiceRuns, c.asked ? 1 : 0);
        EXPECT_EQ(m_ui.calls.contains(u"hide"_qs), c.hides);
        DWORD after = 0;
        const bool has = RegReadDword(RegistryHive::CurrentUser, key, u"OnCloseBtn", &after);
        EXPECT_EQ(has ? int(after) : -1, c.storedAfter);
    }
}

// The fake starts out visible, so the first command hides it and the second shows it and brings it
// forward. A minimized window still counts as visible, so the controller has to test for that
// state too and restore the window instead of hiding it.
TEST_F(MainFrameControllerTest, ShowHideByWindowState)
{
    m_frame.OnCommand(CMainFrameController::ID_SHOW_HIDE);
    EXPECT_EQ(m_ui.calls, QStringList{u"hide"_qs});
    m_frame.OnCommand(CMainFrameController::ID_SHOW_HIDE);
    EXPECT_EQ(m_ui.calls, (QStringList{u"hide"_qs, u"show"_qs, u"front"_qs}));
    m_ui.calls.clear();
    m_ui.minimized = true;
    m_frame.OnCommand(CMainFrameController::ID_SHOW_HIDE);
    EXPECT_EQ(m_ui.calls, (QStringList{u"show"_qs, u"front"_qs}));
}

TEST_F(MainFrameControllerTest, ServerLogsOfSevenDaysOldestFirstAcrossLeapDay)
{
    using R = IMainFrameUi::DownloadResult;
    // Left over from an earlier download. Its text must not survive into the new result.
    m_folder.write(u"SvrLog.txt"_qs, "stale");
    CMessageBoxSpy boxes;
    // One result for each of the seven days, oldest first. The second day delivers bytes although
    // the server has no log for it, and those must stay out of the joined file.
    m_ui.downloadScript = {{R::DownloadOk, "day1\n"},
                           {R::DownloadMissing, "partial"},
                           {R::DownloadOk, "day3\n"},
                           {R::DownloadOk, "day4\n"},
                           {R::DownloadFailed, ""},
                           {R::DownloadOk, "day6\n"},
                           {R::DownloadOk, "day7\n"}};
    m_frame.DownloadServerLogs(QDate(2024, 3, 3));

    ASSERT_EQ(m_ui.downloads.size(), 7u);
    const char *days[] = {"2024-02-26",
                          "2024-02-27",
                          "2024-02-28",
                          "2024-02-29",
                          "2024-03-01",
                          "2024-03-02",
                          "2024-03-03"};
    // The range ends with the given day and starts six days before it: from 2024-03-03 back to
    // 2024-02-26, with 29 February counted. All days go through the same temporary file, so each
    // has to be appended to the result before the next one starts.
    for (int i = 0; i < 7; ++i) {
        const QString day = QString::fromLatin1(days[i]);
        EXPECT_EQ(m_ui.downloads[i].server, u"$STG_DIR$log\\"_qs + day + u".log"_qs);
        EXPECT_EQ(m_ui.downloads[i].text, u"Synchronizing server logs "_qs + day);
        EXPECT_EQ(m_ui.downloads[i].local, m_folder.file(u"SvrLog.tmp"_qs));
    }
    EXPECT_EQ(m_folder.read(u"SvrLog.txt"_qs), QByteArray("day1\nday3\nday4\nday6\nday7\n"));
    // Made afresh for the user alone, though the stale one was readable to all.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(m_folder.file(u"SvrLog.txt"_qs)) & others,
              QFileDevice::Permissions());
    // The temporary file is removed at the end, and the joined log is opened even though two of
    // the seven days are missing from it.
    EXPECT_FALSE(QFile::exists(m_folder.file(u"SvrLog.tmp"_qs)));
    EXPECT_EQ(m_ui.shellOpened, m_folder.file(u"SvrLog.txt"_qs));
    // A day the server has no log for and a day whose transfer failed are told apart.
    ASSERT_EQ(boxes.Count(), 2u);
    // The failed days are reported first and with the error icon; the days without a log follow in
    // a box of their own.
    EXPECT_EQ(boxes.Calls()[0].text,
              u"Failed to download the server logs of these days:\r\n2024-03-01"_qs);
    EXPECT_EQ(boxes.Calls()[0].flags, UINT(MB_OK | MB_ICONERROR));
    EXPECT_EQ(boxes.Calls()[1].text, u"The server has no log for these days:\r\n2024-02-27"_qs);
}

TEST_F(MainFrameControllerTest, ServerLogsStopOnCancelAndReportAnUnopenableResult)
{
    using R = IMainFrameUi::DownloadResult;
    CMessageBoxSpy boxes;
    m_ui.downloadScript = {{R::DownloadOk, "one\n"}, {R::DownloadCancelled, ""}};
    // Makes the viewer for the finished log refuse, so the path of an unopenable result is tested
    // together with the cancel.
    m_ui.shellOk = false;
    m_frame.DownloadServerLogs(QDate(2024, 1, 3));
    // Six days before 2024-01-03 is 2023-12-28, across the turn of the year. The cancel on the
    // second day ends the loop, yet the first day's log is kept and opened.
    EXPECT_EQ(m_ui.downloads.size(), 2u);
    EXPECT_EQ(m_ui.downloads[0].server, u"$STG_DIR$log\\2023-12-28.log"_qs);
    EXPECT_EQ(m_folder.read(u"SvrLog.txt"_qs), QByteArray("one\n"));
    // The single box is the one about opening the file. The cancelled day and the days after it
    // are not reported as failed.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, u"Orvane Error"_qs);
    EXPECT_EQ(boxes.Calls()[0].text,
              u"Open the log file failed. Please check the file below:\r\n "_qs
                  + m_folder.file(u"SvrLog.txt"_qs) + u"!"_qs);
}

// A transfer that broke off leaves the next day to try; a day that found no server ends the
// loop, the days left named failed with it.
TEST_F(MainFrameControllerTest, ServerLogsStopAtTheFirstDayWithoutAConnection)
{
    using R = IMainFrameUi::DownloadResult;
    CMessageBoxSpy boxes;
    m_ui.downloadScript = {{R::DownloadOk, "one\n"},
                           {R::DownloadFailed, ""},
                           {R::DownloadUnreached, ""},
                           {R::DownloadOk, "never\n"}};
    m_frame.DownloadServerLogs(QDate(2024, 1, 3));
    // Of the seven days from 2023-12-28 on, only three are tried. The list of failures holds six:
    // 12-29, whose transfer broke off, 12-30, which found no server, and the four days never
    // tried. The fourth scripted result stays unused.
    EXPECT_EQ(m_ui.downloads.size(), 3u);
    EXPECT_EQ(m_folder.read(u"SvrLog.txt"_qs), QByteArray("one\n"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text,
              u"Failed to download the server logs of these days:\r\n2023-12-29\r\n2023-12-30\r\n"
              u"2023-12-31\r\n2024-01-01\r\n2024-01-02\r\n2024-01-03"_qs);
    EXPECT_EQ(m_ui.shellOpened, m_folder.file(u"SvrLog.txt"_qs));
}

TEST_F(MainFrameControllerTest, ServerLogsOnlyWhenConnected)
{
    m_session.connected = false;
    // Goes through the command, as the menu would. The fake notes a download before it looks at
    // its empty script, so one started by mistake would still be seen.
    m_frame.OnCommand(CMainFrameController::ID_SERVER_LOGS);
    EXPECT_TRUE(m_ui.downloads.empty());
}

// The first argument says whether the client starts offline. That decides the pane text and the
// tray icon, while unread faxes add the blinking and a toast on top.
TEST_F(MainFrameControllerTest, CreationOfflineOnlineAndWithUnreadFaxes)
{
    m_frame.OnCreate(true, u"ann"_qs, u"801"_qs, u"Administrator,Receive Only and more text"_qs);
    EXPECT_EQ(m_ui.pane[2], u"Disconnected from 10.0.0.5"_qs);
    EXPECT_EQ(m_ui.trayIcon, 1016);
    // The tip is cut to 63 characters. The labels, the name and the extension take 38 of them,
    // which leaves 25 for the permission text, so it ends within the word Only.
    EXPECT_EQ(m_ui.tip.size(), 63);
    EXPECT_TRUE(m_ui.tip.startsWith(u"Orvane\nUser: ann\nExt: 801\nPermission: Admin"_qs));
    EXPECT_TRUE(m_ui.toasts.empty());
    // Timer 7889 drives the printer probe and timer 7890 the check of the bound servers. The
    // second one starts short, at 5 seconds, and is lengthened once it has fired.
    EXPECT_EQ(m_ui.timers[7889], 60000);
    EXPECT_EQ(m_ui.timers[7890], 5000);

    m_ui = FakeUi();
    m_view.unread = 2;
    m_frame.OnCreate(false, u"ann"_qs, u"801"_qs, u"Normal User"_qs);
    EXPECT_EQ(m_ui.pane[2], QString());
    EXPECT_EQ(m_ui.trayIcon, 1017);
    EXPECT_EQ(m_ui.calls, QStringList{u"blink 1019/1017 500"_qs});
    ASSERT_EQ(m_ui.toasts.size(), 1u);
    EXPECT_EQ(m_ui.toasts[0].text, u"2 unread fax(es) in your inbox."_qs);
    EXPECT_EQ(m_ui.toasts[0].mode, 1);
}

TEST_F(MainFrameControllerTest, BoundServerWarningAndPrinterProbe)
{
    m_frame.OnCreate(false, u"ann"_qs, u""_qs, u""_qs);
    // The first check moves the timer from 5000 to 300000 ms even though it finds nothing to
    // report. From then on the check repeats every five minutes, with or without a warning.
    m_frame.OnTimer(7890);
    EXPECT_TRUE(m_ui.toasts.empty());
    EXPECT_EQ(m_ui.timers[7890], 300000);

    m_session.down = {u"a"_qs, u"b"_qs};
    m_frame.OnTimer(7890);
    ASSERT_EQ(m_ui.toasts.size(), 1u);
    EXPECT_EQ(m_ui.toasts[0].mode, 0);
    EXPECT_EQ(m_ui.toasts[0].text,
              u"The following bound device is not connected:\r\na\r\nb\r\nIf you cotinue to use, "
              u"some data might be lost."_qs);
    EXPECT_EQ(m_ui.timers[7890], 300000);

    // A usable printer is left alone. The second probe arrives as a WM_TIMER message, which shows
    // that the message route leads to the same handling as a direct call of OnTimer.
    m_frame.OnTimer(7889);
    EXPECT_EQ(m_printer.repairs, 0);
    m_printer.usable = false;
    Send(MSG(0, WM_TIMER, 7889, 0));
    EXPECT_EQ(m_printer.repairs, 1);
}

TEST_F(MainFrameControllerTest, ConnectionNoticeSequences)
{
    struct Step
    {
        int code;
        LPARAM reason;
    };
    // Code 2 is a loss and code 3 a connection. Reason 0 is a plain loss, 1 a changed server
    // address and 2 an upgrade; the last two are shown even with the network prompts off. A tray
    // value of 0 means that the icon was not touched.
    struct Case
    {
        const char *name;
        bool popupNetwork;
        std::vector<Step> steps;
        QStringList toasts;
        int tray;
        bool connected;
    };
    const QString lost = u"Lost connection"_qs;
    const QString back = u"Connected"_qs;
    const QString moved = u"Server IP address has been changed. Reconnecting ..."_qs;
    const QString upgrade = LoadString(51498);
    const Case cases[] = {
        {"start then connected", true, {{3, 0}}, {}, 0, true},
        {"lost then back", true, {{2, 0}, {3, 0}}, {lost, back}, 1017, true},
        {"connected twice", true, {{2, 0}, {3, 0}, {3, 0}}, {lost, back}, 1017, true},
        {"lost twice", true, {{2, 0}, {2, 0}}, {lost}, 1016, false},
        {"new address, prompts off", false, {{2, 1}}, {moved}, 1016, false},
        {"upgrade, prompts off", false, {{2, 2}}, {upgrade}, 1016, false},
        {"plain loss, prompts off", false, {{2, 0}, {3, 0}}, {}, 1017, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui = FakeUi();
        m_view.calls.clear();
        // Each row needs a controller of its own, because the controller remembers whether the
        // connection was lost. With a shared one, a loss in one row would let the next row's first
        // connection raise a toast.
        CMainFrameController frame(m_ui,
                                   m_view,
                                   m_session,
                                   m_admin,
                                   m_printer,
                                   m_folder.path(),
                                   m_install.path(),
                                   1117);
        frame.m_options.popupNetworkPrompt = c.popupNetwork;
        // A repeated report must not repeat its toast: lost, connected, connected gives two toasts
        // and not three. With the prompts off, a plain loss still changes the tray icon and the
        // connection state.
        for (const Step &s : c.steps) {
            MSG msg = Report(s.code, s.reason);
            frame.HandleMessage(msg);
        }
        QStringList texts;
        for (const auto &t : m_ui.toasts) {
            texts << t.text;
            EXPECT_EQ(t.mode, 0);
        }
        EXPECT_EQ(texts, c.toasts);
        EXPECT_EQ(m_ui.trayIcon, c.tray);
        EXPECT_EQ(m_session.connected, c.connected);
    }
    // The view's record is cleared at the start of each row, so this looks at the last row alone:
    // a plain loss and the return, with the prompts off.
    EXPECT_TRUE(m_view.calls.contains(u"resetuploading"_qs));
}

TEST_F(MainFrameControllerTest, StatusPaneTextsOfTheConnectionStates)
{
    // A progress text left over from before. It has to be gone after the connection reports, or
    // the pane would go on showing a reception that no longer runs.
    m_ui.pane[1] = u"Receiving"_qs;
    const std::pair<int, QString> cases[] = {{2, u"Disconnected from 10.0.0.5"_qs},
                                             {4, u"Connecting 10.0.0.5"_qs},
                                             {8, u"Logging 10.0.0.5"_qs},
                                             {3, u"Connected to 10.0.0.5"_qs}};
    for (const auto &[code, text] : cases) {
        Send(Report(code));
        EXPECT_EQ(m_ui.pane[2], text);
    }
    EXPECT_EQ(m_ui.pane[1], QString());
    // The resolved address wins where there is one, except for the logged-in states.
    m_session.resolved = u"192.168.1.9"_qs;
    Send(Report(4));
    EXPECT_EQ(m_ui.pane[2], u"Connecting 192.168.1.9"_qs);
    Send(Report(2));
    EXPECT_EQ(m_ui.pane[2], u"Disconnected from 192.168.1.9"_qs);
    Send(Report(8));
    EXPECT_EQ(m_ui.pane[2], u"Logging 10.0.0.5"_qs);
    // A loss closes an open listen-in.
    m_ui.listenIn = true;
    // Brings the connection up first, so that the report after it is a change from connected to
    // lost.
    Send(Report(3));
    Send(Report(2));
    EXPECT_TRUE(m_ui.calls.contains(u"closelistenin"_qs));
}

TEST_F(MainFrameControllerTest, NewFaxAnnouncesToastsAndBlinks)
{
    // Two unread before and one added by the view make the 3 in the toast. The session is told of
    // the new fax in the same step, whatever the prompt setting.
    m_view.unread = 2;
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_FAX, MakePayload<FAX_HEADER>()));
    EXPECT_EQ(m_view.calls, QStringList{u"newfax 1 1"_qs});
    EXPECT_EQ(m_session.announced, 1);
    EXPECT_EQ(ToastTexts(), QStringList{u"New Fax(es) \n3 unread fax(es) in your inbox."_qs});
    EXPECT_EQ(m_ui.toasts[0].mode, 1);
    EXPECT_EQ(m_ui.calls, QStringList{u"blink 1019/1017 500"_qs});

    // No prompt: still announced and blinking; nothing unread: no blink.
    m_ui = FakeUi();
    m_frame.m_options.popupNewFaxPrompt = false;
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_FAX, MakePayload<FAX_HEADER>()));
    EXPECT_TRUE(m_ui.toasts.empty());
    EXPECT_EQ(m_session.announced, 2);
    EXPECT_EQ(m_ui.calls, QStringList{u"blink 1019/1017 500"_qs});
    m_ui = FakeUi();
    // With nothing unread before or after, the fax is still passed to the view, but the tray icon
    // does not blink.
    m_view.unread = 0;
    m_view.landsUnread = 0;
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_FAX, MakePayload<FAX_HEADER>()));
    EXPECT_TRUE(m_ui.calls.isEmpty());

    // A fax for someone else's box adds nothing unread here: no toast, with the prompt on.
    m_ui = FakeUi();
    m_frame.m_options.popupNewFaxPrompt = true;
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_FAX, MakePayload<FAX_HEADER>()));
    EXPECT_TRUE(m_ui.toasts.empty());
    // One fax was unread already and the new one adds none. The toast depends on the count rising
    // during the call and stays away; the blinking depends on the total and goes on.
    m_view.unread = 1;
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_FAX, MakePayload<FAX_HEADER>()));
    EXPECT_TRUE(m_ui.toasts.empty());
    EXPECT_EQ(m_ui.calls, QStringList{u"blink 1019/1017 500"_qs});
}

TEST_F(MainFrameControllerTest, ProgressTexts)
{
    // For a reception, wParam is the percentage and lParam the number remaining, and a zero in
    // either empties the pane. A search shows its percentage only between the ends: 1 and 99
    // appear, 0 and 100 empty the pane.
    struct Case
    {
        UINT message;
        WPARAM w;
        LPARAM l;
        QString text;
    };
    const Case cases[] = {
        {WM_RECV_PROGRESS, 50, 3, u"Receiving 50% (Remain 3)"_qs},
        {WM_RECV_PROGRESS, 50, 0, QString()},
        {WM_RECV_PROGRESS, 0, 3, QString()},
        {WM_RECV_SEARCHING, 1, 0, u"Searching 1%"_qs},
        {WM_RECV_SEARCHING, 99, 0, u"Searching 99%"_qs},
        {WM_RECV_SEARCHING, 0, 0, QString()},
        {WM_RECV_SEARCHING, 100, 0, QString()},
    };
    for (const Case &c : cases) {
        // Fills the pane first, so that an expected empty text proves it was cleared and not
        // merely left alone.
        m_ui.pane[1] = u"before"_qs;
        Send(MSG(0, c.message, c.w, c.l));
        EXPECT_EQ(m_ui.pane[1], c.text) << c.w << " " << c.l;
    }
}

TEST_F(MainFrameControllerTest, RecordingRequestNamesItsFileOrIsRefused)
{
    CMessageBoxSpy boxes;
    // The file name joins the session's fixed time, 2024-03-03 09:05:01, with the line named in
    // the message. The controller takes over the text in the payload.
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_PHONE_REC, MakePayload<QString>(u"L1"_qs)));
    EXPECT_EQ(m_ui.listenInFile, u"PhoneRecord20240303090501(L1).wav"_qs);
    EXPECT_EQ(boxes.Count(), 0u);

    // Refused while a listen-in runs; the text is freed all the same (the sanitizer sees a leak).
    m_ui.listenIn = true;
    m_ui.listenInFile.clear();
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_PHONE_REC, MakePayload<QString>(u"L2"_qs)));
    EXPECT_TRUE(m_ui.listenInFile.isEmpty());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text,
              u"The listen in channel is in use. Recording is not available."_qs);

    // While the listen-in a notice opened still connects, later notices are only counted.
    m_ui.listenIn = false;
    // The fake reports the listen-in as open here as well, so without the separate question about
    // connecting this notice would bring up a second refusal box.
    m_ui.listenInConnecting = true;
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_PHONE_REC, MakePayload<QString>(u"L3"_qs)));
    EXPECT_TRUE(m_ui.listenInFile.isEmpty());
    EXPECT_EQ(boxes.Count(), 1u);
    m_ui.listenInConnecting = false;
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_PHONE_REC, MakePayload<QString>(u"L4"_qs)));
    EXPECT_EQ(m_ui.listenInFile, u"PhoneRecord20240303090501(L4).wav"_qs);
}

TEST_F(MainFrameControllerTest, CallerToastOnlyWithBothLocationBooks)
{
    // Sent three times, with no book, with one and with both. The books are written after the
    // controller was built, so it has to look for them at each call. Empty files are enough,
    // because the toast shows the text of the message unchanged.
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_CID, MakePayload<QString>(u"5550100@1"_qs)));
    EXPECT_TRUE(m_ui.toasts.empty());
    m_install.write(u"fixedbook.db"_qs, "");
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_CID, MakePayload<QString>(u"5550100@1"_qs)));
    EXPECT_TRUE(m_ui.toasts.empty());
    m_install.write(u"mobilbook.db"_qs, "");
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_CID, MakePayload<QString>(u"5550100@1"_qs)));
    ASSERT_EQ(m_ui.toasts.size(), 1u);
    EXPECT_EQ(m_ui.toasts[0].text, u"5550100@1"_qs);
    EXPECT_EQ(m_ui.toasts[0].mode, 2);
}

TEST_F(MainFrameControllerTest, ViewerHandOverAnswersTheViewer)
{
    CHandOverBlock blocks;
    // Each block is saved under the number of the viewer's window. The message brings that number
    // in lParam, which serves both to find the path and to address the answer.
    ASSERT_TRUE(blocks.Save(u"/abc.tif"_qs, 77)); // 8 characters: the shortest path taken
    // Seven characters, one below the shortest path accepted.
    ASSERT_TRUE(blocks.Save(u"/ab.tif"_qs, 78));
    ASSERT_TRUE(blocks.Save(u"/tmp/b.tif"_qs, 79));

    // Too short or no block at all: nothing, not even an answer.
    Send(MSG(0, CMainFrameController::WM_VIEWER_SEND_FAX, 0, 78));
    Send(MSG(0, CMainFrameController::WM_VIEWER_SEND_FAX, 0, 0));
    EXPECT_TRUE(m_view.calls.isEmpty());
    EXPECT_TRUE(m_session.posts.empty());

    // Accepted by a hidden frame: outbox selected, frame shown, the viewer closes.
    m_ui.visible = false;
    // The order in the view matters: the fax is sent first, and the folder is selected only once
    // it has been accepted.
    Send(MSG(0, CMainFrameController::WM_VIEWER_SEND_FAX, 0, 77));
    EXPECT_EQ(m_view.calls, (QStringList{u"send /abc.tif"_qs, u"folder 3"_qs}));
    EXPECT_EQ(m_ui.calls, (QStringList{u"show"_qs, u"front"_qs}));
    ASSERT_EQ(m_session.posts.size(), 1u);
    EXPECT_EQ(m_session.posts[0].window, HWND(77));
    EXPECT_EQ(m_session.posts[0].message, UINT(WM_CLOSE));

    // A visible frame is left alone; a refused fax gets the invalid-number answer.
    m_ui.calls.clear();
    // The viewer is not told to close after a refusal; it gets WM_INVALID_FAX_NUMBER instead of
    // WM_CLOSE, so the user can correct the number there.
    m_view.accept = false;
    Send(MSG(0, CMainFrameController::WM_VIEWER_SEND_FAX, 0, 79));
    EXPECT_TRUE(m_ui.calls.isEmpty());
    ASSERT_EQ(m_session.posts.size(), 2u);
    EXPECT_EQ(m_session.posts[1].window, HWND(79));
    EXPECT_EQ(m_session.posts[1].message, CMainFrameController::WM_INVALID_FAX_NUMBER);
}

TEST_F(MainFrameControllerTest, ViewerRepliesHeadersAndQuitGoOn)
{
    // The task number travels in wParam and the server number in lParam. Both messages end in the
    // same RefreshList call and differ only in its print flag.
    Send(MSG(0, CMainFrameController::WM_VIEWER_REPLY_FAX, 12, 34));
    Send(MSG(0, CMainFrameController::WM_VIEWER_PRINT_FAX, 56, 78));
    EXPECT_EQ(m_view.calls, (QStringList{u"reply 12 34"_qs, u"print 56 78"_qs}));
    Send(MSG(0, WM_FAX_HEADER, 0, MakePayload<FAX_HEADER>()));
    EXPECT_EQ(m_view.headers, 1); // a frame that cannot post to itself handles it at once
    Send(MSG(0, CMainFrameController::WM_QUIT_CLIENT, 0, 0));
    EXPECT_EQ(m_ui.calls, QStringList{u"quit"_qs});
    // A message the controller does not know must come back as unhandled, so it goes to
    // HandleMessage directly instead of through Send.
    MSG other(0, WM_USER + 999, 0, 0);
    EXPECT_FALSE(m_frame.HandleMessage(other));
}

TEST_F(MainFrameControllerTest, FaxHeadersAreHandledTogetherInOrderBeforeWhatCameAfter)
{
    m_ui.canPost = true;
    // Builds a header through CFaxRecord, so that the fake view can read the task number back the
    // same way and name the header in its record.
    const auto header = [](int taskId) {
        CFaxRecord record;
        record.m_TaskId = taskId;
        auto h = std::make_unique<FAX_HEADER>();
        record.ToHeader(h.get());
        return CPayload(std::move(h));
    };
    Send(MSG(0, WM_FAX_HEADER, 0, header(1)));
    Send(MSG(0, WM_FAX_HEADER, 777, header(2)));
    Send(MSG(0, WM_FAX_HEADER, 888, 0)); // the end of a status query
    // Kept, with one message to the frame to store them.
    EXPECT_TRUE(m_view.calls.isEmpty());
    // Three headers lead to one posted message, not three. The null header takes its place in the
    // queue like the others, so the end of a query cannot overtake the headers before it.
    EXPECT_EQ(m_ui.posted, std::vector<UINT>{CMainFrameController::WM_STORE_FAX_HEADERS});
    // The receive connection's pacing mark is no reason to store them yet.
    MSG mark(0, CWindowPostFlow::WM_POST_FLOW_MARK, 0, 0);
    EXPECT_FALSE(m_frame.HandleMessage(mark));
    EXPECT_TRUE(m_view.calls.isEmpty());
    // A fax reported after them finds them handled.
    Send(MSG(0, WM_RECV_THREAD_MSG, RECV_EVENT_FAX, MakePayload<FAX_HEADER>()));
    EXPECT_EQ(m_view.calls,
              (QStringList{u"header 0 1"_qs,
                           u"header 777 2"_qs,
                           u"header 888 -1"_qs,
                           u"newfax 1 1"_qs}));

    // The message posted earlier comes now: it stores what came since. Its successor is
    // posted only with the next header after it.
    m_view.calls.clear();
    // The fax report has emptied the queue, but the message posted for it is still on its way.
    // This header relies on that message, so the count of posted messages stays at one.
    Send(MSG(0, WM_FAX_HEADER, 0, header(3)));
    EXPECT_EQ(m_ui.posted.size(), 1u);
    Send(MSG(0, CMainFrameController::WM_STORE_FAX_HEADERS, 0, 0));
    EXPECT_EQ(m_view.calls, QStringList{u"header 0 3"_qs});
    // The earlier message has arrived by now, so a new one is needed. Without it this header would
    // wait until some other message or command happened to empty the queue.
    Send(MSG(0, WM_FAX_HEADER, 0, header(4)));
    EXPECT_EQ(m_ui.posted.size(), 2u);
    // A command, and the window's end, also come after them.
    m_view.calls.clear();
    m_frame.OnCommand(CMainFrameController::ID_SHOW_HIDE);
    EXPECT_EQ(m_view.calls, QStringList{u"header 0 4"_qs});
    // Still waiting when the window goes. OnDestroy has to hand it to the view, or the report
    // would be lost with the controller.
    Send(MSG(0, WM_FAX_HEADER, 0, header(5)));
    m_frame.OnDestroy();
    EXPECT_EQ(m_view.calls, (QStringList{u"header 0 4"_qs, u"header 0 5"_qs}));
}

TEST_F(MainFrameControllerTest, AReportThatComesWhileOneWaitsIsAppliedAfterThoseBeforeIt)
{
    m_ui.canPost = true;
    const auto header = [](int taskId) {
        CFaxRecord record;
        record.m_TaskId = taskId;
        auto h = std::make_unique<FAX_HEADER>();
        record.ToHeader(h.get());
        return CPayload(std::move(h));
    };
    // Handling the first report runs a loop of its own (a box, say); a newer report of a fax
    // comes meanwhile, with the message to store it and a command.
    m_view.whileHandling = [&] {
        // These calls arrive while the first header is still being handled and header 2 waits
        // behind it. The store message and the command would each normally empty the queue; here
        // they must not bring header 3 forward, or the older report of the fax would be applied
        // last.
        Send(MSG(0, WM_FAX_HEADER, 777, header(3)));
        Send(MSG(0, CMainFrameController::WM_STORE_FAX_HEADERS, 0, 0));
        m_frame.OnCommand(CMainFrameController::ID_SHOW_HIDE);
    };
    Send(MSG(0, WM_FAX_HEADER, 0, 0));
    Send(MSG(0, WM_FAX_HEADER, 777, header(2)));
    Send(MSG(0, CMainFrameController::WM_STORE_FAX_HEADERS, 0, 0));
    EXPECT_EQ(m_view.calls,
              (QStringList{u"header 0 -1"_qs, u"header 777 2"_qs, u"header 777 3"_qs}));
}

TEST_F(MainFrameControllerTest, OpenFromShareStartsTheViewerOrSaysItCouldNot)
{
    CMessageBoxSpy boxes;
    // With no share mounted, the dialog starts in the client's data folder.
    const QString pick = u"pick *.tif "_qs + m_folder.path() + u" Fax Share"_qs;
    const QString viewer = m_install.file(u"Lintrel"_qs);
    m_frame.OnCommand(CMainFrameController::ID_OPEN_FROM_SHARE);
    EXPECT_EQ(m_ui.calls, QStringList{pick}); // cancelled: nothing started

    m_ui.calls.clear();
    // The viewer is started from the install folder with the picked path followed by /view. Since
    // the start fails here, one box names the program that could not be run.
    m_ui.picked = u"/srv/share/in 1.tif"_qs;
    m_ui.launchOk = false;
    m_frame.OnCommand(CMainFrameController::ID_OPEN_FROM_SHARE);
    EXPECT_EQ(m_ui.calls,
              (QStringList{pick, u"launch "_qs + viewer + u" /srv/share/in 1.tif /view"_qs}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Lintrel excute failed - "_qs + viewer + u"!"_qs);
    EXPECT_EQ(boxes.Calls()[0].caption, QString());

    // With the server's share mounted by GVfs (where Save to share writes), the dialog starts
    // there.
    TempFolder runtime;
    // The environment and the client context belong to the whole process, so both old values are
    // kept and put back before the final comparison, for the sake of later tests.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString savedServer = ClientContext::Instance().CurrentServerAddress();
    // The name carries capitals and a port on purpose. The mounted folder is named after the
    // server in lower case without the port, so FaxBox:4500 has to lead to server=faxbox.
    ClientContext::Instance().SetCurrentServerAddress(u"FaxBox:4500"_qs);
    const QString share = runtime.file(u"gvfs/smb-share:server=faxbox,share=faxshare/"_qs);
    ASSERT_TRUE(QDir().mkpath(share));
    m_ui.calls.clear();
    m_ui.picked.clear();
    m_frame.OnCommand(CMainFrameController::ID_OPEN_FROM_SHARE);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    ClientContext::Instance().SetCurrentServerAddress(savedServer);
    EXPECT_EQ(m_ui.calls, QStringList{u"pick *.tif "_qs + share + u" Fax Share"_qs});
}

TEST_F(MainFrameControllerTest, TrayAndToastClicks)
{
    using C = CMainFrameController;
    // For the tray, w is the icon's id and l the mouse message; for a toast, w is its mode. With 2
    // unread of which 1 is the user's own, the click posts 1101; with none of its own, it posts
    // 1105. With nothing unread, the tray click only brings the window forward, while the fax
    // toast still posts 1101.
    struct Case
    {
        const char *name;
        UINT message;
        WPARAM w;
        LPARAM l;
        int unread, myUnread;
        QStringList view;
        QStringList ui;
    };
    const QStringList front{u"front"_qs};
    const Case cases[] = {
        {"tray of another id", C::WM_TRAY_CALLBACK, 1003, C::WM_LBUTTONDOWN, 1, 1, {}, {}},
        {"tray left, nothing unread", C::WM_TRAY_CALLBACK, 1117, C::WM_LBUTTONDOWN, 0, 0, {}, front},
        {"tray left, own unread",
         C::WM_TRAY_CALLBACK,
         1117,
         C::WM_LBUTTONDOWN,
         2,
         1,
         {u"cmd 1101"_qs},
         front},
        {"tray left, public unread",
         C::WM_TRAY_CALLBACK,
         1117,
         C::WM_LBUTTONDOWN,
         2,
         0,
         {u"cmd 1105"_qs},
         front},
        {"tray right", C::WM_TRAY_CALLBACK, 1117, C::WM_RBUTTONDOWN, 0, 0, {}, {u"traymenu"_qs}},
        {"toast call", C::WM_TOAST_CLICK, 2, 0, 0, 0, {u"cmd 1114"_qs}, {}},
        {"toast fax, none unread", C::WM_TOAST_CLICK, 1, 0, 0, 0, {u"cmd 1101"_qs}, front},
        {"toast fax, public unread", C::WM_TOAST_CLICK, 1, 0, 1, 0, {u"cmd 1105"_qs}, front},
        {"toast outbox", C::WM_TOAST_CLICK, 3, 0, 0, 0, {u"cmd 1102"_qs}, front},
        {"toast other", C::WM_TOAST_CLICK, 0, 0, 0, 0, {}, front},
    };
    // Runs the whole table twice, the second time with the windows held. Send still expects each
    // message to be claimed as handled, so a held click is swallowed and not passed on.
    for (bool held : {false, true}) {
        // While a wait holds the windows, no click posts a command or opens the menu.
        m_ui.held = held;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ""));
            m_ui.calls.clear();
            m_view.calls.clear();
            m_view.unread = c.unread;
            m_view.myUnread = c.myUnread;
            Send(MSG(0, c.message, c.w, c.l));
            EXPECT_EQ(m_view.calls, held ? QStringList() : c.view);
            EXPECT_EQ(m_ui.calls, held ? QStringList() : c.ui);
        }
    }
}

} // namespace
