/*
 * Runs the fax list controller against a database file and checks what it shows, stores and asks
 * of its surroundings. A test puts rows in the file with Add, starts the controller with Open and
 * then makes the calls a window would make: commands, timer expiries, item changes, clicks and
 * drags. Results are read from the list models, the records, the stored columns and the recording
 * doubles ui, clock, server, launcher, listenIn and commands. Rows must be in the file before the
 * Open that is to load them, and a second Open on the same file plays a restart. Timers do not run
 * by themselves: a test looks in clock.timers and calls OnTimer.
 */
#include "FaxListFixture.h"

#include "client/app/view/FaxListIds.h"
#include "client/app/view/FaxRowTexts.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

using namespace FaxListIds;

namespace {

class FaxListControllerTest : public ::testing::Test, public FaxListFixture
{
protected:
    // Takes the width from the model, so comparing the result with a list of expected cells also
    // checks the number of columns; a list without columns gives an empty result.
    QStringList Row(int listId, int row)
    {
        QStringList cells;
        CReportModel *model = C().Model(listId);
        for (int c = 0; c < model->GetColumnCount(); ++c)
            cells << model->GetItemText(row, c);
        return cells;
    }
    // Goes from fax ID to row to record, so it finds just what the list shows at that moment.
    // RowOf gives -1 for a fax that is not listed, for example one filed in a user folder, so pass
    // an ID the list is known to hold.
    CFaxRecord *Rec(int listId, int id) { return C().RecordAt(listId, RowOf(listId, id)); }
};

// ---- database and lists ----

TEST_F(FaxListControllerTest, ListsLoadByOwnerAndTheDistributorRight)
{
    FaxRow out;
    out.receiver = u"bob"_qs;
    out.sender = u"alice"_qs;
    out.status = 3;
    const int sent = Add(out);
    out.status = 14; // outside the send list's statuses: gone after a restart
    Add(out);
    // A FaxRow as constructed is an unread fax of my inbox dated 2026-03-04 05:06:07. The tests
    // rely on that and set just the fields that matter to them.
    const int mine = Add(FaxRow{});
    FaxRow del;
    // The same row with isDel set moves to the recycle bin of its owner: mine here, the shared one
    // for the public receiver below.
    del.isDel = 1;
    const int deleted = Add(del);
    FaxRow pub;
    pub.receiver = u"public"_qs;
    const int shared = Add(pub);
    pub.isDel = 1;
    const int sharedDeleted = Add(pub);

    // The argument carries the user's rights. 6 includes the distributor right and 4, used further
    // down, does not; the two differ in the bit of value 2.
    Open(6);
    EXPECT_EQ(C().Model(IDC_LIST_SEND)->GetItemCount(), 1);
    EXPECT_GE(RowOf(IDC_LIST_SEND, sent), 0);
    EXPECT_GE(RowOf(IDC_LIST_RECV, mine), 0);
    EXPECT_GE(RowOf(IDC_LIST_DELT, deleted), 0);
    EXPECT_GE(RowOf(IDC_LIST_PUB_RECV, shared), 0);
    EXPECT_GE(RowOf(IDC_LIST_PUB_DELT, sharedDeleted), 0);
    EXPECT_EQ(C().Model(IDC_LIST_PUB_RECV)->GetColumnCount(), 8);
    EXPECT_EQ(C().Model(IDC_LIST_FOLDER)->GetItemCount(), 0);
    EXPECT_EQ(ui.shownList, IDC_LIST_RECV);

    // Without the right the public lists have neither columns nor rows.
    Open(4);
    // The models of the public lists exist without the right too and answer 0, so the loop can use
    // them without a null check.
    for (int list : {IDC_LIST_PUB_RECV, IDC_LIST_PUB_DELT}) {
        EXPECT_EQ(C().Model(list)->GetColumnCount(), 0);
        EXPECT_EQ(C().Model(list)->GetItemCount(), 0);
    }
    EXPECT_EQ(C().Model(IDC_LIST_SEND)->GetColumnCount(), 11);
    EXPECT_EQ(C().Model(IDC_LIST_SEND)->GetColumnTitle(2), u"Priority"_qs);
    EXPECT_EQ(C().Model(IDC_LIST_SEND)->GetColumnFormat(2), 1);
}

TEST_F(FaxListControllerTest, SplashShowsEachPercentageOnce)
{
    struct Case
    {
        int records;
        QStringList first; // the first inbox texts
        int texts;         // inbox texts in all
    };
    // Percentages are cut, not rounded: with 3 records the rows give 33, 66 and 100. With 300
    // records the first two rows are still at 0, which is not shown, and each later value covers
    // three rows but appears once, which makes 100 texts from 1 to 100.
    const Case cases[] = {
        {3, {u"33"_qs, u"66"_qs, u"100"_qs}, 3},
        {1, {u"100"_qs}, 1},
        {300, {u"1"_qs, u"2"_qs}, 100},
    };
    for (const Case &c : cases) {
        // The cases share one file and one splash log, so both are emptied before each Open;
        // otherwise the record count and the texts of the previous case would mix in.
        Exec(u"DELETE FROM FAXLIST"_qs);
        Add(FaxRow{}, c.records);
        ui.splash.clear();
        Open();
        QStringList inbox;
        for (const QString &text : ui.splash) {
            // The prefix is 31 characters long. mid(31) leaves the number with one character
            // behind it, and chopped(1) takes that character off, so that the bare number is
            // compared.
            if (text.startsWith(u"[ JET ]  Initializing my inbox "_qs))
                inbox << text.mid(31).chopped(1);
        }
        EXPECT_EQ(inbox.size(), c.texts) << c.records;
        EXPECT_EQ(inbox.mid(0, c.first.size()), c.first) << c.records;
        EXPECT_EQ(ui.splash.first(), u"Initializing fax database"_qs);
        EXPECT_EQ(ui.splash.last(), u"Updating status of sending fax"_qs);
    }
    EXPECT_EQ(clock.timers.value(TIMER_STATUS_POLL), 1000);
    // Plays one expiry of the poll timer that Open has started; each expiry is expected to ask the
    // server once.
    C().OnTimer(TIMER_STATUS_POLL);
    EXPECT_EQ(server.polls, 1);
}

// ---- long lists: the first page at once, the rest in slices ----

class FaxListLongTest : public FaxListControllerTest
{
protected:
    // 2,500 inbox rows of one date (the list orders them by ID, newest first): IDs 1-1,300
    // unread, 1,301-2,500 read, so the first page of 500 holds no unread fax.
    void SetUp() override
    {
        // The unread rows go in first and so get the small IDs, which a newest-first list shows
        // last: the first page covers IDs 2,500 down to 2,001. Open is left to the tests, so that
        // they can add rows of their own beforehand.
        Add(FaxRow{}, 1300);
        FaxRow read;
        read.status = 12;
        Add(read, 1200);
    }
    // The IDs of the list's rows, in row order.
    std::vector<int> Ids(int listId)
    {
        std::vector<int> ids;
        CReportModel *model = C().Model(listId);
        // The item data of a row is its fax ID, so the result shows the order on screen, not the
        // order of the records behind it.
        for (int row = 0; row < model->GetItemCount(); ++row)
            ids.push_back(int(model->GetItemData(row)));
        return ids;
    }
    // Every row of the inbox once, newest first, and only those; a fax stored meanwhile
    // (the largest ID) after them, as a new fax is listed.
    void ExpectWholeInbox(int extra = 0)
    {
        // A failed ASSERT leaves this helper alone, and the calling test goes on. The IDs are
        // taken from the model before GetFaxList is called below, because GetFaxList reads the
        // rest of an unfinished list and would hide that the rows were still incomplete.
        std::vector<int> ids = Ids(IDC_LIST_RECV);
        ASSERT_EQ(ids.size(), size_t(2500 + extra));
        // Brings the rows added meanwhile from the end to the front, so that one order check
        // covers the lot. With extra = 1 the IDs 2500 ... 1, 2501 become 2501, 2500 ... 1.
        if (extra)
            std::rotate(ids.rbegin(), ids.rbegin() + extra, ids.rend());
        // Ascending from the back means newest first, but is_sorted lets equal neighbours pass. In
        // a sorted range duplicates stand side by side, so the adjacent_find that follows rules
        // them out.
        EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
        EXPECT_EQ(C().GetFaxList(IDC_LIST_RECV)->GetCount(), 2500 + extra);
    }
};

TEST_F(FaxListLongTest, FirstPageShowsAtOnceAndTheRestFollowsInSlices)
{
    Open();
    EXPECT_EQ(C().Model(IDC_LIST_RECV)->GetItemCount(), 500);
    // The default of -1 tells a timer that is not set from one set with a delay of 0, which is
    // what the slices use.
    EXPECT_EQ(clock.timers.value(TIMER_LOAD_SLICE, -1), 0);
    EXPECT_EQ(ui.shownList, IDC_LIST_RECV);
    // The splash counts the whole list: the first page is 20% of it.
    QStringList inbox;
    for (const QString &text : ui.splash) {
        if (text.startsWith(u"[ JET ]  Initializing my inbox "_qs))
            inbox << text.mid(31).chopped(1);
    }
    EXPECT_EQ(inbox.size(), 20);
    EXPECT_EQ(inbox.value(0), u"1"_qs);
    EXPECT_EQ(inbox.value(19), u"20"_qs);
    EXPECT_EQ(ui.splash.last(), u"Updating status of sending fax"_qs);
    // Counts include the rows not read yet.
    EXPECT_EQ(C().GetNewFaxCount(), 1300);
    // Both counts agree because no fax of the shared box was added. None of the 500 rows on the
    // first page is unread, so the whole 1,300 comes from rows still in the file.
    EXPECT_EQ(C().GetMyNewFaxCount(), 1300);

    EXPECT_TRUE(C().IsListLoading(IDC_LIST_RECV));
    EXPECT_FALSE(C().IsListLoading(IDC_LIST_SEND));
    // The bound of 10 keeps the test from hanging if the timer is never removed; the check after
    // the loop then reports it. The 2,000 rows left must fit in that many slices.
    for (int slice = 0; slice < 10 && clock.timers.contains(TIMER_LOAD_SLICE); ++slice)
        C().OnTimer(TIMER_LOAD_SLICE);
    EXPECT_FALSE(clock.timers.contains(TIMER_LOAD_SLICE));
    EXPECT_FALSE(C().IsListLoading(IDC_LIST_RECV));
    ExpectWholeInbox();
    // The same number as before the slices: an unread row moves from the part counted in the file
    // to the part counted in memory and must not count in both.
    EXPECT_EQ(C().GetNewFaxCount(), 1300);
}

TEST_F(FaxListLongTest, WhatNeedsTheWholeListReadsTheRestFirst)
{
    struct Case
    {
        const char *what;
        // The actions capture nothing and get the running test as a parameter, so one table can
        // hold calls to different parts of the controller.
        std::function<void(FaxListLongTest &)> act;
        int extra; // rows added by the action
    };
    const Case cases[] = {
        {"the list itself", [](FaxListLongTest &t) { t.C().GetFaxList(IDC_LIST_RECV); }, 0},
        {"a sort", [](FaxListLongTest &t) { t.C().Model(IDC_LIST_RECV)->OnColumnClick(1); }, 0},
        {"an export", [](FaxListLongTest &t) { t.C().Model(IDC_LIST_RECV)->ExportBytes(); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a load of its own, since the action before it has read the list to the
        // end. The check that follows makes sure there is still something left to read.
        Open();
        ASSERT_TRUE(C().IsListLoading(IDC_LIST_RECV));
        c.act(*this);
        EXPECT_FALSE(C().IsListLoading(IDC_LIST_RECV));
        // A sort leaves the rows in another order than newest first, so just their number is
        // checked and the order checks are skipped.
        if (std::string(c.what) == "a sort") {
            EXPECT_EQ(C().Model(IDC_LIST_RECV)->GetItemCount(), 2500);
            continue;
        }
        ExpectWholeInbox(c.extra);
        EXPECT_EQ(C().GetNewFaxCount(), 1300 + c.extra);
        // A slice still pending finds nothing left and stops the timer.
        C().OnTimer(TIMER_LOAD_SLICE);
        EXPECT_FALSE(clock.timers.contains(TIMER_LOAD_SLICE));
        ExpectWholeInbox(c.extra);
    }
}

TEST_F(FaxListLongTest, AUserFolderShowsItsFaxesWhileTheInboxLoads)
{
    // Filed: one fax of the first page and two the load reaches last (unread ones).
    Open();
    for (int id : {2400, 10, 5})
        Exec(QString::asprintf("INSERT INTO FAX_FOLDER (ID, FOLDER_ID) VALUES (%d, 21)", id));
    // The filing was written straight into the table, so the controller is opened again to read
    // it, as after a restart.
    Open();
    ASSERT_TRUE(C().IsListLoading(IDC_LIST_RECV));
    EXPECT_EQ(C().GetNewFaxCount(), 1300);

    C().OnFolderSelected(21);
    // Faxes 10 and 5 lie far below the first page, yet showing the folder must not read the whole
    // inbox. Their records are brought in ahead of their turn and the inbox stays unfinished.
    EXPECT_TRUE(C().IsListLoading(IDC_LIST_RECV));
    EXPECT_EQ(ui.shownList, IDC_LIST_FOLDER);
    EXPECT_EQ(Ids(IDC_LIST_FOLDER), (std::vector<int>{2400, 10, 5}));
    // The inbox's own records, counted once.
    const FaxList *inbox = C().GetLoadingFaxList(IDC_LIST_RECV);
    for (int row = 0; row < 3; ++row) {
        const CFaxRecord *record = C().RecordAt(IDC_LIST_FOLDER, row);
        ASSERT_NE(record, nullptr);
        // Compares addresses, not contents: the folder row has to point at the very record the
        // inbox holds, so that a change made through one is seen through the other.
        EXPECT_EQ(inbox->FindById(record->m_Id), record);
    }
    EXPECT_EQ(C().GetNewFaxCount(), 1300);

    // The inbox reads on once it is shown again.
    const int read = inbox->GetCount();
    // With the folder on screen an expiry reads nothing and removes the timer, which is why the
    // record count stays as it was. Going back to My Inbox sets the timer again.
    C().OnTimer(TIMER_LOAD_SLICE);
    EXPECT_FALSE(clock.timers.contains(TIMER_LOAD_SLICE));
    EXPECT_EQ(inbox->GetCount(), read);
    C().OnCommand(ID_MY_INBOX);
    for (int slice = 0; slice < 10 && clock.timers.contains(TIMER_LOAD_SLICE); ++slice)
        C().OnTimer(TIMER_LOAD_SLICE);
    ASSERT_FALSE(C().IsListLoading(IDC_LIST_RECV));
    // The inbox shows every other fax once, newest first, and none of the filed ones.
    const std::vector<int> ids = Ids(IDC_LIST_RECV);
    // 2,500 faxes less the three filed ones. The inbox hides filed faxes from its rows but keeps
    // their records, so the record count further down is still 2,500 and the unread count still
    // 1,300.
    ASSERT_EQ(ids.size(), 2497u);
    EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    for (int filed : {2400, 10, 5})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), filed), 0) << filed;
    EXPECT_EQ(C().GetLoadingFaxList(IDC_LIST_RECV)->GetCount(), 2500);
    EXPECT_EQ(C().GetNewFaxCount(), 1300);
}

