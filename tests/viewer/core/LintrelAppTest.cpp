/*
 * Runs the viewer's application object inside the test process, with a fake host and a fake frame
 * in place of its windows and with spies for message boxes and the file picker. InitInstance turns
 * the command line into a language, a mode and, for a print, an offer to merge with a listed
 * draft; the host logs its calls in order, and the tests compare that log. Named mutexes and
 * shared blocks are real, so the objects that hold them must stay in scope while a test relies on
 * them. A merge needs the draft registered and the box's answer queued before InitInstance runs.
 */
#include "viewer/core/LintrelApp.h"
#include "viewer/core/ViewerFrame.h"

#include "common/GlobalUserInfo.h"
#include "common/HandOverBlock.h"
#include "platform/kernel/NamedMutex.h"
#include "platform/kernel/SharedBlock.h"
#include "platform/messages/MessageWindow.h"
#include "platform/ui/FilePickerSpy.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/support/TempFolder.h"

#include "ViewerTestApp.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {

class FakeFrame : public IViewerFrame
{
public:
    HWND GetSafeHwnd() const override { return 0x7000; }
    bool AppendPrintedFile(const QString &path) override
    {
        // Recorded before the answer is given, so a refused append still shows which path reached
        // the frame.
        m_appended.push_back(path);
        return m_appends;
    }
    void BringToFront() override { ++m_broughtToFront; }

    bool m_appends = true;
    QStringList m_appended;
    int m_broughtToFront = 0;
};

// Keeps its calls in one list, so that comparing the list checks their order and also that nothing
// else was called. Sleeps go to a list of their own and do not disturb that comparison.
class FakeHost : public ILintrelHost
{
public:
    void SetLanguage(int lcid) override
    {
        m_log << QStringLiteral("language %1").arg(lcid);
        // Loads the 1033 strings whatever language was asked for, because the tests compare
        // English texts even after a start with 3082.
        LoadAppStrings(BuildBinFolder(), QStringLiteral("Lintrel"), 1033);
    }
    void RunOptionDialog(CViewerCommandLine::OptionDialog dialog) override
    {
        m_log << QStringLiteral("option dialog %1").arg(int(dialog));
    }
    IViewerFrame *CreateMainFrame(CLintrelApp &app) override
    {
        m_log << QStringLiteral("frame mode %1 file %2 printed %3")
                     .arg(app.m_nViewerMode)
                     .arg(app.m_cmdInfo.FileName())
                     .arg(app.m_bPrintedContent);
        // The frame stays a member of the host and the app gets a plain pointer to it; null makes
        // InitInstance return false.
        return m_frameFails ? nullptr : &m_frame;
    }
    void ShowBalloon(UINT iconId, const QString &title, const QString &text) override
    {
        m_log << QStringLiteral("balloon %1 %2 / %3").arg(iconId).arg(title, text);
    }
    void DeleteBalloon() override { m_log << QStringLiteral("balloon deleted"); }
    bool SendMergePrint(HWND target, LRESULT *result) override
    {
        // What the draft would find in block 0 when the message reaches it.
        m_log << QStringLiteral("send %1 block0 %2").arg(target).arg(CHandOverBlock::Load(0));
        *result = m_sendResult;
        return m_sendDelivered;
    }
    // Notes the wait instead of waiting, so ten tries of 1000 ms cost the test no time.
    void Sleep(DWORD milliseconds) override { m_sleeps.push_back(milliseconds); }

    QStringList m_log;
    std::vector<DWORD> m_sleeps;
    FakeFrame m_frame;
    bool m_frameFails = false;
    bool m_sendDelivered = true;
    LRESULT m_sendResult = 1;
};

// A draft viewer of this process: a top-level window entered in the session's registry.
class DraftWindow : public CMessageWindow
{
public:
    DraftWindow() { CreateHandle(true); }
    ~DraftWindow() override { DestroyHandle(); }

protected:
    // Merges do not arrive here: the fake host answers SendMergePrint itself. The window is needed
    // for its live handle.
    LRESULT WindowProc(MSG &) override { return 0; }
};

