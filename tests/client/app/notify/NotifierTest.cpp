// The new-fax toast without its window: where it slides, the caller's text, sound and click.
#include "NotifyFakes.h"

#include "client/app/notify/CallerInfo.h"
#include "client/app/notify/NotifierAnimation.h"
#include "common/IniFile.h"
#include "contacts/ContactItem.h"
#include "platform/text/CodePage.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace {

using Side = CNotifierAnimation::Side;

// Each case gives a screen and its work area. The side on which the work area is smaller is where
// the toast slides out, and with no difference it is the bottom. For the first case the final
// place is 1920 - 180 = 1740 across and 1040 - 117 = 923 down.
TEST(NotifierAnimation, SidesPositionsAndIntervalsOnSeveralScreens)
{
    const QSize skin(180, 117);
    struct Case
    {
        const char *name;
        QRect screen, work;
        Side side;
        QRect final;
        // With a step of 1 this is a strip one pixel thick at the taskbar's edge. At the bottom
        // and on the right its near edge moves as it grows, as with 1859 = 1860 - 1; at the top
        // and on the left the origin stays put.
        QRect first; // after one tick
    } cases[] = {
        {"bottom",
         {0, 0, 1920, 1080},
         {0, 0, 1920, 1040},
         Side::Bottom,
         {1740, 923, 180, 117},
         {1740, 1039, 180, 1}},
        {"full screen",
         {0, 0, 1024, 768},
         {0, 0, 1024, 768},
         Side::Bottom,
         {844, 651, 180, 117},
         {844, 767, 180, 1}},
        {"top",
         {0, 0, 1920, 1080},
         {0, 30, 1920, 1050},
         Side::Top,
         {1740, 30, 180, 117},
         {1740, 30, 180, 1}},
        {"left",
         {0, 0, 1920, 1080},
         {60, 0, 1860, 1080},
         Side::Left,
         {60, 963, 180, 117},
         {60, 963, 1, 117}},
        {"right",
         {0, 0, 1920, 1080},
         {0, 0, 1860, 1080},
         Side::Right,
         {1680, 963, 180, 117},
         {1859, 963, 1, 117}},
        // A second screen right of the first, with its panel on top.
        {"second screen top",
         {1920, 0, 1280, 1024},
         {1920, 24, 1280, 1000},
         Side::Top,
         {3020, 24, 180, 117},
         {3020, 24, 180, 1}},
        // A screen above another, with its panel on the left.
        {"upper screen left",
         {0, -900, 1600, 900},
         {48, -900, 1552, 900},
         Side::Left,
         {48, -117, 180, 117},
         {48, -117, 1, 117}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CNotifierAnimation::TaskbarSide(c.screen, c.work), c.side) << c.name;
        CNotifierAnimation a;
        const int first = a.Start(c.screen, c.work, skin, 500, 10000, 500, 1);
        const bool side = c.side == Side::Left || c.side == Side::Right;
        // The show time is spread over the distance travelled, in whole milliseconds: the width of
        // 180 gives 2 ms a tick for the sides, the height of 117 gives 4 ms for top and bottom.
        EXPECT_EQ(first, side ? 500 / 180 : 500 / 117) << c.name;
        EXPECT_EQ(a.Final(), c.final) << c.name;
        a.Tick();
        EXPECT_EQ(a.Current(), c.first) << c.name;
    }
}

