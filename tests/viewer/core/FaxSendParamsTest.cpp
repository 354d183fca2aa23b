/*
 * Pins down the bytes and rules of the send parameters kept beside a fax image: a 1024-byte record
 * followed by the note as UTF-16LE text. The helpers write at plain byte offsets, independently of
 * the field names, so a moved field shows up as a wrong byte. The tests follow the data through
 * Load, Parse, Normalize and Save, and check the option defaults apart. Each test builds its own
 * record, so none depends on another having run.
 */
#include "viewer/core/FaxSendParams.h"

#include "platform/text/Utf16Field.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>

namespace {

namespace F = FaxHeaderField;

// Makes no bounds check: offset + 4 must lie inside the array.
void Put32(QByteArray &bytes, int offset, uint32_t value)
{
    WriteLE32(reinterpret_cast<unsigned char *>(bytes.data()) + offset, value);
}

// Writes two bytes per unit and no terminator. In a buffer with a non-zero filler the caller has
// to add QChar(0); in a zeroed buffer the next bytes already end the text.
void PutText(QByteArray &bytes, int offset, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        WriteLE16(reinterpret_cast<unsigned char *>(bytes.data()) + offset + 2 * i,
                  text[i].unicode());
}

// Only the year varies between calls, so a time copied into the wrong field is caught by its year.
// The eight parts take 16 bytes, as between offsets 176 and 192.
void PutTime(QByteArray &bytes, int offset, uint16_t year)
{
    const uint16_t parts[8] = {year, 12, 6, 12, 17, 30, 45, 500};
    for (int i = 0; i < 8; ++i)
        WriteLE16(reinterpret_cast<unsigned char *>(bytes.data()) + offset + 2 * i, parts[i]);
}

TEST(FaxSendParams, WritesTheGoldenLayout)
{
    TempFolder folder;
    // A record as a viewed fax leaves it: every byte set, the server's fields among them.
    QByteArray stored(1024, '\x5A');
    Put32(stored, 24, 12); // read
    Put32(stored, 28, 3);
    PutText(stored, 96, u"0123 456"_qs);
    // The eight units of the number fill bytes 96 to 111, so its terminator belongs at 112 and
    // 113. Without it the filler would be read as more text.
    stored[96 + 16] = 0;
    stored[96 + 17] = 0;
    Put32(stored, 168, 4);
    PutTime(stored, 176, 2026);
    PutTime(stored, 192, 2027);
    PutText(stored, 404, u"Ann"_qs + QChar(0));
    PutText(stored, 468, u"Bob"_qs + QChar(0));
    PutText(stored, 532, u"Cy"_qs + QChar(0));
    PutText(stored, 596, u"Remark é"_qs + QChar(0));
    PutTime(stored, 864, 2028);
    PutTime(stored, 880, 2029);
    PutTime(stored, 896, 2030);
    Put32(stored, 912, 5);
    Put32(stored, 916, 2);
    Put32(stored, 924, 1);
    Put32(stored, 928, 777);
    Put32(stored, 932, 1);
    // The sidecar's name is the whole image name, extension included, with .ffd appended.
    ASSERT_TRUE(folder.write(u"a b é.tif.ffd"_qs, stored + ToUtf16LE(u"Ann <123>;456"_qs)));

    CFaxSendParams params;
    ASSERT_TRUE(params.Load(folder.file(u"a b é.tif"_qs)));
    EXPECT_EQ(params.m_strNote, u"Ann <123>;456"_qs);
    ASSERT_TRUE(params.Save(folder.file(u"a b é.tif"_qs), 7));

    // Starting from zeros makes the comparison cover the unlisted bytes too: whatever was 0x5A in
    // the stored record and is not set below must be written as 0.
    QByteArray expected(1024, '\0');
    Put32(expected, 24, 3); // a new outgoing fax
    Put32(expected, 28, 3);
    PutText(expected, 96, u"0123 456"_qs);
    Put32(expected, 160, 7); // the pages at saving
    Put32(expected, 168, 4);
    PutTime(expected, 176, 2026);
    PutTime(expected, 192, 2027);
    PutText(expected, 404, u"Ann"_qs);
    PutText(expected, 468, u"Bob"_qs);
    PutText(expected, 532, u"Cy"_qs);
    PutText(expected, 596, u"Remark é"_qs);
    PutTime(expected, 864, 2028);
    PutTime(expected, 880, 2029);
    PutTime(expected, 896, 2030);
    Put32(expected, 912, 5);
    Put32(expected, 916, 2);
    Put32(expected, 924, 1);
    Put32(expected, 928, 777);
    Put32(expected, 932, 1);
    const QByteArray written = folder.read(u"a b é.tif.ffd"_qs);
    // 13 units of note at two bytes each make 1050 bytes in all. The size is asserted first
    // because the loop below indexes the first 1024 bytes.
    ASSERT_EQ(written.size(), 1024 + 2 * 13);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(written[i], expected[i]) << "byte " << i;
    // The text follows as it stands: no byte-order mark, no terminator.
    EXPECT_EQ(written.mid(1024), ToUtf16LE(u"Ann <123>;456"_qs));
}

TEST(FaxSendParams, NormalisesQualityDialTotalAndRetries)
{
    struct Case
    {
        int32_t quality, dialTotal, retry;
        int32_t wantQuality, wantDialTotal, wantRetry;
    };
    // A quality other than 1 or 2 becomes 1, a dial total of 0 becomes 3 and a retry time above 60
    // becomes 2. The edge is exact: 60 is kept, 61 is not. Negative totals and retry times pass
    // through unchanged.
    const Case cases[] = {
        {0, 0, 61, 1, 3, 2},
        {5, 1, 60, 1, 1, 60},
        {2, 9, 0, 2, 9, 0},
        {1, -1, 1000, 1, -1, 2},
        {-1, 3, -5, 1, 3, -5},
    };
    for (const Case &c : cases) {
        FAX_HEADER header;
        CFaxSendParams::SetInt(&header, F::FaxQuality, c.quality);
        CFaxSendParams::SetInt(&header, F::DialTotal, c.dialTotal);
        CFaxSendParams::SetInt(&header, F::DialRetryTime, c.retry);
        // The ids start non-zero so that the zeros expected below prove Normalize cleared them.
        CFaxSendParams::SetInt(&header, F::TaskId, 99);
        CFaxSendParams::SetInt(&header, F::ServerId, 98);
        CFaxSendParams::Normalize(&header, 2);
        EXPECT_EQ(CFaxSendParams::Int(header, F::FaxQuality), c.wantQuality);
        EXPECT_EQ(CFaxSendParams::Int(header, F::DialTotal), c.wantDialTotal);
        EXPECT_EQ(CFaxSendParams::Int(header, F::DialRetryTime), c.wantRetry);
        EXPECT_EQ(CFaxSendParams::Int(header, F::TaskId), 0);
        EXPECT_EQ(CFaxSendParams::Int(header, F::ServerId), 0);
        EXPECT_EQ(CFaxSendParams::Int(header, F::Status), 3);
        EXPECT_EQ(CFaxSendParams::Int(header, F::PageTotal), 2);
    }
}

TEST(FaxSendParams, TextsWithoutTerminatorStayInTheirFields)
{
    // Every text field full to its end with no terminator: the copy must neither run into the
    // next field nor past the record.
    FAX_HEADER header;
    std::memset(header.bytes, 0x41, sizeof header.bytes);
    CFaxSendParams::Normalize(&header, 1);
    // 64 bytes hold 32 units; the last is given up for the terminator, which leaves 31 of text and
    // a zero at byte 62. In the same way the 256-byte remark keeps 127.
    EXPECT_EQ(ReadUtf16Field(header.bytes + F::Phone, 64), QString(31, QChar(0x4141)));
    EXPECT_EQ(ReadLE16(header.bytes + F::Phone + 62), 0);
    EXPECT_EQ(ReadUtf16Field(header.bytes + F::Remark, 256), QString(127, QChar(0x4141)));
    EXPECT_EQ(ReadLE16(header.bytes + F::Remark + 254), 0);
    // The fields between them are zero, not a copy of the texts' overrun.
    EXPECT_EQ(CFaxSendParams::Int(header, F::PageSended), 0);
    EXPECT_EQ(ReadUtf16Field(header.bytes + F::FileName, 64), QString());
}

TEST(FaxSendParams, ReadsShortLongAndBrokenSidecars)
{
    CFaxSendParams params;
    QByteArray header(1024, '\0');

    params.Parse(header);
    EXPECT_EQ(params.m_strNote, QString());
    // A stored quality of 0 reads as 1.
    EXPECT_EQ(CFaxSendParams::Int(params.m_header, F::FaxQuality), 1);

    // An odd trailing byte is no unit; a zero unit ends the text.
    params.Parse(header + ToUtf16LE(u"12;34"_qs) + '\x33');
    EXPECT_EQ(params.m_strNote, u"12;34"_qs);
    // The object still holds the longer note of the previous call, so this also shows that Parse
    // replaces it.
    params.Parse(header + ToUtf16LE(u"12"_qs) + QByteArray(2, '\0') + ToUtf16LE(u"34"_qs));
    EXPECT_EQ(params.m_strNote, u"12"_qs);

    // A short file fills the front of the record; the rest stays zero.
    QByteArray shortFile(100, '\x11');
    params.Parse(shortFile);
    EXPECT_EQ(params.m_header.bytes[99], 0x11);
    EXPECT_EQ(params.m_header.bytes[100], 0);
    EXPECT_EQ(CFaxSendParams::Int(params.m_header, F::FaxQuality), 1);

    // A huge text is cut.
    params.Parse(header + ToUtf16LE(QString(50000, u'7')));
    EXPECT_EQ(params.m_strNote.size(), CFaxSendParams::MaxNoteUnits);

    // No sidecar: false and everything zero.
    CFaxSendParams::SetInt(&params.m_header, F::Priority, 4);
    TempFolder folder;
    EXPECT_FALSE(params.Load(folder.file(u"none.tif"_qs)));
    EXPECT_EQ(CFaxSendParams::Int(params.m_header, F::Priority), 0);
    EXPECT_EQ(CFaxSendParams::Int(params.m_header, F::FaxQuality), 0);
    EXPECT_EQ(params.m_strNote, QString());
}

TEST(FaxSendParams, DefaultsFromTheOptionsFileAndFixedOnes)
{
    TempFolder folder;
    const QString ini = folder.file(u"UserSetting.ini"_qs);
    const auto fields = {F::DialTotal,
                         F::DialRetryTime,
                         F::DisableSvrHeader,
                         F::DisableDialPrefix,
                         F::Priority,
                         F::FaxQuality};
    // Reads the values in the order of the list above, which is also the order of the numbers in
    // each expected vector.
    auto values = [&](const FAX_HEADER &header) {
        std::vector<int32_t> out;
        for (size_t field : fields)
            out.push_back(CFaxSendParams::Int(header, field));
        return out;
    };

    FAX_HEADER header;
    CFaxSendParams::SetInt(&header, F::Status, 12);
    // The options file does not exist yet, so the built-in values apply. They differ from
    // FixedDefaults in the quality: 2 here, 1 there.
    CFaxSendParams::LoadDefaults(&header, ini);
    EXPECT_EQ(values(header), (std::vector<int32_t>{3, 1, 0, 0, 2, 2}));
    EXPECT_EQ(CFaxSendParams::Int(header, F::Status), 12); // nothing else touched

    ASSERT_TRUE(folder.write(u"UserSetting.ini"_qs,
                             "[SendFaxOptions]\r\nDialTotal=5\r\nDialRetryTime=9\r\n"
                             "DisablePageHeader=1\r\nDisableDialPrefix=yes\r\nTaskPriority=4\r\n"
                             "FaxQuality=1\r\n"));
    // Two keys are named differently from their fields: DisablePageHeader sets DisableSvrHeader
    // and TaskPriority sets Priority. The word yes counts as 1.
    CFaxSendParams::LoadDefaults(&header, ini);
    EXPECT_EQ(values(header), (std::vector<int32_t>{5, 9, 1, 1, 4, 1}));

    FAX_HEADER fixed;
    CFaxSendParams::SetInt(&fixed, F::Status, 12);
    CFaxSendParams::FixedDefaults(&fixed);
    EXPECT_EQ(values(fixed), (std::vector<int32_t>{3, 1, 0, 0, 2, 1}));
    EXPECT_EQ(CFaxSendParams::Int(fixed, F::Status), 12);
}

TEST(FaxSendParams, AFailedWriteReportsFalse)
{
    TempFolder folder;
    CFaxSendParams params;
    // The subfolder is never created, so the sidecar cannot be written, and Save has to pass that
    // on.
    EXPECT_FALSE(params.Save(folder.file(u"missing/a.tif"_qs), 1));
}

} // namespace
