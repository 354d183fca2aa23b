/*
 * Runs the logic of the fax history and send queue dialogs without windows or a network. Tests
 * hand in records as WM_FAX_HEADER messages, press buttons by calling the On... methods, and read
 * the outcome from list views, message boxes and fake connections. A connection the logic asks for
 * comes from the connect lambda in Services(), which takes its fate from the front of script and
 * notes it in made, so a script has to be filled before the call that connects. The queue's
 * fixture derives from the history's and shares these services, so the same flags and lists steer
 * both dialogs.
 */
#include "AdminTestViews.h"
#include "FakeTransfers.h"
#include "SharedConnection.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/admin/FaxHistory.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/SendQueue.h"
#include "client/session/FaxHeaderMessage.h"
#include "client/session/LoginThread.h"
#include "client/session/SendCmdThread.h"
#include "client/store/FaxHeader.h"
#include "platform/text/Utf16Field.h"

#include <gtest/gtest.h>

namespace {

using namespace FaxHeaderField;

// The report list of both dialogs: rows with cells and item data, a selection.
template<class View>
class ListView : public CRecordingView<View>
{
public:
    void InsertRow(const QStringList &cells, uint32_t taskId) override
    {
        // Rows go in at the top, so records that arrive as tasks 1, 2 stand as 2, 1. The row
        // numbers in the tests below count on this order.
        m_rows.insert(m_rows.begin(), {cells, taskId});
    }
    // The rows below move up by one and m_selected is not adjusted, so code that removes several
    // selected rows must allow for the shift.
    void RemoveRow(int row) override { m_rows.erase(m_rows.begin() + row); }
    void RemoveAllRows() override { m_rows.clear(); }
    int RowCount() const override { return int(m_rows.size()); }
    // A column past the last cell reads as an empty string, because QStringList::value checks its
    // index. The row is not checked and must exist.
    QString RowText(int row, int column) const override
    {
        return m_rows[size_t(row)].cells.value(column);
    }
    uint32_t RowTaskId(int row) const override { return m_rows[size_t(row)].taskId; }
    QList<int> SelectedRows() const override { return m_selected; }

    struct Row
    {
        QStringList cells;
        uint32_t taskId;
    };
    std::vector<Row> m_rows;
    QList<int> m_selected;
};

class HistoryView : public ListView<IFaxHistoryView>
{
public:
    void SetUsers(const QStringList &entries) override { m_users = entries; }
    FaxHistoryQuery GetQuery() const override { return m_query; }
    QString AskExportPath(const QString &name) override
    {
        m_suggested = name;
        return m_exportPath;
    }
    // Writes nothing and ignores the path; the outcome is whatever the test put into m_exportOk.
    bool ExportRows(const QString &) override { return m_exportOk; }

    QStringList m_users;
    FaxHistoryQuery m_query;
    QString m_suggested;
    QString m_exportPath;
    bool m_exportOk = true;
};

class QueueView : public ListView<ISendQueueView>
{
public:
    // Clears the old selection first, so a repeated call gives 0 to RowCount() - 1 once and not
    // twice.
    void SelectAllRows() override
    {
        m_selected.clear();
        for (int i = 0; i < RowCount(); ++i)
            m_selected << i;
    }
};

// Builds a record by writing the raw bytes at the field offsets, as the dialogs receive it. The
// sender is "alice" in each record, which lets a test show that a search does not match on that
// field.
FAX_HEADER Record(uint32_t taskId,
                  uint32_t serverId,
                  int status,
                  const char16_t *phone,
                  const char16_t *cid = u"")
{
    FAX_HEADER r;
    WriteLE32(r.bytes + TaskId, taskId);
    WriteLE32(r.bytes + ServerId, serverId);
    WriteLE32(r.bytes + Status, uint32_t(status));
    // The view tests find these four bytes, high to low, in the path of the fax: 0x0A1B2C3D
    // becomes FaxFiles\0A\1B\2C\3D.tif.
    WriteLE32(r.bytes + Spare, 0x0A1B2C3D);
    WriteUtf16Field(r.bytes + Phone, ShortText, phone);
    WriteUtf16Field(r.bytes + Cid, ShortText, cid);
    WriteUtf16Field(r.bytes + Sender, ShortText, u"alice");
    return r;
}

// The kind travels in wParam and the record as the payload, so the same helper serves new records
// of both dialogs and the queue's pause replies.
MSG RecordMessage(WPARAM kind, const FAX_HEADER &record)
{
    MSG msg(0, WM_FAX_HEADER, kind, 0);
    msg.payload = MakePayload<FAX_HEADER>(record);
    return msg;
}

class FaxHistoryTest : public ::testing::Test
{
protected:
    // Runs after the fixture's members are constructed, so history already exists when the strings
    // are loaded. They must be there before a test compares the text of a box.
    void SetUp() override
    {
        LoadClientStrings();
        view.m_query.begin = QDate(2023, 3, 1);
        view.m_query.end = QDate(2023, 3, 1);
    }

