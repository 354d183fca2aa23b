/*
 * Checks the list of time zones, which identifies a zone by its bias and a fingerprint of its
 * name, and the dialog logic that reads, shows and sets the server's clock. A fake connection
 * plays the server: replies are queued first, then a handler such as OnTimer or OnApply consumes
 * them. A fake timer only records what was started, so the tests deliver each tick themselves.
 * After OnInitDialog a first tick loads everything, and later ticks refresh the clock alone.
 */
#include "AdminTestViews.h"

#include "client/admin/FakeAdminTimer.h"
#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/TimeSetting.h"
#include "client/session/CmdRecords.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Stands in for the dialog's controls. The logic reads date, time, check boxes and zone back
// through the getters, so a test edits the fields as a user would and then calls a handler.
class ClockView : public CRecordingView<ITimeSettingView>
{
public:
    void SetDateTime(const QDate &date, const QTime &time) override
    {
        m_date = date;
        m_time = time;
    }
    QDate GetDate() const override { return m_date; }
    QTime GetTime() const override { return m_time; }
    void SetAutoRefresh(bool on) override { m_auto = on; }
    bool GetAutoRefresh() const override { return m_auto; }
    void SetFskSync(bool on) override { m_fsk = on; }
    bool GetFskSync() const override { return m_fsk; }
    // Keeps just the number of zones, which is enough to see that the whole list arrived.
    void FillZones(const std::vector<TimeZoneItem> &zones) override { m_zoneCount = zones.size(); }
    void SelectZone(int index) override { m_zone = index; }
    int SelectedZone() const override { return m_zone; }

    QDate m_date;
    QTime m_time;
    bool m_auto = false;
    bool m_fsk = false;
    size_t m_zoneCount = 0;
    // -1 means no zone is selected; ApplyWithoutAZoneSendsZeroes relies on it.
    int m_zone = -1;
};

// Replaces two of the waits; the other timings keep their defaults.
AdminTimings TimeSettingTimings()
{
    AdminTimings t;
    t.plainWaitMs = 100;
    t.syncWaitMs = 200;
    return t;
}

// Builds one list entry from its bias and name. The bias is in minutes and is what must be added
// to local time to get UTC, so a zone at UTC+8 has -480. Display text and fingerprint come from
// CTimeZoneList itself and are checked against fixed values in a test of their own.
TimeZoneItem Zone(int bias, const char *name)
{
    TimeZoneItem z;
    z.bias = bias;
    z.keyName = QString::fromLatin1(name);
    z.display = CTimeZoneList::DisplayName(bias, z.keyName);
    z.fingerprint = CTimeZoneList::Fingerprint(z.keyName);
    return z;
}

// Four zones whose positions the tests use as numbers: 0 China, 1 Singapore, 2 UTC, 3 W. Europe.
// The first two share a bias on purpose, so only the name can tell them apart. Changing the order
// breaks those tests.
CTimeZoneList SmallList()
{
    return CTimeZoneList({Zone(-480, "China Standard Time"),
                          Zone(-480, "Singapore Standard Time"),
                          Zone(0, "UTC"),
                          Zone(-60, "W. Europe Standard Time")});
}

// The server's reply for 1 July 2024 at the given hour, always with 30 minutes and 15 seconds.
// Clock(9, ...) is therefore expected in the view as 09:30:15.
CMD_TIME_SETTING Clock(int hour, int bias, uint32_t fingerprint, bool fsk)
{
    CMD_TIME_SETTING r;
    r.time.wYear = 2024;
    r.time.wMonth = 7;
    r.time.wDay = 1;
    r.time.wHour = WORD(hour);
    r.time.wMinute = 30;
    r.time.wSecond = 15;
    r.nFskSync = fsk ? 1 : 0;
    r.nFskTimeZone = bias;
    // The record holds the fingerprint as a signed number. The bits stay the same, but values from
    // 0x80000000 up become negative.
    r.nFskTimeZoneName = int32_t(fingerprint);
    return r;
}