// The host and both folders are members, while the tests keep their apps as locals, so an app is
// gone before the host it was built with.
class LintrelAppTest : public PrivateRuntimeFolder
{
protected:
    void SetUp() override
    {
        PrivateRuntimeFolder::SetUp();
        ViewerTestApp();
        ASSERT_TRUE(m_home.isValid());
        // The blanks and the é make the print tests also show that the name survives both the
        // command line and the shared block.
        m_printed = m_home.file(u"Printed job 1 é.tif"_qs);
        ASSERT_TRUE(m_home.write(u"Printed job 1 é.tif"_qs, "II*\0"));
    }

    // Apps made in one test share the host, so its log runs on from one app to the next unless the
    // test clears it.
    std::unique_ptr<CLintrelApp> Make(const QString &line)
    {
        return std::make_unique<CLintrelApp>(m_host, m_install.path(), m_home.path(), line);
    }

    QString PrintLine() const { return m_printed + u" /print"_qs; }

    TempFolder m_install; // the programs
    TempFolder m_home;    // the data folder
    QString m_printed;
    FakeHost m_host;
    CMessageBoxSpy m_boxes;
};

TEST(LintrelVersion, VersionText)
{
    EXPECT_EQ(CLintrelApp::FileVersionText(u"1, 0, 2, 7"_qs), u"1.0.2.7"_qs);
    EXPECT_FALSE(CLintrelApp::GetFileVersionString().contains(u' '));
}

TEST_F(LintrelAppTest, OptionDialogsRunAndEnd)
{
    auto app = Make(u"setscan"_qs);
    // False means that there is no main window to run; the log below shows the dialog but no
    // frame.
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(m_host.m_log,
              (QStringList{u"language 1033"_qs,
                           QStringLiteral("option dialog %1").arg(CViewerCommandLine::ScanOptions)}));
}

TEST_F(LintrelAppTest, OpensTheFileInItsModeWithTheLanguageOfTheOptions)
{
    ASSERT_TRUE(m_home.write(u"UserSetting.ini"_qs, "[ProgramOptions]\r\nUserLanguage=3082\r\n"));
    // The mode word matches without regard to case, giving mode 3, while the path keeps its
    // capitals.
    auto app = Make(u"/home/u/A.TIF /Reply"_qs);
    EXPECT_TRUE(app->InitInstance());
    EXPECT_EQ(m_host.m_log,
              (QStringList{u"language 3082"_qs, u"frame mode 3 file /home/u/A.TIF printed 0"_qs}));
    EXPECT_EQ(app->m_pMainFrame, &m_host.m_frame);

    m_host.m_frameFails = true;
    EXPECT_FALSE(Make(u"/home/u/none.tif"_qs)->InitInstance());
}

TEST_F(LintrelAppTest, PrintWithoutDraftOpensThePrintedFileToSend)
{
    auto app = Make(PrintLine());
    ASSERT_TRUE(app->InitInstance());
    // Comparing the whole log also proves that no merge was sent.
    EXPECT_EQ(
        m_host.m_log,
        (QStringList{u"language 1033"_qs,
                     u"balloon 2002 Orvane Printer Message / Format converting, please wait ..."_qs,
                     u"frame mode 5 file "_qs + m_printed + u" printed 1"_qs}));
    EXPECT_EQ(m_boxes.Count(), 0u);
    // No sleep means that the print mutex was obtained at the first try.
    EXPECT_TRUE(m_host.m_sleeps.empty());
    // The mutex is held until the frame has been set up in its mode.
    EXPECT_TRUE(app->HoldsPrintMutex());
    EXPECT_TRUE(NamedMutex::IsHeld(u"OrvaneViewerPrint"_qs));
    app->ReleasePrintMutex();
    EXPECT_FALSE(NamedMutex::IsHeld(u"OrvaneViewerPrint"_qs));
    EXPECT_TRUE(QFile::exists(m_printed));
}

