/*
 * Checks how the sender, receiver, time and remark lines are built from a raw fax header. Header()
 * fills the fixed-width fields, and the table compares the four resulting strings, with and
 * without a receiver override.
 */
#include "viewer/frame/FaxInfoText.h"

#include "platform/text/Utf16Field.h"

#include <gtest/gtest.h>

using namespace FaxHeaderField;

namespace {

FAX_HEADER Header(const QString &sender,
                  const QString &cid,
                  const QString &receiver,
                  const QString &phone)
{
    FAX_HEADER h;
    WriteUtf16Field(h.bytes + Sender, ShortText, sender);
    WriteUtf16Field(h.bytes + Cid, ShortText, cid);
    WriteUtf16Field(h.bytes + Receiver, ShortText, receiver);
    WriteUtf16Field(h.bytes + Phone, ShortText, phone);
    WriteUtf16Field(h.bytes + Remark, RemarkText, u"see page 2");
    // In SYSTEMTIME order, so the third value is the weekday: 2024, 3, 2, 5 reads as Tuesday 5
    // March.
    const uint16_t time[] = {2024, 3, 2, 5, 7, 4, 9, 0};
    for (int i = 0; i < 8; ++i)
        WriteLE16(h.bytes + DateTime + 2 * i, time[i]);
    return h;
}

TEST(FaxInfoText, Table)
{
    struct Case
    {
        FAX_HEADER header;
        // When set, it replaces the receiver built from the header; the sender is unaffected.
        QString override;
        QString from, to;
    };
    const Case cases[] = {
        {Header(u"Anna"_qs, u"555"_qs, u"Bob"_qs, u"777"_qs),
         {},
         u"Anna <555>;"_qs,
         u"Bob <777>;"_qs},
        {Header(u"Anna"_qs, {}, u"Bob"_qs, {}), {}, u"Anna;"_qs, u"Bob;"_qs},
        {Header(u"Anna"_qs, u"555"_qs, u"Bob"_qs, u"777"_qs),
         u"Carl <1>;Dora <2>"_qs,
         u"Anna <555>;"_qs,
         u"Carl <1>;Dora <2>"_qs},
    };
    for (const Case &c : cases) {
        const CFaxInfoText text = CFaxInfoText::FromHeader(c.header, c.override);
        EXPECT_EQ(text.m_strFrom, c.from);
        EXPECT_EQ(text.m_strTo, c.to);
        EXPECT_EQ(text.m_strTime, u"2024-3-5 7:4:9"_qs);
        EXPECT_EQ(text.m_strRemark, u"see page 2"_qs);
    }
}

TEST(FaxInfoText, UnterminatedTextsStayInsideTheirFields)
{
    FAX_HEADER h;
    // Every UTF-16 unit becomes 0x4141, so no field holds a terminating zero and only the field
    // widths can stop the reads.
    std::fill(std::begin(h.bytes), std::end(h.bytes), 0x41);
    const CFaxInfoText text = CFaxInfoText::FromHeader(h, QString());
    // The longest line is a 32-unit name, " <", a 32-unit number and ">;", 68 in all.
    EXPECT_LE(text.m_strFrom.size(), 32 + 2 + 32 + 2);
    EXPECT_LE(text.m_strRemark.size(), 128);
}

} // namespace
