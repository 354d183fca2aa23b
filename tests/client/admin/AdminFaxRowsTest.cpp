/*
 * Checks how a raw fax record becomes the text cells of the history and send queue lists. The
 * helpers write numbers, dates and texts at byte offsets into a record, Record() builds a complete
 * one with a chosen status, and the tests alter single fields before asking AdminFaxRows for the
 * cells. Cells are compared by column index, so a change in column order has to be made here too.
 * The last test covers the header strings and the server path of a fax file.
 */
#include "AdminTestViews.h"

#include "client/admin/AdminFaxRows.h"
#include "platform/text/Utf16Field.h"

#include <gtest/gtest.h>

namespace {

using namespace FaxHeaderField;

// Stores the value low byte first, whatever the byte order of the machine: 4711 is 0x1267 and
// becomes 67 12 00 00.
void Put(FAX_HEADER &r, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        r.bytes[offset + size_t(i)] = (unsigned char) (value >> (8 * i));
}

// Writes 16 bytes in the SYSTEMTIME layout, eight little-endian words. The third is the day of the
// week and the last the milliseconds, both left at 0. The year 2024 is 0x07E8 and becomes E8 07.
void PutDate(FAX_HEADER &r, size_t offset, int y, int mo, int d, int h, int mi, int s)
{
    const int words[8] = {y, mo, 0, d, h, mi, s, 0};
    for (int i = 0; i < 8; ++i) {
        r.bytes[offset + size_t(2 * i)] = (unsigned char) (words[i] & 0xFF);
        r.bytes[offset + size_t(2 * i) + 1] = (unsigned char) (words[i] >> 8);
    }
}

// Gives each field its own value, so a cell read from the wrong offset shows up. The two ids test
// the hex format: 0A1B2C3D needs its leading zero, and FFFFFFFE has the top bit set.
FAX_HEADER Record(int status)
{
    FAX_HEADER r;
    Put(r, TaskId, 4711);
    Put(r, Spare, 0x0A1B2C3D);
    Put(r, ServerId, 0xFFFFFFFE);
    Put(r, Status, uint32_t(status));
    Put(r, Priority, 3);
    WriteUtf16Field(r.bytes + Cid, ShortText, u"5550199");
    WriteUtf16Field(r.bytes + Phone, ShortText, u"5550100");
    WriteUtf16Field(r.bytes + Receiver, ShortText, u"Bob");
    WriteUtf16Field(r.bytes + Sender, ShortText, u"alice");
    WriteUtf16Field(r.bytes + Remark, RemarkText, u"urgent");
    Put(r, DialAlready, 1);
    Put(r, DialTotal, 3);
    PutDate(r, DateTime, 2024, 3, 1, 9, 5, 7);
    Put(r, SpendTime, 42);
    // Appears in the Line column of the history, the last but one.
    Put(r, ServerStatus3, 2);
    Put(r, 940, 14400);
    return r;
}

class AdminFaxRowsTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadClientStrings(); }
    // A fixed locale keeps the short date format independent of the machine's settings; the
    // expected texts are formatted with the same one.
    const QLocale c = QLocale::c();
};

TEST_F(AdminFaxRowsTest, HistoryRow)
{
    const QStringList sent = AdminFaxRows::HistoryCells(Record(2), c);
    ASSERT_EQ(sent.size(), AdminFaxRows::kHistoryColumns);
    EXPECT_EQ(sent,
              (QStringList{u"Send"_qs,
                           u"Bob"_qs,
                           u"alice"_qs,
                           u"5550100"_qs,
                           c.toString(QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)),
                                      QLocale::ShortFormat),
                           u"42"_qs,
                           u"Success"_qs,
                           u"urgent"_qs,
                           u"4711"_qs,
                           u"0A1B2C3D"_qs,
                           u"FFFFFFFE"_qs,
                           u"2"_qs,
                           u"14400"_qs}));
    FAX_HEADER received = Record(11);
    WriteUtf16Field(received.bytes + Phone, ShortText, u"");
    const QStringList row = AdminFaxRows::HistoryCells(received, c);
    EXPECT_EQ(row[0], u"Receive"_qs);
    EXPECT_EQ(row[3], u"5550199"_qs); // CID when PHONE is empty
    EXPECT_EQ(row[6], u"Unread"_qs);
    // Together with 2 and 11 above, these show that direction does not follow from the size of the
    // status: 0 and 11 are received, 2 and 10 are sent.
    EXPECT_EQ(AdminFaxRows::HistoryCells(Record(0), c)[0], u"Receive"_qs);
    EXPECT_EQ(AdminFaxRows::HistoryCells(Record(10), c)[0], u"Send"_qs);
}