TEST_F(FaxListLongTest, FaxesArrivingDuringTheLoadAreListedOnceAtTheHead)
{
    Open();
    ASSERT_TRUE(C().IsListLoading(IDC_LIST_RECV));
    // As the received-fax handling lists them: a fax stored now, and one whose row the receive
    // connection stored before the load began, so that the load has it still to come (the
    // oldest row, ID 1).
    FaxList *list = C().GetLoadingFaxList(IDC_LIST_RECV);
    // The record is handed over by pointer and not deleted here: RecordAt returns this same
    // pointer below, so the list works on the object itself. Its ID is not set by hand; it gets
    // one while it is being listed.
    auto *fresh = new CFaxRecord;
    fresh->m_Receiver = u"alice"_qs;
    fresh->m_Status = FAX_STATUS_UNREAD;
    ASSERT_TRUE(list->AddReceivedFax(fresh));
    C().SetListItem(IDC_LIST_RECV, fresh);
    auto *early = new CFaxRecord;
    // The row of this fax is already in the file, so its ID is given. By that ID the load
    // recognises the fax when it comes to the row and does not list it twice.
    early->m_Id = 1;
    early->m_Receiver = u"alice"_qs;
    early->m_Status = FAX_STATUS_UNREAD;
    ASSERT_TRUE(list->AddReceivedFax(early));
    C().SetListItem(IDC_LIST_RECV, early);
    // Neither waited for the rest of the list.
    EXPECT_TRUE(C().IsListLoading(IDC_LIST_RECV));
    // The 500 rows of the first page and the two arrivals. Each arrival goes in at row 0, so the
    // later one, fax 1, pushes the fresh one down to row 1.
    EXPECT_EQ(C().Model(IDC_LIST_RECV)->GetItemCount(), 502);
    EXPECT_EQ(RowOf(IDC_LIST_RECV, fresh->m_Id), 1);
    EXPECT_EQ(RowOf(IDC_LIST_RECV, 1), 0);
    EXPECT_EQ(C().RecordAt(IDC_LIST_RECV, 1), fresh);
    // Just the fresh fax adds to the 1,300. Fax 1 was among the unread rows counted in the file
    // from the start.
    EXPECT_EQ(C().GetNewFaxCount(), 1301);

    for (int slice = 0; slice < 10 && clock.timers.contains(TIMER_LOAD_SLICE); ++slice)
        C().OnTimer(TIMER_LOAD_SLICE);
    ASSERT_FALSE(C().IsListLoading(IDC_LIST_RECV));
    // The two at the head, then every other row of the file once, newest first.
    const std::vector<int> ids = Ids(IDC_LIST_RECV);
    ASSERT_EQ(ids.size(), 2501u);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], fresh->m_Id);
    // Leaves out the two arrivals at the head. Behind them come IDs 2500 to 2, which is 2,499 rows
    // and makes 2,501 with the two.
    EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend() - 2));
    EXPECT_EQ(ids[2], 2500);
    EXPECT_EQ(ids.back(), 2);
    EXPECT_EQ(C().GetFaxList(IDC_LIST_RECV)->GetCount(), 2501);
    EXPECT_EQ(C().GetNewFaxCount(), 1301);
    // Having reached the stored row of fax 1, the load has kept the record that was listed first;
    // pointers taken before the end of the load still hold.
    EXPECT_EQ(C().RecordAt(IDC_LIST_RECV, 0), early);

    // Once the list is whole, a new fax goes after it, as before.
    auto *later = new CFaxRecord;
    later->m_Receiver = u"alice"_qs;
    ASSERT_TRUE(C().GetFaxList(IDC_LIST_RECV)->AddFax(later));
    C().SetListItem(IDC_LIST_RECV, later);
    // Rows 0 to 2,500 were taken, so the new fax stands at 2,501, the end. The place at the head
    // is for faxes that arrive while the list is still loading.
    EXPECT_EQ(RowOf(IDC_LIST_RECV, later->m_Id), 2501);
}

