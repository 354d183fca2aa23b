/*
 * Runs the commands for selected faxes against fakes and checks the stored rows, the reports and
 * requests sent, and the calls the fakes have logged. A test that needs faxes adds its rows first,
 * opens the lists with OpenWithCommands, picks a list and a selection with Show, and then sends a
 * command. The fakes live in the fixture and keep collecting, so a test clears a log before it
 * compares the next step. The dialogs are answered from fields set beforehand, such as host.remark
 * and host.dialogOk. The last test skips the command route and calls the OCR method on an object
 * it builds itself.
 */
#include "FaxCommandsFixture.h"

#include "client/app/commands/FaxCommandIds.h"
#include "client/app/commands/SelectedFaxCommands.h"
#include "client/app/view/FaxListIds.h"
#include "client/store/FaxList.h"

#include <gtest/gtest.h>

using namespace FaxCommandIds;
using namespace FaxListIds;

namespace {

class SelectedFaxCommandsTest : public ::testing::Test
{
protected:
    // Sends the command that belongs to the list, so that it becomes the current one, and then
    // selects the rows of the given ids. A list missing from the table would get no command, and
    // the command under test would run in whichever list was current before.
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
        // The selection is cleared first, so that afterwards it holds the given ids and nothing
        // that was selected earlier.
        model->SetAllItemStates(RC_ITEM_ALL, RC_ITEM_UNSELECTED);
        for (int id : ids)
            model->SetItemStates(f.RowOf(listId, id), RC_ITEM_SELECTED);
    }
    CFaxRecord *Record(int listId, int id) { return f.C().GetFaxList(listId)->FindById(id); }

    FaxCommandsFixture f;
};

TEST_F(SelectedFaxCommandsTest, MarksChangeOnlyTheFaxesInTheOtherState)
{
    FaxRow row;
    row.taskId = 3;
    const int unread = f.Add(row);
    // The row is reused, so the second fax differs from the first in its status alone.
    row.status = FAX_STATUS_REPLIED;
    const int replied = f.Add(row);
    f.OpenWithCommands();
    Show(IDC_LIST_RECV, {unread, replied});

    // Both faxes are selected, but only the unread one changes, to 12. The replied one stays at
    // 13, and the single report shows that the server hears nothing about it either.
    f.Command(ID_MARK_READ);
    EXPECT_EQ(f.Column(unread, "STATUS"), u"12"_qs);
    EXPECT_EQ(f.Column(replied, "STATUS"), u"13"_qs);
    EXPECT_EQ(f.server.reports, (std::vector<std::pair<int, QString>>{{unread, u"read"_qs}}));
    EXPECT_EQ(f.host.trayResets, 1);

    // Without this the comparison below would still find the "read" report in front of the new
    // one.
    f.server.reports.clear();
    f.Command(ID_MARK_UNREAD);
    EXPECT_EQ(f.Column(unread, "STATUS"), u"11"_qs);
    // A replied fax is not in the read state, so marking as unread passes over it too.
    EXPECT_EQ(f.Column(replied, "STATUS"), u"13"_qs);
    EXPECT_EQ(f.server.reports, (std::vector<std::pair<int, QString>>{{unread, u"unread"_qs}}));
    EXPECT_EQ(f.host.trayBlinks, 1);
}

