/*
 * Drives a CSysUpgrade through its public handlers with fakes in place of the window, the message
 * boxes, the upload worker and the command connection. Make() wires these into the services struct
 * and calls OnInitDialog, so a test starts with a filled path box. An upload is OnStart, then
 * worker reports handed in by OnMessage, or OnDestroy to close early; a reboot is OnReboot with a
 * queued answer to its question. The fakes write into members of the fixture, which outlive the
 * dialog logic, so results can be checked after the handlers return. Two temporary folders keep
 * the packages apart from what gets unpacked.
 */
#include "AdminTestViews.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/SysUpgrade.h"
#include "tests/support/GzipPackage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A window made of plain fields. The tests read them to see what the logic displayed and write
// them to act as the user, for example by putting another file in m_path before OnStart.
class UpgradeView : public CRecordingView<ISysUpgradeView>
{
public:
    QString PathText() const override { return m_path; }
    void SetPathText(const QString &path) override { m_path = path; }
    void SetLabel(const QString &text) override { m_label = text; }
    void SetProgress(int percent) override { m_progress = percent; }
    QString BrowseImage(const QString &folder) override
    {
        // Keeps the folder it was asked to open in, so a test can check where browsing begins, and
        // returns whatever answer the test prepared.
        m_browsedIn = folder;
        return m_browseAnswer;
    }
    QString m_path, m_label, m_browsedIn, m_browseAnswer;
    // Starts at -1, which no percentage equals, so a reported 0 would differ from no report at
    // all.
    int m_progress = -1;
};

// What the fake worker was asked to do. It lives in the fixture because the worker itself is moved
// into the CSysUpgrade and a test keeps no pointer to it.
struct UploadLog
{
    QStringList started;
    HWND owner = 0;
    int stops = 0;
    // Set before OnStart to make the worker's Start return false.
    bool refuseStart = false;
};

// A worker that sends nothing and has no thread. It notes each call in the shared log, and the
// test plays its progress and end reports by passing messages to OnMessage. The log is held by
// reference and must outlive the worker.
class FakeUpload : public IAdminUpload
{
public:
    explicit FakeUpload(UploadLog &log)
        : m_log(log)
    {}
    bool Start(const QString &imagePath, HWND owner) override
    {
        // Logged before the result is decided, so a refused start also appears in the list.
        m_log.started.append(imagePath);
        m_log.owner = owner;
        return !m_log.refuseStart;
    }
    bool Stop(DWORD) override
    {
        ++m_log.stops;
        return true;
    }

private:
    UploadLog &m_log;
};

// Sets only the wait for a synchronous answer. The remaining timings, stopBoundMs among them, keep
// their defaults, and RebootRequest compares against that default.
AdminTimings UpgradeTimings()
{
    AdminTimings t;
    t.syncWaitMs = 200;
    return t;
}

class SysUpgradeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadClientStrings();
        // A recognisable number for the window handle. UploadSucceeds expects the worker to
        // receive the same 777 as its owner.
        view.m_handle = 777;
        // The image sits where the dialog looks by default, so OnStart works without any path
        // being typed. Its content, 5000 times the letter i, is what must come out of the
        // unpacking.
        ASSERT_TRUE(program.write(QStringLiteral("Update/SvrUpdate.img"),
                                  GzipPackage(QByteArray(5000, 'i'))));
    }

    // Builds the logic under test from the fixture's current state and runs OnInitDialog. The
    // lambdas capture the fixture and read offline and codes when they are called, not here, so a
    // value set after Make() but before the handler still counts.
    std::unique_ptr<CSysUpgrade> Make()
    {
        SysUpgradeServices s;
        s.programFolder = program.path();
        s.tempFolder = temp.path();
        s.offline = [this] { return offline; };
        s.connection = [this] {
            auto c = std::make_unique<CFakeCommandConnection>();
            // A bare pointer, because ownership goes to the caller. The tests only count these
            // entries and never follow them, since the connection may be gone by then.
            connections.push_back(c.get());
            // Each entry of codes becomes one scripted reply, in order. The value 1 is taken out
            // of the range of real codes to mean that no reply comes: {1} queues a silence,
            // {65535} queues that code.
            for (intptr_t code : codes)
                code == 1 ? c->QueueSilence() : c->QueueCode(code);
            return c;
        };
        s.upload = std::make_unique<FakeUpload>(uploads);
        auto upgrade = std::make_unique<CSysUpgrade>(view, boxes, std::move(s), UpgradeTimings());
        upgrade->OnInitDialog();
        return upgrade;
    }
    // What is left in the temporary folder.
    QStringList TempEntries() const
    {
        // Hidden and System widen the listing so that nothing left behind is missed. System is
        // also what makes Qt list a link whose target does not exist, which
        // ImageGoesToAFreshOwnerOnlyFolder relies on.
        return QDir(temp.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    // A message as the dialog's loop would deliver it. The window handle and lParam are 0; only
    // the message number and wParam vary in these tests.
    static MSG Msg(UINT message, WPARAM wParam = 0) { return MSG(0, message, wParam, LPARAM(0)); }

    TempFolder program;
    TempFolder temp;
    UpgradeView view;
    CScriptedMessageSink boxes;
    UploadLog uploads;
    bool offline = false;
    // Used by the factory in Make() for every connection it creates.
    std::vector<intptr_t> codes; // the RESET_SYSTEM answer; 1 stands for silence
    std::vector<CFakeCommandConnection *> connections;
};

TEST_F(SysUpgradeTest, DefaultPathAndBrowse)
{
    auto upgrade = Make();
    EXPECT_EQ(view.m_path, program.path() + QStringLiteral("Update/SvrUpdate.img"));
    // An empty answer from the browse step means no file was chosen, so the path in the box must
    // stay as it was.
    view.m_browseAnswer.clear();
    upgrade->OnBrowse();
    EXPECT_EQ(view.m_browsedIn, program.path() + QStringLiteral("Update/"));
    EXPECT_EQ(view.m_path, program.path() + QStringLiteral("Update/SvrUpdate.img"));
    view.m_browseAnswer = QStringLiteral("/media/x.img");
    upgrade->OnBrowse();
    EXPECT_EQ(view.m_path, QStringLiteral("/media/x.img"));
}

// A package that cannot be unpacked must stop the process before the worker is reached, and must
// not leave a partial image in the temporary folder.
TEST_F(SysUpgradeTest, UnpackFailureStartsNothing)
{
    auto upgrade = Make();
    // One case has bytes that are no package, the other has no bytes at all. The same CSysUpgrade
    // handles both in turn, so a failed attempt must leave it ready for the next.
    for (const char *content : {"not a package", ""}) {
        boxes.Clear();
        ASSERT_TRUE(program.write(QStringLiteral("bad.img"), QByteArray(content)));
        view.m_path = program.file(QStringLiteral("bad.img"));
        upgrade->OnStart();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Update failed: File error"));
        EXPECT_EQ(boxes.Boxes()[0].flags, MB_ICONERROR);
    }
    // A path with no file behind it. The checks that follow cover all three attempts together: the
    // upload log was never written and the temporary folder is still empty.
    view.m_path = program.file(QStringLiteral("absent.img"));
    upgrade->OnStart();
    EXPECT_TRUE(uploads.started.isEmpty());
    EXPECT_FALSE(upgrade->Uploading());
    EXPECT_TRUE(TempEntries().isEmpty());
}

TEST_F(SysUpgradeTest, UploadSucceeds)
{
    auto upgrade = Make();
    upgrade->OnStart();
    // Read while the upload is running, because the image and its folder are removed once the end
    // is reported.
    const QString image = upgrade->TempPath();
    // Comparing the whole list proves two things at once: there was exactly one start, and it was
    // given the unpacked image and not the package from the path box.
    ASSERT_EQ(uploads.started, QStringList{image});
    EXPECT_EQ(uploads.owner, HWND(777));
    QFile unpacked(image);
    ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
    EXPECT_EQ(unpacked.readAll(), QByteArray(5000, 'i'));
    EXPECT_EQ(view.m_label, QStringLiteral("Uploading......"));
    // Both buttons are off while the worker runs, so that neither a second upload nor a reboot can
    // be begun in the middle of one. They come back on after the end report.
    EXPECT_FALSE(view.m_enabled[ISysUpgradeView::kStart]);
    EXPECT_FALSE(view.m_enabled[ISysUpgradeView::kReboot]);
    EXPECT_TRUE(upgrade->Uploading());

    upgrade->OnMessage(Msg(WM_UPGRADE_PROGRESS, 42));
    EXPECT_EQ(view.m_progress, 42);
    // A wParam of 0 is the success value. Only this end closes the dialog with IDOK; UploadFails
    // covers the other values.
    upgrade->OnMessage(Msg(WM_UPGRADE_DONE, 0));
    EXPECT_TRUE(TempEntries().isEmpty());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral("The upload has completed.  Please allow the server an additional 3 "
                             "minutes for the upgrade to finalize.  Do not power down.  The server "
                             "will restart services automatically."));
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_OK);
    EXPECT_TRUE(view.m_enabled[ISysUpgradeView::kStart]);
    EXPECT_TRUE(view.m_enabled[ISysUpgradeView::kReboot]);
    EXPECT_EQ(view.m_result, IDOK);
}