TEST_F(FaxListControllerTest, RecycleBinsShowTheirFirstPageAndTheRestFollowsInSlicesOnceShown)
{
    FaxRow del;
    del.isDel = 1;
    // Both bins get more than one page of 500, and the inbox stays empty, so a slice timer after
    // Open could come from the bins alone.
    Add(del, 1200);
    del.receiver = u"public"_qs;
    Add(del, 700);
    Open(6);
    // The inbox is shown: nothing else reads on, and the slices stop.
    EXPECT_FALSE(clock.timers.contains(TIMER_LOAD_SLICE));
    C().OnTimer(TIMER_LOAD_SLICE);
    for (int bin : {IDC_LIST_DELT, IDC_LIST_PUB_DELT}) {
        EXPECT_EQ(C().Model(bin)->GetItemCount(), 500) << bin;
        // The records stop at the first page as well as the rows. GetLoadingFaxList returns what
        // has been read so far; GetFaxList would read the rest first and spoil the check.
        EXPECT_EQ(C().GetLoadingFaxList(bin)->GetCount(), 500) << bin;
        EXPECT_TRUE(C().IsListLoading(bin)) << bin;
    }
    for (auto [bin, rows, command] : {std::tuple{IDC_LIST_DELT, 1200, ID_MY_RECYCLE},
                                      {IDC_LIST_PUB_DELT, 700, ID_PUB_RECYCLE}}) {
        C().OnCommand(command);
        for (int slice = 0; slice < 20 && clock.timers.contains(TIMER_LOAD_SLICE); ++slice)
            C().OnTimer(TIMER_LOAD_SLICE);
        ASSERT_FALSE(C().IsListLoading(bin));
        // Every row once, newest first (one date: by ID).
        CReportModel *model = C().Model(bin);
        ASSERT_EQ(model->GetItemCount(), rows) << bin;
        std::vector<int> ids;
        for (int row = 0; row < rows; ++row)
            ids.push_back(int(model->GetItemData(row)));
        // Looks for a neighbour pair where the upper ID is less than or equal to the lower one.
        // Finding none proves strictly falling IDs, so order and uniqueness are checked at once:
        // 9, 7, 7 would fail at the second pair.
        EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end(), std::less_equal<>()) == ids.end())
            << bin;
    }
}

TEST_F(FaxListLongTest, OutboxLookupsAndMarkReadDuringTheLoad)
{
    FaxRow out;
    out.receiver = u"bob"_qs;
    out.sender = u"alice"_qs;
    out.status = 2;
    out.taskId = 3;
    out.fileName = u"late.fax"_qs;
    Add(out); // the last of the outbox: the smallest task
    out.taskId = 7;
    out.fileName = u"o.fax"_qs;
    Add(out, 1500);
    Open();
    ASSERT_EQ(C().Model(IDC_LIST_SEND)->GetItemCount(), 500);
    CFaxRecord probe;
    probe.m_FileName = u"late.fax"_qs;
    // The lookup needs both the file name and the server ID to match. These rows keep the server
    // ID of a FaxRow as constructed, which is the large number; with server ID 1 the same name
    // finds nothing and gives 0. This fax lies beyond the 500 rows loaded, so the answer comes
    // from the file.
    EXPECT_EQ(C().FindTaskIdByFile(probe, 3232235777u), 3);
    EXPECT_EQ(C().FindTaskIdByFile(probe, 1), 0);
    probe.m_FileName = u"o.fax"_qs;
    EXPECT_EQ(C().FindTaskIdByFile(probe, 3232235777u), 7);
    EXPECT_TRUE(C().IsListLoading(IDC_LIST_SEND)); // answered without reading the rest

    // Marking a shown fax read while the rest is unread in the file: the count follows.
    CFaxRecord *shown = C().RecordAt(IDC_LIST_RECV, 0);
    ASSERT_NE(shown, nullptr);
    // Changes the record in memory alone. The count goes by the loaded records plus the unread
    // rows still in the file, so it becomes 1 + 1,300 = 1,301 and falls back to 1,300 once the fax
    // is marked read.
    shown->m_Status = FAX_STATUS_UNREAD;
    C().GetFaxList(IDC_LIST_SEND); // the outbox whole; the inbox still loading
    EXPECT_EQ(C().Model(IDC_LIST_SEND)->GetItemCount(), 1501);
    EXPECT_EQ(C().GetNewFaxCount(), 1301);
    // The selection has to stand before the timer expires, because the expiry marks the selected
    // fax.
    Select(IDC_LIST_RECV, {0});
    C().OnItemChanged(IDC_LIST_RECV, 0, true);
    C().OnTimer(TIMER_MARK_READ);
    EXPECT_EQ(shown->m_Status, FAX_STATUS_READ);
    EXPECT_EQ(C().GetNewFaxCount(), 1300);
    EXPECT_TRUE(C().IsListLoading(IDC_LIST_RECV));
}

TEST_F(FaxListControllerTest, DatabaseThatCannotBeOpenedEndsWithAnErrorCode)
{
    // No database and no template to copy it from.
    QFile::remove(DbPath());
    QFile::remove(InstallFolder() + u"Templates/Fax.fdb"_qs);
    Open();
    EXPECT_EQ(ui.errors, QStringList{u"Database Error|Orvane Message"_qs});
    EXPECT_EQ(ui.exitCode, 1);
    // A failed start leaves no file behind, so the next start again finds the database missing and
    // can copy a template if there is one by then.
    EXPECT_FALSE(QFile::exists(DbPath()));
}

TEST_F(FaxListControllerTest, MissingDatabaseIsCopiedFromTheTemplateForTheUserAlone)
{
    QFile::remove(DbPath());
    Open();
    // -1 is what the double holds as long as the controller has not asked to end.
    EXPECT_EQ(ui.exitCode, -1);
    // The mask covers Qt's read, write and execute bits for the group (0x0070) and for others
    // (0x0007). None of them may be set on the copy, whatever the template allows.
    EXPECT_EQ(QFile::permissions(DbPath()) & 0x0077, QFile::Permissions());
}

// ---- rows ----

