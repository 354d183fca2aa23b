/*
 * Checks integer parsing with the C runtime's 32-bit limits, including where parsing stops.
 */
#include "platform/text/CrtInt.h"

#include <QString>

#include <gtest/gtest.h>

TEST(CrtInt, UnsignedTable)
{
    struct Case
    {
        const char16_t *text;
        int base;
        uint32_t expected;
        qsizetype end;
    };
    // A minus sign wraps a value that fits, so -1 gives 4294967295, while too large a number
    // saturates there with either sign. In "0x" without digits only the zero counts, so the end is
    // 1. Base 0 takes the base from the prefix; bases 1 and 37 read nothing.
    const Case cases[] = {
        {u"12", 10, 12, 2},
        {u"  +12x", 10, 12, 5},
        {u"-1", 10, 4294967295u, 2},
        {u"99999999999", 10, 4294967295u, 11},
        {u"-99999999999", 10, 4294967295u, 12},
        {u"4294967295", 10, 4294967295u, 10},
        {u"4294967296", 10, 4294967295u, 10},
        {u"0x1F", 16, 31, 4},
        {u"1F", 16, 31, 2},
        {u"0x", 16, 0, 1},
        {u"0xG", 16, 0, 1},
        {u"101", 2, 5, 3},
        {u"102", 2, 2, 2},
        {u"17", 8, 15, 2},
        {u"0x10", 0, 16, 4},
        {u"010", 0, 8, 3},
        {u"abc", 10, 0, 0},
        {u"", 10, 0, 0},
        {u"12", 1, 0, 0},
        {u"12", 37, 0, 0},
    };
    for (const Case &c : cases) {
        // The preset -1 exposes a call that does not set the end.
        qsizetype end = -1;
        EXPECT_EQ(CrtStrToUL(QStringView(c.text), c.base, &end), c.expected)
            << QString::fromUtf16(c.text).toStdString() << " base " << c.base;
        EXPECT_EQ(end, c.end) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(CrtInt, SignedSaturates)
{
    EXPECT_EQ(CrtStrToL(u"2147483647", 10), INT32_MAX);
    EXPECT_EQ(CrtStrToL(u"2147483648", 10), INT32_MAX);
    EXPECT_EQ(CrtStrToL(u"-2147483648", 10), INT32_MIN);
    EXPECT_EQ(CrtStrToL(u"-2147483649", 10), INT32_MIN);
    // Even a number beyond 64 bits must saturate instead of wrapping.
    EXPECT_EQ(CrtStrToL(u"-99999999999999999999", 10), INT32_MIN);
    EXPECT_EQ(CrtStrToL(u" -5", 10), -5);
    EXPECT_EQ(CrtStrToL(u"abc", 10), 0);
    EXPECT_EQ(CrtAtoI(u"42abc"), 42);
}
