/*
 * Checks the 1024-byte fax header that CFaxRecord writes with ToHeader and reads with FromHeader:
 * the offset, width and byte order of its fields, what a round trip keeps, and how its five dates
 * shift between local time and UTC. Small byte helpers build the expected blocks from literal
 * offsets, so a mistake shared by writer and reader still shows. Later tests cover file paths, row
 * values, the sidecar (header bytes, then a UTF-16 note) and the cipher key chosen for a path or
 * receiver. The key test sets the folder and user in the ClientContext singleton and does not put
 * them back.
 */
#include "client/store/FaxRecord.h"
#include "platform/text/Utf16Field.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Does no bounds check: offset + size must stay within the header's bytes.
Bytes Slice(const FAX_HEADER &h, size_t offset, size_t size)
{
    return Bytes(h.bytes + offset, h.bytes + offset + size);
}

// Shifts give the low byte first on any host: 0x01020304 becomes 04 03 02 01.
Bytes Le32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Puts each ASCII byte at an even index and leaves the odd ones zero, which is UTF-16LE, and
// zeroes the rest of the field. "CID1" in 64 bytes is 43 00 49 00 44 00 31 00 and 56 zeros. Twice
// the text's length must fit in fieldBytes, as the loop stops only at the terminator.
Bytes Utf16(const char *ascii, size_t fieldBytes)
{
    Bytes b(fieldBytes, 0);
    for (size_t i = 0; ascii[i]; ++i)
        b[2 * i] = static_cast<unsigned char>(ascii[i]);
    return b;
}

// Follows the SYSTEMTIME order, where the day of the week (Sunday is 0) stands between month and
// day. The eighth value, the milliseconds, is zero here, so the result is 16 bytes.
Bytes SystemTime(
    uint16_t y, uint16_t mo, uint16_t dow, uint16_t d, uint16_t h, uint16_t mi, uint16_t s)
{
    Bytes b;
    for (uint16_t v : {y, mo, dow, d, h, mi, s, uint16_t(0)}) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    return b;
}

// Fields that are neighbours in the header get different values, so two swapped offsets show up as
// a byte mismatch.
CFaxRecord FullRecord()
{
    CFaxRecord r;
    // Bits 0 to 2 are set, but the header carries bit 0 alone, so this comes back as 1.
    r.m_Flag = 7;
    r.m_TaskId = 0x01020304;
    r.m_Spare = 0xA1A2A3A4;
    r.m_Id = 0x11121314;
    // Too big for a signed 32-bit integer, and with a fraction that must be cut, not rounded: the
    // header gets 3000000000, not 3000000001.
    r.m_ServerId = 3000000000.9;
    r.m_Status = 5;
    r.m_Priority = 4;
    r.m_Cid = u"CID1"_qs;
    r.m_Phone = u"5551234"_qs;
    // Above 32767, as m_SpendTime's 70000 is above 65535, so a detour through a 16-bit type would
    // show.
    r.m_PageTotal = 40000;
    r.m_PageSended = 22;
    r.m_DialTotal = 23;
    r.m_DialAlready = 24;
    r.m_DateTime = COleDateTime(2024, 3, 5, 7, 8, 9);         // Tuesday
    r.m_DateTimePlan = COleDateTime(2024, 3, 10, 23, 59, 58); // Sunday
    r.m_Remark = u"remark"_qs;
    r.m_Issue = u"issue"_qs;
    r.m_FileName = u"f.fax"_qs;
    r.m_Receiver = u"bob"_qs;
    r.m_Sender = u"alice"_qs;
    r.m_Reviewer = u"carol"_qs;
    r.m_ContactName = u"not in the header"_qs;
    r.m_ServerStatus[0] = 0xB1;
    r.m_ServerStatus[1] = 0xB2;
    r.m_ServerStatus[2] = 0xB3;
    r.m_IsDel = 1;
    r.m_DateTimeStop = COleDateTime(2000, 2, 29, 1, 2, 3);    // Tuesday
    r.m_TimeLimitStart = COleDateTime(1999, 12, 31, 8, 0, 0); // Friday
    r.m_TimeLimitEnd = COleDateTime(2001, 1, 1, 18, 30, 0);   // Monday
    r.m_DialRetryTime = 31;
    r.m_FaxQuality = 2;
    r.m_SpendTime = 70000;
    r.m_DisableSvrHeader = 1;
    r.m_TaskGroup = 0xC0FFEE;
    r.m_DisableDialPrefix = 1;
    r.m_Working = 9;
    return r;
}