// Texts from the server are read within their fields: one that fills its field without a
// terminator is shown empty, in both lists, and nothing is read past the record.
TEST_F(AdminFaxRowsTest, UnterminatedTextsAreEmpty)
{
    FAX_HEADER r = Record(2);
    // ShortText is a size in bytes, so steps of two write one UTF-16 unit each and leave no room
    // for a terminator.
    for (size_t i = 0; i < ShortText; i += 2) {
        r.bytes[Receiver + i] = 'x';
        r.bytes[Receiver + i + 1] = 0;
    }
    for (size_t i = 0; i < RemarkText; i += 2) {
        r.bytes[Remark + i] = 'y';
        r.bytes[Remark + i + 1] = 0;
    }
    // Recipient and remarks are columns 1 and 7 in the history but 5 and 9 in the queue.
    const QStringList history = AdminFaxRows::HistoryCells(r, c);
    EXPECT_EQ(history[1], QString());
    EXPECT_EQ(history[7], QString());
    const QStringList queue = AdminFaxRows::QueueCells(r, c);
    EXPECT_EQ(queue[5], QString());
    EXPECT_EQ(queue[9], QString());
    // 31 characters still fit with their terminator.
    WriteUtf16Field(r.bytes + Receiver, ShortText, QString(31, QLatin1Char('z')));
    EXPECT_EQ(AdminFaxRows::QueueCells(r, c)[5], QString(31, QLatin1Char('z')));
}

TEST_F(AdminFaxRowsTest, QueueRow)
{
    FAX_HEADER r = Record(5);
    // The planned time is later than DATE_TIME, March 2 against March 1, so the Send Time column
    // shows the plan.
    PutDate(r, DateTimePlan, 2024, 3, 2, 8, 0, 0);
    const QStringList row = AdminFaxRows::QueueCells(r, c);
    ASSERT_EQ(row.size(), AdminFaxRows::kQueueColumns);
    EXPECT_EQ(row[0], u"FFFFFFFE"_qs);
    EXPECT_EQ(row[1], u"4711"_qs);
    EXPECT_EQ(row[2], u"0A1B2C3D"_qs);
    EXPECT_EQ(row[3], u"Low"_qs); // PRIORITY 3 shows index 1
    EXPECT_EQ(row[7], u"1/3"_qs);
    EXPECT_EQ(row[8], c.toString(QDateTime(QDate(2024, 3, 2), QTime(8, 0)), QLocale::ShortFormat));
    PutDate(r, DateTimePlan, 2024, 2, 2, 8, 0, 0); // earlier than DATE_TIME
    EXPECT_EQ(AdminFaxRows::QueueCells(r, c)[8],
              c.toString(QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)), QLocale::ShortFormat));
    // Pairs of priority and expected index: 0 gives 0, 1 to 4 give 1, 5 and above give 4, and a
    // negative value gives 2.
    const int priorities[][2] = {{0, 0}, {1, 1}, {2, 1}, {4, 1}, {5, 4}, {9, 4}, {-3, 2}};
    for (const auto &p : priorities)
        EXPECT_EQ(AdminFaxRows::QueuePriority(p[0]), p[1]) << p[0];
}

TEST_F(AdminFaxRowsTest, HeadersAndFilePaths)
{
    EXPECT_TRUE(AdminFaxRows::HistoryHeader().startsWith(u"Direction,40;Recipient,80;"_qs));
    EXPECT_TRUE(AdminFaxRows::HistoryHeader().endsWith(u"Line,40;Speed(bps),65;"_qs));
    EXPECT_TRUE(AdminFaxRows::QueueHeader().contains(u";Priority,55,1;Fax Number,90;"_qs));
    EXPECT_TRUE(AdminFaxRows::QueueHeader().endsWith(u"Send Time,110;Remarks,100"_qs));
    // Each pair of hex digits becomes a folder, and the last pair the file name.
    EXPECT_EQ(AdminFaxRows::FaxFileServerPath(u"0A1B2C3D"_qs),
              u"$STG_DIR$FaxFiles\\0A\\1B\\2C\\3D.tif"_qs);
    // Seven digits cannot be split into four pairs, so the result is an empty path.
    EXPECT_EQ(AdminFaxRows::FaxFileServerPath(u"0A1B2C3"_qs), QString());
}

} // namespace
