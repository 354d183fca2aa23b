/*
 * Checks the model behind the send options: Open fills it from a fax header, Validate checks the
 * user's entries, Apply writes them back, and SaveDefaults stores some of them in an ini file. The
 * model counts priority and quality from 0 while the header counts from 1. Times that are switched
 * off are zeroed in the header, which ReadTime reports as an invalid time. The current time is
 * passed in, so results do not depend on the clock.
 */
#include "viewer/frame/SendOptionsModel.h"

#include "viewer/core/FaxSendParams.h"

#include "common/IniFile.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <QFile>

#include <climits>

#include <gtest/gtest.h>

using namespace FaxHeaderField;

namespace {

// A Tuesday; the schedules below are set relative to it.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 30, 0));

TEST(SendOptionsModel, ConstructionDefaults)
{
    const CSendOptionsModel m(kNow);
    // Counted from 0, so this is a stored priority of 2.
    EXPECT_EQ(m.m_nPriority, 1);
    EXPECT_EQ(m.m_nRetry, 5);
    EXPECT_EQ(m.m_nInterval, 2);
    EXPECT_EQ(m.m_windowFrom, QTime(9, 0));
    EXPECT_EQ(m.m_windowTo, QTime(18, 0));
    EXPECT_EQ(QDateTime(m.m_startDate, m.m_startTime), kNow);
    EXPECT_EQ(QDateTime(m.m_cancelDate, m.m_cancelTime), kNow.addDays(1));
    EXPECT_FALSE(m.m_bStart || m.m_bCancel || m.m_bWindow || m.m_bSaveDefault);

    // A clock before 2000 starts the pickers at 1 January 2000.
    const CSendOptionsModel old(QDateTime(QDate(1990, 6, 1), QTime(8, 0)));
    EXPECT_EQ(old.m_startDate, QDate(2000, 1, 1));
    // The cancel date is derived from the corrected start, one day later, and not from the 1990
    // clock.
    EXPECT_EQ(old.m_cancelDate, QDate(2000, 1, 2));
}

TEST(SendOptionsModel, OpeningDropsPastSchedulesAndEmptyWindows)
{
    FAX_HEADER h;
    // Stored 3 opens as 2, and the stored quality of 2 opens as 1.
    CFaxSendParams::SetInt(&h, Priority, 3);
    CFaxSendParams::SetInt(&h, FaxQuality, 2);
    CFaxSendParams::SetInt(&h, DialTotal, 9);
    CFaxSendParams::SetInt(&h, DialRetryTime, 7);
    CFaxSendParams::SetInt(&h, DisableDialPrefix, 1);
    // The plan lies a minute in the past and is dropped on opening, while the stop time an hour
    // ahead is kept.
    CSendOptionsModel::WriteTime(&h, DateTimePlan, kNow.addSecs(-60));
    CSendOptionsModel::WriteTime(&h, DateTimeStop, kNow.addSecs(3600));
    // Start and end are both 8:00, so the window has no length and opens as switched off.
    CSendOptionsModel::WriteTime(&h, TimeLimitStart, QDateTime(kNow.date(), QTime(8, 0)));
    CSendOptionsModel::WriteTime(&h, TimeLimitEnd, QDateTime(kNow.date(), QTime(8, 0)));

    CSendOptionsModel m(kNow);
    m.Open(h, kNow);
    EXPECT_EQ(m.m_nPriority, 2);
    EXPECT_EQ(m.m_nQuality, 1);
    EXPECT_EQ(m.m_nRetry, 9);
    EXPECT_EQ(m.m_nInterval, 7);
    EXPECT_FALSE(m.m_bDisableHeader);
    EXPECT_TRUE(m.m_bDisablePrefix);
    EXPECT_FALSE(m.m_bStart);
    EXPECT_TRUE(m.m_bCancel);
    EXPECT_EQ(QDateTime(m.m_cancelDate, m.m_cancelTime), kNow.addSecs(3600));
    EXPECT_FALSE(m.m_bWindow);

    CSendOptionsModel::WriteTime(&h, TimeLimitEnd, QDateTime(kNow.date(), QTime(17, 0)));
    // Opening again on the same model takes the window from the header anew; the earlier off state
    // does not stick.
    m.Open(h, kNow);
    EXPECT_TRUE(m.m_bWindow);
    EXPECT_EQ(m.m_windowFrom, QTime(8, 0));
    EXPECT_EQ(m.m_windowTo, QTime(17, 0));
}

TEST(SendOptionsModel, OutOfRangePriorityAndQualityAreClampedWithoutWrapping)
{
    // Values are clamped to 0 to 3 and 0 to 1 after the step from 1-based to 0-based. INT_MIN is
    // the hard case: subtracting 1 first would overflow and could end at the top of the range,
    // where 0 is wanted. Stored 5 gives 3 and 1.
    const struct
    {
        int stored, priority, quality;
    } cases[] = {{INT_MIN, 0, 0}, {INT_MAX, 3, 1}, {0, 0, 0}, {-1, 0, 0}, {5, 3, 1}};
    for (const auto &c : cases) {
        FAX_HEADER h;
        CFaxSendParams::SetInt(&h, Priority, c.stored);
        CFaxSendParams::SetInt(&h, FaxQuality, c.stored);
        CSendOptionsModel m(kNow);
        m.Open(h, kNow);
        EXPECT_EQ(m.m_nPriority, c.priority) << c.stored;
        EXPECT_EQ(m.m_nQuality, c.quality) << c.stored;
    }
}

TEST(SendOptionsModel, ApplyRoundTripsAndClearedBoxesZeroTheirFields)
{
    FAX_HEADER h;
    // An old plan, cancel time and window, all switched off by the user: none may travel on.
    CSendOptionsModel::WriteTime(&h, DateTimePlan, kNow.addDays(2));
    CSendOptionsModel::WriteTime(&h, DateTimeStop, kNow.addDays(3));
    CSendOptionsModel::WriteTime(&h, TimeLimitStart, QDateTime(kNow.date(), QTime(8, 0)));
    CSendOptionsModel::WriteTime(&h, TimeLimitEnd, QDateTime(kNow.date(), QTime(9, 0)));
    CSendOptionsModel m(kNow);
    m.Open(h, kNow);
    // All three must have been read as on, or switching them off would prove nothing.
    ASSERT_TRUE(m.m_bStart && m.m_bCancel && m.m_bWindow);
    m.m_bStart = m.m_bCancel = m.m_bWindow = false;
    // The date is the day on which the window's times are placed; it has no bearing on the plan or
    // the cancel time.
    m.Apply(&h, kNow.date());
    for (size_t field : {DateTimePlan, DateTimeStop, TimeLimitStart, TimeLimitEnd})
        EXPECT_FALSE(CSendOptionsModel::ReadTime(h, field).isValid()) << field;

    // Everything checked: written as set, the window on the given day; read back the same.
    m.m_nPriority = 3;
    m.m_nQuality = 1;
    m.m_bDisableHeader = true;
    m.m_bStart = m.m_bCancel = m.m_bWindow = true;
    m.m_startDate = QDate(2024, 3, 6);
    m.m_startTime = QTime(7, 4, 9);
    m.m_cancelDate = QDate(2024, 3, 7);
    m.m_cancelTime = QTime(23, 59, 59);
    m.m_windowFrom = QTime(8, 30);
    m.m_windowTo = QTime(17, 15);
    // 200 tries and an interval of 0 are limits that Validate still accepts, so both must be
    // written unchanged.
    m.m_nRetry = 200;
    m.m_nInterval = 0;
    m.Apply(&h, QDate(2024, 3, 5));
    // Back to counting from 1: 3 is stored as 4, and the quality of 1 as 2.
    EXPECT_EQ(CFaxSendParams::Int(h, Priority), 4);
    EXPECT_EQ(CFaxSendParams::Int(h, FaxQuality), 2);
    EXPECT_EQ(CFaxSendParams::Int(h, DisableSvrHeader), 1);
    EXPECT_EQ(CFaxSendParams::Int(h, DisableDialPrefix), 0);
    EXPECT_EQ(CFaxSendParams::Int(h, DialTotal), 200);
    EXPECT_EQ(CFaxSendParams::Int(h, DialRetryTime), 0);
    EXPECT_EQ(CSendOptionsModel::ReadTime(h, DateTimePlan),
              QDateTime(QDate(2024, 3, 6), QTime(7, 4, 9)));
    // Read from the raw bytes because a QDateTime has no separate weekday that the comparison
    // above could show.
    EXPECT_EQ(h.bytes[DateTimePlan + 4], 3); // Wednesday
    // The window falls on 5 March, the day given to Apply, although the fax is planned for 6
    // March.
    EXPECT_EQ(CSendOptionsModel::ReadTime(h, TimeLimitStart),
              QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
    EXPECT_EQ(CSendOptionsModel::ReadTime(h, TimeLimitEnd),
              QDateTime(QDate(2024, 3, 5), QTime(17, 15)));

    // A new model, so whatever it shows can only have come through the header. The plan on 6 March
    // is still ahead of the time given, so it opens as on.
    CSendOptionsModel back(kNow);
    back.Open(h, kNow);
    EXPECT_EQ(back.m_nPriority, 3);
    EXPECT_EQ(back.m_nQuality, 1);
    EXPECT_TRUE(back.m_bStart && back.m_bCancel && back.m_bWindow && back.m_bDisableHeader);
    EXPECT_EQ(back.m_startTime, QTime(7, 4, 9));
    EXPECT_EQ(back.m_cancelDate, QDate(2024, 3, 7));
    EXPECT_EQ(back.m_nRetry, 200);
}

TEST(SendOptionsModel, Validation)
{
    LoadAppStrings(BuildBinFolder(), QStringLiteral("Lintrel"), 1033);
    struct Case
    {
        int retry, interval;
        bool window;
        QTime from, to;
        bool start, cancel;
        QDateTime startAt, cancelAt;
        int failingControl; // 0: accepted
    };
    const QTime nine(9, 0), six(18, 0);
    const QDateTime a = kNow.addDays(1), b = kNow.addDays(2);
    // Each failing row breaks a single rule. Tries must be 1 to 200 and the interval 0 to 60; a
    // window that is on must end after it starts, so 9:00 to 9:00 fails. A cancel time before the
    // start fails only when both are on: with the start off, the last row passes.
    const Case cases[] = {
        {1, 0, false, nine, six, false, false, a, b, 0},
        {200, 60, true, nine, six, true, true, a, b, 0},
        {0, 2, false, nine, six, false, false, a, b, 2049},
        {201, 2, false, nine, six, false, false, a, b, 2049},
        {5, 61, false, nine, six, false, false, a, b, 2050},
        {5, -1, false, nine, six, false, false, a, b, 2050},
        {5, 2, true, nine, nine, false, false, a, b, 2043},
        {5, 2, true, six, nine, false, false, a, b, 2043},
        {5, 2, false, six, nine, false, false, a, b, 0}, // a window that is off is not checked
        {5, 2, false, nine, six, true, true, b, a, 2037},
        {5, 2, false, nine, six, false, true, b, a, 0},
    };
    for (const Case &c : cases) {
        CSendOptionsModel m(kNow);
        m.m_nRetry = c.retry;
        m.m_nInterval = c.interval;
        m.m_bWindow = c.window;
        m.m_windowFrom = c.from;
        m.m_windowTo = c.to;
        m.m_bStart = c.start;
        m.m_startDate = c.startAt.date();
        m.m_startTime = c.startAt.time();
        m.m_bCancel = c.cancel;
        m.m_cancelDate = c.cancelAt.date();
        m.m_cancelTime = c.cancelAt.time();
        // Validate names the control at fault and gives a text for the user; both are looked at
        // only for rows that must fail.
        CSendOptionsModel::Error error;
        EXPECT_EQ(m.Validate(&error), c.failingControl == 0) << c.retry << " " << c.interval;
        if (c.failingControl) {
            EXPECT_EQ(error.control, c.failingControl);
            EXPECT_FALSE(error.text.isEmpty());
        }
    }
    CSendOptionsModel m(kNow);
    m.m_nRetry = 0;
    CSendOptionsModel::Error error;
    m.Validate(&error);
    // The limits appear in the text itself, so a change of the range must reach the message too.
    EXPECT_EQ(error.text, u"Please enter an integer between 1 and 200."_qs);
}

TEST(SendOptionsModel, SaveDefaultsWritesTheSixKeysOnly)
{
    TempFolder folder;
    FAX_HEADER h;
    CSendOptionsModel m(kNow);
    m.m_nPriority = 0;
    m.m_nQuality = 1;
    m.m_bDisableHeader = true;
    m.m_bDisablePrefix = false;
    // Switched on although schedules are no defaults: neither may show up in the saved file.
    m.m_bStart = m.m_bWindow = true;
    m.m_nRetry = 7;
    m.m_nInterval = 4;
    // Fills the header that SaveDefaults is given, so it has to come first. The file then holds
    // the values counted from 1: priority 0 is saved as 1 and quality 1 as 2.
    m.Apply(&h, kNow.date());
    const QString ini = folder.file(u"UserSetting.ini"_qs);
    ASSERT_TRUE(m.SaveDefaults(ini, h));

    CIniFile file;
    file.SetPathName(ini);
    EXPECT_EQ(file.GetString(u"SendFaxOptions", u"DialTotal"), u"7"_qs);
    EXPECT_EQ(file.GetString(u"SendFaxOptions", u"DialRetryTime"), u"4"_qs);
    EXPECT_EQ(file.GetString(u"SendFaxOptions", u"DisablePageHeader"), u"1"_qs);
    EXPECT_EQ(file.GetString(u"SendFaxOptions", u"DisableDialPrefix"), u"0"_qs);
    EXPECT_EQ(file.GetString(u"SendFaxOptions", u"TaskPriority"), u"1"_qs);
    EXPECT_EQ(file.GetString(u"SendFaxOptions", u"FaxQuality"), u"2"_qs);
    QFile raw(ini);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(raw.readAll());
    // One equals sign for each key, so a seventh key under any name or section would show.
    EXPECT_EQ(text.count(u'='), 6) << text.toStdString();

    // What the document reads back as the defaults of a new fax.
    FAX_HEADER defaults;
    // Checks that the key names written are the ones the loader looks for; a name changed on one
    // side alone would fail here.
    CFaxSendParams::LoadDefaults(&defaults, ini);
    EXPECT_EQ(CFaxSendParams::Int(defaults, DialTotal), 7);
    EXPECT_EQ(CFaxSendParams::Int(defaults, Priority), 1);
    EXPECT_EQ(CFaxSendParams::Int(defaults, FaxQuality), 2);
    EXPECT_EQ(CFaxSendParams::Int(defaults, DisableSvrHeader), 1);
}

} // namespace