// Which lists each command acts in; outside them it leaves the faxes alone.
TEST_F(SelectedFaxCommandsTest, CommandsActOnlyInTheirLists)
{
    // One command in one list. The flag acts tells whether the stored fax must differ afterwards.
    struct Case
    {
        UINT command;
        int list;
        bool acts;
    } cases[] = {
        {ID_MARK_READ, IDC_LIST_RECV, true},
        {ID_MARK_READ, IDC_LIST_PUB_RECV, true},
        {ID_MARK_READ, IDC_LIST_DELT, false},
        {ID_MARK_READ, IDC_LIST_SEND, false},
        {ID_DISTRIBUTE, IDC_LIST_RECV, true},
        {ID_DISTRIBUTE, IDC_LIST_PUB_RECV, true},
        {ID_DISTRIBUTE, IDC_LIST_SEND, true},
        {ID_DISTRIBUTE, IDC_LIST_DELT, false},
        {ID_DISTRIBUTE, IDC_LIST_PUB_DELT, false},
        {ID_UNDELETE, IDC_LIST_DELT, true},
        {ID_UNDELETE, IDC_LIST_PUB_DELT, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " in " << c.list);
        // The fixture is shared by the cases, so the fax of the previous one has to go before the
        // next is added and the lists are opened again.
        f.Exec(u"DELETE FROM FAXLIST"_qs);
        FaxRow row;
        row.taskId = 4;
        // The row is shaped to belong in the list of the case: deleted for the two recycle lists,
        // received by "public" for the two public ones, and a successful fax from alice for the
        // outbox. Otherwise Show would have no row to select.
        row.status = c.list == IDC_LIST_SEND ? FAX_STATUS_SUCCESS : FAX_STATUS_UNREAD;
        row.isDel = c.list == IDC_LIST_DELT || c.list == IDC_LIST_PUB_DELT;
        row.receiver = c.list == IDC_LIST_PUB_RECV || c.list == IDC_LIST_PUB_DELT ? u"public"_qs
                                                                                  : u"alice"_qs;
        if (c.list == IDC_LIST_SEND) {
            row.sender = u"alice"_qs;
            row.receiver = u"bob"_qs;
            row.phone = u"1"_qs;
        }
        const int id = f.Add(row);
        f.OpenWithCommands();
        // Distribution takes -1 as the confirmation. Without this answer the remark would stay as
        // it was, and the distribute cases that must act would fail.
        f.waiter.otherwise = {CmdReply::Answered, -1, {}};
        Show(c.list, {id});
        // The three columns are joined so that one comparison covers the different commands:
        // marking changes STATUS, while distributing changes REMARK.
        const QString before = f.Column(id, "STATUS") + f.Column(id, "REMARK")
                               + f.Column(id, "IS_DEL");
        f.Command(c.command);
        const QString after = f.Column(id, "STATUS") + f.Column(id, "REMARK")
                              + f.Column(id, "IS_DEL");
        EXPECT_EQ(before != after, c.acts) << before.toStdString() << after.toStdString();
    }
}

// Three faxes with the same remark take the three possible ways: task 9 is confirmed, task 10 gets
// no confirmation, and task 0 is not sent at all.
TEST_F(SelectedFaxCommandsTest, DistributeAppendsTheRemarkOnlyWhenConfirmed)
{
    FaxRow row;
    row.taskId = 9;
    row.remark = u"r "_qs;
    const int confirmed = f.Add(row);
    row.taskId = 10;
    const int silent = f.Add(row);
    // A fax without a task number cannot be named in a request, which is why three selected faxes
    // give two requests below.
    row.taskId = 0;
    const int noTask = f.Add(row);
    f.OpenWithCommands();
    // The "<" after the 9 closes the number, so a longer task number that begins with 9 would not
    // match.
    f.waiter.when = {{u"<TASKID>9<"_qs, {CmdReply::Answered, -1, {}}}};
    Show(IDC_LIST_RECV, {confirmed, silent, noTask});

    f.Command(ID_DISTRIBUTE);
    ASSERT_EQ(f.waiter.requests.size(), 2u);
    // The requests are gathered into one list, so the check does not depend on the order in which
    // they were sent.
    QStringList sent;
    for (const auto &request : f.waiter.requests)
        sent << request.second;
    EXPECT_TRUE(sent.contains(
        u"<ACTION>DISTRIBUTE_FAX</ACTION><TASKID>9</TASKID><RECV_LIST>bob,carol</RECV_LIST>"_qs))
        << sent.join(u'\n').toStdString();
    // Stored, so that it outlives the session.
    EXPECT_EQ(f.Column(confirmed, "REMARK"), u"r aliceDistribute to: bob,carol "_qs);
    // A request that went out without being confirmed leaves the remark alone, just as no request
    // does. The confirmed fax has the user name, the text and the receivers appended to its old "r
    // ".
    EXPECT_EQ(f.Column(silent, "REMARK"), u"r "_qs);
    EXPECT_EQ(f.Column(noTask, "REMARK"), u"r "_qs);

    f.waiter.requests.clear();
    // Cancelling the dialog must stop the command before the first request.
    f.host.dialogOk = false;
    f.Command(ID_DISTRIBUTE);
    EXPECT_TRUE(f.waiter.requests.empty());
}

