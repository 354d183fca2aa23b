/*
 * Checks CServerBinding, first its static helpers for the bar-separated BIND list, then the dialog
 * that shows, extends and shortens that list. Dialog tests start with Open or the same steps: the
 * dialog starts a timer, the test queues a reply, and a tick fired by hand makes the request. A
 * change to the list touches the rows in the view, the fake receive connections and the addresses
 * in ClientContext, so the tests compare these after both accepted and refused requests.
 */
#include "AdminTestViews.h"

#include "client/admin/AccountStrings.h"
#include "client/admin/AdminStrings.h"
#include "client/admin/FakeAdminTimer.h"
#include "client/admin/FakeCommandConnection.h"
#include "client/admin/FakeReceiveConnections.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/ServerBinding.h"
#include "client/core/ClientContext.h"
#include "client/session/LoginThread.h"
#include "platform/ui/StringTable.h"

#include <gtest/gtest.h>

namespace {

// m_rows is what the dialog showed last. m_selected and m_address are the user's side and are set
// by the tests; -1 stands for no selected row.
class BindingView : public CRecordingView<IServerBindingView>
{
public:
    void ShowRows(const QList<BindRow> &rows) override { m_rows = rows; }
    int SelectedRow() const override { return m_selected; }
    QString AddressText() const override { return m_address; }
    QList<BindRow> m_rows;
    int m_selected = -1;
    QString m_address;
};

AdminTimings BindingTimings()
{
    AdminTimings t;
    t.plainWaitMs = 100;
    t.syncWaitMs = 200;
    return t;
}

// Puts bind into the reply as it is, so leading, doubled or trailing bars reach the parser
// unchanged.
QString BindReply(const QString &bind)
{
    return u"<ACTION>GET_SERVER_BIND</ACTION><FEEDBACK>OK</FEEDBACK><BIND>"_qs + bind
           + u"</BIND>"_qs;
}

TEST(ServerBindingParseTest, BindValues)
{
    const struct
    {
        // Parsing drops empty parts and the main server's own name, wherever they stand: "||a|"
        // and "a|main" both give just a. A port stays part of the address.
        const char16_t *bind;
        QStringList rows;
    } cases[] = {
        {u"|a|b", {u"a"_qs, u"b"_qs}},
        {u"main|a", {u"a"_qs}},
        {u"a|main", {u"a"_qs}},
        {u"", {}},
        {u"a||b", {u"a"_qs, u"b"_qs}},
        {u"||a|", {u"a"_qs}},
        {u"10.0.0.2:4001", {u"10.0.0.2:4001"_qs}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.bind).toStdString());
        EXPECT_EQ(CServerBinding::ParseBind(QString::fromUtf16(c.bind), u"main"_qs), c.rows);
    }
    // Building puts bars between addresses only, with none at the start, so one address gives "a"
    // and an empty list gives an empty string.
    EXPECT_EQ(CServerBinding::BuildBind({u"a"_qs, u"b"_qs}), u"a|b"_qs);
    EXPECT_EQ(CServerBinding::BuildBind({u"a"_qs}), u"a"_qs);
    EXPECT_EQ(CServerBinding::BuildBind({}), QString());
    // An address must not be empty or contain the bar that separates list entries or the angle
    // brackets that form the tags.
    for (const char16_t *bad : {u"", u"a|b", u"a<b", u"a>b"})
        EXPECT_FALSE(CServerBinding::IsBindableAddress(QString::fromUtf16(bad)));
    EXPECT_TRUE(CServerBinding::IsBindableAddress(u"fax.example.org:3001"_qs));
}

class ServerBindingTest : public ::testing::Test
{
protected:
    // ClientContext is one instance for the whole process, so addresses left by one test would
    // still be there in the next. They are cleared before and after each test.
    void SetUp() override
    {
        LoadClientStrings();
        ClientContext::Instance().SetBoundServerAddresses({});
    }
    void TearDown() override { ClientContext::Instance().SetBoundServerAddresses({}); }

    // Opens the dialog and has its first refresh read bind.
    void Open(const QString &bind)
    {
        // The order matters: OnInitDialog starts the timer, and the tick sends the request, so the
        // reply has to be queued before OnTimer. The timer is stopped once the list has been read.
        // Boxes are cleared so that a test counts its own alone.
        binding.OnInitDialog();
        EXPECT_EQ(timer.Period(CServerBinding::kTimerId), 100u);
        connection.QueueText(BindReply(bind));
        binding.OnTimer(CServerBinding::kTimerId);
        EXPECT_FALSE(timer.Running(CServerBinding::kTimerId));
        boxes.Clear();
    }
    QStringList Addresses() const
    {
        QStringList a;
        for (const BindRow &r : view.m_rows)
            a << r.address;
        return a;
    }