TEST(TimeZoneListTest, FingerprintsAreCrc32Bzip2OfTheNameInUtf16)
{
    // The usual nine-digit check input for CRC routines, with the value known for the BZIP2
    // variant. It tests the algorithm apart from the text encoding.
    EXPECT_EQ(CTimeZoneList::Crc32Bzip2("123456789", 9), 0xFC891918u);
    EXPECT_EQ(CTimeZoneList::Fingerprint(u"China Standard Time"_qs), 0x173C283Du);
    EXPECT_EQ(CTimeZoneList::Fingerprint(u"UTC"_qs), 0xBD9660FCu);
    // The same fingerprint as it looks when signed: 0xBD9660FC is 3180749052, and subtracting
    // 4294967296 gives -1114218244.
    EXPECT_EQ(int32_t(CTimeZoneList::Fingerprint(u"UTC"_qs)), -1114218244);
    EXPECT_EQ(CTimeZoneList::DisplayName(-480, u"China Standard Time"_qs),
              u"(UTC+08:00) China Standard Time"_qs);
    // The sign flips between bias and display: 210 minutes is 3 hours and 30 minutes behind UTC.
    // The case also covers an offset that is not a whole hour.
    EXPECT_EQ(CTimeZoneList::DisplayName(210, u"Newfoundland Standard Time"_qs),
              u"(UTC-03:30) Newfoundland Standard Time"_qs);
}

TEST(TimeZoneListTest, FindPrefersTheNameThenTheBias)
{
    const CTimeZoneList list = SmallList();
    const uint32_t singapore = CTimeZoneList::Fingerprint(u"Singapore Standard Time"_qs);
    EXPECT_EQ(list.Find(-480, singapore), 1);
    // No zone has this fingerprint, so the first one with the right bias is taken.
    EXPECT_EQ(list.Find(-480, 12345), 0);
    // UTC is in the list, but with bias 0. A name whose bias does not agree is not accepted, and
    // the search falls back to the first zone at -480.
    EXPECT_EQ(list.Find(-480, CTimeZoneList::Fingerprint(u"UTC"_qs)), 0);
    // No zone has this bias, and the known name does not help: the result is -1.
    EXPECT_EQ(list.Find(300, singapore), -1);
}

// Works on the zones of the machine running the test, so it checks properties that must hold
// anywhere: a plausible number of zones, no name twice, fingerprints that fit the names, and an
// order by name that ignores case.
TEST(TimeZoneListTest, SystemZonesCarryWindowsNamesAndStandardBiases)
{
    const CTimeZoneList list = CTimeZoneList::System();
    ASSERT_GT(list.Items().size(), 50u);
    QSet<QString> names;
    for (size_t i = 0; i < list.Items().size(); ++i) {
        const TimeZoneItem &z = list.Items()[i];
        EXPECT_FALSE(names.contains(z.keyName)) << z.keyName.toStdString();
        names.insert(z.keyName);
        EXPECT_EQ(z.fingerprint, CTimeZoneList::Fingerprint(z.keyName));
        if (i > 0) {
            // Each name is compared with the one before it; a result of 0 or less means the pair
            // is in order.
            EXPECT_LE(list.Items()[i - 1].keyName.compare(z.keyName, Qt::CaseInsensitive), 0);
        }
    }
    const uint32_t china = CTimeZoneList::Fingerprint(u"China Standard Time"_qs);
    const int found = list.Find(-480, china);
    // Find gives -1 when nothing matches, which would be a huge index after the cast below, so the
    // test must stop here.
    ASSERT_GE(found, 0);
    EXPECT_EQ(list.Items()[size_t(found)].keyName, u"China Standard Time"_qs);
    EXPECT_EQ(list.Items()[size_t(found)].display, u"(UTC+08:00) China Standard Time"_qs);
    // Daylight saving does not count: Berlin's zone has its winter bias in July too.
    const int west = list.Find(-60, CTimeZoneList::Fingerprint(u"W. Europe Standard Time"_qs));
    ASSERT_GE(west, 0);
    EXPECT_EQ(list.Items()[size_t(west)].keyName, u"W. Europe Standard Time"_qs);
}

// The fixture for the dialog. The logic is declared last because it is given the other members:
// they are constructed before it and destroyed after it.
class TimeSettingTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadClientStrings(); }

    ClockView view;
    CFakeCommandConnection connection;
    CScriptedMessageSink boxes;
    CFakeAdminTimer timer;
    CTimeSetting logic{view, connection, boxes, timer, SmallList(), TimeSettingTimings()};
};