    // The lambdas capture the fixture and read script, offline and connected when they are called,
    // not when the dialog is built. A test can therefore change a flag between two calls on the
    // same dialog, but the dialog must not outlive the fixture.
    FaxHistoryServices Services()
    {
        FaxHistoryServices s;
        s.transfers = &transfers;
        s.programFolder = u"/opt/orvane/"_qs;
        s.installFolder = u"/usr/lib/orvane/"_qs;
        s.connect = [this](const QString &address) {
            auto c = std::make_shared<CFakeCommandConnection>();
            kept.push_back(c);
            // Each new connection uses up one entry. With an empty script, or an entry of 0,
            // nothing is queued on it. As 1 stands for a failed start, a reply code of 1 cannot be
            // scripted here.
            if (!script.empty()) {
                const intptr_t code = script.front();
                script.erase(script.begin());
                if (code == 1)
                    c->QueueSendFailure();
                else if (code)
                    c->QueueCode(code);
            }
            // The logic owns just the wrapper, while kept shares the connection itself. The bare
            // pointer in made thus stays valid after the logic has dropped its connection, and
            // tests can still read the requests.
            made.push_back({address, c.get()});
            return std::unique_ptr<ICommandConnection>(std::make_unique<CSharedConnection>(c));
        };
        // Knows a single server. The id is the record's number as eight hex digits, so 0xAAAA is
        // found as 0000AAAA, while 0xBBBB and 0xCCCC give an empty address, which the dialogs must
        // skip.
        s.serverById = [](const QString &id) {
            return id == u"0000AAAA"_qs ? u"10.0.0.1:3101"_qs : QString();
        };
        s.offline = [this] { return offline; };
        s.connected = [this] { return connected; };
        s.launch = [this](const QString &program, const QString &parameters) {
            launched << program + u" "_qs + parameters;
            return true;
        };
        // Minutes to add to local time to get UTC: with -480, local midnight is 16:00 of the day
        // before.
        s.bias = [] { return LONG(-480); };
        return s;
    }

