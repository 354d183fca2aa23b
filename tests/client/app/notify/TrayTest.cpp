// The tray icon's blink and reminder state machine, with the timers fired by hand.
#include "NotifyFakes.h"

#include "common/IniFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Holds what the tray has asked of the desktop: shown is the whole history of icons, timers just
// those running now. Nothing fires by itself; a test calls OnTimer, even for a timer already
// killed.
struct FakeSink : ITraySink
{
    bool canAdd = true;
    bool added = false;
    std::vector<int> shown;
    QString tooltip;
    std::map<int, int> timers; // running timers and their periods
    bool AddIcon(int iconId, const QString &tip) override
    {
        added = canAdd;
        // With canAdd off the icon does not count as shown, though the tooltip is still recorded.
        if (added)
            shown.push_back(iconId);
        tooltip = tip;
        return canAdd;
    }
    void ShowIcon(int iconId) override { shown.push_back(iconId); }
    void SetTooltip(const QString &tip) override { tooltip = tip; }
    void RemoveIcon() override { added = false; }
    void SetTimer(int timer, int periodMs) override { timers[timer] = periodMs; }
    void KillTimer(int timer) override { timers.erase(timer); }
    // Gives 0 for a timer that is not running, so one comparison checks both that it runs and how
    // fast.
    int Period(int timer) const
    {
        auto it = timers.find(timer);
        return it == timers.end() ? 0 : it->second;
    }
};

class TrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_options.folder = m_folder.path();
        CIniFile ini;
        ini.SetPathName(m_options.IniPath());
        // Only the sound file is stored. The prompt type stays absent, so a reminder starts as
        // type 0 unless a test writes one.
        ini.WriteString(u"SoundOptions", u"UnreadFaxPromptFile", u"/snd/unread.wav");
    }
    static constexpr int A = CTray::IDI_CONNECTED;
    static constexpr int B = CTray::IDI_NEWFAX;
    static constexpr int Blink = CTray::kBlinkTimer;
    static constexpr int Reminder = CTray::kReminderTimer;

    TempFolder m_folder;
    FakeOptions m_options;
    FakeSound m_sound;
    FakeSink m_sink;
};

TEST_F(TrayTest, BlinkStartsOnlyOnceAddedAndAlternates)
{
    CTray tray(m_sink, m_options, m_sound);
    tray.StartBlink(A, B, 500, 700);
    EXPECT_TRUE(m_sink.shown.empty());
    EXPECT_TRUE(m_sink.timers.empty());

    // The StartBlink before this was dropped, not put off: adding shows the disconnected icon, and
    // blinking must be asked for again.
    tray.AddIcon();
    EXPECT_EQ(m_sink.shown, std::vector<int>{CTray::IDI_DISCONNECTED});
    // B comes first and stays for its own 700 ms, then A for 500 ms. Each tick sets the timer
    // again with the period of the icon it has just shown.
    tray.StartBlink(A, B, 500, 700);
    EXPECT_EQ(m_sink.shown.back(), B);
    EXPECT_EQ(m_sink.Period(Blink), 700);
    tray.OnTimer(Blink);
    EXPECT_EQ(m_sink.shown.back(), A);
    EXPECT_EQ(m_sink.Period(Blink), 500);
    tray.OnTimer(Blink);
    EXPECT_EQ(m_sink.shown.back(), B);
    EXPECT_EQ(m_sink.Period(Blink), 700);
    EXPECT_EQ(m_sink.Period(Reminder), 0); // the reminder is off
}