TEST_F(TimeSettingTest, FirstLoadSetsClockZoneAndFskThenRefreshesEverySecond)
{
    logic.OnInitDialog();
    EXPECT_EQ(view.m_zoneCount, 4u);
    EXPECT_TRUE(view.m_auto);
    // OnInitDialog sends no request itself; it starts this timer, and the first load happens on
    // its tick.
    EXPECT_EQ(timer.Period(CTimeSetting::kFirstTimerId), 100u);
    EXPECT_TRUE(connection.KeepConnect());

    const uint32_t singapore = CTimeZoneList::Fingerprint(u"Singapore Standard Time"_qs);
    connection.QueueRecord(Clock(9, -480, singapore, true));
    logic.OnTimer(CTimeSetting::kFirstTimerId);
    // The first timer fires once and is stopped by its own tick. The refresh timer takes over,
    // checked below with a period of 1000 ms.
    EXPECT_FALSE(timer.Running(CTimeSetting::kFirstTimerId));
    EXPECT_EQ(connection.Requests(), QStringList{u"<ACTION>GET_TIME_SETTING</ACTION>"_qs});
    EXPECT_EQ(view.m_date, QDate(2024, 7, 1));
    EXPECT_EQ(view.m_time, QTime(9, 30, 15));
    EXPECT_TRUE(view.m_fsk);
    // China has the same bias and comes first in the list, so index 1 shows that the fingerprint
    // decided.
    EXPECT_EQ(view.m_zone, 1);
    EXPECT_EQ(timer.Period(CTimeSetting::kRefreshTimerId), 1000u);

    // Later loads change the clock only.
    view.m_fsk = false;
    view.m_zone = 3;
    // This reply differs from the view in every field: its sync flag is on and its bias 0 would
    // select zone 2. Only the hour may come through.
    connection.QueueRecord(Clock(10, 0, 0, true));
    logic.OnTimer(CTimeSetting::kRefreshTimerId);
    EXPECT_EQ(view.m_time, QTime(10, 30, 15));
    EXPECT_FALSE(view.m_fsk);
    EXPECT_EQ(view.m_zone, 3);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TimeSettingTest, EditingStopsTheRefreshAndTheBoxRestartsIt)
{
    logic.OnInitDialog();
    connection.QueueRecord(Clock(9, 0, 0, false));
    logic.OnTimer(CTimeSetting::kFirstTimerId);
    ASSERT_TRUE(timer.Running(CTimeSetting::kRefreshTimerId));
    // When the user enters the date or time fields, the refresh has to stop, or the next tick
    // would overwrite what is being typed. The check box is cleared to match.
    logic.OnPickerFocus();
    EXPECT_FALSE(timer.Running(CTimeSetting::kRefreshTimerId));
    EXPECT_FALSE(view.m_auto);
    // Unticked "Auto Refresh" loads nothing.
    logic.OnAutoRefreshClicked();
    // Still only the request from the first load.
    EXPECT_EQ(connection.Requests().size(), 1);
    // The view is ticked before the handler runs, because the logic reads the box's state from the
    // view. No timer tick is needed: the click itself loads the clock and restarts the refresh.
    view.m_auto = true;
    connection.QueueRecord(Clock(11, 0, 0, false));
    logic.OnAutoRefreshClicked();
    EXPECT_EQ(connection.Requests().size(), 2);
    EXPECT_EQ(view.m_time, QTime(11, 30, 15));
    EXPECT_TRUE(timer.Running(CTimeSetting::kRefreshTimerId));
}

// The wire carries UTC by the standard bias: Berlin in July is UTC+2, but 10:00 goes out as
// 9:00, as the server expects.
TEST_F(TimeSettingTest, ApplySendsUtcByTheStandardBias)
{
    ZoneGuard berlin("Europe/Berlin");
    logic.OnInitDialog();
    view.m_date = QDate(2024, 7, 1);
    view.m_time = QTime(10, 0, 0);
    view.m_fsk = true;
    // Zone 3 is W. Europe, which supplies the -60 and the name fingerprint in the expected
    // request.
    view.m_zone = 3;
    // Two replies in the order they are used: -1 accepts the change, and the record answers the
    // load that follows it.
    connection.QueueCode(-1);
    connection.QueueRecord(Clock(8, 0, 0, false));
    logic.OnApply();
    ASSERT_GE(connection.Requests().size(), 2);
    const uint32_t west = CTimeZoneList::Fingerprint(u"W. Europe Standard Time"_qs);
    // The hour is 10:00 plus the standard bias of -60 minutes, which is 9:00. Counting summer time
    // would give 8:00. The fingerprint goes out as a signed decimal.
    EXPECT_EQ(connection.Requests()[0],
              u"<ACTION>SET_TIME_SETTING</ACTION><YEAR>2024</YEAR><MONTH>7</MONTH><DAY>1</DAY>"
              "<HOUR>9</HOUR><MINUTE>0</MINUTE><SECOND>0</SECOND><FSK_SYNC>TRUE</FSK_SYNC>"
              "<FSK_TIME_ZONE>-60</FSK_TIME_ZONE><FSK_TIME_ZONE_NAME>%1</FSK_TIME_ZONE_NAME>"_qs.arg(
                  int32_t(west)));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, u"Time settings modified"_qs);
    // Then back to the refresh.
    EXPECT_EQ(connection.Requests()[1], u"<ACTION>GET_TIME_SETTING</ACTION>"_qs);
    EXPECT_TRUE(view.m_auto);
    EXPECT_TRUE(timer.Running(CTimeSetting::kRefreshTimerId));
}