TEST_F(LintrelAppTest, PrintIntoADraftThatTakesThePages)
{
    DraftWindow draft;
    // The shared list lasts only while some object holds it, so this one must live until
    // InitInstance has looked for a draft.
    CPrintMergeList drafts;
    ASSERT_TRUE(drafts.Register(draft.GetSafeHwnd()));
    m_boxes.QueueAnswer(IDYES);

    auto app = Make(PrintLine());
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(app->m_nViewerMode, VIEWER_MODE_MERGE);
    ASSERT_EQ(m_boxes.Count(), 1u);
    const CMessageBoxSpy::Call box = m_boxes.Calls()[0];
    EXPECT_EQ(box.owner, draft.GetSafeHwnd());
    EXPECT_EQ(box.text,
              u"A draft found. Would you like to add the printed content to the draft?"_qs);
    EXPECT_EQ(box.caption, u"Orvane Message"_qs);
    // MB_DEFBUTTON2 makes No the default, so a stray Enter does not merge the print.
    EXPECT_EQ(box.flags, MB_YESNO | MB_DEFBUTTON2 | MB_ICONINFORMATION | MB_TOPMOST);
    // Block 0 already holds the path when the message is sent, so the save has to come before the
    // send. Neither a balloon nor a frame appears, since this viewer ends after the merge.
    EXPECT_EQ(
        m_host.m_log,
        (QStringList{u"language 1033"_qs,
                     QStringLiteral("send %1 block0 %2").arg(draft.GetSafeHwnd()).arg(m_printed)}));
    // The draft has the pages: the printed file goes.
    EXPECT_FALSE(QFile::exists(m_printed));
}

TEST_F(LintrelAppTest, PrintKeepsItsFileWhenTheDraftDoesNotTakeIt)
{
    DraftWindow draft;
    CPrintMergeList drafts;
    ASSERT_TRUE(drafts.Register(draft.GetSafeHwnd()));
    struct Case
    {
        bool delivered;
        LRESULT result;
    };
    // Only a delivered message answered with exactly 1 counts as taken. The cases are a refusal
    // (0), a message that was not delivered, and a delivered answer of 2, which is nonzero but
    // still no success.
    for (const Case c : {Case{true, 0}, Case{false, 0}, Case{true, 2}}) {
        // Without this, the last entry could be one left by an earlier pass and the check below
        // would prove nothing.
        m_host.m_log.clear();
        m_host.m_sendDelivered = c.delivered;
        m_host.m_sendResult = c.result;
        m_boxes.QueueAnswer(IDYES);
        auto app = Make(PrintLine());
        ASSERT_TRUE(app->InitInstance());
        // The viewer falls back to sending the printed pages itself.
        EXPECT_EQ(m_host.m_log.last(), u"frame mode 5 file "_qs + m_printed + u" printed 1"_qs);
        EXPECT_EQ(app->m_hMergeTarget, 0);
        EXPECT_TRUE(QFile::exists(m_printed));
    }
}

TEST_F(LintrelAppTest, PrintDeclinedOrWithADeadDraftSendsItself)
{
    HWND dead = 0;
    {
        DraftWindow gone;
        // The handle is copied out and the window destroyed at the end of this block, which leaves
        // a number without a window.
        dead = gone.GetSafeHwnd();
    }
    DraftWindow draft;
    CPrintMergeList drafts;
    ASSERT_TRUE(drafts.Register(draft.GetSafeHwnd()));
    // Registering puts an entry in front, so the dead handle, entered last, is the first one the
    // lookup meets.
    ASSERT_TRUE(drafts.Register(dead));

    m_boxes.QueueAnswer(IDNO);
    auto app = Make(PrintLine());
    ASSERT_TRUE(app->InitInstance());
    // The dead draft was passed over (and its entry removed); the live one was asked.
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].owner, draft.GetSafeHwnd());
    EXPECT_EQ(app->m_nViewerMode, VIEWER_MODE_SEND);
    EXPECT_EQ(app->m_hMergeTarget, 0);
    EXPECT_TRUE(QFile::exists(m_printed));
}