TEST(NotifierAnimation, RunsShowStayHideAndSurvivesAMissingSkin)
{
    CNotifierAnimation a;
    const QRect screen(0, 0, 800, 600), work(0, 0, 800, 560);
    // Three whole steps of 3 fit into a height of 10, so the interval is 500 / 3 = 166 ms.
    EXPECT_EQ(a.Start(screen, work, QSize(100, 10), 500, 10000, 300, 3), 500 / 3);
    int ticks = 0, delay = 0;
    while (a.state() == CNotifierAnimation::Showing) {
        // Tick returns the delay until the next tick. The one that completes the showing returns
        // the stay time instead of the step interval.
        delay = a.Tick();
        ++ticks;
    }
    // The fourth step would reach 12 and is cut to the full height of 10.
    EXPECT_EQ(ticks, 4); // 3, 6, 9, 10
    EXPECT_EQ(a.Current(), a.Final());
    EXPECT_EQ(delay, 10000);
    // The first tick after the stay turns to hiding and returns the interval for the hide time,
    // 300 / 3 = 100 ms.
    EXPECT_EQ(a.Tick(), 300 / 3);
    EXPECT_EQ(a.state(), CNotifierAnimation::Hiding);
    while (a.state() != CNotifierAnimation::Hidden)
        a.Tick();
    EXPECT_TRUE(a.Current().isEmpty());

    // A skin that did not load (size 0), or one smaller than the step, must not divide by zero.
    EXPECT_EQ(CNotifierAnimation::TickInterval(500, 0, 1), 500);
    // A step larger than the size gives 2 / 5 = 0 steps, and the whole time is then used as one
    // interval. The same holds for a size or a step of zero.
    EXPECT_EQ(CNotifierAnimation::TickInterval(500, 2, 5), 500);
    EXPECT_EQ(CNotifierAnimation::TickInterval(500, 117, 0), 500);
    CNotifierAnimation empty;
    empty.Start(screen, work, QSize(0, 0), 500, 10, 500, 1);
    // The count limits the loop, so an animation that never reached Hidden would fail the check
    // below instead of hanging the test.
    for (int i = 0; i < 5 && empty.state() != CNotifierAnimation::Hidden; ++i)
        empty.Tick();
    EXPECT_EQ(empty.state(), CNotifierAnimation::Hidden);
}

TEST(NotifierAnimation, ASecondShowWhileOutDoesNotRestartFromTheEdge)
{
    CNotifierAnimation a;
    const QRect screen(0, 0, 800, 600);
    a.Start(screen, screen, QSize(100, 50), 500, 10000, 500, 1);
    while (a.state() == CNotifierAnimation::Showing)
        a.Tick();
    // The toast is fully out and in its stay when the second Start comes. It keeps its place, and
    // the next tick grants the full stay time again.
    a.Start(screen, screen, QSize(100, 50), 500, 10000, 500, 1);
    EXPECT_EQ(a.Current(), a.Final());
    EXPECT_EQ(a.Tick(), 10000);
}

// Writes the two location books that the lookups read. Each line is a number prefix and a place,
// and the last place is stored as non-ASCII bytes to exercise the code page.
class CallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033));
        // One fixture serves as both books. The 5-digit line comes first on purpose.
        const QByteArray book = "1391234,Beijing\r\n07551,Other\r\n0755,Shenzhen\r\n"
                                "021,\xC9\xCF\xBA\xA3\r\n";
        ASSERT_TRUE(m_folder.write(u"mobilbook.db"_qs, book));
        ASSERT_TRUE(m_folder.write(u"fixedbook.db"_qs, book));
    }
    TempFolder m_folder;
};

TEST_F(CallerTest, ParsesNumberAtLine)
{
    // One object is parsed three times on purpose: "3" has no "@", so it is a line alone, and the
    // number left from the call before must be cleared.
    CCallerInfo c;
    c.Parse(u"0755123456@2"_qs);
    EXPECT_EQ(c.m_strNumber, u"0755123456"_qs);
    EXPECT_EQ(c.m_strLine, u"2"_qs);
    c.Parse(u"3"_qs);
    EXPECT_EQ(c.m_strNumber, u""_qs);
    EXPECT_EQ(c.m_strLine, u"3"_qs);
    c.Parse(u"@1"_qs);
    EXPECT_EQ(c.m_strNumber, u""_qs);
    EXPECT_EQ(c.m_strLine, u"1"_qs);
}

