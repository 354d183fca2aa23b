/*
 * Checks a printf-like formatter that follows the Windows dialect, takes arguments with their
 * types and limits its output.
 */
#include "platform/text/WFormat.h"

#include <gtest/gtest.h>

TEST(WFormat, DialectTable)
{
    struct Case
    {
        QString expected;
        QString actual;
    };
    const QString abc = QStringLiteral("abc");
    // The conversion decides how an argument is read, so 0xFFFFFFFF prints as -1 under %d. The l
    // modifier means 32 bits even where long has 64, hence eight digits for -1L, while I64 and ll
    // mean 64. An unknown conversion such as %y is copied as it stands.
    const Case cases[] = {
        {u"abc 5 000000FF\r\n"_qs, wformat(u"%s %d %08X\r\n", abc, 5, 255)},
        {u"-1"_qs, wformat(u"%d", 0xFFFFFFFFu)},
        {u"4294967295"_qs, wformat(u"%u", -1)},
        {u"ffffffff"_qs, wformat(u"%x", -1)},
        {u"FFFFFFFF"_qs, wformat(u"%lX", -1L)},
        {u"0000002a"_qs, wformat(u"%08lx", 42)},
        {u"17"_qs, wformat(u"%o", 15)},
        {u"A"_qs, wformat(u"%c", u'A')},
        {u"3"_qs, wformat(u"%.0f", 2.6)},
        {u"100%"_qs, wformat(u"%d%%", 100)},
        {u"   ab|ab   "_qs, wformat(u"%5s|%-5s", u"ab", u"ab")},
        {u"  -7|-007"_qs, wformat(u"%4d|%04d", -7, -7)},
        {u"+5"_qs, wformat(u"%+d", 5)},
        {u"0x1f"_qs, wformat(u"%#x", 31)},
        {u"12345678901"_qs, wformat(u"%I64d", 12345678901LL)},
        {u"12345678901"_qs, wformat(u"%lld", 12345678901LL)},
        {u"ab"_qs, wformat(u"%.2s", u"abcdef")},
        {u"   42"_qs, wformat(u"%*d", 5, 42)},
        {u"007"_qs, wformat(u"%.3d", 7)},
        {u"\u4e2d"_qs, wformat(u"%s", u"\u4e2d")},
        {u"utf8 é"_qs, wformat(u"utf8 %s", "\xc3\xa9")},
        {u"%y"_qs, wformat(u"%y")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(WFormat, MissingAndMismatchedArgumentsAreSafe)
{
    // A missing number prints as 0 and a missing string as nothing, whereas a number or a null
    // pointer passed for %s prints as "(null)".
    EXPECT_EQ(wformat(u"%d %s|"), u"0 |"_qs);
    EXPECT_EQ(wformat(u"%s", 5), u"(null)"_qs);
    EXPECT_EQ(wformat(u"%s", static_cast<const char16_t *>(nullptr)), u"(null)"_qs);
    EXPECT_EQ(wformat(u"trailing %"), u"trailing "_qs);
}

TEST(WFormat, OutputIsBounded)
{
    EXPECT_EQ(wformatN(4, u"%s", u"abcdef"), u"abcd"_qs);
    EXPECT_EQ(wformatN(0, u"x"), QString());
    // A huge width is capped instead of allocating without bound.
    EXPECT_LE(wformat(u"%999999999d", 1).size(), 70000);
    // The caller's limit also cuts the padding that a width asks for.
    EXPECT_EQ(wformatN(10, u"%999999999d", 1).size(), 10);
}