TEST_F(FaxListControllerTest, RowTextsOfEveryList)
{
    ui.contacts.insert(u"555"_qs, u"Carol"_qs);
    ui.reasons.insert(u"E7"_qs, u"Busy line"_qs);
    const QString longRemark(127, u'r');
    FaxRow in;
    in.cid = u"555"_qs;
    in.pageTotal = 3;
    in.remark = longRemark;
    // Stored as a floating-point number, which holds every 32-bit value exactly. The lists show it
    // as eight hexadecimal digits: 4294967295 reads FFFFFFFF and 1 reads 00000001.
    in.serverId = 4294967295.0;
    // One past 15, the last status with a text. The cell stays empty and the record is set to 0.
    in.status = 16;
    const int recv = Add(in);
    in.receiver = u"public"_qs;
    in.status = 12;
    const int pub = Add(in);
    in.isDel = 1;
    const int pubDel = Add(in);

    FaxRow out;
    out.sender = u"alice"_qs;
    // Without a receiver the outbox takes the name from the contacts by number, so 555 reads
    // Carol.
    out.receiver = QString();
    out.phone = u"555"_qs;
    out.status = 2;
    out.priority = 7;
    out.taskId = 42;
    out.pageTotal = 5;
    out.pageSended = 3;
    out.dialTotal = 3;
    out.dialAlready = 1;
    out.plan = u"2026-03-05 08:00:00"_qs; // later than DATE_TIME: the send time
    out.issue = u"E7"_qs;
    out.serverId = 1.0;
    const int sent = Add(out);
    out.receiver = u"zed"_qs;
    out.plan = u"garbage"_qs; // not a date: DATE_TIME
    out.isDel = 1;
    out.remark = QString();
    const int del = Add(out);

    Open();
    const QString at = u"3/4/26 5:06:07 AM"_qs;
    struct Case
    {
        int list, id;
        QStringList cells;
    };
    // The cells stand in column order, and the same field can read differently in two lists.
    // Reason E7 is translated to "Busy line" in the outbox but stays E7 in the recycle bin; the
    // pages are "3 of  5" in the outbox, with two spaces before the total, and a plain 5 in the
    // bin.
    const Case cases[] = {
        {IDC_LIST_RECV, recv, {"", "555", "Carol", "3", at, longRemark, "FFFFFFFF"}},
        {IDC_LIST_SEND,
         sent,
         {"Success",
          "42",
          "Normal",
          "555",
          "Carol",
          "3 of  5",
          "1 of 3",
          "3/5/26 8:00:00 AM",
          "",
          "Busy line",
          "00000001"}},
        {IDC_LIST_DELT, del, {"Success", "555", "zed", "", "alice", "5", at, "", "E7", "00000001"}},
        {IDC_LIST_PUB_RECV, pub, {"Read", "555", "Carol", "3", at, longRemark, "FFFFFFFF", "0"}},
        {IDC_LIST_PUB_DELT,
         pubDel,
         {"Read", "", "public", "555", "Carol", "3", at, longRemark, "FFFFFFFF"}},
    };
    for (const Case &c : cases) {
        const int row = RowOf(c.list, c.id);
        ASSERT_GE(row, 0) << c.list;
        EXPECT_EQ(Row(c.list, row), c.cells) << c.list;
        EXPECT_EQ(C().Model(c.list)->GetItemImage(row, 0), RowStatus(Rec(c.list, c.id)->m_Status));
    }
    // Out-of-range values are kept as shown.
    EXPECT_EQ(Rec(IDC_LIST_RECV, recv)->m_Status, 0);
    EXPECT_EQ(Rec(IDC_LIST_SEND, sent)->m_Priority, 2);
    // The outbox keeps the translated failure text.
    EXPECT_EQ(Rec(IDC_LIST_SEND, sent)->m_Issue, u"Busy line"_qs);
}

TEST_F(FaxListControllerTest, StatusAndPriorityTexts)
{
    const QStringList status = {"",
                                "Failed",
                                "Success",
                                "Unsubmit",
                                "Uploading",
                                "Waiting",
                                "Sending",
                                "Stopped",
                                "Schedule",
                                "Manual",
                                "Unverify",
                                "Unread",
                                "Read",
                                "Replied",
                                "Distributed",
                                "Printed",
                                "",
                                ""};
    // The index is the status itself, except that the last entry stands for -1. Statuses 1 to 15
    // have a text; 0, 16 and -1 give an empty one.
    for (int i = 0; i < status.size(); ++i)
        EXPECT_EQ(FaxRowTexts::StatusText(i == 17 ? -1 : i), status[i]) << i;
    const QStringList priority = {"", "Low", "Normal", "High", "Critical", "Normal", "Normal"};
    // Unlike a status, a priority out of range (5, or -1 in the last entry) falls back to Normal;
    // 0 alone is empty.
    for (int i = 0; i < priority.size(); ++i)
        EXPECT_EQ(FaxRowTexts::PriorityText(i == 6 ? -1 : i), priority[i]) << i;
}

TEST_F(FaxListControllerTest, OutboxRefreshShowsSendProgress)
{
    FaxRow out;
    out.sender = u"alice"_qs;
    out.receiver = u"bob"_qs;
    out.taskId = 57;
    out.status = 6;
    const int id = Add(out);
    Open();
    CFaxRecord *r = Rec(IDC_LIST_SEND, id);
    ASSERT_TRUE(r);
    struct Case
    {
        int status, phase, percent, training, page, total, dialAlready, dialTotal;
        const char *pages;
        const char *dials;
    };
    // While the status is 6, the pages cell shows the phase: 1 dialing, 2 connecting, 3 training
    // with its rate. With 40 percent on page 2 the page text takes its place. With another status
    // the phase and percentage are ignored and the cell reads "3 of  5". A dial total of 0 or -1
    // means a manual fax, shown with its task ID, 57 here.
    const Case cases[] = {
        {6, 1, 0, 0, 0, 5, 1, 3, "Dialing", "1 of 3"},
        {6, 2, 0, 0, 0, 5, 1, 3, "Connecting", "1 of 3"},
        {6, 3, 0, 9600, 0, 5, 1, 3, "Training 9600", "1 of 3"},
        {6, 0, 0, 0, 0, 5, 1, 3, "", "1 of 3"},
        {6, 1, 40, 0, 2, 5, 1, 3, "Page 2 40%(Total 5)", "1 of 3"},
        {2, 1, 40, 0, 3, 5, 1, 0, "3 of  5", "Manual: #57#"},
        {7, 0, 0, 0, 0, 0, 0, -1, "0 of  0", "Manual: #57#"},
    };
    for (const Case &c : cases) {
        // One record passes through all the cases, so each case sets every field the two cells are
        // made from and inherits nothing from the one before.
        r->m_Status = c.status;
        r->m_ServerStatus[0] = uint32_t(c.percent);
        r->m_ServerStatus[1] = uint32_t(c.phase);
        r->m_ServerStatus[2] = uint32_t(c.training);
        r->m_PageSended = c.page;
        r->m_PageTotal = c.total;
        r->m_DialAlready = c.dialAlready;
        r->m_DialTotal = c.dialTotal;
        // The record is changed first and FillList then refreshes its row from it. The last
        // argument says whether the change came in through the status poll, which matters for
        // failure notices.
        C().FillList(IDC_LIST_SEND, r, false);
        const int row = RowOf(IDC_LIST_SEND, id);
        EXPECT_EQ(C().Model(IDC_LIST_SEND)->GetItemText(row, 5), QString::fromUtf8(c.pages))
            << c.pages;
        EXPECT_EQ(C().Model(IDC_LIST_SEND)->GetItemText(row, 6), QString::fromUtf8(c.dials));
    }
    // Clamped in the record as the row shows it.
    r->m_Status = 16;
    r->m_Priority = 7;
    C().FillList(IDC_LIST_SEND, r, false);
    EXPECT_EQ(r->m_Status, 0);
    EXPECT_EQ(r->m_Priority, 2);
    EXPECT_EQ(C().Model(IDC_LIST_SEND)->GetItemText(RowOf(IDC_LIST_SEND, id), 2), u"Normal"_qs);
}

TEST_F(FaxListControllerTest, WaitingFaxPlannedLaterAndNeverDialledIsScheduled)
{
    FaxRow out;
    out.sender = u"alice"_qs;
    out.status = 5;
    const int id = Add(out);
    Open();
    CFaxRecord *r = Rec(IDC_LIST_SEND, id);
    struct Case
    {
        COleDateTime plan;
        int dialAlready;
        int status;
    };
    // The fixture's clock stands at 4 March 2026, so 5 March is still to come and 3 March is past.
    const Case cases[] = {
        {COleDateTime(2026, 3, 5, 12, 0, 0), 0, 8}, // tomorrow, never dialled
        {COleDateTime(2026, 3, 5, 12, 0, 0), 1, 5}, // already dialled
        {COleDateTime(2026, 3, 3, 12, 0, 0), 0, 5}, // past
        {COleDateTime::Invalid(), 0, 5},            // no plan
    };
    for (const Case &c : cases) {
        // FillList writes the new status 8 into the record, so each case has to put back 5 before
        // the rule can apply again.
        r->m_Status = 5;
        r->m_DateTimePlan = c.plan;
        r->m_DialAlready = c.dialAlready;
        C().FillList(IDC_LIST_SEND, r, false);
        EXPECT_EQ(r->m_Status, c.status);
    }
    EXPECT_EQ(Column(id, "STATUS"), u"5"_qs); // memory only
}