TEST_F(LintrelAppTest, PrintGoesOnWithoutTheMutexAfterTenTries)
{
    NamedMutex other(u"OrvaneViewerPrint"_qs);
    ASSERT_TRUE(other.TryLock());
    auto app = Make(PrintLine());
    ASSERT_TRUE(app->InitInstance());
    // Parentheses give ten elements of 1000; braces would give the two values 10 and 1000.
    EXPECT_EQ(m_host.m_sleeps, std::vector<DWORD>(10, 1000));
    EXPECT_FALSE(app->HoldsPrintMutex());
    EXPECT_EQ(app->m_nViewerMode, VIEWER_MODE_SEND);
}

TEST_F(LintrelAppTest, MergePrintAnswersOneOnlyAfterAppending)
{
    auto app = Make(QString());
    FakeFrame frame;
    // Nothing in the block: nothing to append.
    EXPECT_EQ(app->OnMergePrint(frame, 0), 0);
    EXPECT_TRUE(frame.m_appended.isEmpty());

    // The block lasts as long as its writer, so this object has to stay in scope for both calls
    // that follow.
    CHandOverBlock printer;
    ASSERT_TRUE(printer.Save(m_printed, 0));
    frame.m_appends = false;
    EXPECT_EQ(app->OnMergePrint(frame, 0), 0);
    // One entry also confirms that the earlier call on the empty block never reached the frame.
    EXPECT_EQ(frame.m_appended, QStringList{m_printed});
    EXPECT_EQ(frame.m_broughtToFront, 0);

    frame.m_appends = true;
    EXPECT_EQ(app->OnMergePrint(frame, 0), 1);
    EXPECT_EQ(frame.m_broughtToFront, 1);
    EXPECT_TRUE(app->m_bPrintedContent);
    EXPECT_EQ(m_host.m_log.last(), u"balloon deleted"_qs);
}

TEST_F(LintrelAppTest, HandOverBlocksHoldBoundedPathsAsLongAsTheWriter)
{
    auto app = Make(QString());
    const QString path = u"/home/u/FaxFiles/Temp/FAX00000001 é 传真.tif"_qs;
    ASSERT_TRUE(app->SaveGlobalMemString(path, -5));
    // The number becomes part of the block's name, minus sign included, which is how another
    // process finds it.
    EXPECT_TRUE(SharedBlock::Exists(u"ORVANEGLOBALMEM-5"_qs));
    EXPECT_EQ(CLintrelApp::LoadGlobalMemString(-5), path);

    // A shorter path leaves no tail of the longer one.
    ASSERT_TRUE(app->SaveGlobalMemString(u"/a"_qs, -5));
    EXPECT_EQ(CLintrelApp::LoadGlobalMemString(-5), u"/a"_qs);

    // 259 characters fit; 260 are refused and leave the block as it was.
    const QString longest(259, u'x');
    EXPECT_TRUE(app->SaveGlobalMemString(longest, -5));
    EXPECT_EQ(CLintrelApp::LoadGlobalMemString(-5), longest);
    EXPECT_FALSE(app->SaveGlobalMemString(QString(260, u'y'), -5));
    EXPECT_EQ(CLintrelApp::LoadGlobalMemString(-5), longest);

    // Another number gets a block of its own.
    ASSERT_TRUE(app->SaveGlobalMemString(u"/b"_qs, 0));
    EXPECT_EQ(CLintrelApp::LoadGlobalMemString(0), u"/b"_qs);
    EXPECT_EQ(CLintrelApp::LoadGlobalMemString(-5), longest);

    // A number under which nothing was saved reads as an empty string.
    EXPECT_EQ(CLintrelApp::LoadGlobalMemString(42), QString());
    // The app holds the blocks it wrote; ending it lets them go, and the path can no longer be
    // read.
    app->ExitInstance();
    EXPECT_FALSE(SharedBlock::Exists(u"ORVANEGLOBALMEM-5"_qs));
    EXPECT_EQ(CLintrelApp::LoadGlobalMemString(-5), QString());
}

