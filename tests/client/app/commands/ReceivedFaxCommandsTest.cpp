/*
 * Runs delete, restore and reply, and the notices of server and viewer, and compares the places
 * where a fax leaves traces: the record list, the shown row, the database columns and the file.
 * The usual path is to add rows, open the lists, script the waiter's answer, select with Show and
 * send the command through the controller. Notices skip the menus and go straight to the router by
 * OnFaxHeader or RefreshList. Record and row are checked separately, because a command can move
 * one and forget the other.
 */
#include "FaxCommandsFixture.h"

#include "client/app/commands/ReceivedFaxCommands.h"
#include "client/app/view/FaxListIds.h"
#include "client/store/FaxList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <set>

using namespace FaxListIds;

namespace {

// A reply that did arrive, carrying the server's result code and no text.
CmdReply Answer(intptr_t code)
{
    return {CmdReply::Answered, code, {}};
}

class ReceivedFaxCommandsTest : public ::testing::Test
{
protected:
    // Valid only after OpenWithCommands, and the reference belongs to that opening: fetch it again
    // after the next one.
    FaxList &List(int listId) { return *f.C().GetFaxList(listId); }
    // Looks at the records, not at what is shown; RowOf answers for the shown row.
    bool Holds(int listId, int id) { return List(listId).FindById(id) != nullptr; }
    // Shows the list (as its folder command does) and selects the rows of the IDs.
    void Show(int listId, std::initializer_list<int> ids)
    {
        static const std::pair<int, UINT> commands[] = {{IDC_LIST_SEND, ID_MY_OUTBOX},
                                                        {IDC_LIST_RECV, ID_MY_INBOX},
                                                        {IDC_LIST_DELT, ID_MY_RECYCLE},
                                                        {IDC_LIST_PUB_RECV, ID_PUB_INBOX},
                                                        {IDC_LIST_PUB_DELT, ID_PUB_RECYCLE}};
        for (const auto &[list, command] : commands) {
            if (list == listId)
                f.C().OnCommand(command);
        }
        CReportModel *model = f.C().Model(listId);
        // Clears the selection left from an earlier Show, or the next command would act on those
        // rows too.
        model->SetAllItemStates(RC_ITEM_ALL, RC_ITEM_UNSELECTED);
        for (int id : ids)
            model->SetItemStates(f.RowOf(listId, id), RC_ITEM_SELECTED);
    }
    // A fax file (and its sidecar) where the account's inbox keeps it.
    QString WriteFile(const QString &folder, const QString &name)
    {
        // `folder` has to end with a slash: "alice/Recv/" and "shared.fax" give
        // FaxFiles/alice/Recv/shared.fax.
        const QString dir = f.ProgramFolder() + u"FaxFiles/"_qs + folder;
        QDir().mkpath(dir);
        for (const QString &path : {dir + name, dir + name + u".ffd"_qs}) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("II*");
        }
        // The path of the fax itself; its sidecar is this path plus ".ffd".
        return dir + name;
    }

    FaxCommandsFixture f;
};