    struct Made
    {
        QString address;
        CFakeCommandConnection *connection;
    };
    HistoryView view;
    CFakeCommandConnection member;
    CScriptedMessageSink boxes;
    CFakeTransfers transfers;
    std::vector<intptr_t> script; // per new connection: 0 silence, 1 start failure, else a code
    std::vector<Made> made;
    std::vector<std::shared_ptr<CFakeCommandConnection>> kept;
    bool offline = false;
    bool connected = true;
    QStringList launched;
    // Has to stay the last member: members are initialized in order of declaration, and this one
    // takes references to those above it. It is also destroyed first, while they still exist.
    CFaxHistory history{view, member, boxes, Services(), AdminTimings()};
};

// The begin date counts from its first second and the end date to its last, both moved to UTC by
// the bias. For 1 March and -480 that gives 2023-2-28 16:0:0 and 2023-3-1 15:59:59, with no
// leading zeros. Index 0 sends an empty user, whatever text the entry shows.
TEST_F(FaxHistoryTest, SearchRequestByUserDirectionAndUtcDates)
{
    FaxHistoryQuery q;
    q.begin = QDate(2023, 3, 1);
    q.end = QDate(2023, 3, 1);
    q.userIndex = 0;
    q.userText = u"All Users"_qs;
    EXPECT_EQ(CFaxHistory::SearchRequest(q, -480),
              u"<ACTION>GET_SEND_FAX_STATUS</ACTION><TASK_ID_LIST>query history</TASK_ID_LIST>"
              "<QY_USER></QY_USER><QY_DTBGN>2023-2-28 16:0:0</QY_DTBGN>"
              "<QY_DTEND>2023-3-1 15:59:59</QY_DTEND><QY_TYPE>recvsend</QY_TYPE>"_qs);
    q.userIndex = 1;
    q.userText = u"public"_qs;
    q.receive = false;
    EXPECT_TRUE(CFaxHistory::SearchRequest(q, 0).contains(u"<QY_USER>public</QY_USER>"_qs));
    EXPECT_TRUE(CFaxHistory::SearchRequest(q, 0).contains(u"<QY_TYPE>send</QY_TYPE>"_qs));
}

TEST_F(FaxHistoryTest, AccountListThenSearchFillsTheListFromTheTop)
{
    ASSERT_TRUE(history.OnInitDialog());
    EXPECT_EQ(member.Requests(), QStringList{u"<ACTION>GET_USER_LIST</ACTION>"_qs});
    // The logic puts its two fixed entries ahead of the accounts from the server, so "alice" ends
    // up at index 2.
    MSG users(0, WM_USER_LIST_READY, 4, 0);
    users.payload = MakePayload<QStringList>(QStringList{u"alice"_qs, u"bob"_qs});
    history.OnMessage(users);
    EXPECT_EQ(view.m_users, (QStringList{u"All Users"_qs, u"public"_qs, u"alice"_qs, u"bob"_qs}));

    // The number is compared with the records as they come in. Task 1 matches "555" by its phone,
    // task 2 by its caller id, and task 3 has neither, so two rows remain, with the later task 2
    // on top.
    view.m_query.number = u"555"_qs;
    history.OnSearch();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(
        made[0].connection->Requests()[0].contains(u"<QY_DTBGN>2023-2-28 16:0:0</QY_DTBGN>"_qs));
    EXPECT_FALSE(view.m_enabled[IFaxHistoryView::kSearch]);
    const FAX_HEADER records[] = {Record(1, 0xAAAA, 2, u"5550100"),
                                  Record(2, 0xAAAA, 11, u"", u"5551234"),
                                  Record(3, 0xAAAA, 11, u"", u"")}; // SENDER "alice": filtered
    for (const FAX_HEADER &r : records) {
        MSG msg = RecordMessage(CFaxHistory::kRecord, r);
        history.OnMessage(msg);
    }
    MSG end(0, WM_FAX_HEADER, 888, 0);
    history.OnMessage(end);
    ASSERT_EQ(view.RowCount(), 2);
    EXPECT_EQ(view.RowTaskId(0), 2u);
    EXPECT_EQ(view.RowText(0, 3), u"5551234"_qs);
    EXPECT_EQ(view.RowTaskId(1), 1u);
    // Search was disabled when the query went out; the closing of its connection is what the test
    // expects to give it back.
    MSG closed(0, WM_LOGIN_THREAD_LOST, 0, 0);
    history.OnMessage(closed);
    EXPECT_TRUE(view.m_enabled[IFaxHistoryView::kSearch]);
    EXPECT_TRUE(view.m_enabled[IFaxHistoryView::kExport]);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(FaxHistoryTest, FailuresOfTheAccountListAndTheConnections)
{
    member.QueueSendFailure();
    EXPECT_FALSE(history.OnInitDialog());
    EXPECT_EQ(boxes.Boxes().back().text, u"Failed to get user list"_qs);

    // The second dialog gets its own view and connection, so that nothing of the first failure
    // reaches it. The boxes are shared, which is why the checks look at the last one.
    HistoryView v;
    CFakeCommandConnection m;
    CFaxHistory h(v, m, boxes, Services());
    ASSERT_TRUE(h.OnInitDialog());
    MSG noReply(0, WM_CMD_NO_REPLY, 0, 0);
    EXPECT_TRUE(h.OnMessage(noReply));
    EXPECT_EQ(boxes.Boxes().back().text, u"Send command failed"_qs);
    EXPECT_EQ(v.m_result, IDCANCEL);
}

TEST_F(FaxHistoryTest, DeleteStopsAtTheFirstRefusalAndSkipsUnknownServers)
{
    const FAX_HEADER records[] = {Record(4, 0xAAAA, 2, u"4"),
                                  Record(3, 0xAAAA, 2, u"3"),
                                  Record(2, 0xAAAA, 2, u"2"),
                                  Record(1, 0xBBBB, 2, u"1")};
    for (const FAX_HEADER &r : records) {
        MSG msg = RecordMessage(CFaxHistory::kRecord, r);
        history.OnMessage(msg);
    }
    // Rows top down: tasks 1 (unknown server), 2, 3, 4.
    view.m_selected = {0, 1, 2, 3};
    // Row 0 has an unknown server, so it makes no connection and uses no entry. Task 2 gets -1 and
    // its row goes; task 3 gets 0x1FFFFFFF, which raises the box and ends the run before task 4 is
    // asked. That makes two connections and leaves tasks 1, 3 and 4.
    script = {-1, 0x1FFFFFFF};
    history.OnDelete();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].address, u"10.0.0.1:3101"_qs);
    EXPECT_EQ(made[0].connection->Requests()[0],
              u"<ACTION>DELETE_FAX</ACTION><TASKID>2</TASKID><DELETE>true</DELETE>"
              "<REMOVE>true</REMOVE>"_qs);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Record is not allowed to remove under current settings."_qs);
    ASSERT_EQ(view.RowCount(), 3);
    EXPECT_EQ(view.RowTaskId(0), 1u);
    EXPECT_EQ(view.RowTaskId(1), 3u);
    EXPECT_EQ(view.RowTaskId(2), 4u);