TEST_F(LintrelAppTest, ReadsTheUserBlockOfTheClient)
{
    QByteArray record;
    EXPECT_FALSE(CLintrelApp::ReadUserInfo(&record));

    CGlobalUserInfo client;
    ASSERT_TRUE(client.Save(CGlobalUserInfo::MakeRecord(u"Zoë"_qs)));
    ASSERT_TRUE(CLintrelApp::ReadUserInfo(&record));
    ASSERT_EQ(record.size(), 2048);
    EXPECT_EQ(CGlobalUserInfo::UserName(record), u"Zoë"_qs);
    client.Close();
    EXPECT_FALSE(CLintrelApp::ReadUserInfo(&record));

    // A name that fills the block to its end is read no further.
    QByteArray full(2048, 'A');
    // Two bytes of 0x41 make one unit 0x4141. The 2048 bytes hold 1024 such units and no zero, and
    // the name stops at 1022 of them.
    EXPECT_EQ(CGlobalUserInfo::UserName(full), QString(1022, QChar(0x4141)));
}

TEST_F(LintrelAppTest, OpenStartsOneViewerPerFile)
{
    // An install folder whose "Lintrel" notes its argument and where it runs.
    const QString script = u"#!/bin/sh\nprintf '%s %s\\n' \"$PWD\" \"$1\" >> \""_qs + m_home.path()
                           + u"started\"\n"_qs;
    ASSERT_TRUE(m_install.write(u"Lintrel"_qs, script.toUtf8()));
    // The script must be executable, or the starts would fail with a notice instead of writing
    // their lines.
    QFile::setPermissions(m_install.file(u"Lintrel"_qs),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CFilePickerSpy picker;
    picker.QueueFiles({u"/home/u/a b.tif"_qs, u"/home/u/c.fax"_qs});

    auto app = Make(QString());
    app->OnFileOpen();
    ASSERT_EQ(picker.FileRequests().size(), 1u);
    EXPECT_TRUE(picker.FileRequests()[0].multiSelect);
    // The filter is pairs of shown text and pattern, separated by | and closed by ||.
    EXPECT_EQ(picker.FileRequests()[0].filter,
              u"*.tif;*.fax|*.tif;*.fax|*.fax|*.fax|*.tif|*.tif||"_qs);
    QDeadlineTimer deadline(20000);
    // The viewers run on their own after OnFileOpen returns, so the test polls for two finished
    // lines; after 20 s it goes on and the checks below fail instead of hanging.
    while (m_home.read(u"started"_qs).count('\n') < 2 && !deadline.hasExpired())
        QThread::msleep(20);
    const QByteArray started = m_home.read(u"started"_qs);
    // Drops the folder's closing slash, which $PWD does not have.
    const QByteArray from = QFile::encodeName(m_install.path().chopped(1));
    EXPECT_TRUE(started.contains(from + " /home/u/a b.tif\n")) << started.constData();
    // The two programs may write in either order, so each line is looked for by itself.
    EXPECT_TRUE(started.contains(from + " /home/u/c.fax\n"));
    EXPECT_EQ(m_boxes.Count(), 0u);

    // Without the program every start fails, each with its notice.
    QFile::remove(m_install.file(u"Lintrel"_qs));
    app->OpenInNewViewers({u"/x.tif"_qs, u"/y.tif"_qs});
    ASSERT_EQ(m_boxes.Count(), 2u);
    EXPECT_EQ(m_boxes.Calls()[0].text,
              u"Lintrel excute failed - "_qs + m_install.path() + u"Lintrel!"_qs);
    EXPECT_EQ(m_boxes.Calls()[0].caption, QString());
}

} // namespace
