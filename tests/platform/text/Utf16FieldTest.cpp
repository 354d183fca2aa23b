/*
 * Checks fixed-size byte fields that hold UTF-16 text, and little-endian integers, as plain
 * memory.
 */
#include "platform/text/Utf16Field.h"

#include <gtest/gtest.h>

#include <array>

TEST(Utf16Field, RoundTripKeepsTerminatorAndZeroFill)
{
    std::array<unsigned char, 16> field;
    // The 0xAA filling shows that the write clears the rest of the field and not just the
    // terminator.
    field.fill(0xAA);
    EXPECT_TRUE(WriteUtf16Field(field.data(), field.size(), u"ab\u4e2d"));
    const std::array<unsigned char, 16> expected
        = {'a', 0, 'b', 0, 0x2d, 0x4e, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(field, expected);
    EXPECT_EQ(ReadUtf16Field(field.data(), field.size()), u"ab\u4e2d"_qs);
}

TEST(Utf16Field, LongTextIsCutAndReadIsBounded)
{
    std::array<unsigned char, 8> field;
    // Eight bytes hold four units and the terminator takes one, so "abc" stays and false reports
    // the cut.
    EXPECT_FALSE(WriteUtf16Field(field.data(), field.size(), u"abcdef"));
    EXPECT_EQ(ReadUtf16Field(field.data(), field.size()), u"abc"_qs);

    // Unterminated form fills the field; the reader stops at its end.
    EXPECT_TRUE(WriteUtf16Field(field.data(), field.size(), u"abcd", false));
    EXPECT_EQ(ReadUtf16Field(field.data(), field.size()), u"abcd"_qs);
    // An odd byte count never reads the half unit.
    EXPECT_EQ(ReadUtf16Field(field.data(), 7), u"abc"_qs);
    EXPECT_EQ(ReadUtf16Field(field.data(), 0), QString());
}

TEST(Utf16Field, LittleEndianIntegers)
{
    unsigned char b[8] = {};
    WriteLE32(b, 0x11223344u);
    // The lowest byte comes first, whatever the machine's own order.
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(ReadLE32(b), 0x11223344u);
    WriteLE64(b, 0x0102030405060708ull);
    EXPECT_EQ(ReadLE64(b), 0x0102030405060708ull);
    // The 4 counts bytes: two characters of two bytes each.
    EXPECT_EQ(FromUtf16LE(ToUtf16LE(u"x\u00e9").constData(), 4), u"x\u00e9"_qs);
}