    // 0xFFFF (not found) counts as gone; offline asks first.
    offline = true;
    // After the first removal row 1 is task 3. Answering no leaves the row in place.
    view.m_selected = {1};
    boxes.QueueAnswer(IDNO);
    history.OnDelete();
    EXPECT_EQ(view.RowCount(), 3);
    boxes.QueueAnswer(IDYES);
    offline = false;
    // The selection still points at task 3. Its row goes as it would after a -1, leaving tasks 1
    // and 4.
    script = {0xFFFF};
    history.OnDelete();
    EXPECT_EQ(view.RowCount(), 2);
}

TEST_F(FaxHistoryTest, ViewDownloadsTheFaxAndStartsTheViewer)
{
    MSG msg = RecordMessage(CFaxHistory::kRecord, Record(7, 0xAAAA, 11, u"1"));
    history.OnMessage(msg);
    view.m_selected = {0};
    transfers.server.insert(u"$STG_DIR$FaxFiles\\0A\\1B\\2C\\3D.tif"_qs, "II*");
    TempFolder folder;
    // The fake writes the download to the local path, so this dialog needs a folder that exists.
    // It has received no record itself and must take what it needs from the row in the shared
    // view.
    FaxHistoryServices s = Services();
    s.programFolder = folder.path() + u"/"_qs;
    CFaxHistory h(view, member, boxes, s);
    h.OnView();
    ASSERT_EQ(transfers.downloads.size(), 1u);
    EXPECT_EQ(transfers.downloads[0].localPath, folder.path() + u"/AdminViewHistoryFax.tif"_qs);
    EXPECT_EQ(transfers.downloads[0].text, u"Downloading fax files ..."_qs);
    EXPECT_FALSE(transfers.downloads[0].quiet);
    EXPECT_EQ(launched,
              QStringList{u"/usr/lib/orvane/Lintrel "_qs + folder.path()
                          + u"/AdminViewHistoryFax.tif /view"_qs});
    // The service reads the flag at the time of the call, so the dialog that has just shown a fax
    // now refuses.
    connected = false;
    h.OnView();
    EXPECT_EQ(boxes.Boxes().back().text, u"This feature is unavailable in offline state."_qs);
}

class SendQueueTest : public FaxHistoryTest
{
protected:
    // Takes the connect lambda from Services(), so the queue's connections also follow script and
    // show up in made.
    SendQueueServices QueueServices()
    {
        const FaxHistoryServices h = Services();
        SendQueueServices s;
        s.transfers = &transfers;
        s.programFolder = h.programFolder;
        s.installFolder = h.installFolder;
        s.connect = h.connect;
        s.loggedInServers = [] { return QStringList{QString(), u"10.0.0.1:3101"_qs}; };
        s.serverById = h.serverById;
        s.connected = h.connected;
        s.launch = h.launch;
        return s;
    }
    QueueView queue;
};