TEST_F(CallerTest, LocationLookup)
{
    const QString folder = m_folder.path();
    // The longer prefix is tried before the shorter one. 0755123456 finds 07551 and gives Other,
    // although 0755 is in the book too; 13912345678 is found by its first seven digits, 1391234.
    struct Case
    {
        const char *number;
        QString expected;
    } cases[] = {
        {"13912345678", u"Beijing"_qs},
        {"0755123456", u"Other"_qs},
        // "07559" misses; "0755" must not take "07551,Other" as its hit.
        {"0755987654", u"Shenzhen"_qs},
        {"12345", u"Local number"_qs},
        {"1501234567", u"Unknow"_qs},
        {"0999999999", u"Unknow"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CCallerInfo::LocationOf(QString::fromLatin1(c.number), folder, 1033), c.expected)
            << c.number;
    // The books are in the ANSI code page of the interface language.
    EXPECT_EQ(CCallerInfo::LocationOf(u"0211234567"_qs, folder, 2052), u"上海"_qs);
    // The lookup itself returns an empty string for a book that is not there; LocationOf turns the
    // same failure into the "Unknow" text.
    EXPECT_EQ(CCallerInfo::LookupPhoneLocation(u"0755"_qs, m_folder.file(u"none.db"_qs), 1033),
              u""_qs);
    EXPECT_EQ(CCallerInfo::LocationOf(u"0755123456"_qs, folder + u"nowhere/"_qs, 1033),
              u"Unknow"_qs);
}

TEST_F(CallerTest, ContactMatchAndText)
{
    CContactItem other, match;
    // Its first ten digits are the number searched for, and it stands first in the list, so a
    // comparison by prefix would pick this contact and fail the test.
    other.sFaxNumW = u"07551234567"_qs; // a longer number is no match
    match.sFirstName = u"Li"_qs;
    match.sLastName = u"Wei"_qs;
    match.sCompany = u"Acme & Sons"_qs;
    match.sMobileNum = u"0755123456"_qs;
    std::vector<const CContactItem *> items{&other, &match};

    // Puts the number into one field at a time, so a field left out of the comparison fails on its
    // own turn.
    for (QString CContactItem::*field : {&CContactItem::sFaxNumH,
                                         &CContactItem::sFaxNumW,
                                         &CContactItem::sPhoneNumH,
                                         &CContactItem::sPhoneNumW,
                                         &CContactItem::sMobileNum,
                                         &CContactItem::sFaxNumO}) {
        CContactItem one;
        // With no first or last name set, the formatted name is the one returned.
        one.sFormatName = u"Formatted"_qs;
        one.*field = u"555"_qs;
        size_t i = 0;
        std::vector<const CContactItem *> list{&one};
        QString name, company;
        EXPECT_TRUE(
            CCallerInfo::MatchContact([&]() { return i < list.size() ? list[i++] : nullptr; },
                                      u"555"_qs,
                                      &name,
                                      &company));
        EXPECT_EQ(name, u"Formatted"_qs);
    }

    size_t i = 0;
    QString name, company;
    // The contacts come from a function that returns the next one on each call and null at the end
    // of the list.
    ASSERT_TRUE(CCallerInfo::MatchContact([&]() { return i < items.size() ? items[i++] : nullptr; },
                                          u"0755123456"_qs,
                                          &name,
                                          &company));
    EXPECT_EQ(name, u"Li Wei"_qs);
    EXPECT_EQ(company, u"Acme & Sons"_qs);

    // Without an address book: the failure line, the save link and the location.
    CCallerInfo c;
    c.Parse(u"0755123456@2"_qs);
    EXPECT_EQ(c.BuildText(nullptr, m_folder.path(), 1033),
              u"Line 2 has incoming call\r\nCID:0755123456\r\n"
              "Failed to get contacts' information.\r\nCID Location:Other\r\n"_qs);
    EXPECT_EQ(c.m_strLinkText, u"Click to save contacts"_qs);

    // An empty number: the header line only.
    c.Parse(u"4"_qs);
    EXPECT_EQ(c.BuildText(nullptr, m_folder.path(), 1033),
              u"Line 4 has incoming call\r\nCID:\r\n"_qs);
    // The link text from the call before must be gone, as the same object is used again.
    EXPECT_EQ(c.m_strLinkText, u""_qs);
}

TEST(CallerSearch, QueryPartsArePercentEncoded)
{
    CCallerInfo c;
    c.m_strNumber = u"0755123456"_qs;
    EXPECT_EQ(QUrlQuery(c.SearchUrl()).queryItemValue(u"q"_qs), u"0755123456"_qs);
    c.m_strName = u"A&B #1?"_qs;
    c.m_strCompany = u"Acme Co"_qs;
    const QUrl url = c.SearchUrl();
    ASSERT_TRUE(url.isValid());
    EXPECT_FALSE(url.hasFragment());
    const QUrlQuery query(url);
    // Unencoded, the "&" in the name would split the query into two items and the "#" would cut
    // the rest off as a fragment.
    EXPECT_EQ(query.queryItems().size(), 1);
    // Once a name is known, the search is for name and company joined by a plus sign, and the
    // number is left out.
    EXPECT_EQ(query.queryItemValue(u"q"_qs, QUrl::FullyDecoded), u"A&B #1?+Acme Co"_qs);
}

// Records what the controller asks of its host. OpenContacts leaves the list untouched, so an open
// address book is an empty one.
struct FakeHost : INotifierHost
{
    bool contactsOpen = false;
    std::vector<QUrl> urls;
    QString number, name;
    std::vector<int> clicks;
    bool OpenContacts(CContactList &) override { return contactsOpen; }
    void OpenUrl(const QUrl &url) override { urls.push_back(url); }
    void SetCallerStrings(const QString &n, const QString &nm) override
    {
        number = n;
        name = nm;
    }
    void PostClick(int mode) override { clicks.push_back(mode); }
};

class ControllerTest : public CallerTest
{
protected:
    void SetUp() override
    {
        // The base class writes the books into m_folder, which serves as the install folder below.
        CallerTest::SetUp();
        // The caller-location books come with the programs; the settings are the account's.
        m_options.installFolder = m_folder.path();
        m_options.folder = m_data.path();
        m_options.v.newFaxPrompt = true;
        CIniFile ini;
        ini.SetPathName(m_options.IniPath());
        ini.WriteString(u"SoundOptions", u"NewFaxPromptFile", u"/snd/new.wav");
    }
    // The tests use mode 0 for a notice, 1 for a new fax and 2 for an incoming call, whose text is
    // the number and line that Parse takes apart.
    int Show(const QString &text, int mode)
    {
        const QRect screen(0, 0, 800, 600);
        return m_ctl.Show(text, mode, screen, screen, QSize(100, 50));
    }
    TempFolder m_data;
    FakeOptions m_options;
    FakeSound m_sound;
    FakeHost m_host;
    // Built from the members above, so it must stay below them: members are created in this order
    // and destroyed in reverse.
    CNotifierController m_ctl{m_options, m_sound, m_host};
};

TEST_F(ControllerTest, NewFaxSoundOncePerShowing)
{
    Show(u"one"_qs, 1);
    Show(u"two"_qs, 1); // while still out: the text changes, no second sound
    EXPECT_EQ(m_ctl.Text(), u"two"_qs);
    EXPECT_EQ(m_sound.played, QStringList{u"/snd/new.wav"_qs});
    m_ctl.Hide();
    Show(u"three"_qs, 1);
    EXPECT_EQ(m_sound.played.size(), 2);
    m_ctl.Hide();
    // Neither a notice nor a call plays the new-fax sound, so the count stays at 2.
    Show(u"notice"_qs, 0);
    Show(u"5@1"_qs, 2);
    EXPECT_EQ(m_sound.played.size(), 2);

    m_ctl.Hide();
    // Changed after the controller was built, so the option has to be read at each showing.
    m_options.v.newFaxPrompt = false;
    Show(u"four"_qs, 1);
    EXPECT_EQ(m_sound.played.size(), 2);
}

TEST_F(ControllerTest, CallStaysLongerAndClickHandsOverTheCaller)
{
    m_host.contactsOpen = true; // an empty address book
    Show(u"0755123456@2"_qs, 2);
    EXPECT_TRUE(m_ctl.Text().startsWith(u"Line 2 has incoming call\r\nCID:0755123456\r\n"_qs));
    EXPECT_TRUE(m_ctl.Text().endsWith(u"Click to save contacts"_qs));
    int stay = 0;
    // Ticks by hand until the toast is out; the last value returned is the stay time, which for a
    // call is its own constant.
    while (m_ctl.Animation().state() == CNotifierAnimation::Showing)
        stay = m_ctl.Animation().Tick();
    EXPECT_EQ(stay, CNotifierController::kCallStayMs);

    m_ctl.Click();
    EXPECT_EQ(m_ctl.Animation().state(), CNotifierAnimation::Hidden);
    EXPECT_EQ(m_host.number, u"0755123456"_qs);
    EXPECT_EQ(m_host.clicks, std::vector<int>{2});
    ASSERT_EQ(m_host.urls.size(), 1u); // both books exist and the number is known
    // The address book is empty, so no name was found and the search falls back to the number.
    EXPECT_EQ(QUrlQuery(m_host.urls[0]).queryItemValue(u"q"_qs), u"0755123456"_qs);

    // A notice's click reports mode 1 and opens nothing.
    Show(u"Connected"_qs, 0);
    m_ctl.Click();
    EXPECT_EQ(m_host.clicks, (std::vector<int>{2, 1}));
    EXPECT_EQ(m_host.urls.size(), 1u);

    // Without the books, no web search.
    QFile::remove(m_folder.file(u"fixedbook.db"_qs));
    Show(u"0755123456@2"_qs, 2);
    m_ctl.Click();
    EXPECT_EQ(m_host.urls.size(), 1u);
}

} // namespace