// No zone was ever selected, so the index is still -1 and must not be used to look up an entry.
// Bias and name are sent as 0 instead. The unanswered request also covers the failure box.
TEST_F(TimeSettingTest, ApplyWithoutAZoneSendsZeroes)
{
    ZoneGuard utc("UTC0");
    logic.OnInitDialog();
    view.m_date = QDate(2024, 12, 31);
    view.m_time = QTime(23, 59, 59);
    // OnInitDialog ticked this box; it is cleared here as it would be after the user began
    // editing.
    view.m_auto = false;
    connection.QueueSilence();
    logic.OnApply();
    EXPECT_TRUE(connection.Requests()[0].endsWith(
        u"<FSK_SYNC>FALSE</FSK_SYNC><FSK_TIME_ZONE>0</FSK_TIME_ZONE>"
        "<FSK_TIME_ZONE_NAME>0</FSK_TIME_ZONE_NAME>"_qs));
    EXPECT_EQ(boxes.Boxes()[0].text, u"Failed to modify server time settings"_qs);
}

// Each round has its own set of fakes, because the dialog ends in each. The first loses the reply
// to the first load, the second the reply to a later refresh.
TEST_F(TimeSettingTest, NoAnswerClosesTheDialogAlsoDuringTheRefresh)
{
    for (const UINT_PTR tick : {CTimeSetting::kFirstTimerId, CTimeSetting::kRefreshTimerId}) {
        SCOPED_TRACE(tick);
        ClockView v;
        CScriptedMessageSink sink;
        CFakeCommandConnection conn;
        CFakeAdminTimer t;
        CTimeSetting l(v, conn, sink, t, SmallList(), TimeSettingTimings());
        l.OnInitDialog();
        // The refresh timer runs only after a successful first load, so this round has to complete
        // one before the silence.
        if (tick == CTimeSetting::kRefreshTimerId) {
            conn.QueueRecord(Clock(9, 0, 0, false));
            l.OnTimer(CTimeSetting::kFirstTimerId);
        }
        conn.QueueSilence();
        l.OnTimer(tick);
        ASSERT_EQ(sink.Boxes().size(), 1u);
        EXPECT_EQ(sink.Boxes()[0].text, u"Failed to get server time settings "_qs);
        EXPECT_EQ(sink.Boxes()[0].flags, UINT(MB_ICONERROR));
        EXPECT_FALSE(t.Running(CTimeSetting::kRefreshTimerId));
        EXPECT_EQ(v.m_result, IDCANCEL);
        // A tick can still arrive after the timer was stopped. It must not bring up a second box.
        l.OnTimer(CTimeSetting::kRefreshTimerId);
        EXPECT_EQ(sink.Boxes().size(), 1u);
    }
}

// A connection that cannot start says so once; the refresh does not bring the box back every
// second.
TEST_F(TimeSettingTest, ASendFailureStopsTheRefresh)
{
    logic.OnInitDialog();
    connection.QueueRecord(Clock(9, 0, 0, false));
    logic.OnTimer(CTimeSetting::kFirstTimerId);
    // The request cannot be sent at all, unlike the silence in the test above. There the dialog
    // ends; here it stays open, with m_ends still 0, and only the automatic refresh is switched
    // off.
    connection.QueueSendFailure();
    logic.OnTimer(CTimeSetting::kRefreshTimerId);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Send command failed"_qs);
    EXPECT_FALSE(timer.Running(CTimeSetting::kRefreshTimerId));
    EXPECT_FALSE(view.m_auto);
    EXPECT_EQ(view.m_ends, 0);
}

} // namespace
