/*
 * Checks how a Windows language number selects a code page, how text converts both ways, and that
 * case folding keeps positions usable in the original text.
 */
#include "platform/text/CodePage.h"
#include "platform/text/CaseFold.h"

#include <gtest/gtest.h>

TEST(CodePage, LanguagesChooseTheirPages)
{
    EXPECT_STREQ(AnsiCodePageName(1033), "CP1252");
    EXPECT_STREQ(OemCodePageName(3082), "CP437");
    EXPECT_STREQ(AnsiCodePageName(1049), "CP1251");
    EXPECT_STREQ(OemCodePageName(1049), "CP866");
    EXPECT_STREQ(AnsiCodePageName(2052), "CP936");
    EXPECT_STREQ(AnsiCodePageName(1028), "CP950");
    EXPECT_STREQ(AnsiCodePageName(1041), "CP932");
    EXPECT_STREQ(AnsiCodePageName(1042), "CP949");
    // An unknown language falls back to the Western page.
    EXPECT_STREQ(AnsiCodePageName(9999), "CP1252");
}

TEST(CodePage, ConvertsAndReplacesWhatAPageCannotHold)
{
    EXPECT_EQ(ToAnsi(u"caf\u00e9", 1033), QByteArray("caf\xe9"));
    EXPECT_EQ(FromAnsi("caf\xe9", 1033), u"caf\u00e9"_qs);
    // The same letter has different bytes in the ANSI and OEM pages of one language, so the two
    // calls are not interchangeable.
    EXPECT_EQ(ToAnsi(u"\u0416", 1049), QByteArray("\xc6"));
    EXPECT_EQ(ToOem(u"\u0416", 1049), QByteArray("\x86"));
    EXPECT_EQ(ToAnsi(u"\u4e2d", 2052), QByteArray("\xd6\xd0"));
    EXPECT_EQ(FromAnsi("\xd6\xd0", 2052), u"\u4e2d"_qs);
    // Cyrillic in the Western page, a lone surrogate and a pair all become '?'.
    EXPECT_EQ(ToAnsi(u"a\u0416b", 1033), QByteArray("a?b"));
    EXPECT_EQ(ToAnsi(QString(QChar(0xD800)) + QStringLiteral("x"), 1033), QByteArray("?x"));
    // The surrogate pair is one character and gives a single question mark, not two.
    EXPECT_EQ(ToAnsi(u"\U0001F600!", 1033), QByteArray("?!"));
    // A truncated double-byte sequence does not stall the reader.
    EXPECT_EQ(FromAnsi("a\xd6", 2052).left(1), u"a"_qs);
}

TEST(CaseFold, KeepsOffsets)
{
    // Full lower-casing of U+0130 gives two code units; folding must keep one, or offsets found in
    // folded text would miss in the original.
    const QString text = u"FaxFiles/PUBLIC/\u0130x"_qs;
    EXPECT_EQ(FoldCase(text).size(), text.size());
    EXPECT_EQ(FoldCase(u"ABC\u00c9"), u"abc\u00e9"_qs);
    EXPECT_EQ(FindNoCase(u"FaxFiles/Public/Recv", u"faxfiles/public/"), 0);
    // The search starts at 3, but the result counts from the beginning of the text.
    EXPECT_EQ(FindNoCase(u"<ACTION>x</action>", u"</ACTION>", 3), 9);
    EXPECT_EQ(FindNoCase(u"abc", u"abcd"), -1);
    EXPECT_EQ(FindNoCase(u"abc", u"", 2), 2);
}