TEST(FaxHeader, LayoutOfAFullRecordAndRoundTrip)
{
    const CFaxRecord r = FullRecord();
    FAX_HEADER h;
    // Bytes 208 to 211 and 936 to 1023 have no value below, so leftover 0xEE there would fail the
    // comparison.
    std::fill(std::begin(h.bytes), std::end(h.bytes), 0xEE); // ToHeader must clear everything
    r.ToHeader(&h);

    // The expected block, built from the wire layout's offsets alone.
    Bytes expected(1024, 0);
    // Copies into the block without growing it, so offset plus length must not pass 1024.
    auto put = [&](size_t offset, const Bytes &b) {
        std::copy(b.begin(), b.end(), expected.begin() + offset);
    };
    put(0, Le32(1)); // only bit 0 of the flag
    put(4, Le32(0x01020304));
    put(8, Le32(0xA1A2A3A4));
    put(12, Le32(1));
    put(16, Le32(0x11121314));
    put(20, Le32(3000000000u));
    put(24, Le32(5));
    put(28, Le32(4));
    put(32, Utf16("CID1", 64));
    put(96, Utf16("5551234", 64));
    put(160, Le32(40000));
    put(164, Le32(22));
    put(168, Le32(23));
    put(172, Le32(24));
    // The third argument is the weekday, which ToHeader has to work out from the date: 5 March
    // 2024 is a Tuesday, so 2.
    put(176, SystemTime(2024, 3, 2, 5, 7, 8, 9));
    put(192, SystemTime(2024, 3, 0, 10, 23, 59, 58));
    put(212, Utf16("issue", 128));
    put(340, Utf16("f.fax", 64));
    put(404, Utf16("bob", 64));
    put(468, Utf16("alice", 64));
    put(532, Utf16("carol", 64));
    put(596, Utf16("remark", 256));
    put(852, Le32(0xB1));
    put(856, Le32(0xB2));
    put(860, Le32(0xB3));
    put(864, SystemTime(2000, 2, 2, 29, 1, 2, 3));
    put(880, SystemTime(1999, 12, 5, 31, 8, 0, 0));
    put(896, SystemTime(2001, 1, 1, 1, 18, 30, 0));
    put(912, Le32(31));
    put(916, Le32(2));
    put(920, Le32(70000));
    put(924, Le32(1));
    put(928, Le32(0xC0FFEE));
    put(932, Le32(1));
    // Comparing byte by byte, and stopping at the first difference, names the offset of the field
    // that is wrong.
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(h.bytes[i], expected[i]) << "offset " << i;

    // The header has no room for the contact name or m_Working, so these two values must survive
    // FromHeader.
    CFaxRecord back;
    back.m_ContactName = u"kept"_qs;
    back.m_Working = 5;
    back.FromHeader(&h);
    EXPECT_EQ(back.m_Flag, 1);
    EXPECT_EQ(back.m_TaskId, r.m_TaskId);
    EXPECT_EQ(back.m_Spare, r.m_Spare);
    EXPECT_EQ(back.m_Id, r.m_Id);
    EXPECT_EQ(back.m_ServerId, 3000000000.0);
    EXPECT_EQ(back.m_Status, 5);
    EXPECT_EQ(back.m_Priority, 4);
    EXPECT_EQ(back.m_Cid, r.m_Cid);
    EXPECT_EQ(back.m_Phone, r.m_Phone);
    EXPECT_EQ(back.m_PageTotal, 40000);
    EXPECT_EQ(back.m_PageSended, 22);
    EXPECT_EQ(back.m_DialTotal, 23);
    EXPECT_EQ(back.m_DialAlready, 24);
    EXPECT_EQ(back.m_DateTime, r.m_DateTime);
    EXPECT_EQ(back.m_DateTimePlan, r.m_DateTimePlan);
    EXPECT_EQ(back.m_Remark, r.m_Remark);
    EXPECT_EQ(back.m_Issue, r.m_Issue);
    EXPECT_EQ(back.m_FileName, r.m_FileName);
    EXPECT_EQ(back.m_Receiver, r.m_Receiver);
    EXPECT_EQ(back.m_Sender, r.m_Sender);
    EXPECT_EQ(back.m_Reviewer, r.m_Reviewer);
    EXPECT_EQ(back.m_ContactName, u"kept"_qs);
    EXPECT_EQ(back.m_ServerStatus[0], 0xB1u);
    EXPECT_EQ(back.m_ServerStatus[2], 0xB3u);
    EXPECT_EQ(back.m_IsDel, 1);
    EXPECT_EQ(back.m_DateTimeStop, r.m_DateTimeStop);
    EXPECT_EQ(back.m_TimeLimitStart, r.m_TimeLimitStart);
    EXPECT_EQ(back.m_TimeLimitEnd, r.m_TimeLimitEnd);
    EXPECT_EQ(back.m_DialRetryTime, 31);
    EXPECT_EQ(back.m_FaxQuality, 2);
    EXPECT_EQ(back.m_SpendTime, 70000);
    EXPECT_EQ(back.m_DisableSvrHeader, 1);
    EXPECT_EQ(back.m_TaskGroup, 0xC0FFEEu);
    EXPECT_EQ(back.m_DisableDialPrefix, 1);
    EXPECT_EQ(back.m_Working, 5);
}