// Delete, one case per row: where the fax was, what the server answered, where it ends up.
TEST_F(ReceivedFaxCommandsTest, DeleteFollowsTheServersAnswer)
{
    struct Case
    {
        const char *name;
        int list;
        FaxRow row;
        // An absent reply differs from CmdReply{}: with the latter a request is expected, but no
        // answer comes back.
        std::optional<CmdReply> reply; // none: no request expected
        const char *remove;            // the REMOVE element sent
        int endsIn;                    // list holding it afterwards; 0 gone for good
        const char *isDelColumn;       // IS_DEL afterwards; nullptr: row gone
    };
    // The variants below each change one field of this row, so a different outcome comes from that
    // field, the list or the reply.
    FaxRow inbox;
    inbox.taskId = 7;
    FaxRow binned = inbox;
    binned.isDel = 1;
    FaxRow publicFax = inbox;
    publicFax.receiver = u"public"_qs;
    FaxRow noTask = inbox;
    // Without a task ID there is nothing to name to the server, so the delete is done locally and
    // no request goes out.
    noTask.taskId = 0;
    FaxRow otherServer = inbox;
    // FakeCmdConnections has no address for this ID, so neither the request nor the local delete
    // may happen.
    otherServer.serverId = 1.0;
    // In these rows 0x1FFFFFFF, 0xFFFF and -1 complete the delete, while 0, a missing reply and a
    // failed send leave the fax where it was. The first delete moves a fax to the bin of its own
    // side, private or public; only a delete from the bin sends REMOVE true and drops the row.
    const Case cases[] = {
        {"marked on the server",
         IDC_LIST_RECV,
         inbox,
         Answer(0x1FFFFFFF),
         "false",
         IDC_LIST_DELT,
         "1"},
        {"not found is done", IDC_LIST_RECV, inbox, Answer(0xFFFF), "false", IDC_LIST_DELT, "1"},
        {"refused stays", IDC_LIST_RECV, inbox, Answer(0), "false", IDC_LIST_RECV, "0"},
        {"no reply stays", IDC_LIST_RECV, inbox, CmdReply{}, "false", IDC_LIST_RECV, "0"},
        {"send failed stays",
         IDC_LIST_RECV,
         inbox,
         CmdReply{CmdReply::SendFailed, 0, {}},
         "false",
         IDC_LIST_RECV,
         "0"},
        {"removed from the bin", IDC_LIST_DELT, binned, Answer(-1), "true", 0, nullptr},
        {"public to its bin",
         IDC_LIST_PUB_RECV,
         publicFax,
         Answer(0x1FFFFFFF),
         "false",
         IDC_LIST_PUB_DELT,
         "1"},
        {"no task id: local only", IDC_LIST_RECV, noTask, std::nullopt, "", IDC_LIST_DELT, "1"},
        // Deleting it here only would leave it on a server the session cannot reach.
        {"unknown server stays", IDC_LIST_RECV, otherServer, std::nullopt, "", IDC_LIST_RECV, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = f.Add(c.row);
        f.OpenWithCommands();
        // The fake waiter outlives each opening and still holds the previous case's request, which
        // would upset the count of one below.
        f.waiter.requests.clear();
        if (c.reply)
            f.waiter.script = {*c.reply};
        Show(c.list, {id});
        f.Command(ID_DELETE);

        if (c.reply) {
            // Stops the test here when nothing was sent, as the next lines index the first
            // request.
            ASSERT_EQ(f.waiter.requests.size(), 1u);
            EXPECT_EQ(f.waiter.requests[0].first, u"10.0.0.1"_qs);
            EXPECT_EQ(f.waiter.requests[0].second,
                      u"<ACTION>DELETE_FAX</ACTION><TASKID>7</TASKID><DELETE>true</DELETE><REMOVE>"_qs
                          + QLatin1String(c.remove) + u"</REMOVE>"_qs);
        } else {
            EXPECT_TRUE(f.waiter.requests.empty());
        }
        // All four lists are checked, so a fax left in its old list as well as the new one fails.
        // With endsIn 0 none of them may hold it.
        for (int list : {IDC_LIST_RECV, IDC_LIST_DELT, IDC_LIST_PUB_RECV, IDC_LIST_PUB_DELT}) {
            EXPECT_EQ(Holds(list, id), list == c.endsIn) << list;
            EXPECT_EQ(f.RowOf(list, id) >= 0, list == c.endsIn) << list;
        }
        // Column gives an empty string for a row that no longer exists, so the ID column shows
        // that the row is gone.
        if (c.isDelColumn)
            EXPECT_EQ(f.Column(id, "IS_DEL"), QLatin1String(c.isDelColumn));
        else
            EXPECT_EQ(f.Column(id, "ID"), QString());
        // Empties the table so that the next case opens with its own row alone.
        f.Exec(u"DELETE FROM FAXLIST"_qs);
    }
}

TEST_F(ReceivedFaxCommandsTest, OfflineDeleteAsksFirstAndSendsNothing)
{
    FaxRow row;
    row.taskId = 7;
    const int id = f.Add(row);
    f.OpenWithCommands();
    // Goes offline after the lists are open; only the delete meets the missing connection.
    f.net.online = false;
    Show(IDC_LIST_RECV, {id});

    f.Command(ID_DELETE); // No is the default answer
    // Exactly one call: the question, and no further message after the No.
    ASSERT_EQ(f.host.calls.size(), 1);
    EXPECT_EQ(f.host.calls[0],
              u"ask Fax(es) deleted in offline state still remain on the server. Do you want to "
              "continue?"_qs);
    EXPECT_TRUE(Holds(IDC_LIST_RECV, id));

    // No new Show is needed: the refused delete left the row in place and still selected.
    f.host.answerYes = true;
    f.Command(ID_DELETE);
    // The fax has task ID 7, which online would have caused a request; offline the agreed delete
    // stays local.
    EXPECT_TRUE(f.waiter.requests.empty());
    EXPECT_TRUE(Holds(IDC_LIST_DELT, id));
}

// Only the faxes being uploaded or sent stay, wherever they are in the selection.
TEST_F(ReceivedFaxCommandsTest, DeleteKeepsFaxesBeingSentAndStopsWaitingOnes)
{
    // Sent by alice to bob, which puts the rows into her outbox. The three differ only in status.
    FaxRow out;
    out.receiver = u"bob"_qs;
    out.sender = u"alice"_qs;
    out.phone = u"123"_qs;
    out.status = FAX_STATUS_FAILED;
    const int failed = f.Add(out);
    out.status = FAX_STATUS_SENDING;
    const int sending = f.Add(out);
    out.status = FAX_STATUS_WAITING;
    const int waiting = f.Add(out);
    f.OpenWithCommands();
    // The fax that must stay sits between two that go, so a delete that stops at it, or loses its
    // place as rows leave, is noticed.
    Show(IDC_LIST_SEND, {failed, sending, waiting});
    f.Command(ID_DELETE);

    EXPECT_TRUE(Holds(IDC_LIST_SEND, sending));
    EXPECT_GE(f.RowOf(IDC_LIST_SEND, sending), 0);
    EXPECT_TRUE(Holds(IDC_LIST_DELT, failed));
    // An assertion, because the next line dereferences the record found in the bin.
    ASSERT_TRUE(Holds(IDC_LIST_DELT, waiting));
    // A waiting fax may not stay waiting in the bin, where it could still count as due for
    // sending; the new status has to reach both the record and the database.
    EXPECT_EQ(List(IDC_LIST_DELT).FindById(waiting)->m_Status, FAX_STATUS_STOPPED);
    EXPECT_EQ(f.Column(waiting, "STATUS"), u"7"_qs);
}

TEST_F(ReceivedFaxCommandsTest, DeletingFromTheBinRemovesTheFileOnlyWhenNoRowUsesIt)
{
    FaxRow row;
    row.isDel = 1;
    row.fileName = u"shared.fax"_qs;
    // Two rows name the same file, a third has one of its own. Deleting `first` with `alone` shows
    // both outcomes in a single command.
    const int first = f.Add(row);
    const int second = f.Add(row);
    row.fileName = u"alone.fax"_qs;
    const int alone = f.Add(row);
    const QString shared = WriteFile(u"alice/Recv/"_qs, u"shared.fax"_qs);
    const QString single = WriteFile(u"alice/Recv/"_qs, u"alone.fax"_qs);
    f.OpenWithCommands();

    Show(IDC_LIST_DELT, {first, alone});
    f.Command(ID_DELETE);
    EXPECT_FALSE(Holds(IDC_LIST_DELT, first));
    EXPECT_TRUE(QFile::exists(shared)) << "the second row still uses it";
    EXPECT_FALSE(QFile::exists(single));
    EXPECT_FALSE(QFile::exists(single + u".ffd"_qs));

    // Now the last row that uses the shared file goes, and the file and its sidecar go with it.
    Show(IDC_LIST_DELT, {second});
    f.Command(ID_DELETE);
    EXPECT_FALSE(QFile::exists(shared));
    EXPECT_FALSE(QFile::exists(shared + u".ffd"_qs));
    EXPECT_EQ(f.C().Model(IDC_LIST_DELT)->GetItemCount(), 0);
}

// The account is alice. As sender she gets the fax back in the outbox with status 2, 3 or 10, even
// when she is also the receiver; with 12 or 0 a fax to herself goes to the inbox. Faxes from bob
// follow the receiver: alice to the inbox, public to the public inbox, carol to 0, which means no
// list.
TEST(RestoreDestinationTest, BySenderReceiverAndStatus)
{
    struct Case
    {
        const char16_t *sender, *receiver;
        int status;
        int destination;
    } cases[] = {
        {u"alice", u"bob", 2, IDC_LIST_SEND},
        {u"alice", u"alice", 3, IDC_LIST_SEND},
        {u"alice", u"alice", 10, IDC_LIST_SEND},
        {u"alice", u"alice", 12, IDC_LIST_RECV},
        {u"alice", u"alice", 0, IDC_LIST_RECV},
        {u"bob", u"alice", 11, IDC_LIST_RECV},
        {u"bob", u"public", 11, IDC_LIST_PUB_RECV},
        {u"bob", u"carol", 11, 0},
    };
    for (const Case &c : cases) {
        CFaxRecord r;
        r.m_Sender = QString::fromUtf16(c.sender);
        r.m_Receiver = QString::fromUtf16(c.receiver);
        r.m_Status = c.status;
        // The function is static and takes the account as an argument, so this test needs neither
        // fixture nor database.
        EXPECT_EQ(CReceivedFaxCommands::RestoreDestination(r, u"alice"_qs), c.destination)
            << r.m_Sender.toStdString() << "|" << r.m_Receiver.toStdString() << " " << c.status;
    }
}

TEST_F(ReceivedFaxCommandsTest, RestorePutsFileAndRecordBackOrLeavesThemInTheBin)
{
    FaxRow row;
    row.isDel = 1;
    row.sender = u"alice"_qs;
    row.receiver = u"alice"_qs;
    row.status = FAX_STATUS_READ;
    // Sent by alice to herself in both rows, so the status alone decides: READ leads to the inbox,
    // UNSUBMIT below to the outbox.
    const int toInbox = f.Add(row);
    row.status = FAX_STATUS_UNSUBMIT;
    const int toOutbox = f.Add(row);
    row.sender = u"bob"_qs;
    // Stored with alice as receiver, so that loading puts it into her bin. The receiver is changed
    // in the loaded record afterwards, which gives bob to carol, a pair without a destination.
    const int nowhere = f.Add(row);
    f.OpenWithCommands();
    // A fax of two other accounts, as a header could leave one in the bin.
    List(IDC_LIST_DELT).FindById(nowhere)->m_Receiver = u"carol"_qs;

    // The fax that cannot be restored is in the middle, so the one selected after it must still be
    // handled.
    Show(IDC_LIST_DELT, {toInbox, nowhere, toOutbox});
    f.Command(ID_UNDELETE);
    EXPECT_TRUE(Holds(IDC_LIST_RECV, toInbox));
    EXPECT_GE(f.RowOf(IDC_LIST_RECV, toInbox), 0);
    EXPECT_EQ(List(IDC_LIST_RECV).FindById(toInbox)->m_IsDel, 0);
    EXPECT_TRUE(Holds(IDC_LIST_SEND, toOutbox));
    EXPECT_EQ(f.Column(toInbox, "IS_DEL"), u"0"_qs);
    EXPECT_EQ(f.Column(toOutbox, "IS_DEL"), u"0"_qs);
    // A fax that belongs to no list of the account keeps its row, record and flag.
    EXPECT_TRUE(Holds(IDC_LIST_DELT, nowhere));
    EXPECT_GE(f.RowOf(IDC_LIST_DELT, nowhere), 0);
    EXPECT_EQ(f.Column(nowhere, "IS_DEL"), u"1"_qs);

    // Restored faxes come back after a restart where they were put.
    f.OpenWithCommands();
    // The lists are now filled from the database again, so these checks fail if a restore changed
    // only the records in memory.
    EXPECT_TRUE(Holds(IDC_LIST_RECV, toInbox));
    EXPECT_TRUE(Holds(IDC_LIST_SEND, toOutbox));
}

TEST_F(ReceivedFaxCommandsTest, RestoreActsOnlyInTheRecycleBins)
{
    // The default row loads into the inbox and is not deleted, so Restore finds a selection but
    // the wrong kind of list.
    FaxRow row;
    const int id = f.Add(row);
    f.OpenWithCommands();
    Show(IDC_LIST_RECV, {id});
    f.Command(ID_UNDELETE);
    EXPECT_TRUE(Holds(IDC_LIST_RECV, id));
    EXPECT_EQ(f.Column(id, "IS_DEL"), u"0"_qs);
}

// Inbox headers: the server deleted a fax, or changed its state.
TEST_F(ReceivedFaxCommandsTest, HeadersMoveDeletedFaxesAndBroadcastRepliesOnce)
{
    FaxRow row;
    row.taskId = 21;
    row.receiver = u"public"_qs;
    const int pub = f.Add(row);
    row.receiver = u"alice"_qs;
    row.taskId = 22;
    const int mine = f.Add(row);
    f.OpenWithCommands();
    // Builds the header from a record, with the fax named by task and server ID. The caller owns
    // it; the temporary lives until the end of the full expression, long enough for the call that
    // takes its raw pointer.
    auto header = [&](int taskId, int status, int isDel, const QString &remark) {
        CFaxRecord r;
        r.m_TaskId = taskId;
        r.m_ServerId = kFixtureServerId;
        r.m_Status = status;
        r.m_IsDel = isDel;
        r.m_Remark = remark;
        auto h = std::make_unique<FAX_HEADER>();
        r.ToHeader(h.get());
        return h;
    };

    // isDel 1 means the server has already deleted the fax. It has to land in the public bin, not
    // the private one, and asking the server again would be wrong, hence no request.
    EXPECT_TRUE(f.router->OnFaxHeader(header(21, 11, 1, {}).get()));
    EXPECT_TRUE(Holds(IDC_LIST_PUB_DELT, pub));
    EXPECT_GE(f.RowOf(IDC_LIST_PUB_DELT, pub), 0);
    EXPECT_LT(f.RowOf(IDC_LIST_PUB_RECV, pub), 0);
    EXPECT_FALSE(Holds(IDC_LIST_DELT, pub));
    EXPECT_EQ(f.Column(pub, "IS_DEL"), u"1"_qs);
    EXPECT_TRUE(f.waiter.requests.empty());

    // Only 13 and 15 are announced to the viewers, each under its own message name; 12 and 14 are
    // stored in silence.
    struct Case
    {
        int status;
        const char *broadcast; // nullptr: none
    } cases[] = {{13, "ORVANE_VIEWER_GOT_REPLY_FAX 22 3232235777"},
                 {15, "ORVANE_VIEWER_GOT_PRINT_FAX 22 3232235777"},
                 {12, nullptr},
                 {14, nullptr}};
    for (const Case &c : cases) {
        // Recordings add up, so each case starts from an empty one; otherwise the broadcast for 13
        // would still be there when 12 is checked.
        f.broadcaster.sent.clear();
        EXPECT_TRUE(f.router->OnFaxHeader(header(22, c.status, 0, u"by server"_qs).get()));
        EXPECT_EQ(List(IDC_LIST_RECV).FindById(mine)->m_Status, c.status);
        EXPECT_EQ(f.Column(mine, "STATUS"), QString::number(c.status));
        EXPECT_EQ(f.Column(mine, "REMARK"), u"by server"_qs);
        // Compares the whole list, so a second broadcast of the same state fails as well.
        EXPECT_EQ(f.broadcaster.sent,
                  c.broadcast ? QStringList{QLatin1String(c.broadcast)} : QStringList());
    }
    // No fax has task 99; false tells the caller that the header matched nothing here.
    EXPECT_FALSE(f.router->OnFaxHeader(header(99, 13, 0, {}).get()));
}

TEST_F(ReceivedFaxCommandsTest, ViewerNoticesMarkTheFaxAndReportWithoutBroadcast)
{
    FaxRow row;
    row.taskId = 5;
    // The remark already present must survive: "note " becomes "note alice Replied ".
    row.remark = u"note "_qs;
    const int mine = f.Add(row);
    row.taskId = 6;
    row.receiver = u"public"_qs;
    row.remark.clear();
    const int pub = f.Add(row);
    f.OpenWithCommands();

    // The flag tells a reply (false, status 13) from a print (true, status 15).
    f.router->RefreshList(5, kFixtureServerId, false);
    f.router->RefreshList(6, kFixtureServerId, true);
    f.router->RefreshList(77, kFixtureServerId, true); // nobody's

    EXPECT_EQ(f.Column(mine, "REMARK"), u"note alice Replied "_qs);
    EXPECT_EQ(f.Column(mine, "STATUS"), u"13"_qs);
    EXPECT_EQ(f.Column(pub, "REMARK"), u"alice Printed "_qs);
    EXPECT_EQ(f.Column(pub, "STATUS"), u"15"_qs);
    const std::vector<std::pair<int, QString>> reports{{mine, u"replyed"_qs}, {pub, u"printed"_qs}};
    // Compared as a whole: one report for each known fax, in order, and none for task 77.
    EXPECT_EQ(f.server.reports, reports);
    EXPECT_TRUE(f.broadcaster.sent.isEmpty());
}

// While a long inbox still loads, the server's notices and the commands find their fax
// without reading the rest of the list at once, a fax not read yet included.
TEST_F(ReceivedFaxCommandsTest, NoticesAndCommandsDuringTheLoadLeaveItRunning)
{
    // The oldest rows (the smallest IDs, one date) come last: none is in the first page.
    FaxRow row;
    row.taskId = 31;
    const int updated = f.Add(row);
    row.taskId = 32;
    const int deleted = f.Add(row);
    row.taskId = 33;
    const int replied = f.Add(row);
    // The filler rows carry no task ID, so a notice for 31, 32 or 33 can match only the three rows
    // above.
    row.taskId = 0;
    f.Add(row, 1200);
    f.OpenWithCommands();
    auto loading = [&] { return f.C().IsListLoading(IDC_LIST_RECV); };
    auto header = [](int taskId, int status, int isDel) {
        CFaxRecord r;
        r.m_TaskId = taskId;
        r.m_ServerId = kFixtureServerId;
        r.m_Status = status;
        r.m_IsDel = isDel;
        auto h = std::make_unique<FAX_HEADER>();
        r.ToHeader(h.get());
        return h;
    };
    // The test says something only while the load is running and the fax is still unread;
    // otherwise it ends here.
    ASSERT_TRUE(loading());
    ASSERT_LT(f.RowOf(IDC_LIST_RECV, updated), 0);

    // A status from the server: stored, and the fax shown with it.
    EXPECT_TRUE(f.router->OnFaxHeader(header(31, 12, 0).get()));
    EXPECT_EQ(f.Column(updated, "STATUS"), u"12"_qs);
    // Looked up after the notice, because the fax had no row before it.
    const int shownAt = f.RowOf(IDC_LIST_RECV, updated);
    ASSERT_GE(shownAt, 0);
    EXPECT_EQ(f.C().RecordAt(IDC_LIST_RECV, shownAt)->m_Status, 12);
    // Deleted on the server: into the recycle bin.
    EXPECT_TRUE(f.router->OnFaxHeader(header(32, 11, 1).get()));
    EXPECT_EQ(f.Column(deleted, "IS_DEL"), u"1"_qs);
    // The fax was never shown in the inbox; it must appear in the bin and must not turn up in the
    // inbox when the load goes on.
    EXPECT_GE(f.RowOf(IDC_LIST_DELT, deleted), 0);
    EXPECT_LT(f.RowOf(IDC_LIST_RECV, deleted), 0);
    // The viewer's notice of a reply.
    f.router->RefreshList(33, kFixtureServerId, false);
    EXPECT_EQ(f.Column(replied, "STATUS"), u"13"_qs);
    EXPECT_EQ(f.server.reports, (std::vector<std::pair<int, QString>>{{replied, u"replyed"_qs}}));
    // A command on a shown fax.
    const int shown = int(f.C().Model(IDC_LIST_RECV)->GetItemData(0));
    f.waiter.script = {Answer(0x1FFFFFFF)};
    Show(IDC_LIST_RECV, {shown});
    f.Command(ID_DELETE);
    EXPECT_EQ(f.Column(shown, "IS_DEL"), u"1"_qs);
    EXPECT_GE(f.RowOf(IDC_LIST_DELT, shown), 0);
    // Notices and command have all found their fax, yet the load is not finished: none of them
    // read the rest at once.
    EXPECT_TRUE(loading());

    // The rest of the load lists every other fax once, and none of those twice.
    for (int slice = 0; slice < 10 && loading(); ++slice)
        f.C().OnTimer(TIMER_LOAD_SLICE);
    // The loop above is capped at ten slices, so a load that never ends fails here instead of
    // hanging.
    ASSERT_FALSE(loading());
    CReportModel *model = f.C().Model(IDC_LIST_RECV);
    // 3 named rows and 1200 fillers make 1203; two went to the bin, which leaves 1201.
    EXPECT_EQ(model->GetItemCount(), 1203 - 2);
    // A fax listed twice would collapse into one entry and make the set smaller than the row
    // count.
    std::set<DWORD> ids;
    for (int r = 0; r < model->GetItemCount(); ++r)
        ids.insert(model->GetItemData(r));
    EXPECT_EQ(ids.size(), size_t(model->GetItemCount()));
    EXPECT_EQ(ids.count(DWORD(deleted)) + ids.count(DWORD(shown)), 0u);
    // The record list has to agree with the shown rows, also for the faxes taken in early.
    EXPECT_EQ(List(IDC_LIST_RECV).GetCount(), 1201);
    // The rest of the load must not put the older status back over the one the header brought.
    EXPECT_EQ(List(IDC_LIST_RECV).FindById(updated)->m_Status, 12);
}

TEST_F(ReceivedFaxCommandsTest, ReplyOpensTheViewerAndMarksNothingYet)
{
    FaxRow row;
    row.taskId = 5;
    const int id = f.Add(row);
    f.OpenWithCommands();
    Show(IDC_LIST_RECV, {id});

    // Has to open nothing: the single entry expected in host.calls further down would otherwise
    // become two.
    f.Command(ID_REPLY); // no document open
    EXPECT_EQ(f.Column(id, "STATUS"), u"11"_qs);

    // The viewer opens the reply; the fax is marked only when the viewer reports the reply
    // sent (RefreshList), so a reply closed unsent leaves it as it was.
    f.launcher.pages = 1;
    f.Command(ID_REPLY);
    EXPECT_EQ(f.host.calls, QStringList{u"reply "_qs + QString::number(id)});
    // Still the status the row was added with; the remark and the reports to the server are
    // untouched too.
    EXPECT_EQ(f.Column(id, "STATUS"), u"11"_qs);
    EXPECT_EQ(f.Column(id, "REMARK"), QString());
    EXPECT_TRUE(f.server.reports.empty());
}

} // namespace
