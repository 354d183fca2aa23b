// The send road against the fax-server simulator: a fax handed over by the viewer goes through
// the dispatcher and real send and command connections, and the headers they report come
// back to the dispatcher through the window the connections report to, as they reach the view
// through the main window.
#include "../view/FaxListFixture.h"

#include "client/app/send/SendDispatcher.h"
#include "client/app/send/SessionSendConnections.h"
#include "client/app/view/FaxListIds.h"
#include "client/core/ClientContext.h"
#include "client/session/SendFaxThread.h"
#include "client/store/FaxList.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/Messages.h"
#include "platform/ui/StringTable.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>

using namespace FaxListIds;

namespace {

// The user name has to be the account the simulator is told to accept, so it repeats the text of
// kAccount.
CSendDispatcher::Settings RoadSettingsFor(const QString &programFolder)
{
    CSendDispatcher::Settings s;
    s.programFolder = programFolder;
    s.userName = u"alice"_qs;
    return s;
}

// The two ids only need to differ: a record's server id then tells which simulator took the fax.
// SimOptions hands them over as upper-case hex, so this one goes out as C0A80101.
constexpr uint32_t kRoadMainId = 0xC0A80101u;
constexpr uint32_t kRoadBoundId = 0xC0A80202u;
const QString kAccount = u"alice"_qs;
// Both ends get this same value, the simulator through its account option and the connections
// through their constructor, so the login can match.
const QString kStored = QString(128, QLatin1Char('a'));

// The window the connections report to: it hands the headers to the dispatcher, as the main
// window does through its controller.
class HeaderWindow : public CMessageWindow
{
public:
    // The handle is made here and not in SetUp, because the fixture's net member reads it while
    // the fixture is being constructed.
    HeaderWindow()
    {
        TestApplication();
        CreateHandle(false);
    }
    ~HeaderWindow() override { DestroyHandle(); }
    // Empty until SetUp fills it. The header pointer is valid only during the call.
    std::function<void(WPARAM, const FAX_HEADER *)> m_onHeader;

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        if (msg.message == WM_FAX_HEADER && m_onHeader) {
            // Taking the payload makes this block its owner, so the header is freed when the
            // callback returns and must not be kept by it.
            const std::unique_ptr<FAX_HEADER> header = msg.TakePayload<FAX_HEADER>();
            m_onHeader(msg.wParam, header.get());
        }
        return 0;
    }
};

class SendRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
        ClientContext::Instance().SetProgramFolder(f.ProgramFolder());
        ClientContext::Instance().SetCurrentUserName(kAccount);
        ClientContext::Instance().SetCurrentPassword(kStored);
        f.Open();
        net.m_timings.connectMs = 5000;
        net.SetOnline(true);
        // Built only now, once the strings, the user and the list are in place and the main server
        // counts as online.
        d = std::make_unique<CSendDispatcher>(f.C(),
                                              net,
                                              f.ui,
                                              f.clock,
                                              RoadSettingsFor(f.ProgramFolder()));
        // The fixture's clock only records timers and nothing fires them by itself. Without the
        // call to OnNextUpload below, a queue of several faxes would stop after the first upload.
        window.m_onHeader = [this](WPARAM code, const FAX_HEADER *header) {
            d->OnFaxHeader(code, header);
            // The next upload's timer, as the window fires it.
            if (f.clock.timers.contains(TIMER_NEXT_UPLOAD))
                d->OnNextUpload();
        };
    }
    // The condition never holds, so the full 300 ms pass, while the window and the connections
    // still exist.
    void TearDown() override
    {
        // Every connection has reported its end; nothing is left to post to the window.
        Pump([] { return false; }, 300);
    }
    // The simulator numbers its tasks from firstTask and names each stored upload after its task:
    // with upload "up" and 41, the first fax lands in up/41.fax under the home folder.
    QStringList SimOptions(const QString &upload, uint32_t serverId, int firstTask) const
    {
        return {u"--verify"_qs,
                u"v1"_qs,
                u"--account"_qs,
                kAccount + u":"_qs + kStored,
                u"--upload-dir"_qs,
                home.file(upload),
                u"--task-id"_qs,
                QString::number(firstTask),
                u"--server-id"_qs,
                QString::number(serverId, 16).toUpper()};
    }
    // Runs the window's messages until done() holds, at most limitMs.
    bool Pump(const std::function<bool()> &done, int limitMs = 20000)
    {
        // False means the time ran out first, which is why the tests assert on it.
        return ProcessEventsUntil(done, limitMs);
    }
    // Writes what the viewer leaves behind: the document and, beside it, a sidecar of the same
    // name plus ".ffd" that carries the header and the recipients. Only the document's path is
    // returned, so the sidecar has to be found by its name. Recipients are separated by semicolons
    // and each becomes its own record in the outbox.
    QString HandOver(const QString &recipients)
    {
        CFaxRecord r;
        r.m_DialTotal = 3;
        r.m_PageTotal = 1;
        FAX_HEADER h;
        r.ToHeader(&h);
        viewer.write(u"draft0001.fax"_qs, plain);
        viewer.write(u"draft0001.fax.ffd"_qs, MakeFaxSidecar(h, recipients));
        return viewer.file(u"draft0001.fax"_qs);
    }
    FaxList &Outbox() { return *f.C().GetFaxList(IDC_LIST_SEND); }
    // An empty outbox gives false; otherwise a wait could end before the first record was added.
    bool AllHave(int status)
    {
        for (int i = 0; i < Outbox().GetCount(); ++i) {
            if (Outbox().GetAt(i)->m_Status != status)
                return false;
        }
        return !Outbox().IsEmpty();
    }

    // The explicit length 4 keeps the zero byte of the TIFF mark, at which a plain C string would
    // end. The whole is 4 + 5000 + 7 = 5011 bytes, and the differing start and tail make a lost or
    // shifted end show up in the comparison.
    const QByteArray plain = QByteArray("II*\0", 4) + QByteArray(5000, 'p') + QByteArray(7, 'e');
    // Declaration order matters: net needs the window's handle, so window comes first, and the
    // dispatcher comes last so that it is destroyed before everything it was given.
    FaxListFixture f;
    TempFolder home, viewer;
    HeaderWindow window;
    CSessionSendConnections net{kAccount, kStored, window.GetSafeHwnd()};
    std::unique_ptr<CSendDispatcher> d;
};