TEST_F(FaxListControllerTest, FailureNoticeOnlyForANewIssueOutsideThePoll)
{
    FaxRow out;
    out.sender = u"alice"_qs;
    out.status = 5;
    const int id = Add(out);
    Open();
    CFaxRecord *r = Rec(IDC_LIST_SEND, id);
    struct Case
    {
        int status;
        const char *issue;
        bool statusReply;
        bool toast;
    };
    // The order matters, since each case is compared with the text the one before left in the row.
    // A notice needs a text the row does not hold yet, status 1 or 5, and a refresh from outside
    // the poll. "Busy" comes in silently through the poll and is therefore no longer new when it
    // comes again by another way.
    const Case cases[] = {
        {5, "", false, false},
        {6, "No answer", false, false}, // status 6: no notice, but the cell takes the text
        {1, "No answer", false, false}, // the cell holds it already
        {1, "Busy", true, false},       // through the status poll
        {1, "Busy", false, false},      // again through another road
        {1, "Line error", false, true},
        {5, "Send/receive timeout", false, true},
        {2, "Other", false, false},
    };
    for (const Case &c : cases) {
        ui.toasts.clear();
        r->m_Status = c.status;
        r->m_Issue = QString::fromUtf8(c.issue);
        C().FillList(IDC_LIST_SEND, r, c.statusReply);
        EXPECT_EQ(ui.toasts.size(), c.toast ? 1 : 0) << c.issue;
    }
    C().FillList(IDC_LIST_SEND, r, false);
    r->m_Issue = u"Fresh"_qs;
    r->m_Status = 1;
    C().FillList(IDC_LIST_SEND, r, false);
    // The notices were last cleared before the final case, which raised none, and the refresh with
    // an unchanged text added none either. So the list holds this one entry.
    EXPECT_EQ(ui.toasts, QStringList{u"3,500,10000,500,1:Send fax failed. Report:\r\n\r\nFresh"_qs});
}

TEST_F(FaxListControllerTest, FailureNoticeComparesWithTheTextTheRowWasFilledWith)
{
    // Rows read their records until a refresh: the record already holds the new text when
    // the refresh comes, so the row's text from the fill is the one to compare with.
    FaxRow out;
    out.sender = u"alice"_qs;
    out.status = 1;
    out.issue = u"Busy"_qs;
    const int same = Add(out);
    out.taskId = 2;
    const int changed = Add(out);
    Open();
    CFaxRecord *r = Rec(IDC_LIST_SEND, same);
    // The first refresh after a start brings the failure text that was loaded with the row. It
    // must stay silent, or old failures would be announced again at each start.
    C().FillList(IDC_LIST_SEND, r, false);
    EXPECT_TRUE(ui.toasts.isEmpty());
    r = Rec(IDC_LIST_SEND, changed);
    r->m_Issue = u"Line error"_qs;
    C().FillList(IDC_LIST_SEND, r, false);
    EXPECT_EQ(ui.toasts.size(), 1);
    EXPECT_EQ(C().Model(IDC_LIST_SEND)->GetItemText(RowOf(IDC_LIST_SEND, changed), 9),
              u"Line error"_qs);
}

TEST_F(FaxListControllerTest, RowCellsOneByOneAsAWhole)
{
    FaxRow row;
    row.sender = u"alice"_qs;
    row.receiver = u"alice"_qs;
    row.status = 11;
    const int id = Add(row);
    Open();
    const CFaxRecord *r = Rec(IDC_LIST_RECV, id);
    // A fixed locale keeps the date texts independent of the machine that runs the test.
    const CLocalDateFormat format(QLocale(QLocale::English, QLocale::UnitedStates));
    for (int list : {IDC_LIST_SEND,
                     IDC_LIST_RECV,
                     IDC_LIST_DELT,
                     IDC_LIST_PUB_RECV,
                     IDC_LIST_PUB_DELT,
                     IDC_LIST_FOLDER}) {
        const QStringList cells = FaxRowTexts::Cells(list, *r, format, false);
        // Without this check an empty result would skip the loop and let the list pass untested.
        // The loop then holds the two ways to a text together: what Cells gives for a column, Cell
        // must give for it alone.
        ASSERT_FALSE(cells.isEmpty()) << list;
        for (int column = 0; column < cells.size(); ++column)
            EXPECT_EQ(FaxRowTexts::Cell(list, *r, column, format, false), cells[column]) << list;
        // The first column past the end and column -1 give an empty text, so a caller may ask for
        // a column the list does not have.
        EXPECT_EQ(FaxRowTexts::Cell(list, *r, int(cells.size()), format, false), QString());
        EXPECT_EQ(FaxRowTexts::Cell(list, *r, -1, format, false), QString());
    }
    EXPECT_TRUE(FaxRowTexts::Cells(IDC_LIST_IMAGE, *r, format, false).isEmpty());
}

TEST_F(FaxListControllerTest, SendingFaxIsRecordedOnceAndStoredUnderACleanName)
{
    FaxRow out;
    out.sender = u"alice"_qs;
    // The slash cannot stand in a file name, and the failure text set further down has one too;
    // both must come out as underscores.
    out.receiver = u"Bob/Ann"_qs;
    out.phone = u"5551"_qs;
    out.status = 5;
    out.taskId = 7;
    const int first = Add(out);
    out.taskId = 8;
    const int second = Add(out);
    Open();
    CFaxRecord *a = Rec(IDC_LIST_SEND, first);
    CFaxRecord *b = Rec(IDC_LIST_SEND, second);

    // Switch off: nothing.
    a->m_Status = 6;
    C().FillList(IDC_LIST_SEND, a, false);
    EXPECT_TRUE(listenIn.calls.isEmpty());

    listenIn.onSending = true;
    C().FillList(IDC_LIST_SEND, a, false);
    b->m_Status = 6;
    C().FillList(IDC_LIST_SEND, b, false); // a second fax sending: not recorded
    C().FillList(IDC_LIST_SEND, a, false); // still sending: nothing new
    // Four refreshes, three of them with the switch on and a fax sending, give a single start.
    // Recording belongs to one task at a time, and task 7 came first.
    EXPECT_EQ(listenIn.calls, QStringList{u"start 7 127.0.0.1 temp.wav"_qs});

    b->m_Status = 2;
    C().FillList(IDC_LIST_SEND, b, false); // not the fax recorded
    a->m_Status = 1;
    a->m_DialAlready = 1;
    a->m_Issue = u"Send/receive timeout"_qs;
    // The finished recording is named by the clock at this refresh, so the time has to be set
    // before it. 9:08:07 gives 090807, with the zeros filled in.
    clock.now = COleDateTime(2026, 3, 4, 9, 8, 7);
    C().FillList(IDC_LIST_SEND, a, false);
    ASSERT_EQ(listenIn.calls.size(), 2);
    EXPECT_EQ(listenIn.calls[1],
              u"finish 20260304090807 Bob_Ann\u30085551\u3009(1-Send_receive timeout).wav"_qs);
    // Back to 0, which means no task is being recorded, so the next fax to start sending can be.
    EXPECT_EQ(listenIn.taskId, 0);

    // A listen-in the user started is never closed here.
    listenIn.calls.clear();
    listenIn.manual = true;
    // The same task as the finished fax, so that the manual flag alone keeps the refresh from
    // ending the listen-in.
    listenIn.taskId = 7;
    C().FillList(IDC_LIST_SEND, a, false);
    EXPECT_TRUE(listenIn.calls.isEmpty());
}

TEST_F(FaxListControllerTest, RemoveRowAndLookups)
{
    FaxRow out;
    out.sender = u"alice"_qs;
    out.status = 2;
    out.taskId = 9;
    out.serverId = 4294967295.0;
    out.fileName = u"a.fax"_qs;
    const int sent = Add(out);
    const int unread = Add(FaxRow{});
    FaxRow pub;
    pub.receiver = u"public"_qs;
    Add(pub);
    Open();
    CFaxRecord probe;
    probe.m_FileName = u"a.fax"_qs;
    EXPECT_EQ(C().FindTaskIdByFile(probe, 0xFFFFFFFFu), 9);
    EXPECT_EQ(C().FindTaskIdByFile(probe, 1u), 0);
    // The total takes in the unread fax of the shared box; the count of my own does not.
    EXPECT_EQ(C().GetNewFaxCount(), 2);
    EXPECT_EQ(C().GetMyNewFaxCount(), 1);

    CFaxRecord *r = Rec(IDC_LIST_RECV, unread);
    C().RemoveRow(IDC_LIST_SEND, r); // not in that list: nothing
    EXPECT_EQ(C().Model(IDC_LIST_SEND)->GetItemCount(), 1);
    C().RemoveRow(IDC_LIST_RECV, r);
    EXPECT_EQ(RowOf(IDC_LIST_RECV, unread), -1);
    EXPECT_GE(RowOf(IDC_LIST_SEND, sent), 0);
}

// ---- commands, menus and selection ----