    BindingView view;
    CFakeCommandConnection connection;
    CScriptedMessageSink boxes;
    CFakeAdminTimer timer;
    CFakeReceiveConnections receivers;
    // Declared last, since it is constructed with the members above it.
    CServerBinding binding{view, connection, boxes, timer, receivers, BindingTimings()};
};

TEST_F(ServerBindingTest, RefreshShowsStatusAndIdentifier)
{
    // The second value is the connection's state: 2 is shown as connected, 1 as not connected. The
    // third is the server's identifier. Address c is left out on purpose, to have a row without a
    // connection.
    receivers.m_further = {{u"a"_qs, 2, 0xABC}, {u"b"_qs, 1, 0}};
    Open(u"|a|main|b|c"_qs);
    EXPECT_EQ(connection.Requests(), QStringList{u"<ACTION>GET_SERVER_BIND</ACTION>"_qs});
    EXPECT_TRUE(connection.KeepConnect());
    // Four addresses come in and three rows come out, because main is dropped.
    ASSERT_EQ(view.m_rows.size(), 3);
    EXPECT_EQ(view.m_rows[0].address, u"a"_qs);
    // The identifier is shown as eight upper-case hex digits, padded with zeros: 0xABC becomes
    // 00000ABC. An identifier of 0 gives an empty text, as the next row shows.
    EXPECT_EQ(view.m_rows[0].serverId, u"00000ABC"_qs);
    EXPECT_EQ(view.m_rows[0].status, u"Connected"_qs);
    EXPECT_EQ(view.m_rows[1].serverId, QString());
    EXPECT_EQ(view.m_rows[1].status, u"Not connected"_qs); // still logging in
    EXPECT_EQ(view.m_rows[2].status, u"Not connected"_qs); // no connection at all
    EXPECT_TRUE(view.m_enabled[IServerBindingView::kRefresh]);
    EXPECT_TRUE(view.m_disabledOnce[IServerBindingView::kRefresh]);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ServerBindingTest, NoListClosesTheDialog)
{
    binding.OnInitDialog();
    // Silence on the very first refresh leaves the dialog without a list to show, so it reports
    // the failure and closes.
    connection.QueueSilence();
    binding.OnTimer(CServerBinding::kTimerId);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Failed to get server list."_qs);
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_ICONERROR);
    EXPECT_EQ(view.m_result, IDCANCEL);
}

TEST_F(ServerBindingTest, AddSendsTheWholeListAndStartsAConnection)
{
    Open(u"a"_qs);
    // Nothing is sent for an empty text, a listed address, the main server or a text that
    // BIND cannot carry.
    for (const char16_t *text : {u"", u"a", u"main", u"x|y", u"x<y"}) {
        view.m_address = QString::fromUtf16(text);
        binding.OnAdd();
    }
    // The one request is the GET_SERVER_BIND from Open, so none of the five texts caused another.
    EXPECT_EQ(connection.Requests().size(), 1);
    EXPECT_EQ(Addresses(), QStringList{u"a"_qs});
    EXPECT_EQ(boxes.Boxes().size(), 3u); // the three refused texts say so

    boxes.Clear();
    // With -1 the server accepts the new list; 0 further down is a refusal.
    connection.QueueCode(-1);
    view.m_address = u"b"_qs;
    binding.OnAdd();
    // SET_SERVER_BIND replaces the list as a whole, so the request names the existing address as
    // well as the new one. Sending b alone would lose a.
    EXPECT_EQ(connection.Requests().last(), u"<ACTION>SET_SERVER_BIND</ACTION><BIND>a|b</BIND>"_qs);
    EXPECT_EQ(Addresses(), (QStringList{u"a"_qs, u"b"_qs}));
    // Only the new address is handed to the receive connections; a is not added a second time.
    EXPECT_EQ(receivers.m_added, QStringList{u"b"_qs});
    EXPECT_EQ(ClientContext::Instance().BoundServerAddresses(), (QStringList{u"a"_qs, u"b"_qs}));
    // Open left the timer stopped. A successful add starts it again, now with a period of 5000.
    EXPECT_EQ(timer.Period(CServerBinding::kTimerId), 5000u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Servers binding was successful."_qs);
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_OK);
    EXPECT_TRUE(view.m_enabled[IServerBindingView::kAdd]);
    EXPECT_TRUE(view.m_disabledOnce[IServerBindingView::kAdd]);

    // Refused, unanswered, or not sent: the row goes again, no connection.
    const struct
    {
        const char *name;
        // These values merely choose the branch in the loop below. The -1 here means silence and
        // has nothing to do with QueueCode(-1), which is an accepted request.
        int answer; // 0 refusal, -1 silence, -2 no start
        QString box;
    } cases[] = {
        {"refused", 0, u"Failed to bind servers!"_qs},
        {"silent", -1, u"Failed to bind servers!"_qs},
        {"no start", -2, u"Send command failed"_qs},
    };
    // Each case starts from the list a, b left by the accepted add and must leave it so. The
    // single b in m_added also comes from that add, which shows that c never got a connection.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        if (c.answer == 0)
            connection.QueueCode(0);
        else if (c.answer == -1)
            connection.QueueSilence();
        else
            connection.QueueSendFailure();
        view.m_address = u"c"_qs;
        binding.OnAdd();
        EXPECT_EQ(Addresses(), (QStringList{u"a"_qs, u"b"_qs}));
        EXPECT_EQ(receivers.m_added, QStringList{u"b"_qs});
        EXPECT_EQ(ClientContext::Instance().BoundServerAddresses(), (QStringList{u"a"_qs, u"b"_qs}));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.box);
        EXPECT_EQ(boxes.Boxes()[0].flags, MB_ICONERROR);
    }
}

