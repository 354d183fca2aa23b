/*
 * Plays the timer's part for CLiveUpdate: each test calls CheckLiveUpdate itself and passes its
 * own countdown and period by pointer. Make() hands the object a recording launcher, a disabled
 * switch, a timer recorder and a fixed tick count, all but the last being members of the fixture.
 * Results are then read from the two numbers, the recorded calls and timers, and the message box
 * spy.
 */
#include "FakeLauncher.h"

#include "client/app/services/LiveUpdate.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/HttpFixture.h"
#include "tests/support/ScopedRestore.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

class LiveUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033));
        SetUpdateServer(m_server.hostAndPort());
    }

    CLiveUpdate Make()
    {
        CLiveUpdate::Services services;
        services.launcher = &m_launcher;
        // Read through this at call time, so a test can still switch m_disabled after Make().
        services.disabled = [this] { return m_disabled; };
        services.setTimer = [this](int ms) { m_timers.push_back(ms); };
        // A fixed tick makes the spread of the next countdown predictable: 123456 % 13 is 8, so
        // the first test expects 60 + 8 = 68.
        services.tick = [] { return DWORD(123456); };
        CLiveUpdate update(m_home.path(), services);
        update.m_strClientVersion = u"1.0.0.0"_qs;
        return update;
    }

    ScopedRestore<QString> m_restoreServer{[] { return QString(); }, SetUpdateServer};
    HttpFixture m_server;
    TempFolder m_home;
    FakeLauncher m_launcher;
    bool m_disabled = false;
    std::vector<int> m_timers;
    CMessageBoxSpy m_boxes;
};

TEST_F(LiveUpdateTest, CountdownStartsTheUpdaterWithTheQueryAndRearmsHourly)
{
    CLiveUpdate update = Make();
    int countdown = 2;
    int period = 30000;
    // The first call only takes the countdown from 2 to 1; the second one uses it up and starts
    // the updater.
    update.CheckLiveUpdate(&countdown, &period, 0x0001ABCD, u"5.2"_qs);
    EXPECT_EQ(countdown, 1);
    EXPECT_TRUE(m_launcher.calls.empty());

    update.CheckLiveUpdate(&countdown, &period, 0x0001ABCD, u"5.2"_qs);
    EXPECT_EQ(countdown, 60 + 123456 % 13);
    EXPECT_EQ(period, 60000);
    // The order counts too: the timer is set to 0 first and to the new period after that.
    EXPECT_EQ(m_timers, (std::vector<int>{0, 60000}));
    ASSERT_EQ(m_launcher.calls.size(), 1u);
    EXPECT_EQ(m_launcher.calls[0].program, m_home.path() + u"Hollit"_qs);
    const QString query = m_launcher.calls[0].parameters;
    // The server id is written as eight upper-case hex digits with its leading zeros.
    EXPECT_EQ(query,
              u"http://"_qs + m_server.hostAndPort()
                  + u"/?act=chkclnupdate&svrid=0001ABCD&swver=5.2&clnver=1.0.0.0"_qs);
    EXPECT_EQ(m_boxes.Count(), 0u);

    // The query is one the update server is reached with.
    m_server.setReply(200, "<newversion>2.0</newversion>");
    HttpReply reply;
    ASSERT_TRUE(HttpGet(query, &reply, 30000));
    EXPECT_EQ(m_server.lastRequestLine(),
              u"GET /?act=chkclnupdate&svrid=0001ABCD&swver=5.2&clnver=1.0.0.0 HTTP/1.1"_qs);
}

TEST_F(LiveUpdateTest, DisabledNeverStartsTheUpdaterAndKeepsTheTimer)
{
    CLiveUpdate update = Make();
    m_disabled = true;
    int countdown = 1;
    int period = 30000;
    // With the countdown at 1, a single enabled call would start the updater, so the disabled
    // check has to come before any counting.
    for (int i = 0; i < 200; ++i)
        update.CheckLiveUpdate(&countdown, &period, 1, u"5.2"_qs);
    EXPECT_TRUE(m_launcher.calls.empty());
    EXPECT_TRUE(m_timers.empty());
    EXPECT_EQ(countdown, 1);
    EXPECT_EQ(period, 30000);
}

TEST_F(LiveUpdateTest, UpdaterThatCannotStartIsToldAndTheTimerGoesOn)
{
    CLiveUpdate update = Make();
    m_launcher.starts = false;
    int countdown = 1;
    int period = 30000;
    // The failed start leaves error 2, which ends the message text, and the period still moves
    // from 30000 to 60000.
    update.CheckLiveUpdate(&countdown, &period, 1, u"5.2"_qs);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text,
              u"Can't launch liveupdate components\nFile:"_qs + m_home.path()
                  + u"Hollit Error:2"_qs);
    EXPECT_TRUE(m_boxes.Calls()[0].caption.isEmpty());
    EXPECT_EQ(period, 60000);
    EXPECT_EQ(m_timers.back(), 60000);
}

} // namespace