TEST_F(FaxListControllerTest, FolderCommandsSwitchTheListAndForwardTheRest)
{
    Open();
    struct Case
    {
        UINT command;
        int list, folder;
    };
    // My Inbox is the list shown after a start, so it comes last and each command really changes
    // the list.
    const Case cases[] = {
        {ID_MY_OUTBOX, IDC_LIST_SEND, 3},
        {ID_MY_RECYCLE, IDC_LIST_DELT, 4},
        {ID_PUB_INBOX, IDC_LIST_PUB_RECV, 12},
        {ID_PUB_RECYCLE, IDC_LIST_PUB_DELT, 13},
        {ID_MY_INBOX, IDC_LIST_RECV, 2},
    };
    for (const Case &c : cases) {
        // The timer and the open file are planted by hand, so that each command finds something to
        // stop and something to clear.
        clock.timers[TIMER_MARK_READ] = 1500;
        C().OpenFile() = u"x.fax"_qs;
        const int emptied = launcher.emptied;
        C().OnCommand(c.command);
        EXPECT_EQ(C().CurrentListId(), c.list);
        EXPECT_EQ(ui.shownList, c.list);
        EXPECT_EQ(ui.treeSelections.back(), c.folder);
        EXPECT_EQ(launcher.emptied, emptied + 1);
        EXPECT_TRUE(C().OpenFile().isEmpty());
        // My Inbox alone keeps the mark-read timer.
        EXPECT_EQ(clock.timers.contains(TIMER_MARK_READ), c.command == ID_MY_INBOX);
    }
    // Commands that choose no folder are passed on in the order they come. Nothing is selected
    // here and they still go through: OnCommand does not ask IsEnabled, so that check is up to the
    // caller.
    C().OnCommand(ID_DELETE);
    C().OnCommand(ID_REPLY);
    EXPECT_EQ(commands.ids, (std::vector<UINT>{ID_DELETE, ID_REPLY}));
}

TEST_F(FaxListControllerTest, CommandEnablingPerSelection)
{
    FaxRow out;
    out.sender = u"alice"_qs;
    out.receiver = u"bob"_qs;
    // Indexed by status and filled for the eight statuses of the loop alone; the other slots hold
    // no value and must not be read. The table of cases below uses the same eight.
    int sendIds[16];
    for (int s : {1, 2, 3, 5, 6, 7, 8, 10}) {
        out.status = s;
        out.taskId = s;
        sendIds[s] = Add(out);
    }
    const int unread = Add(FaxRow{});
    FaxRow del;
    del.isDel = 1;
    del.status = 12;
    const int deleted = Add(del);
    Open();

    // These need a selection and nothing more: they are off without one and on for each outbox
    // status tried below.
    const UINT always[] = {ID_DISTRIBUTE,
                           ID_EDIT,
                           ID_PAUSE,
                           ID_FILE_PRINT,
                           ID_FILE_PRINT_PREVIEW,
                           ID_SAVE_TO_CONTACTS};
    // Nothing selected: only the listen-in commands and those without a rule.
    for (UINT id : always)
        EXPECT_FALSE(C().IsEnabled(id)) << id;
    for (UINT id :
         {ID_DELETE, ID_STOP_SENDING, ID_FORWARD, ID_REPLY, ID_UNDELETE, ID_SUBMIT, ID_FILE_SAVE_AS})
        EXPECT_FALSE(C().IsEnabled(id)) << id;
    EXPECT_TRUE(C().IsEnabled(ID_START_LISTEN_IN));
    EXPECT_TRUE(C().IsEnabled(ID_LISTEN_ON_SENDING));

    // IsEnabled is given no list, so the list has to be shown first and the row selected in it
    // afterwards. The inbox and recycle bin checks below keep the same order.
    C().OnCommand(ID_MY_OUTBOX);
    struct Case
    {
        int status;
        bool del, stop, submit;
    };
    // Delete is refused for status 6 alone, the fax being sent. Stop is offered for 5, 6, 8 and
    // 10, the faxes still on their way, and submit for 3 alone.
    const Case cases[] = {
        {1, true, false, false},
        {2, true, false, false},
        {3, true, false, true},
        {5, true, true, false},
        {6, false, true, false},
        {7, true, false, false},
        {8, true, true, false},
        {10, true, true, false},
    };
    for (const Case &c : cases) {
        Select(IDC_LIST_SEND, {RowOf(IDC_LIST_SEND, sendIds[c.status])});
        EXPECT_EQ(C().IsEnabled(ID_DELETE), c.del) << c.status;
        EXPECT_EQ(C().IsEnabled(ID_STOP_SENDING), c.stop) << c.status;
        EXPECT_EQ(C().IsEnabled(ID_SUBMIT), c.submit) << c.status;
        EXPECT_TRUE(C().IsEnabled(ID_FORWARD));
        EXPECT_FALSE(C().IsEnabled(ID_REPLY));
        EXPECT_FALSE(C().IsEnabled(ID_UNDELETE));
        for (UINT id : always)
            EXPECT_TRUE(C().IsEnabled(id)) << id;
    }
    // Save As wants a document with pages.
    EXPECT_FALSE(C().IsEnabled(ID_FILE_SAVE_AS));
    launcher.pages = 1;
    EXPECT_TRUE(C().IsEnabled(ID_FILE_SAVE_AS));

    C().OnCommand(ID_MY_INBOX);
    Select(IDC_LIST_RECV, {RowOf(IDC_LIST_RECV, unread)});
    EXPECT_TRUE(C().IsEnabled(ID_REPLY));
    EXPECT_TRUE(C().IsEnabled(ID_FORWARD));
    EXPECT_FALSE(C().IsEnabled(ID_UNDELETE));

    C().OnCommand(ID_MY_RECYCLE);
    Select(IDC_LIST_DELT, {RowOf(IDC_LIST_DELT, deleted)});
    EXPECT_TRUE(C().IsEnabled(ID_UNDELETE));
    EXPECT_FALSE(C().IsEnabled(ID_FORWARD));
    EXPECT_FALSE(C().IsEnabled(ID_REPLY));

    EXPECT_FALSE(C().IsChecked(ID_LISTEN_ON_SENDING));
    listenIn.onSending = true;
    EXPECT_TRUE(C().IsChecked(ID_LISTEN_ON_SENDING));
    EXPECT_FALSE(C().IsChecked(ID_START_LISTEN_IN));
}

// Gives the command IDs in menu order. With enabledOnly a greyed entry is left out and cannot be
// told from one the menu does not have, so check the number of entries as well where that matters.
std::vector<UINT> Ids(const CFaxListController::Menu &menu, bool enabledOnly = false)
{
    std::vector<UINT> ids;
    for (const auto &e : menu.entries) {
        if (e.enabled || !enabledOnly)
            ids.push_back(e.id);
    }
    return ids;
}

