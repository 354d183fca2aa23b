/*
 * Tests the logic of the fax line settings against a view that stores what it is given and a
 * connection with queued replies. OnInitDialog, OnTabChanged and OnApply send a request and use
 * the reply within the same call, so a test must queue the record or code before it calls them. A
 * load ends up in the view's fields; tests edit those fields as a user would, and an apply turns
 * them back into a request. Most checks follow one value through this round trip, from its form in
 * the record to its position in a list and back.
 */
#include "AdminTestViews.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/admin/FaxSetting.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/session/LoginThread.h"

#include <gtest/gtest.h>

namespace {

class LineView : public CRecordingView<IFaxSettingView>
{
public:
    // What a load stores here is what GetFields returns to the next OnApply, so fields a test does
    // not edit go back as they were loaded.
    void SetFields(const FaxLineFields &fields) override { m_fields = fields; }
    FaxLineFields GetFields() const override { return m_fields; }
    void SetSpeedLists(const QStringList &send, const QStringList &recv) override
    {
        m_send = send;
        m_recv = recv;
    }
    void SetTabs(const QStringList &titles) override { m_tabs = titles; }
    void ShowPriority(bool show) override { m_priorityShown = show; }

    FaxLineFields m_fields;
    QStringList m_send;
    QStringList m_recv;
    QStringList m_tabs;
    // Starts as true, so a false value proves that the logic hid the priority.
    bool m_priorityShown = true;
};

// Sets just these two waits; whatever else AdminTimings holds keeps its default.
AdminTimings FaxSettingTimings()
{
    AdminTimings t;
    t.plainWaitMs = 100;
    t.syncWaitMs = 200;
    return t;
}

// A record whose values are all in range, for tests to vary. The line count decides the number of
// tabs and the supported speed the length of both speed lists.
CMD_FAX_SETTING Line(int lines = 2, int support = 13)
{
    CMD_FAX_SETTING s;
    s.strCompany = u"Acme"_qs;
    s.strFaxNum = u"5550100"_qs;
    s.strCsid = u"ACME"_qs;
    s.strTagFormat = u"%d %t"_qs;
    s.strMRecvCode = u"##"_qs;
    // Both ECM directions in one number: 3 ticks send and receive, and the apply test, with
    // receive cleared, sends 1.
    s.nEcm = 3;
    s.nMaxSpeed = 5;
    s.nRecvSpeed = 4;
    s.nRingCnt = 2;
    s.nSupportSpeed = support;
    s.nSendPriority = 3;
    s.nLineCnt = lines;
    s.bAutoRecv = 1;
    return s;
}

class FaxSettingTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadClientStrings(); }

    bool Open(const CMD_FAX_SETTING &s)
    {
        connection.QueueRecord(s);
        return logic.OnInitDialog();
    }

    LineView view;
    CFakeCommandConnection connection;
    CScriptedMessageSink boxes;
    CFaxSetting logic{view, connection, boxes, FaxSettingTimings()};
};

TEST(FaxSettingSpeeds, ListsAndReceiveSpeedMapping)
{
    // The receive list is two entries shorter than the send list. A supported speed of 5 gives 6
    // and 4 entries, and from 6 on the test expects the long lists of 14 and 12.
    EXPECT_EQ(CFaxSetting::SendSpeeds(5).size(), 6);
    EXPECT_EQ(CFaxSetting::RecvSpeeds(5).size(), 4);
    EXPECT_EQ(CFaxSetting::SendSpeeds(6).size(), 14);
    EXPECT_EQ(CFaxSetting::RecvSpeeds(6).size(), 12);
    EXPECT_EQ(CFaxSetting::RecvSpeeds(6).at(2), u"9600 bps"_qs);
    EXPECT_EQ(CFaxSetting::SendSpeeds(6).last(), u"33600 bps"_qs);
    // The receive list has no entry for wire speeds 2 and 4, so positions drift from wire values:
    // position 2 is wire 3, and from position 3 on the wire value is the position plus 2, as in 11
    // to 13.
    const int out[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 5}, {4, 6}, {11, 13}};
    for (const auto &c : out)
        EXPECT_EQ(CFaxSetting::RecvSpeedToWire(c[0]), c[1]) << c[0];
    // The way back must also place the two speeds without an entry. They take the next higher one:
    // 2 goes to position 2 like 3, and 4 to position 3 like 5.
    const int in[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {7, 5}, {13, 11}};
    for (const auto &c : in)
        EXPECT_EQ(CFaxSetting::RecvSpeedFromWire(c[0]), c[1]) << c[0];
}