TEST_F(TrayTest, SetIconStopsBothTimersAndLateTicksChangeNothing)
{
    m_options.v.unreadFaxPrompt = true;
    CTray tray(m_sink, m_options, m_sound);
    tray.AddIcon();
    tray.StartBlink(A, B, 500, 500);
    // Blink and reminder must both run here, or the empty map after SetIcon would prove nothing.
    ASSERT_EQ(m_sink.timers.size(), 2u);
    tray.SetIcon(CTray::IDI_CONNECTED);
    EXPECT_TRUE(m_sink.timers.empty());
    // Taken after SetIcon, which shows an icon itself, so that only the late ticks could raise the
    // count.
    const size_t shown = m_sink.shown.size();
    tray.OnTimer(Blink); // queued before the stop
    tray.OnTimer(Reminder);
    EXPECT_EQ(m_sink.shown.size(), shown);
    EXPECT_EQ(m_sink.shown.back(), CTray::IDI_CONNECTED);
    EXPECT_TRUE(m_sound.played.isEmpty());
    EXPECT_TRUE(m_sink.timers.empty());
}

TEST_F(TrayTest, ReminderFollowsTheTypeAndTheSwitch)
{
    m_options.v.unreadFaxPrompt = true;
    CTray tray(m_sink, m_options, m_sound);
    tray.AddIcon();
    tray.StartBlink(A, B, 500, 500);
    EXPECT_EQ(m_sink.Period(Reminder), 10000); // nothing stored: type 0

    tray.OnTimer(Reminder);
    EXPECT_EQ(m_sound.played, QStringList{u"/snd/unread.wav"_qs});
    EXPECT_EQ(m_sound.noStop, std::vector<bool>{true});

    // The options dialog changed the type: the next tick restarts without playing.
    for (auto [type, period] : {std::pair{2, 300000}, {1, 60000}, {7, 60000}, {0, 10000}}) {
        // From type 0 the period goes to 300000 for type 2 and 60000 for type 1; the unknown 7
        // counts like 1, and 0 returns to 10000. Each type differs from the one before it, so each
        // tick restarts the timer and plays nothing.
        m_options.v.unreadFaxPromptType = type;
        tray.OnTimer(Reminder);
        EXPECT_EQ(m_sink.Period(Reminder), period) << type;
    }
    EXPECT_EQ(m_sound.played.size(), 1);

    // Switched off: the next tick kills the reminder, the blinking goes on.
    m_options.v.unreadFaxPrompt = false;
    // The blink tick checks the switch too, so a reminder with a period of minutes ends at the
    // next blink instead of at its own next tick.
    tray.OnTimer(Blink);
    EXPECT_EQ(m_sink.Period(Reminder), 0);
    EXPECT_EQ(m_sink.Period(Blink), 500);
    // Switched on again: a blink tick starts it anew.
    m_options.v.unreadFaxPrompt = true;
    tray.OnTimer(Blink);
    EXPECT_EQ(m_sink.Period(Reminder), 10000);
}

// The ini says type 2 while the options in memory still say 0. The start goes by the stored type,
// hence 300000 and not 10000.
TEST_F(TrayTest, StartReadsTheStoredTypeAndTooltipIsCut)
{
    CIniFile ini;
    ini.SetPathName(m_options.IniPath());
    ini.WriteInt(u"SoundOptions", u"UnreadFaxPromptType", 2);
    m_options.v.unreadFaxPrompt = true;
    {
        // The inner block ends the tray's life while the sink lives on, so the clean-up done on
        // destruction can be checked after it.
        CTray tray(m_sink, m_options, m_sound);
        // Set before the icon exists: the text is cut at once, kept, and handed over by AddIcon.
        tray.SetTooltip(QString(80, u'x'));
        EXPECT_EQ(tray.Tooltip().size(), CTray::kMaxTooltip);
        tray.AddIcon();
        EXPECT_EQ(m_sink.tooltip.size(), CTray::kMaxTooltip);
        tray.StartBlink(A, B, 500, 500);
        EXPECT_EQ(m_sink.Period(Reminder), 300000);
        EXPECT_TRUE(m_sink.added);
    }
    EXPECT_FALSE(m_sink.added); // removed with the tray
    EXPECT_TRUE(m_sink.timers.empty());
}

} // namespace