TEST_F(SelectedFaxCommandsTest, AddRemarksReplacesStoresAndReports)
{
    FaxRow row;
    row.taskId = 4;
    row.remark = u"old"_qs;
    const int id = f.Add(row);
    f.OpenWithCommands();
    Show(IDC_LIST_RECV, {id});
    // The apostrophe would end a string literal in SQL, so this text also checks that the remark
    // is stored whole.
    f.host.remark = u"it's new"_qs;

    f.Command(ID_ADD_REMARKS);
    // The dialog is offered the remark the fax has now, to be edited and not begun anew.
    EXPECT_EQ(f.host.calls, QStringList{u"remark old"_qs});
    EXPECT_EQ(f.Column(id, "REMARK"), u"it's new"_qs);
    EXPECT_EQ(f.server.reports, (std::vector<std::pair<int, QString>>{{id, u"nc"_qs}}));

    f.host.dialogOk = false;
    // The fake still supplies this text when cancelled, so the check shows that the answer of the
    // dialog decides and not the text.
    f.host.remark = u"dropped"_qs;
    f.Command(ID_ADD_REMARKS);
    EXPECT_EQ(f.Column(id, "REMARK"), u"it's new"_qs);
}

TEST_F(SelectedFaxCommandsTest, ForwardByEmailAttachesEachCopyWithItsBlock)
{
    FaxRow row;
    row.fileName = u"a.fax"_qs;
    row.cid = u"555"_qs;
    row.remark = u"hi"_qs;
    // Stored with leading zeros, but the mail shows the parts as plain numbers: 2026-3-4 5:6:7.
    row.dateTime = u"2026-03-04 05:06:07"_qs;
    const int withCid = f.Add(row);
    row.fileName = u"b.fax"_qs;
    row.cid.clear();
    row.phone = u"777"_qs;
    row.receiver = u"alice"_qs;
    const int noCopy = f.Add(row);
    f.OpenWithCommands();
    // The copy of the second fax cannot be made. The mail still goes out once, with the first fax
    // alone, and neither the files nor the note mention the second.
    f.exporter.failing = {u"b.fax"_qs};
    Show(IDC_LIST_RECV, {withCid, noCopy});

    f.Command(ID_FORWARD_EMAIL);
    ASSERT_EQ(f.mail.sends, 1);
    EXPECT_EQ(f.mail.subject, u"Orvane forwards fax to email"_qs);
    const std::vector<std::pair<QString, QString>> files{
        {u"/tmp/mail/a.fax.tif"_qs, u"a.fax.tif"_qs}};
    EXPECT_EQ(f.mail.files, files);
    EXPECT_EQ(
        f.mail.note,
        u"Attachment:a.fax.tif\r\nSender:bob\r\nReceiver:alice\r\nFax Datetime:2026-3-4 5:6:7\r\n"
        "Fax number:555\r\nRemark:hi\r\n\r\n"_qs);

    // The fax without a CID got no block above, so the fallback is checked directly: with the CID
    // empty, the fax number comes from the phone.
    CFaxRecord r;
    r.m_Phone = u"777"_qs;
    EXPECT_TRUE(CSelectedFaxCommands::MailBlock(r, u"x"_qs).contains(u"Fax number:777\r\n"_qs));
}