TEST_F(FaxSettingTest, OpeningLoadsLineOneAndMakesATabPerLine)
{
    ASSERT_TRUE(Open(Line()));
    EXPECT_EQ(connection.Requests(),
              QStringList{u"<ACTION>GET_FAX_SETTING</ACTION><LINE_NUM>1</LINE_NUM>"_qs});
    EXPECT_EQ(view.m_tabs, (QStringList{u"Line1"_qs, u"Line2"_qs}));
    EXPECT_TRUE(view.m_priorityShown);
    EXPECT_TRUE(view.m_enabled[IFaxSettingView::kPriority]);
    const FaxLineFields &f = view.m_fields;
    EXPECT_EQ(f.company, u"Acme"_qs);
    EXPECT_TRUE(f.ecmSend);
    EXPECT_TRUE(f.ecmRecv);
    EXPECT_EQ(f.sendSpeed, 5);
    EXPECT_EQ(view.m_recv.at(f.recvSpeed), u"14400 bps"_qs); // RECV_SPEED 4
    EXPECT_EQ(f.callTransfer, 3);                            // "##"
    EXPECT_EQ(f.priority, 3);
    EXPECT_FALSE(f.disableSend);
    EXPECT_TRUE(f.autoRecv);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(FaxSettingTest, LoadedValuesAreBroughtIntoRange)
{
    // Tabs are held to 1 to 32, so 0 lines give one tab and 40 give 32. Ring counts outside 0 to
    // 10 show as 10. A priority below 0 means that sending is disabled and shows as 5; one above 9
    // shows as 9.
    const struct
    {
        int lines, tabs;
        int rings, shownRings;
        int priority, shownPriority;
        bool disabled;
    } cases[] = {{0, 1, 11, 10, -5, 5, true},
                 {40, 32, -1, 10, 12, 9, false},
                 {1, 1, 10, 10, -1, 5, true},
                 {2, 2, 0, 0, 0, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        LineView v;
        CFakeCommandConnection conn;
        CFaxSetting l(v, conn, boxes, FaxSettingTimings());
        CMD_FAX_SETTING s = Line(c.lines);
        s.nRingCnt = c.rings;
        s.nSendPriority = c.priority;
        conn.QueueRecord(s);
        ASSERT_TRUE(l.OnInitDialog());
        EXPECT_EQ(v.m_tabs.size(), c.tabs);
        // The priority is offered only where there are at least two lines to choose from.
        EXPECT_EQ(v.m_priorityShown, c.tabs >= 2);
        EXPECT_EQ(v.m_fields.ringCount, c.shownRings);
        EXPECT_EQ(v.m_fields.priority, c.shownPriority);
        EXPECT_EQ(v.m_fields.disableSend, c.disabled);
        EXPECT_EQ(v.m_enabled[IFaxSettingView::kPriority], !c.disabled);
    }
}

// A speed beyond the list the server's SUPPORT_SPEED allows would select nothing and go back
// as -1: it is held to the list.
TEST_F(FaxSettingTest, SpeedsBeyondTheListAreHeldToIt)
{
    // Support 5 leaves six send and four receive speeds. Send speed 10 is held to position 5;
    // receive speed 9 would map to position 7 and is held to 3.
    CMD_FAX_SETTING s = Line(2, 5);
    s.nMaxSpeed = 10;
    s.nRecvSpeed = 9;
    ASSERT_TRUE(Open(s));
    EXPECT_EQ(view.m_send.size(), 6);
    EXPECT_EQ(view.m_fields.sendSpeed, 5);
    EXPECT_EQ(view.m_fields.recvSpeed, 3);
}

TEST_F(FaxSettingTest, CallTransferCodes)
{
    // The number before is the position shown until now. An empty code and "*" both give position
    // 0, "#*" gives 5, and the unknown "*9" leaves the position at 2.
    const struct
    {
        const char *code;
        int before, index;
    } cases[] = {{"", 4, 0}, {"#*", 0, 5}, {"*9", 2, 2}, {"*", 3, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        CMD_FAX_SETTING s = Line();
        s.strMRecvCode = QString::fromUtf8(c.code);
        EXPECT_EQ(CFaxSetting::FieldsFromRecord(s, 14, 12, c.before).callTransfer, c.index);
    }
}

TEST_F(FaxSettingTest, ApplySendsEveryFieldOfTheChosenLine)
{
    ASSERT_TRUE(Open(Line()));
    CMD_FAX_SETTING second = Line();
    second.strCompany = u"Second"_qs;
    connection.QueueRecord(second);
    logic.OnTabChanged(1);
    EXPECT_EQ(logic.Line(), 2);
    EXPECT_EQ(view.m_fields.company, u"Second"_qs);

    // Position 2 goes out as wire speed 3, since the receive list skips wire speed 2.
    view.m_fields.recvSpeed = 2; // 9600 bps
    view.m_fields.ecmRecv = false;
    // Disabling wins over the chosen priority: -1 is sent and the 7 is dropped.
    view.m_fields.disableSend = true;
    view.m_fields.priority = 7;
    view.m_fields.callTransfer = 0;
    view.m_fields.rstLine = true;
    // The reply code -1 reports success here.
    connection.QueueCode(-1);
    logic.OnApply();
    EXPECT_EQ(connection.Requests().last(),
              u"<ACTION>SET_FAX_SETTING</ACTION><TAG_FORMAT>%d %t</TAG_FORMAT>"
              "<COMPANY>Second</COMPANY><FAX_NUM>5550100</FAX_NUM><CSID>ACME</CSID><ECM>1</ECM>"
              "<MAX_SPEED>5</MAX_SPEED><RECV_SPEED>3</RECV_SPEED><RINGCNT>2</RINGCNT>"
              "<LOCAL_CODE></LOCAL_CODE><IP_PRF></IP_PRF><OUT_PRF></OUT_PRF><IN_PRF></IN_PRF>"
              "<AUTO_RECV>true</AUTO_RECV><MUST_DIV>false</MUST_DIV><DIS_BEEP>false</DIS_BEEP>"
              "<RST_LINE>true</RST_LINE><DIVERR_RECV>false</DIVERR_RECV>"
              "<DIS_SEND_VOICE>false</DIS_SEND_VOICE><DIS_WELCOME>false</DIS_WELCOME>"
              "<SEND_PRIORITY>-1</SEND_PRIORITY><MRECV_CODE>*</MRECV_CODE><LINE_NUM>2</LINE_NUM>"_qs);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Fax settings applied"_qs);
    EXPECT_EQ(boxes.Boxes()[0].flags, UINT(MB_OK));

    // With no answer the apply fails with a box, but Apply must be usable again for another try.
    connection.QueueSilence();
    logic.OnApply();
    EXPECT_EQ(boxes.Boxes().back().text, u"Failed to apply fax settings of server"_qs);
    EXPECT_TRUE(view.m_enabled[IFaxSettingView::kApply]);
}

// A call-transfer code the drop-down does not offer goes back as it came on a plain Apply;
// the code the user picks instead replaces it.
TEST_F(FaxSettingTest, UnknownCallTransferCodeIsKeptUntilAnotherIsChosen)
{
    CMD_FAX_SETTING s = Line();
    s.strMRecvCode = u"*9"_qs;
    ASSERT_TRUE(Open(s));
    // Reads the code out of the newest request, so it has to be called right after the OnApply it
    // checks.
    const auto sentCode = [this] {
        return CLoginThread::GetValue(connection.Requests().last(), u"MRECV_CODE"_qs);
    };
    connection.QueueCode(-1);
    logic.OnApply();
    EXPECT_EQ(sentCode(), u"*9"_qs);

    // Choosing an entry discards the kept "*9". Without that, going back to position 0 below would
    // send the old code again.
    view.m_fields.callTransfer = 1;
    connection.QueueCode(-1);
    logic.OnApply();
    EXPECT_EQ(sentCode(), u"#"_qs);
    // Once replaced, "*" is "*".
    view.m_fields.callTransfer = 0;
    connection.QueueCode(-1);
    logic.OnApply();
    EXPECT_EQ(sentCode(), u"*"_qs);

    // A line with a known code forgets the other line's.
    connection.QueueRecord(Line());
    logic.OnTabChanged(1);
    connection.QueueCode(-1);
    logic.OnApply();
    EXPECT_EQ(sentCode(), u"##"_qs);
}

TEST_F(FaxSettingTest, ApplyRefusesRingCountsAboveTen)
{
    ASSERT_TRUE(Open(Line()));
    // The view reports a number it cannot accept as -1. The check comes before sending, so the
    // load remains the only request.
    view.m_fields.ringCount = -1; // "11" typed
    logic.OnApply();
    EXPECT_EQ(connection.Requests().size(), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Please enter an integer between 0 and 10."_qs);
}

TEST_F(FaxSettingTest, NoSettingsCloseTheDialog)
{
    // With no record there is no line count either, so the dialog is ended before tabs are made.
    connection.QueueSilence();
    EXPECT_FALSE(logic.OnInitDialog());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Failed to get fax settings of server"_qs);
    EXPECT_EQ(boxes.Boxes()[0].flags, UINT(MB_ICONERROR));
    EXPECT_EQ(view.m_result, IDCANCEL);
    EXPECT_TRUE(view.m_tabs.isEmpty());
}

} // namespace