TEST_F(ServerBindingTest, RemoveStopsTheConnectionBeforeTheRequest)
{
    receivers.m_further = {{u"a"_qs, 2, 1}, {u"b"_qs, 2, 2}};
    Open(u"a|b"_qs);
    ClientContext::Instance().SetBoundServerAddresses({u"a"_qs, u"b"_qs}); // from the login
    // m_selected is still -1 here, so there is no row to remove and no connection is stopped.
    binding.OnRemove(); // nothing selected
    EXPECT_TRUE(receivers.m_stopped.isEmpty());

    view.m_selected = 0;
    // The Remove button is enabled in answer to the selection change, so the row is set before the
    // call.
    binding.OnSelChange();
    EXPECT_TRUE(view.m_enabled[IServerBindingView::kRemove]);
    connection.QueueCode(0); // refused
    binding.OnRemove();
    // The connection to a is stopped although the server then refuses the request, and the refusal
    // does not undo that. The address itself stays in the rows and in ClientContext.
    EXPECT_EQ(receivers.m_stopped, QStringList{u"a"_qs});
    // The stop is given a bound of 1000, which is neither of the waits set in BindingTimings.
    EXPECT_EQ(receivers.m_lastBound, 1000u);
    // As with adding, the request carries the complete list that should remain, here b, and not
    // the address to remove.
    EXPECT_EQ(connection.Requests().last(), u"<ACTION>SET_SERVER_BIND</ACTION><BIND>b</BIND>"_qs);
    EXPECT_EQ(Addresses(), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(ClientContext::Instance().BoundServerAddresses(), (QStringList{u"a"_qs, u"b"_qs}));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Failed to bind servers!"_qs);
    // Its connection is gone: the next refresh shows it as not connected.
    connection.QueueText(BindReply(u"a|b"_qs));
    binding.OnRefresh();
    EXPECT_EQ(view.m_rows[0].status, u"Not connected"_qs);
    EXPECT_EQ(view.m_rows[1].status, u"Connected"_qs);

    boxes.Clear();
    // The refused removal kept both rows, so row 1 is still b.
    view.m_selected = 1;
    connection.QueueCode(-1);
    binding.OnRemove();
    EXPECT_EQ(connection.Requests().last(), u"<ACTION>SET_SERVER_BIND</ACTION><BIND>a</BIND>"_qs);
    EXPECT_EQ(Addresses(), QStringList{u"a"_qs});
    EXPECT_EQ(ClientContext::Instance().BoundServerAddresses(), QStringList{u"a"_qs});
    // The list of stopped connections has grown over both removals: a from the refused one, b from
    // this one.
    EXPECT_EQ(receivers.m_stopped, (QStringList{u"a"_qs, u"b"_qs}));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Servers binding was successful."_qs);
}

TEST_F(ServerBindingTest, LostConnectionEnablesRefreshAndClosingStopsIt)
{
    Open(QString());
    // Cleared by hand, so that the check after the message can pass only if the message itself
    // enables the button.
    view.m_enabled[IServerBindingView::kRefresh] = false;
    EXPECT_TRUE(binding.OnMessage(MSG(0, WM_LOGIN_THREAD_LOST, 0, LPARAM(0))));
    EXPECT_TRUE(view.m_enabled[IServerBindingView::kRefresh]);
    binding.OnDestroy();
    EXPECT_EQ(connection.StopCount(), 1);
    binding.OnTimer(CServerBinding::kTimerId); // a tick already queued sends nothing
    // The one request is again the one from Open; the tick after OnDestroy adds none.
    EXPECT_EQ(connection.Requests().size(), 1);
}

} // namespace