TEST_F(SelectedFaxCommandsTest, SaveToContactsPrefillsTheNumberByList)
{
    // The number expected in the contacts dialog for each list. Both columns are filled with their
    // own names, so the logged text shows which one was read; in the user's own recycle list
    // neither is taken.
    struct Case
    {
        int list;
        const char *number;
    } cases[] = {{IDC_LIST_SEND, "PHONE"},
                 {IDC_LIST_RECV, "CID"},
                 {IDC_LIST_PUB_RECV, "CID"},
                 {IDC_LIST_PUB_DELT, "CID"},
                 {IDC_LIST_DELT, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        f.Exec(u"DELETE FROM FAXLIST"_qs);
        FaxRow row;
        row.cid = u"CID"_qs;
        row.phone = u"PHONE"_qs;
        row.status = c.list == IDC_LIST_SEND ? FAX_STATUS_FAILED : FAX_STATUS_READ;
        row.sender = c.list == IDC_LIST_SEND ? u"alice"_qs : u"bob"_qs;
        row.isDel = c.list == IDC_LIST_DELT || c.list == IDC_LIST_PUB_DELT;
        row.receiver = c.list == IDC_LIST_PUB_RECV || c.list == IDC_LIST_PUB_DELT ? u"public"_qs
                                                                                  : u"alice"_qs;
        const int id = f.Add(row);
        f.OpenWithCommands();
        Show(c.list, {id});
        f.Command(ID_SAVE_TO_CONTACTS);
        EXPECT_EQ(f.host.calls, QStringList{u"contacts "_qs + QLatin1String(c.number) + u"|"_qs});
        // The log survives the reopening, and the next case expects exactly one entry.
        f.host.calls.clear();
    }
}

// One command has three results, depending on whether the window is open and whether the manual
// switch is on. Each step starts from the state the one before has left.
TEST_F(SelectedFaxCommandsTest, ListenInSwitchesFollowTheWindow)
{
    f.OpenWithCommands();
    f.Command(ID_START_LISTEN_IN); // no window: opened, switch on
    EXPECT_EQ(f.switches.calls, QStringList{u"open Listenin.wav"_qs});
    EXPECT_TRUE(f.switches.manual);

    f.switches.calls.clear();
    f.Command(ID_START_LISTEN_IN); // window, switch on: only asked to close
    // Closing is merely requested: the switch stays on and the window still counts as open, which
    // the next step relies on.
    EXPECT_EQ(f.switches.calls, QStringList{u"close"_qs});
    EXPECT_TRUE(f.switches.manual);

    f.switches.calls.clear();
    f.switches.manual = false;
    f.Command(ID_START_LISTEN_IN); // window opened for a fax being sent: the user takes it
    EXPECT_TRUE(f.switches.calls.isEmpty());
    EXPECT_TRUE(f.switches.manual);

    // The command flips the switch, so sending it twice brings back the first state.
    f.Command(ID_LISTEN_ON_SENDING);
    EXPECT_TRUE(f.switches.onSending);
    f.Command(ID_LISTEN_ON_SENDING);
    EXPECT_FALSE(f.switches.onSending);

    // A new fake has no window and an empty log, so being offline is the one thing that keeps the
    // window from opening here.
    f.switches = FakeSwitches();
    f.net.online = false;
    f.Command(ID_START_LISTEN_IN);
    EXPECT_TRUE(f.switches.calls.isEmpty());
    EXPECT_EQ(f.host.calls, QStringList{u"box This feature is unavailable in offline state."_qs});
}

TEST_F(SelectedFaxCommandsTest, AccountDialogsNeedEveryServerConnected)
{
    f.OpenWithCommands();
    // Three attempts under changing conditions: an offline login, then a bound device that is not
    // connected, then neither. The log is not cleared between them, so its order tells which
    // attempt gave which answer.
    f.net.offlineLogin = true;
    f.Command(ID_FAX_TO_EMAIL_SETUP);
    f.net.offlineLogin = false;
    f.host.unconnected = u"10.0.0.9"_qs;
    f.Command(ID_CHANGE_PASSWORD);
    f.host.unconnected.clear();
    f.Command(ID_FAX_TO_EMAIL_SETUP);
    ASSERT_EQ(f.host.calls.size(), 3);
    EXPECT_EQ(f.host.calls[0], u"box This feature is unavailable in offline state."_qs);
    EXPECT_TRUE(f.host.calls[1].startsWith(
        u"box The following bound device is not connected:\r\n10.0.0.9\r\n"_qs));
    EXPECT_EQ(f.host.calls[2], u"tool 32825"_qs);
}

TEST_F(SelectedFaxCommandsTest, ToolCommandsStartTheirDialogOrTheViewer)
{
    f.OpenWithCommands();
    for (UINT id : {ID_FORMAT_CONVERTING,
                    ID_SCAN_SETTINGS,
                    ID_ROTATE_PAGE,
                    ID_OCR_OPTIONS,
                    ID_CONTACTS,
                    ID_SIGNATURE_LIBRARY})
        f.Command(id);
    EXPECT_EQ(f.host.calls,
              (QStringList{u"viewer setbw"_qs,
                           u"viewer setscan"_qs,
                           u"viewer setcvrtrotate"_qs,
                           u"tool 32846"_qs,
                           u"contacts |"_qs,
                           u"signatures"_qs}));
    // Commands the fax commands do not carry still reach the others.
    f.Command(ID_RETRY);
    // The log holds this one command, so the six before it were handled and not passed on as well.
    EXPECT_EQ(f.commands.ids, std::vector<UINT>{ID_RETRY});
}

TEST_F(SelectedFaxCommandsTest, OcrRunsOnAFreshTemporaryFolderAndRemovesIt)
{
    FaxRow row;
    const int id = f.Add(row);
    f.OpenWithCommands();
    Show(IDC_LIST_RECV, {id});
    const QString folder = f.ProgramFolder() + u"OCRTemp"_qs;

    // The launcher has no pages yet, so the command ends before anything is written or recognised.
    f.Command(ID_OCR); // no document
    EXPECT_TRUE(f.ocr.calls.isEmpty());

    f.launcher.pages = 2;
    QDir().mkpath(folder);
    // A file left from an earlier run. The dialog must find page.tif alone, which proves that the
    // folder is emptied before the new pages are written.
    QFile stale(folder + u"/old.tif"_qs);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    f.Command(ID_OCR);
    // The order matters: the wait notice covers the writing of the pages and is gone before the
    // recognition dialog opens.
    EXPECT_EQ(f.ocr.calls,
              (QStringList{u"wait Format converting ..."_qs,
                           u"write page.tif"_qs,
                           u"unwait"_qs,
                           u"ocr 00"_qs}));
    EXPECT_EQ(f.ocr.folderAtDialog, QStringList{u"page.tif"_qs});
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(FaxOcrTest, SilentFirstPageRecognitionGivesTheText)
{
    FaxCommandsFixture f;
    FaxRow row;
    row.taskId = 1;
    f.Add(row);
    f.OpenWithCommands();
    f.launcher.pages = 3;
    // Just these four services are set, so the silent way has to work without the rest, such as
    // the host and its dialogs.
    FaxCommandServices s;
    s.lists = &f.C();
    s.launcher = &f.launcher;
    s.ocr = &f.ocr;
    s.programFolder = f.ProgramFolder();
    CSelectedFaxCommands commands(s);
    CFaxRecord *record = f.C().GetFaxList(IDC_LIST_RECV)->GetAt(0);
    EXPECT_EQ(commands.OcrFaxFile(record, true, true, true), u"recognised"_qs);
    // Of the three pages the first alone is written, and no wait notice appears in the log.
    EXPECT_EQ(f.ocr.calls, (QStringList{u"write page.tif first"_qs, u"ocr 11"_qs}));
}

} // namespace