// A greyed entry counts as present; this tells trimmed entries from kept ones, not enabled from
// disabled.
bool Has(const CFaxListController::Menu &menu, UINT id)
{
    const auto ids = Ids(menu);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(FaxListControllerTest, ContextMenusOfferWhatTheSelectionAllows)
{
    FaxRow out;
    out.sender = u"alice"_qs;
    out.receiver = u"bob"_qs;
    out.status = 6;
    const int sending = Add(out);
    out.status = 3;
    const int unsent = Add(out);
    FaxRow in;
    // The two times lie an hour apart, which puts the unread fax above the read one, rows 0 and 1.
    in.dateTime = u"2026-03-04 05:00:00"_qs;
    const int unread = Add(in);
    in.status = 12;
    in.dateTime = u"2026-03-04 04:00:00"_qs;
    const int read = Add(in);
    Open();

    // No row hit, or nothing selected: no menu, nothing opened.
    EXPECT_EQ(C().ContextMenu(IDC_LIST_RECV, -1).resource, 0u);
    EXPECT_EQ(C().ContextMenu(IDC_LIST_RECV, 0).resource, 0u);
    EXPECT_TRUE(launcher.opened.empty());

    C().OnCommand(ID_MY_OUTBOX);
    Select(IDC_LIST_SEND, {RowOf(IDC_LIST_SEND, sending)});
    // The row argument says just that a row was hit. Which fax is opened and which entries are
    // enabled follows the selection, so 0 serves here and below wherever the selected row stands.
    auto menu = C().ContextMenu(IDC_LIST_SEND, 0);
    EXPECT_EQ(menu.resource, IDR_MENU_SEND);
    // The outbox menu keeps its 12 entries and greys what does not apply, while the inbox menu
    // further down drops such entries.
    EXPECT_EQ(menu.entries.size(), 12u);
    const auto enabledWhileSending = Ids(menu, true);
    EXPECT_NE(std::find(enabledWhileSending.begin(), enabledWhileSending.end(), ID_STOP_SENDING),
              enabledWhileSending.end());
    for (UINT greyed : {ID_SUBMIT, ID_RETRY})
        EXPECT_EQ(std::find(enabledWhileSending.begin(), enabledWhileSending.end(), greyed),
                  enabledWhileSending.end());
    EXPECT_EQ(launcher.opened, std::vector<int>{sending});

    Select(IDC_LIST_SEND, {RowOf(IDC_LIST_SEND, unsent)});
    menu = C().ContextMenu(IDC_LIST_SEND, 0);
    for (const auto &e : menu.entries) {
        if (e.id == ID_SUBMIT || e.id == ID_STOP_SENDING || e.id == ID_RETRY) {
            EXPECT_EQ(e.enabled, e.id == ID_SUBMIT) << e.id;
        }
    }

    // The inbox trims by the selection.
    C().OnCommand(ID_MY_INBOX);
    Select(IDC_LIST_RECV, {RowOf(IDC_LIST_RECV, unread)});
    menu = C().ContextMenu(IDC_LIST_RECV, 0);
    EXPECT_EQ(menu.resource, IDR_MENU_RECV);
    EXPECT_TRUE(Has(menu, ID_MARK_READ));
    EXPECT_FALSE(Has(menu, ID_MARK_UNREAD));
    EXPECT_TRUE(Has(menu, ID_ADD_REMARKS));
    Select(IDC_LIST_RECV, {RowOf(IDC_LIST_RECV, read)});
    menu = C().ContextMenu(IDC_LIST_RECV, 0);
    EXPECT_FALSE(Has(menu, ID_MARK_READ));
    EXPECT_TRUE(Has(menu, ID_MARK_UNREAD));
    // One unread and one read fax together: both marking commands apply, but a remark belongs to a
    // single fax and its entry goes.
    Select(IDC_LIST_RECV, {0, 1});
    menu = C().ContextMenu(IDC_LIST_RECV, 0);
    EXPECT_TRUE(Has(menu, ID_MARK_READ));
    EXPECT_TRUE(Has(menu, ID_MARK_UNREAD));
    EXPECT_FALSE(Has(menu, ID_ADD_REMARKS));

    // The recycle bin's menu.
    C().OnCommand(ID_MY_RECYCLE);
    EXPECT_EQ(C().ContextMenu(IDC_LIST_DELT, 0).resource, 0u);
}

TEST_F(FaxListControllerTest, FolderMenuKeepsEveryEntry)
{
    // The lambda is called on the spot and builds the row inside the call to Add.
    const int read = Add([] {
        FaxRow r;
        r.status = 12;
        return r;
    }());
    Open();
    Select(IDC_LIST_RECV, {RowOf(IDC_LIST_RECV, read)});
    ASSERT_TRUE(C().BeginDrag(IDC_LIST_RECV));
    ASSERT_EQ(C().Drop(30), 1);
    C().OnFolderSelected(30);
    Select(IDC_LIST_FOLDER, {0});
    const auto menu = C().ContextMenu(IDC_LIST_FOLDER, 0);
    EXPECT_EQ(menu.resource, IDR_MENU_RECV);
    // The fax is read, and for a read fax My Inbox would drop the entry that marks it read. In a
    // user folder the same menu stays whole.
    EXPECT_EQ(menu.entries.size(), 11u);
}

TEST_F(FaxListControllerTest, SelectionMarksAnUnreadFaxReadAfterTheDelay)
{
    FaxRow in;
    in.dateTime = u"2026-03-04 05:00:00"_qs;
    const int unread = Add(in);
    in.dateTime = u"2026-03-04 04:00:00"_qs;
    const int other = Add(in);
    Open();
    const int row = RowOf(IDC_LIST_RECV, unread);

    Select(IDC_LIST_RECV, {row});
    C().OnItemChanged(IDC_LIST_RECV, row, true);
    EXPECT_EQ(clock.timers.value(TIMER_MARK_READ), 1500);
    EXPECT_EQ(launcher.opened, std::vector<int>{unread});
    EXPECT_EQ(ui.status, u"1 item(s) selected"_qs);

    // One expiry does it all: the timer is removed, the record, the stored status and the cell
    // change, and the server is told.
    C().OnTimer(TIMER_MARK_READ);
    EXPECT_FALSE(clock.timers.contains(TIMER_MARK_READ));
    EXPECT_EQ(Rec(IDC_LIST_RECV, unread)->m_Status, 12);
    EXPECT_EQ(Column(unread, "STATUS"), u"12"_qs);
    EXPECT_EQ(C().Model(IDC_LIST_RECV)->GetItemText(row, 0), u"Read"_qs);
    EXPECT_EQ(server.reports, (std::vector<std::pair<int, QString>>{{unread, u"read"_qs}}));
    EXPECT_EQ(ui.trayResets, 0); // the other fax is still unread

    // Two rows selected with Ctrl: no timer, nothing opened.
    launcher.opened.clear();
    Select(IDC_LIST_RECV, {0, 1});
    C().OnItemChanged(IDC_LIST_RECV, 1, true);
    EXPECT_FALSE(clock.timers.contains(TIMER_MARK_READ));
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_EQ(ui.status, u"2 item(s) selected"_qs);
    Select(IDC_LIST_RECV, {});
    C().UpdateStatusBar();
    EXPECT_EQ(ui.status, QString());

    // Switching to My Outbox before the delay leaves the fax unread.
    const int otherRow = RowOf(IDC_LIST_RECV, other);
    Select(IDC_LIST_RECV, {otherRow});
    // A click starts the same delay as a change of selection.
    C().OnClick(IDC_LIST_RECV, otherRow);
    EXPECT_EQ(clock.timers.value(TIMER_MARK_READ), 1500);
    C().OnCommand(ID_MY_OUTBOX);
    EXPECT_FALSE(clock.timers.contains(TIMER_MARK_READ));
    C().OnTimer(TIMER_MARK_READ); // a late expiry changes nothing
    EXPECT_EQ(Rec(IDC_LIST_RECV, other)->m_Status, 11);

    // The last unread fax read: the tray stops blinking.
    C().OnCommand(ID_MY_INBOX);
    Select(IDC_LIST_RECV, {otherRow});
    // Marks the fax without a timer having been set again: the expiry goes by the selection in the
    // list shown.
    C().OnTimer(TIMER_MARK_READ);
    EXPECT_EQ(ui.trayResets, 1);
}

// ---- user folders ----

TEST_F(FaxListControllerTest, DropFilesFaxesInAFolderThatSurvivesARestart)
{
    FaxRow in;
    in.dateTime = u"2026-03-04 05:00:00"_qs;
    const int mine = Add(in);
    in.dateTime = u"2026-03-04 04:00:00"_qs;
    const int kept = Add(in);
    FaxRow pub;
    pub.receiver = u"public"_qs;
    const int shared = Add(pub);
    Open();

    // A built-in folder takes no drop.
    Select(IDC_LIST_RECV, {RowOf(IDC_LIST_RECV, mine)});
    ASSERT_TRUE(C().BeginDrag(IDC_LIST_RECV));
    // Folder 20 is built in and refuses the drop, while 21, 25 and the higher numbers used in
    // these tests are user folders.
    EXPECT_FALSE(C().CanDropOn(20));
    EXPECT_EQ(C().Drop(20), 0);
    EXPECT_EQ(C().Model(IDC_LIST_RECV)->GetItemCount(), 2);
    EXPECT_EQ(ui.dragBegun, 1);
    // A refused drop ends the drag as well, which is why the next attempt begins with BeginDrag
    // again.
    EXPECT_EQ(ui.dragEnded, 1);
    EXPECT_FALSE(C().BeginDrag(IDC_LIST_SEND)); // not the list shown, and no drag source

    ASSERT_TRUE(C().BeginDrag(IDC_LIST_RECV));
    EXPECT_TRUE(C().CanDropOn(25));
    EXPECT_EQ(C().Drop(25), 1);
    EXPECT_EQ(RowOf(IDC_LIST_RECV, mine), -1);
    EXPECT_GE(RowOf(IDC_LIST_RECV, kept), 0);
    EXPECT_EQ(C().GetNewFaxCount(), 3); // still the inbox's record
    EXPECT_EQ(launcher.emptied, 1);     // nothing selected afterwards

    // A drag starts from the list on screen, so the shared inbox has to be shown before its fax
    // can be taken.
    C().OnCommand(ID_PUB_INBOX);
    Select(IDC_LIST_PUB_RECV, {0});
    ASSERT_TRUE(C().BeginDrag(IDC_LIST_PUB_RECV));
    EXPECT_EQ(C().Drop(25), 1);

    // After a restart: gone from the inboxes, shown in the folder.
    Open();
    EXPECT_EQ(RowOf(IDC_LIST_RECV, mine), -1);
    EXPECT_EQ(RowOf(IDC_LIST_PUB_RECV, shared), -1);
    C().OnFolderSelected(25);
    EXPECT_EQ(C().CurrentListId(), IDC_LIST_FOLDER);
    EXPECT_EQ(ui.shownList, IDC_LIST_FOLDER);
    EXPECT_EQ(C().Model(IDC_LIST_FOLDER)->GetItemCount(), 2);
    EXPECT_GE(RowOf(IDC_LIST_FOLDER, mine), 0);
    EXPECT_GE(RowOf(IDC_LIST_FOLDER, shared), 0);
    EXPECT_EQ(C().Model(IDC_LIST_FOLDER)->GetItemText(RowOf(IDC_LIST_FOLDER, shared), 3),
              u"public"_qs);
    C().OnFolderSelected(26);
    // The folder list is filled anew for each folder, so nothing of folder 25 may remain.
    EXPECT_EQ(C().Model(IDC_LIST_FOLDER)->GetItemCount(), 0);

    // Without the distributor right the folder still shows the shared box's fax, and holds
    // none of the box's others.
    const int unfiled = Add(pub);
    Open(4);
    C().OnFolderSelected(25);
    EXPECT_GE(RowOf(IDC_LIST_FOLDER, shared), 0);
    EXPECT_GE(RowOf(IDC_LIST_FOLDER, mine), 0);
    EXPECT_EQ(RowOf(IDC_LIST_FOLDER, unfiled), -1);
    const FaxList *own = C().GetLoadingFaxList(IDC_LIST_FOLDER);
    // Without the right the shared inbox holds no records that the folder could point at, so the
    // folder list keeps its own record for that fax. My filed fax still belongs to the inbox and
    // is not counted here.
    ASSERT_EQ(own->GetCount(), 1);
    EXPECT_EQ(own->GetAt(0)->m_Id, shared);
}

TEST_F(FaxListControllerTest, DroppingManyRowsFilesThemTogether)
{
    Add(FaxRow{}, 300);
    FaxRow other;
    other.status = 12;
    const int unselected = Add(other);
    Open();
    CReportModel *inbox = C().Model(IDC_LIST_RECV);
    // Selects all 301 rows and takes one out again, which leaves 300 to be dropped.
    inbox->SetAllItemStates(RC_ITEM_ALL, RC_ITEM_SELECTED);
    inbox->SetItemStates(RowOf(IDC_LIST_RECV, unselected), RC_ITEM_UNSELECTED);
    ASSERT_TRUE(C().BeginDrag(IDC_LIST_RECV));
    EXPECT_EQ(C().Drop(50), 300);
    EXPECT_EQ(inbox->GetItemCount(), 1);
    // Filed unread faxes are still unread: the tray keeps blinking.
    EXPECT_EQ(ui.trayResets, 0);
    EXPECT_EQ(C().GetNewFaxCount(), 300);

    // The folder table cannot be written: nothing is filed, every row stays.
    Open();
    Exec(u"CREATE TRIGGER NO_FILING BEFORE INSERT ON FAX_FOLDER BEGIN "
         "SELECT RAISE(ABORT, 'no'); END"_qs);
    C().OnFolderSelected(50);
    ASSERT_EQ(C().Model(IDC_LIST_FOLDER)->GetItemCount(), 300);
    C().Model(IDC_LIST_FOLDER)->SetAllItemStates(RC_ITEM_ALL, RC_ITEM_SELECTED);
    ASSERT_TRUE(C().BeginDrag(IDC_LIST_FOLDER));
    EXPECT_EQ(C().Drop(51), 0);
    EXPECT_EQ(C().Model(IDC_LIST_FOLDER)->GetItemCount(), 300);
    // Opens the file again to see that it is unchanged too: the failed move to folder 51 must not
    // have removed the filing in folder 50.
    Open();
    C().OnFolderSelected(50);
    EXPECT_EQ(C().Model(IDC_LIST_FOLDER)->GetItemCount(), 300);
}

TEST_F(FaxListControllerTest, FolderRowsAreTheInboxRecords)
{
    const int id = Add(FaxRow{});
    Open();
    Select(IDC_LIST_RECV, {0});
    ASSERT_TRUE(C().BeginDrag(IDC_LIST_RECV));
    ASSERT_EQ(C().Drop(40), 1);
    C().OnFolderSelected(40);
    EXPECT_FALSE(C().CanDropOn(40)); // not dragging
    Select(IDC_LIST_FOLDER, {0});
    // Marks the fax selected in the folder, which is the list shown; the inbox is not on screen.
    C().OnTimer(TIMER_MARK_READ);
    // The inbox's own record was read and written, so no stale copy can undo it.
    EXPECT_EQ(C().GetFaxList(IDC_LIST_RECV)->GetAt(0)->m_Status, 12);
    EXPECT_EQ(C().GetNewFaxCount(), 0);
    EXPECT_EQ(Column(id, "STATUS"), u"12"_qs);

    // Dropping onto the folder shown would take the rows out of their own folder.
    ASSERT_TRUE(C().BeginDrag(IDC_LIST_FOLDER));
    EXPECT_EQ(C().Drop(40), 0);
    EXPECT_EQ(C().Model(IDC_LIST_FOLDER)->GetItemCount(), 1);
    // Moved on to another folder.
    ASSERT_TRUE(C().BeginDrag(IDC_LIST_FOLDER));
    EXPECT_EQ(C().Drop(41), 1);
    EXPECT_EQ(C().Model(IDC_LIST_FOLDER)->GetItemCount(), 0);
    EXPECT_EQ(C().FolderOf(*C().GetFaxList(IDC_LIST_RECV)->GetAt(0)), 41);

    // A row removed for good takes its filing along; a new row with its number is unfiled.
    Exec(u"DELETE FROM FAXLIST"_qs);
    Exec(QString::asprintf("INSERT INTO FAXLIST (ID, RECEIVER, STATUS) VALUES (%d, 'alice', 11)",
                           id));
    Open();
    // Had the old filing in folder 41 been kept, this new fax would be missing from the inbox from
    // the start.
    EXPECT_GE(RowOf(IDC_LIST_RECV, id), 0);
}

} // namespace

