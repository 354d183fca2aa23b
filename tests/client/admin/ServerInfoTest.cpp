/*
 * Checks CServerInfo, which asks for the server's details on a timer and shows them. OnInitDialog
 * only fills in dashes and starts the timer; the request goes out in OnTimer, which the tests call
 * by hand after queueing an answer. A reply leads to a slower repeating refresh, silence closes
 * the dialog, and a request that cannot start ends the refresh but leaves the dialog open. In each
 * ending the timer has to stop.
 */
#include "AdminTestViews.h"

#include "client/admin/FakeAdminTimer.h"
#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/ServerInfo.h"

#include <gtest/gtest.h>

namespace {

class InfoView : public CRecordingView<IServerInfoView>
{
public:
    void ShowInfo(const ServerInfoFields &fields) override
    {
        m_fields = fields;
        ++m_shown;
    }
    ServerInfoFields m_fields;
    int m_shown = 0;
};

AdminTimings InfoTimings()
{
    AdminTimings t;
    t.plainWaitMs = 100;
    return t;
}

// Each element has a different value, so a field filled from the wrong element fails its check.
const QString kReply = QStringLiteral(
    "<ACTION>GET_SVR_INFO</ACTION><FEEDBACK>OK</FEEDBACK><SVRID>1A2B3C4D</SVRID>"
    "<HWVER>H1</HWVER><BIOSVER>B2</BIOSVER><MDM_VER>M3</MDM_VER><OSVER>O4</OSVER>"
    "<SWVER>S5</SWVER><BUILD_TIME>T6</BUILD_TIME><CID_TYPE>FSK</CID_TYPE>"
    "<LINE_STAT>LINE1:IDLE,LINE2:RINGING</LINE_STAT><SPACE_ALL>7600</SPACE_ALL>"
    "<SPACE_FREE>5120</SPACE_FREE>");

class ServerInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadClientStrings(); }

    InfoView view;
    CFakeCommandConnection connection;
    CScriptedMessageSink boxes;
    CFakeAdminTimer timer;
    CServerInfo info{view, connection, boxes, timer, InfoTimings()};
};

TEST(ServerInfoWords, LineStatusTranslation)
{
    // This test has no fixture to load the strings that the translated words come from.
    LoadClientStrings();
    const struct
    {
        // Known upper-case words are replaced one by one and all other text is kept. In
        // "line1:idle; LINE9 x" just LINE matches, which gives "line1:idle; Line9 x".
        const char *in, *out;
    } cases[] = {
        {"LINE1:IDLE,LINE2:RINGING", "Line1:Idle,Line2:Ringing"},
        {"LINE1:PICKUP,LINE2:SENDING,LINE3:RECVING", "Line1:Pickup,Line2:Sending,Line3:Receiving"},
        {"LINE1:NC,LINE2:UNKNOWN", "Line1:Disconnected,Line2:Unknow"},
        // Case-sensitive, the rest unchanged.
        {"line1:idle; LINE9 x", "line1:idle; Line9 x"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CServerInfo::TranslateLineStatus(QString::fromUtf8(c.in)),
                  QString::fromUtf8(c.out));
}

TEST_F(ServerInfoTest, FirstRequestThenRefreshEverySecond)
{
    info.OnInitDialog();
    // Dashes stand in the fields until the first reply arrives.
    EXPECT_EQ(view.m_fields.svrId, QStringLiteral("-"));
    EXPECT_EQ(view.m_fields.storage, QStringLiteral("-"));
    EXPECT_TRUE(connection.KeepConnect());
    EXPECT_EQ(timer.Period(CServerInfo::kTimerId), 100u);
    // Opening the dialog sends nothing; the first request belongs to the first tick.
    EXPECT_TRUE(connection.Requests().isEmpty());

    connection.QueueText(kReply);
    info.OnTimer(CServerInfo::kTimerId);
    EXPECT_EQ(connection.Requests(), QStringList{QStringLiteral("<ACTION>GET_SVR_INFO</ACTION>")});
    const ServerInfoFields &f = view.m_fields;
    EXPECT_EQ(f.svrId, QStringLiteral("1A2B3C4D"));
    EXPECT_EQ(f.hwVer, QStringLiteral("H1"));
    EXPECT_EQ(f.biosVer, QStringLiteral("B2"));
    EXPECT_EQ(f.mdmVer, QStringLiteral("M3"));
    EXPECT_EQ(f.osVer, QStringLiteral("O4"));
    EXPECT_EQ(f.swVer, QStringLiteral("S5"));
    EXPECT_EQ(f.buildTime, QStringLiteral("T6"));
    EXPECT_EQ(f.cidType, QStringLiteral("FSK"));
    EXPECT_EQ(f.lineStat, QStringLiteral("Line1:Idle,Line2:Ringing"));
    // The storage line is put together from two elements, SPACE_ALL 7600 and SPACE_FREE 5120.
    EXPECT_EQ(f.storage, QStringLiteral("Total:7600MB, Free:5120MB"));
    // The first tick came after a period of 100; once a reply has arrived, the timer runs with
    // 1000.
    EXPECT_EQ(timer.Period(CServerInfo::kTimerId), 1000u);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(view.m_result, 0);
}

TEST_F(ServerInfoTest, NoReplyClosesAndNothingFollows)
{
    // Run 0 is silence and run 1 an answer with empty text. Both must end the same way, and each
    // has its own dialog because the first run closes its one.
    for (auto answer : {0, 1}) {
        SCOPED_TRACE(answer);
        CFakeCommandConnection conn;
        CScriptedMessageSink sink;
        InfoView v;
        CFakeAdminTimer t;
        CServerInfo i(v, conn, sink, t, InfoTimings());
        i.OnInitDialog();
        if (answer == 0)
            conn.QueueSilence();
        else
            conn.QueueText(QString()); // an answer without text is no answer
        i.OnTimer(CServerInfo::kTimerId);
        ASSERT_EQ(sink.Boxes().size(), 1u);
        EXPECT_EQ(sink.Boxes()[0].text, QStringLiteral("Failed to get server information"));
        EXPECT_EQ(sink.Boxes()[0].flags, MB_ICONERROR);
        EXPECT_EQ(v.m_result, IDCANCEL);
        EXPECT_FALSE(t.Running(CServerInfo::kTimerId));
        // A tick still on its way after the close sends nothing.
        i.OnTimer(CServerInfo::kTimerId);
        // The count of one is the request that went unanswered. The late tick must not add to it,
        // even though it reaches the dialog after the timer has stopped.
        EXPECT_EQ(conn.Requests().size(), 1);
    }
}

// A connection that cannot start is reported once; the refresh does not raise the box again
// every second.
TEST_F(ServerInfoTest, SendFailureStopsTheRefresh)
{
    info.OnInitDialog();
    connection.QueueSendFailure();
    info.OnTimer(CServerInfo::kTimerId);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Send command failed"));
    // The timer has to stop here because another tick would try to send again and raise another
    // box.
    EXPECT_FALSE(timer.Running(CServerInfo::kTimerId));
    EXPECT_EQ(view.m_result, 0); // stays open with what it shows
}

TEST_F(ServerInfoTest, DestroyStopsRefreshAndConnection)
{
    info.OnInitDialog();
    // Destroyed before its first tick, so the request list must still be empty after the late tick
    // below.
    info.OnDestroy();
    EXPECT_FALSE(timer.Running(CServerInfo::kTimerId));
    EXPECT_EQ(connection.StopCount(), 1);
    info.OnTimer(CServerInfo::kTimerId);
    EXPECT_TRUE(connection.Requests().isEmpty());
}

} // namespace
