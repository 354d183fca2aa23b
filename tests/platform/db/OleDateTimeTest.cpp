/*
 * Checks a date and time value through its constructor, its parts, its formatter and its parser.
 * The constructor's cases sit on both sides of each limit, and accepted ones are read back part by
 * part and as text. Parsing is compared with values built from numbers, and one object is reused
 * so that a failure must replace an earlier valid state.
 */
#include "platform/db/OleDateTime.h"

#include <gtest/gtest.h>

TEST(OleDateTime, ValidityAndParts)
{
    const COleDateTime zero;
    EXPECT_EQ(zero.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(zero.Format(), u"1899-12-30 00:00:00"_qs);
    EXPECT_EQ(zero.GetDayOfWeek(), 7); // Saturday

    struct Case
    {
        int y, mo, d, h, mi, s;
        bool valid;
    } cases[] = {
        {2024, 2, 29, 23, 59, 59, true},
        {2023, 2, 29, 0, 0, 0, false},
        {1900, 2, 29, 0, 0, 0, false},
        {2000, 2, 29, 0, 0, 0, true},
        {99, 1, 1, 0, 0, 0, false},
        {100, 1, 1, 0, 0, 0, true},
        {9999, 12, 31, 23, 59, 59, true},
        {10000, 1, 1, 0, 0, 0, false},
        {2020, 13, 1, 0, 0, 0, false},
        {2020, 1, 1, 24, 0, 0, false},
        {2020, 1, 1, 0, 60, 0, false},
        {2020, 1, 1, 0, 0, 60, false},
    };
    // Years run from 100 to 9999 and follow the Gregorian leap rule: 1900 is no leap year, 2000 is
    // one.
    for (const Case &c : cases) {
        const COleDateTime d(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(d.GetStatus() == COleDateTime::valid, c.valid)
            << c.y << '-' << c.mo << '-' << c.d;
        if (c.valid) {
            EXPECT_EQ(d.GetYear(), c.y);
            EXPECT_EQ(d.GetMonth(), c.mo);
            EXPECT_EQ(d.GetDay(), c.d);
            EXPECT_EQ(d.GetSecond(), c.s);
            // The stored form, written directly, as the general formatter writes it.
            EXPECT_EQ(d.Format(), d.Format(u"%Y-%m-%d %H:%M:%S%%").chopped(1));
        }
    }

    // Before the zero date the parts stay right.
    COleDateTime before;
    // Eight hours back from midnight crosses into the day before the zero date.
    before.AddSeconds(-8 * 3600);
    EXPECT_EQ(before.Format(), u"1899-12-29 16:00:00"_qs);
    EXPECT_EQ(COleDateTime(2024, 3, 5, 0, 0, 0).GetDayOfWeek(), 3); // Tuesday
    // In this leap year 5 March is day 31 + 29 + 5 = 65, padded to 065, while %#d drops the
    // leading zero.
    EXPECT_EQ(COleDateTime(2024, 3, 5, 13, 4, 5).Format(u"%#d %b %y %I:%M %p %j %A"),
              u"5 Mar 24 01:04 PM 065 Tuesday"_qs);
    EXPECT_EQ(COleDateTime::Null().Format(), QString());
}

TEST(OleDateTime, Parse)
{
    COleDateTime d;
    EXPECT_TRUE(d.ParseDateTime(u"2024-03-05 07:08:09"));
    EXPECT_EQ(d, COleDateTime(2024, 3, 5, 7, 8, 9));
    // A time alone falls on the zero date, so midnight equals the default value.
    EXPECT_TRUE(d.ParseDateTime(u"00:00:00"));
    EXPECT_EQ(d, COleDateTime());
    EXPECT_TRUE(d.ParseDateTime(u"2024-03-05"));
    EXPECT_FALSE(d.ParseDateTime(u"2024-02-30 00:00:00"));
    EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
    EXPECT_FALSE(d.ParseDateTime(u"garbage"));
    EXPECT_FALSE(d.ParseDateTime(u""));
}