// Another user of the temporary folder cannot foresee the image's name: a planted file (or a
// link) under the old fixed name is neither uploaded nor touched, each start unpacks into a
// fresh folder, and that folder is its owner's only.
TEST_F(SysUpgradeTest, ImageGoesToAFreshOwnerOnlyFolder)
{
    ASSERT_TRUE(temp.write(QStringLiteral("orvane_update.tmp"), QByteArray("planted")));
    // The link points to a file that does not exist. If anything wrote through it, "victim" would
    // appear in the program folder, and the check near the end would see it. Its name shares the
    // prefix of the real folders.
    ASSERT_TRUE(QFile::link(program.file(QStringLiteral("victim")),
                            temp.file(QStringLiteral("orvane-upgrade-link"))));
    QStringList images;
    // Two rounds are needed to show that the name changes. Each round ends with a success report,
    // so the folder of the first is already gone when the second unpacks.
    for (int i = 0; i < 2; ++i) {
        auto upgrade = Make();
        upgrade->OnStart();
        ASSERT_TRUE(upgrade->Uploading());
        // TempPath() names the image, so its parent is the folder created for this start, and the
        // parent of that must be the temporary folder. The slash is appended because temp.path()
        // ends with one.
        const QFileInfo folder(QFileInfo(upgrade->TempPath()).path());
        EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("orvane-upgrade-")));
        EXPECT_EQ(folder.path() + u'/', temp.path());
        // Masks out the owner's bits and Qt's bits for the current user, who is the owner here.
        // Nothing may remain: mode 0700 leaves an empty set, while 0750 would leave read and
        // execute for the group and fail.
        EXPECT_EQ(folder.permissions()
                      & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                          | QFile::WriteUser | QFile::ExeUser),
                  QFile::Permissions());
        images << upgrade->TempPath();
        upgrade->OnMessage(Msg(WM_UPGRADE_DONE, 0));
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_EQ(uploads.started, images);
    EXPECT_EQ(temp.read(QStringLiteral("orvane_update.tmp")), QByteArray("planted"));
    EXPECT_FALSE(QFile::exists(program.file(QStringLiteral("victim"))));
    // The two entries made by the test are all that remains. QDir sorts by name, and '-' comes
    // before '_', hence this order.
    EXPECT_EQ(TempEntries(),
              (QStringList{QStringLiteral("orvane-upgrade-link"),
                           QStringLiteral("orvane_update.tmp")}));
}

// A failed upload, or a connection that fails before the end, leaves the dialog open for
// another attempt; any end value but 0 is a failure.
TEST_F(SysUpgradeTest, UploadFails)
{
    // Two nonzero end values and one lost connection, all expected to end alike. The value 7 shows
    // that the rule is "not 0" and not "equal to 1".
    for (const MSG &end :
         {Msg(WM_UPGRADE_DONE, 1), Msg(WM_UPGRADE_DONE, 7), Msg(WM_LOGIN_THREAD_LOST)}) {
        SCOPED_TRACE(end.message * 10 + end.wParam);
        // Replacing the view wipes the buttons, label and result of the previous round. The handle
        // goes with them and has to be set again.
        view = UpgradeView();
        view.m_handle = 777;
        boxes.Clear();
        auto upgrade = Make();
        upgrade->OnStart();
        upgrade->OnMessage(end);
        EXPECT_TRUE(TempEntries().isEmpty());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Upload failed"));
        EXPECT_EQ(boxes.Boxes()[0].flags, MB_OK);
        EXPECT_TRUE(view.m_enabled[ISysUpgradeView::kStart]);
        // 0 is the untouched result, so the dialog was not ended.
        EXPECT_EQ(view.m_result, 0);
        EXPECT_FALSE(upgrade->Uploading());
    }
}

// Here the unpacking succeeds and the worker then refuses. The image already exists at that point,
// so it has to be deleted on this path too, and the user gets the same text as for a bad package.
TEST_F(SysUpgradeTest, UploadThatCannotStart)
{
    uploads.refuseStart = true;
    auto upgrade = Make();
    upgrade->OnStart();
    EXPECT_FALSE(upgrade->Uploading());
    EXPECT_TRUE(TempEntries().isEmpty());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Update failed: File error"));
}

// Closing during the upload stops the worker and deletes the image; its late end changes
// nothing.
TEST_F(SysUpgradeTest, CloseDuringUpload)
{
    auto upgrade = Make();
    upgrade->OnStart();
    // Makes sure there is an image to delete; without this the empty folder checked below would
    // prove nothing.
    ASSERT_TRUE(QFile::exists(upgrade->TempPath()));
    upgrade->OnDestroy();
    EXPECT_EQ(uploads.stops, 1);
    EXPECT_TRUE(TempEntries().isEmpty());
    // Uses the success value on purpose. If the message were still handled, it would show the
    // completion box and set IDOK, and both checks below would fail.
    upgrade->OnMessage(Msg(WM_UPGRADE_DONE, 0));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(view.m_result, 0);
}