TEST_F(SendRoadTest, HandedOverFaxReachesTheServerAndFollowsItToSent)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(SimOptions(u"up"_qs, kRoadMainId, 41)
                          + QStringList{u"--send-status"_qs, u"2"_qs}));
    net.SetMainServer({kRoadMainId, sim.address()}, true);

    ASSERT_EQ(d->SendFaxFiles(HandOver(u"Anna <0123>"_qs)), CSendDispatcher::HandOverTaken);
    // Waits for the upload to end as well as for the status, so that the poll below starts from an
    // idle dispatcher.
    ASSERT_TRUE(Pump([&] { return AllHave(FAX_STATUS_WAITING) && !d->IsUploading(); }));
    const CFaxRecord *r = Outbox().GetAt(0);
    EXPECT_EQ(r->m_TaskId, 41);
    EXPECT_EQ(ServerIdWord(r->m_ServerId), kRoadMainId);
    EXPECT_EQ(home.read(u"up/41.fax"_qs), plain);
    // The stored column holds the status as text: "5" while waiting, "2" once sent.
    EXPECT_EQ(f.Column(r->m_Id, "STATUS"), u"5"_qs);

    // The poll asks about it and the server says it was sent.
    d->OnStatusPoll();
    ASSERT_TRUE(Pump([&] { return AllHave(FAX_STATUS_SUCCESS); }));
    // The poll must name the task number the server gave out, and no other.
    EXPECT_TRUE(sim.log().contains(u"<TASK_ID_LIST>41</TASK_ID_LIST>"_qs));
    EXPECT_EQ(f.Column(r->m_Id, "STATUS"), u"2"_qs);
}