TEST(FaxHeader, NewRecordHoldsTheZeroDate)
{
    FAX_HEADER h;
    CFaxRecord().ToHeader(&h);
    // A new record's dates are the OLE zero date, midnight on 30 December 1899, a Saturday, hence
    // weekday 6.
    const Bytes zeroDate = SystemTime(1899, 12, 6, 30, 0, 0, 0);
    // Spelled out once by hand to check the helper itself: 1899 is 0x076B, stored as 6B 07, and
    // day 30 is 0x1E.
    EXPECT_EQ(zeroDate,
              (Bytes{0x6B, 0x07, 0x0C, 0x00, 0x06, 0x00, 0x1E, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::array<size_t, 5> dates{176, 192, 864, 880, 896};
    for (size_t offset : dates)
        EXPECT_EQ(Slice(h, offset, 16), zeroDate) << offset;
    // Outside the five 16-byte dates a new record must leave nothing but zeros, numbers and texts
    // included.
    for (size_t i = 0; i < 1024; ++i) {
        bool inDate = false;
        for (size_t offset : dates)
            inDate = inDate || (i >= offset && i < offset + 16);
        if (!inDate) {
            ASSERT_EQ(h.bytes[i], 0) << "offset " << i;
        }
    }
}

TEST(FaxHeader, NullAndInvalidDates)
{
    // Null and invalid dates are both written as 16 zero bytes. Reading those gives an invalid
    // date, so the difference between the two is lost in the header.
    CFaxRecord r;
    r.m_DateTime = COleDateTime::Null();
    r.m_DateTimePlan = COleDateTime::Invalid();
    FAX_HEADER h;
    r.ToHeader(&h);
    EXPECT_EQ(Slice(h, 176, 16), Bytes(16, 0));
    EXPECT_EQ(Slice(h, 192, 16), Bytes(16, 0));

    // The shift is in minutes: -480 takes eight hours off, so midnight on Saturday the 30th
    // becomes 16:00 on Friday the 29th, weekday included. All-zero dates are skipped.
    HeaderTimesShift(&h, -480);
    EXPECT_EQ(Slice(h, 176, 16), Bytes(16, 0)); // left alone
    // The valid zero date moves, to the day before it.
    EXPECT_EQ(Slice(h, 864, 16), SystemTime(1899, 12, 5, 29, 16, 0, 0));

    CFaxRecord back;
    back.FromHeader(&h);
    EXPECT_EQ(back.m_DateTime.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(back.m_DateTimePlan.GetStatus(), COleDateTime::invalid);

    // A SYSTEMTIME that names no date reads as invalid too.
    WriteLE16(h.bytes + 176, 2023);
    // Month is at +2 and day at +6 within the date at 176. 2023 is no leap year, so 29 February
    // does not exist.
    WriteLE16(h.bytes + 178, 2);
    WriteLE16(h.bytes + 182, 29);
    back.FromHeader(&h);
    EXPECT_EQ(back.m_DateTime.GetStatus(), COleDateTime::invalid);

    CFaxRecord().ToHeader(&h);
    HeaderTimesShift(&h, 480);
    EXPECT_EQ(Slice(h, 176, 16), SystemTime(1899, 12, 6, 30, 8, 0, 0));
}

TEST(FaxHeader, NumbersAndFlagBits)
{
    // The largest unsigned 32-bit value must pass both ways without turning negative.
    CFaxRecord r;
    r.m_ServerId = 4294967295.0;
    FAX_HEADER h;
    r.ToHeader(&h);
    EXPECT_EQ(Slice(h, 20, 4), Le32(0xFFFFFFFF));
    WriteLE32(h.bytes, 0xFFFFFFFF);
    CFaxRecord back;
    back.FromHeader(&h);
    EXPECT_EQ(back.m_ServerId, 4294967295.0);
    EXPECT_EQ(back.m_Flag, 1);
    // Writing the record back gives 1, so the other 31 flag bits do not survive a read and a
    // write.
    back.ToHeader(&h);
    EXPECT_EQ(Slice(h, 0, 4), Le32(1));

    // Every bit but bit 0 is set: the flag is that one bit, not a test for non-zero.
    WriteLE32(h.bytes, 0xFFFFFFFE);
    back.FromHeader(&h);
    EXPECT_EQ(back.m_Flag, 0);
}

TEST(FaxHeader, TextsAreCutAndReadWithinTheirFields)
{
    CFaxRecord r;
    r.m_Remark = QString(200, u'r');
    r.m_Issue = QString(100, u'i');
    r.m_Phone = QString(40, u'9'); // user input: must not run into PAGE_TOTAL
    r.m_FileName = QString(40, u'f');
    r.m_PageTotal = 3;
    FAX_HEADER h;
    r.ToHeader(&h);
    CFaxRecord back;
    back.FromHeader(&h);
    // ToHeader keeps one UTF-16 unit for the terminator: 256 bytes hold 128 units, so 127
    // characters stay. Likewise 128 bytes keep 63 and 64 bytes keep 31.
    EXPECT_EQ(back.m_Remark, QString(127, u'r'));
    EXPECT_EQ(back.m_Issue, QString(63, u'i'));
    EXPECT_EQ(back.m_Phone, QString(31, u'9'));
    EXPECT_EQ(back.m_FileName, QString(31, u'f'));
    EXPECT_EQ(back.m_PageTotal, 3);
    // The last unit of the remark's field, bytes 850 and 851, is the terminator.
    EXPECT_EQ(Slice(h, 596 + 254, 2), Bytes(2, 0));

    // Fields without a terminator end at the field's end, not in the next field.
    for (size_t i = 0; i < 64; i += 2)
        h.bytes[32 + i] = 'A', h.bytes[33 + i] = 0;
    for (size_t i = 0; i < 256; i += 2)
        h.bytes[596 + i] = 'R', h.bytes[597 + i] = 0;
    back.FromHeader(&h);
    // A full field is read whole, one character more than ToHeader would write, and the phone that
    // follows is untouched.
    EXPECT_EQ(back.m_Cid, QString(32, u'A'));
    EXPECT_EQ(back.m_Phone, QString(31, u'9'));
    EXPECT_EQ(back.m_Remark, QString(128, u'R'));
}

TEST(FaxHeader, TimeShiftUsesTheBaseBiasOnly)
{
    CFaxRecord r;
    r.m_DateTime = COleDateTime(2020, 1, 1, 8, 0, 0);
    r.m_TimeLimitEnd = COleDateTime(2020, 1, 1, 3, 0, 0);
    FAX_HEADER h;
    {
        // POSIX zone strings count westward, so CST-8 is eight hours ahead of UTC.
        ZoneGuard zone("CST-8");
        r.ToHeader(&h);
        HeaderTimesToUtc(&h);
        // 08:00 on Wednesday becomes midnight of the same day, while 03:00 falls back to 19:00 on
        // Tuesday, 31 December 2019: day, month, year and weekday all have to follow.
        EXPECT_EQ(Slice(h, 176, 16), SystemTime(2020, 1, 3, 1, 0, 0, 0));
        EXPECT_EQ(Slice(h, 896, 16), SystemTime(2019, 12, 2, 31, 19, 0, 0));
        HeaderTimesToLocal(&h);
        EXPECT_EQ(Slice(h, 176, 16), SystemTime(2020, 1, 3, 1, 8, 0, 0));
    }
    {
        // On 1 July this zone is on daylight time, four hours behind UTC, yet the shift uses the
        // standard five: 12:00 becomes 17:00, not 16:00.
        ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
        r.m_DateTime = COleDateTime(2021, 7, 1, 12, 0, 0); // summer: still 300 minutes
        r.ToHeader(&h);
        HeaderTimesToUtc(&h);
        EXPECT_EQ(Slice(h, 176, 16), SystemTime(2021, 7, 4, 1, 17, 0, 0));
    }
}

// With "A" as the user, the exact receiver "public" selects the shared inbox, whatever the phone.
// The user's own name with an empty phone means Recv, and everything else here means the user's
// Send folder. Names compare case-sensitively. Of the file name only the part after the last slash
// or backslash counts, and ".." leaves none.
TEST(FaxRecord, FilePathRules)
{
    struct Case
    {
        const char *receiver, *phone, *file, *expected;
    } cases[] = {
        {"public", "", "a.fax", "/p/FaxFiles/Public/Recv/a.fax"},
        {"public", "123", "a.fax", "/p/FaxFiles/Public/Recv/a.fax"},
        {"Public", "", "a.fax", "/p/FaxFiles/A/Send/a.fax"},
        {"A", "", "a.fax", "/p/FaxFiles/A/Recv/a.fax"},
        {"A", "123", "a.fax", "/p/FaxFiles/A/Send/a.fax"},
        {"B", "", "a.fax", "/p/FaxFiles/A/Send/a.fax"},
        {"a", "", "a.fax", "/p/FaxFiles/A/Send/a.fax"},
        // Names from the server or a sidecar never leave the fax folder.
        {"A", "", "../../etc/passwd", "/p/FaxFiles/A/Recv/passwd"},
        {"A", "", "..\\..\\x.fax", "/p/FaxFiles/A/Recv/x.fax"},
        {"A", "", "..", "/p/FaxFiles/A/Recv/"},
    };
    for (const Case &c : cases) {
        CFaxRecord r;
        r.m_Receiver = QString::fromLatin1(c.receiver);
        r.m_Phone = QString::fromLatin1(c.phone);
        r.m_FileName = QString::fromLatin1(c.file);
        EXPECT_EQ(r.GetFilePath(u"/p/"_qs, u"A"_qs).toStdString(), c.expected)
            << c.receiver << " " << c.phone << " " << c.file;
    }
}

TEST(FaxRecord, RowValues)
{
    for (int s = 1; s <= 15; ++s)
        EXPECT_EQ(RowStatus(s), s);
    EXPECT_EQ(RowStatus(0), 0);
    EXPECT_EQ(RowStatus(16), 0);
    EXPECT_EQ(RowStatus(-1), 0);
    // 0 and 4 pass unchanged, while -1 and 5, just outside them, become 2 rather than 0.
    EXPECT_EQ(RowPriority(4), 4);
    EXPECT_EQ(RowPriority(0), 0);
    EXPECT_EQ(RowPriority(5), 2);
    EXPECT_EQ(RowPriority(-1), 2);
}

TEST(FaxSidecar, HeaderAndNote)
{
    TempFolder folder;
    FAX_HEADER h;
    FullRecord().ToHeader(&h);
    const QString path = folder.file(u"a.fax.ffd"_qs);
    ASSERT_TRUE(WriteFaxSidecar(path, h, u"note \u00e9"_qs));
    FAX_HEADER back;
    QString note;
    ASSERT_TRUE(ReadFaxSidecar(path, &back, &note));
    EXPECT_EQ(Slice(back, 0, 1024), Slice(h, 0, 1024));
    EXPECT_EQ(note, u"note \u00e9"_qs);

    QByteArray bytes = MakeFaxSidecar(h);
    EXPECT_EQ(bytes.size(), 1024);
    // note still holds the text read above, so the empty result shows that parsing resets it.
    EXPECT_TRUE(ParseFaxSidecar(bytes, &back, &note));
    EXPECT_EQ(note, QString());
    // The length is given because the literal contains a zero byte. 41 00 makes "A", and 42 has no
    // partner.
    bytes.append("A\0B", 3); // an odd last byte is ignored
    EXPECT_TRUE(ParseFaxSidecar(bytes, &back, &note));
    EXPECT_EQ(note, u"A"_qs);
    // One byte short of a header is refused, as is a file that does not exist.
    EXPECT_FALSE(ParseFaxSidecar(bytes.left(1023), &back, &note));
    EXPECT_FALSE(ReadFaxSidecar(folder.file(u"missing.ffd"_qs), &back, &note));
}

} // namespace

#include "client/core/ClientContext.h"
#include "client/store/FileCipherKey.h"
#include "common/FileCipher.h"

namespace {

TEST(FaxRecord, PathsAndCipherKeysOfTheRunningClient)
{
    ClientContext &context = ClientContext::Instance();
    // GetFilePath without arguments and the key functions take folder and user from this context,
    // so both are set first.
    context.SetProgramFolder(u"/opt/orvane/"_qs);
    context.SetCurrentUserName(u"alice"_qs);
    CFaxRecord r;
    r.m_Receiver = u"alice"_qs;
    r.m_FileName = u"x.fax"_qs;
    EXPECT_EQ(r.GetFilePath(), u"/opt/orvane/FaxFiles/alice/Recv/x.fax"_qs);

    const QString account = u"6384e2b2184bcbf58eccf10ca7a6563c"_qs; // MD5 of "alice"
    EXPECT_EQ(GetFileCipherKey(), account);
    // In a path the shared box is recognised whatever its case, but a receiver must match the user
    // name exactly to get the account's key: "Alice" gets the shared one.
    EXPECT_EQ(CipherKeyForFaxPath(u"/opt/orvane/FaxFiles/PUBLIC/Recv/x.fax"_qs),
              SharedBoxCipherKey());
    EXPECT_EQ(CipherKeyForFaxPath(u"/opt/orvane/FaxFiles/alice/Send/x.fax"_qs), account);
    EXPECT_EQ(CipherKeyForReceiver(u"alice"_qs), account);
    EXPECT_EQ(CipherKeyForReceiver(u"Alice"_qs), SharedBoxCipherKey());
    EXPECT_EQ(CipherKeyForReceiver(u"public"_qs), SharedBoxCipherKey());
}

} // namespace