// Runs the reboot button through each outcome: blocked while offline, declined at the question,
// accepted by the server, and refused or unanswered. The table gives the user's answer, the
// server's reply and the final box.
TEST_F(SysUpgradeTest, Reboot)
{
    const struct
    {
        const char *name;
        bool offline;
        int answer;
        intptr_t code; // 1: no reply
        // nullptr means that no box follows the question.
        const char *box;
        UINT flags;
    } cases[] = {
        {"offline", true, IDYES, -1, "This feature is unavailable in offline state.", MB_OK},
        {"declined", false, IDNO, -1, nullptr, 0},
        {"ok", false, IDYES, -1, "Command success. The server will reboot now.", MB_OK},
        {"65535", false, IDYES, 65535, "Command success. The server will reboot now.", MB_OK},
        {"refused",
         false,
         IDYES,
         0,
         "Command failed. Please power off the server to reboot.",
         MB_ICONWARNING},
        {"no reply",
         false,
         IDYES,
         1,
         "Command failed. Please power off the server to reboot.",
         MB_ICONWARNING},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink drops the recorded boxes and also any queued answer that a case did not use,
        // which would otherwise answer the next case's question.
        boxes = CScriptedMessageSink();
        connections.clear();
        offline = c.offline;
        codes = {c.code};
        auto upgrade = Make();
        boxes.QueueAnswer(c.answer);
        upgrade->OnReboot();
        // The offline check comes first: the only box is the notice, the reboot question is never
        // asked and no connection is made.
        if (c.offline) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8(c.box));
            EXPECT_TRUE(connections.empty());
            continue;
        }
        ASSERT_GE(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  QStringLiteral("The server will reboot. If there are user(s) connected to the "
                                 "server, the user(s) may lose data. Do you want to continue?"));
        // With MB_DEFBUTTON2 the No button has the focus, so pressing Enter by habit does not
        // reboot the server.
        EXPECT_EQ(boxes.Boxes()[0].flags, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        // The declined case. An empty connections list shows that the connection is created only
        // after the user agrees.
        if (!c.box) {
            EXPECT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_TRUE(connections.empty());
            continue;
        }
        ASSERT_EQ(connections.size(), 1u);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[1].text, QString::fromUtf8(c.box));
        EXPECT_EQ(boxes.Boxes()[1].flags, c.flags);
    }
}

// The request itself, and the connection stopped within its bound after it.
TEST_F(SysUpgradeTest, RebootRequest)
{
    // This test builds its services by hand instead of using Make(), because it must inspect the
    // connection after the request. OnInitDialog is not called; OnReboot does not depend on it
    // here.
    boxes.QueueAnswer(IDYES);
    SysUpgradeServices s;
    s.programFolder = program.path();
    s.tempFolder = temp.path();
    s.offline = [] { return false; };
    // Declared before the CSysUpgrade, so it is destroyed after it and the forwarded calls always
    // have a target.
    const auto owned = std::make_unique<CFakeCommandConnection>();
    owned->QueueCode(-1);
    CFakeCommandConnection *used = owned.get();
    // The connection outlives the request here, so that the test can look at it afterwards.
    struct Forward : ICommandConnection
    {
        CFakeCommandConnection &c;
        explicit Forward(CFakeCommandConnection &c)
            : c(c)
        {}
        void SetOwner(HWND o) override { c.SetOwner(o); }
        void SetKeepConnect(bool k) override { c.SetKeepConnect(k); }
        void SetUploadFile(const QString &p) override { c.SetUploadFile(p); }
        BOOL SendCmd(const QString &r) override { return c.SendCmd(r); }
        EventHandle ArmWaiter() override { return c.ArmWaiter(); }
        CSendCmdThread::WaitResult FinishWait(DWORD w) override { return c.FinishWait(w); }
        bool Stop(DWORD b) override { return c.Stop(b); }
    };
    s.connection = [used] { return std::make_unique<Forward>(*used); };
    s.upload = std::make_unique<FakeUpload>(uploads);
    CSysUpgrade upgrade(view, boxes, std::move(s), UpgradeTimings());
    upgrade.OnReboot();
    EXPECT_EQ(used->Requests(),
              QStringList{QStringLiteral(
                  "<ACTION>RESET_SYSTEM</ACTION><REASON>Manual reset system</REASON>")});
    EXPECT_EQ(used->StopCount(), 1);
    // The stop must carry the configured bound, so that a connection which does not end cannot
    // hold the dialog for longer than intended.
    EXPECT_EQ(used->LastStopBound(), UpgradeTimings().stopBoundMs);
    // The button must be usable again after the request has finished.
    EXPECT_TRUE(view.m_enabled[ISysUpgradeView::kReboot]);
}

} // namespace