TEST_F(SendRoadTest, RefusalShowsItsErrorAndKeepsTheFax)
{
    // The script replaces the simulator's normal answer to SENDFAX. The text inside ERROR must
    // arrive unchanged in the record, the stored column and the visible row.
    home.write(u"script.txt"_qs,
               "[ORVANE_SEND_FAX]\nexpect SENDFAX\nsend <ERROR>No line available</ERROR>\n");
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(SimOptions(u"up"_qs, kRoadMainId, 41)
                          + QStringList{u"--script"_qs, home.file(u"script.txt"_qs)}));
    net.SetMainServer({kRoadMainId, sim.address()}, true);

    ASSERT_EQ(d->SendFaxFiles(HandOver(u"0123"_qs)), CSendDispatcher::HandOverTaken);
    ASSERT_TRUE(Pump([&] { return !d->IsUploading(); }));
    const CFaxRecord *r = Outbox().GetAt(0);
    EXPECT_EQ(r->m_Status, FAX_STATUS_UNSUBMIT);
    EXPECT_EQ(r->m_Issue, u"No line available"_qs);
    EXPECT_EQ(f.Column(r->m_Id, "ISSUE"), u"No line available"_qs);
    // The queued copy has to outlive the refusal, or the fax could not be sent again.
    EXPECT_TRUE(QFile::exists(d->SendFolder() + r->m_FileName));
    const int row = f.RowOf(IDC_LIST_SEND, r->m_Id);
    ASSERT_GE(row, 0);
    bool shown = false;
    // Looks through the columns of the row, so the test does not depend on which one shows the
    // error.
    for (int col = 0; col < 12; ++col)
        shown = shown
                || f.C().Model(IDC_LIST_SEND)->GetItemText(row, col) == u"No line available"_qs;
    EXPECT_TRUE(shown);
}

TEST_F(SendRoadTest, UploadsSpreadOverTwoBoundServers)
{
    // Task numbers start at 100 on one server and 200 on the other, so a number alone tells where
    // a fax went. Both start equally busy.
    FaxSimProcess main, bound;
    ASSERT_TRUE(main.start(SimOptions(u"main"_qs, kRoadMainId, 100)
                           + QStringList{u"--server-busy"_qs, u"1"_qs}));
    ASSERT_TRUE(bound.start(SimOptions(u"bound"_qs, kRoadBoundId, 200)
                            + QStringList{u"--server-busy"_qs, u"1"_qs}));
    net.SetMainServer({kRoadMainId, main.address()}, true);
    net.SetBoundServers([&bound] {
        return std::vector<CSessionSendConnections::BoundServer>{
            {{kRoadBoundId, bound.address()}, true}};
    });

    ASSERT_EQ(d->SendFaxFiles(HandOver(u"a <1>;b <2>;c <3>"_qs)), CSendDispatcher::HandOverTaken);
    // Three uploads run one after another within this wait, hence the longer limit.
    ASSERT_TRUE(Pump([&] { return AllHave(FAX_STATUS_WAITING) && !d->IsUploading(); }, 60000));
    // Each accepted fax makes its server busier, so the next goes to the other one.
    int onMain = 0, onBound = 0;
    for (int i = 0; i < Outbox().GetCount(); ++i) {
        const CFaxRecord *r = Outbox().GetAt(i);
        const uint32_t id = ServerIdWord(r->m_ServerId);
        onMain += id == kRoadMainId;
        onBound += id == kRoadBoundId;
        // The task number and the server id come from the same answer and must point to the same
        // server.
        EXPECT_EQ(r->m_TaskId >= 200 ? kRoadBoundId : kRoadMainId, id);
    }
    // Starting at the main server and alternating gives main, bound, main.
    EXPECT_EQ(onMain, 2);
    EXPECT_EQ(onBound, 1);
    EXPECT_EQ(home.read(u"bound/200.fax"_qs), plain);
}

TEST_F(SendRoadTest, ServerCutMidUploadLeavesTheFaxQueued)
{
    // The connection closes after 1200 of the 5011 bytes, well inside the document.
    home.write(u"script.txt"_qs, "[ORVANE_SEND_FAX]\nexpect SENDFAX\nsend R\nrecvraw 1200\nclose\n");
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(SimOptions(u"up"_qs, kRoadMainId, 41)
                          + QStringList{u"--script"_qs, home.file(u"script.txt"_qs)}));
    net.SetMainServer({kRoadMainId, sim.address()}, true);

    ASSERT_EQ(d->SendFaxFiles(HandOver(u"0123;0456"_qs)), CSendDispatcher::HandOverTaken);
    // The first upload is cut; its end starts the second, which the script no longer serves.
    ASSERT_TRUE(Pump([&] { return d->QueueLength() == 0 && !d->IsUploading(); }, 40000));
    for (int i = 0; i < Outbox().GetCount(); ++i) {
        const CFaxRecord *r = Outbox().GetAt(i);
        EXPECT_EQ(r->m_Status, FAX_STATUS_UNSUBMIT);
        // No task number may be left behind, since the server never accepted the fax.
        EXPECT_EQ(r->m_TaskId, 0);
        EXPECT_EQ(f.Column(r->m_Id, "STATUS"), u"3"_qs);
    }
    EXPECT_TRUE(QDir(home.file(u"up"_qs)).isEmpty());
}

} // namespace