TEST_F(FaxListControllerTest, DoubleClickMarksReadAtOnceAndOpensTheViewer)
{
    FaxRow in;
    in.dateTime = u"2026-03-04 05:00:00"_qs;
    const int unread = Add(in);
    in.receiver = u"public"_qs;
    const int shared = Add(in);
    Open();

    // My Inbox: the timer goes, the row reads "Read" at once, nothing reaches the server.
    const int row = RowOf(IDC_LIST_RECV, unread);
    Select(IDC_LIST_RECV, {row});
    C().OnItemChanged(IDC_LIST_RECV, row, true);
    ASSERT_TRUE(clock.timers.contains(TIMER_MARK_READ));
    C().OnDblClick(IDC_LIST_RECV);
    EXPECT_FALSE(clock.timers.contains(TIMER_MARK_READ));
    EXPECT_EQ(Column(unread, "STATUS"), u"12"_qs);
    EXPECT_EQ(C().Model(IDC_LIST_RECV)->GetItemText(row, 0), u"Read"_qs);
    EXPECT_TRUE(server.reports.empty());
    EXPECT_EQ(launcher.viewed, (std::vector<std::pair<int, int>>{{unread, 1}}));
    // The resets so far are the base for the check below, which looks at the shared fax alone.
    const int resets = ui.trayResets;

    // The shared box keeps its timer.
    C().OnCommand(ID_PUB_INBOX);
    const int pubRow = RowOf(IDC_LIST_PUB_RECV, shared);
    Select(IDC_LIST_PUB_RECV, {pubRow});
    // Nothing has started the timer for this selection, so it is set by hand to show that a double
    // click in the shared box leaves it running.
    clock.SetTimer(TIMER_MARK_READ, MARK_READ_DELAY_MS);
    C().OnDblClick(IDC_LIST_PUB_RECV);
    EXPECT_TRUE(clock.timers.contains(TIMER_MARK_READ));
    EXPECT_EQ(Column(shared, "STATUS"), u"12"_qs);
    EXPECT_EQ(ui.trayResets, resets + 1); // no unread fax left
    EXPECT_TRUE(server.reports.empty());

    // A read fax opens as it is; a list not shown or no selection opens nothing.
    C().OnDblClick(IDC_LIST_PUB_RECV);
    C().OnDblClick(IDC_LIST_RECV);
    Select(IDC_LIST_PUB_RECV, {});
    C().OnDblClick(IDC_LIST_PUB_RECV);
    // The shared fax appears twice, for the double click that marked it and the one after it. The
    // two last double clicks, on the hidden inbox and without a selection, add nothing.
    EXPECT_EQ(launcher.viewed,
              (std::vector<std::pair<int, int>>{{unread, 1}, {shared, 1}, {shared, 1}}));
}