TEST_F(SendQueueTest, RefreshAsksEveryLoggedInServerAndPausesRemoveOnlyTheirRows)
{
    CSendQueue logic(queue, boxes, QueueServices());
    logic.OnInitDialog();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].address, QString());
    EXPECT_EQ(made[1].address, u"10.0.0.1:3101"_qs);
    EXPECT_EQ(made[1].connection->Requests()[0],
              u"<ACTION>GET_SEND_FAX_STATUS</ACTION><TASK_ID_LIST>all in queue</TASK_ID_LIST>"_qs);
    EXPECT_FALSE(queue.m_enabled[ISendQueueView::kRefresh]);
    // The same task id on two servers.
    for (const FAX_HEADER &r :
         {Record(9, 0xAAAA, 5, u"1"), Record(9, 0xCCCC, 5, u"2"), Record(8, 0xAAAA, 6, u"3")}) {
        // Each record goes in on top, so the rows read 8 on 0000AAAA, 9 on 0000CCCC, 9 on
        // 0000AAAA.
        MSG msg = RecordMessage(CSendQueue::kRecord, r);
        logic.OnMessage(msg);
    }
    MSG end(0, WM_FAX_HEADER, CSendQueue::kEnd, 0);
    logic.OnMessage(end);
    EXPECT_TRUE(queue.m_enabled[ISendQueueView::kSelectAll]);
    ASSERT_EQ(queue.RowCount(), 3);

    logic.OnSelectAll();
    EXPECT_TRUE(queue.m_enabled[ISendQueueView::kStop]);
    EXPECT_FALSE(queue.m_enabled[ISendQueueView::kView]);
    // Drops the notes of the two refresh connections, so the count below is that of OnStop alone.
    // The connections themselves live on in kept.
    made.clear();
    logic.OnStop();
    ASSERT_EQ(made.size(), 2u); // 0000CCCC is no server of the client's
    EXPECT_EQ(made[0].connection->Requests()[0],
              u"<ACTION>SEND_FAX_PAUSE</ACTION><TASKID>8</TASKID>"_qs);

    // The status in the reply decides: with 6 the row stays, with 7 it goes. The row is found by
    // task id and server together, so task 9 on 0000CCCC survives the pause of task 9 on 0000AAAA.
    MSG stillSending = RecordMessage(CSendQueue::kPaused, Record(8, 0xAAAA, 6, u""));
    logic.OnMessage(stillSending);
    EXPECT_EQ(queue.RowCount(), 3);
    MSG paused = RecordMessage(CSendQueue::kPaused, Record(9, 0xAAAA, 7, u""));
    logic.OnMessage(paused);
    ASSERT_EQ(queue.RowCount(), 2);
    EXPECT_EQ(queue.RowText(0, 0), u"0000AAAA"_qs);
    EXPECT_EQ(queue.RowTaskId(0), 8u);
    EXPECT_EQ(queue.RowText(1, 0), u"0000CCCC"_qs);
    EXPECT_EQ(queue.RowTaskId(1), 9u);
    MSG closed(0, WM_LOGIN_THREAD_LOST, 0, 0);
    logic.OnMessage(closed);
    EXPECT_TRUE(queue.m_enabled[ISendQueueView::kRefresh]);
}

// With no server logged in, or none that takes the query, no connection will ever close to
// give "Refresh" back: it stays usable.
TEST_F(SendQueueTest, RefreshWithoutAQueryLeavesRefreshUsable)
{
    SendQueueServices s = QueueServices();
    s.loggedInServers = [] { return QStringList(); };
    CSendQueue none(queue, boxes, s);
    none.OnRefresh();
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(queue.m_enabled[ISendQueueView::kRefresh]);

    // Neither of the two connections can start, and each failure raises its own box.
    script = {1, 1};
    CSendQueue failing(queue, boxes, QueueServices());
    failing.OnRefresh();
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_TRUE(queue.m_enabled[ISendQueueView::kRefresh]);
    // The final state alone would look the same if Refresh had never been touched; this checks
    // that it was disabled on the way.
    EXPECT_TRUE(queue.m_disabledOnce[ISendQueueView::kRefresh]);
}

TEST_F(SendQueueTest, ViewDownloadsFromTheRowsServer)
{
    // No server file is set up, so the fake returns Failed before it opens the local path. Nothing
    // is written to the program folder, and the viewer must not be started.
    CSendQueue logic(queue, boxes, QueueServices());
    MSG msg = RecordMessage(CSendQueue::kRecord, Record(9, 0xAAAA, 5, u"1"));
    logic.OnMessage(msg);
    queue.m_selected = {0};
    logic.OnView();
    ASSERT_EQ(transfers.downloads.size(), 1u);
    EXPECT_EQ(transfers.downloads[0].serverAddr, u"10.0.0.1:3101"_qs);
    EXPECT_EQ(transfers.downloads[0].serverPath, u"$STG_DIR$FaxFiles\\0A\\1B\\2C\\3D.tif"_qs);
    EXPECT_EQ(transfers.downloads[0].localPath, u"/opt/orvane/AdminViewSendingFax.tif"_qs);
    EXPECT_TRUE(launched.isEmpty()); // the download failed
}

} // namespace
