/*
 * Compares the contact export with exact bytes and the reader's output with exact records, then
 * joins the two in a round trip through a real file. The export tests set the user language first,
 * because it decides how characters beyond ASCII are written, while the reader tests pass the
 * language to the parser as an argument. Small tables of input bytes and expected records cover
 * quoting, line ends, encodings and the choice of separator.
 */
#include "contacts/ContactItem.h"
#include "contacts/ContactsModule.h"
#include "contacts/CsvExport.h"
#include "contacts/CsvReader.h"
#include "contacts/XLSSheet.h"
#include "platform/text/CodePage.h"

#include "tests/support/TempFolder.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The stream grows its own heap buffer, and pointer and size are final only after fclose, so the
// bytes are copied between fclose and free. A zero result from the export gives the text "failed",
// which can't match an expected file.
QByteArray exportToBytes(const QList<const CContactItem *> &selected)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *file = open_memstream(&buffer, &size);
    const int result = ExportContactsCSV(file, selected);
    std::fclose(file);
    QByteArray bytes(buffer, static_cast<qsizetype>(size));
    std::free(buffer);
    return result ? bytes : QByteArray("failed");
}

const char kHeader[] = "First Name,Last Name,Display As,Company,Department,Title,Address,"
                       "Postal Code,Home Fax,Business Fax,Other Fax,Home Phone,Business Phone,"
                       "Mobile Phone,E-mail,Remark\r\n";

// Ann is selected first but written last. An empty field is written as one blank in quotes, not as
// nothing.
TEST(CsvExport, HeaderThenRowsFromTheLastSelectedToTheFirst)
{
    SetUserLanguage(1033);
    // Between them the two contacts fill each of the 16 columns at least once. The fax and phone
    // numbers all differ, so two swapped columns would show in the bytes.
    CContactItem ann;
    ann.sFirstName = u"Ann"_qs;
    ann.sLastName = u"Lee"_qs;
    ann.sFaxNumW = u"444"_qs;
    ann.sRemark = u"é"_qs;
    CContactItem bob;
    bob.sFirstName = u"Bob"_qs;
    bob.sCompany = u"Acme"_qs;
    bob.sDepartment = u"R&D"_qs;
    bob.sTitle = u"Boss"_qs;
    bob.sAddress = u"1 Road"_qs;
    bob.sPostCode = u"12345"_qs;
    bob.sFaxNumH = u"555"_qs;
    bob.sFaxNumO = u"666"_qs;
    bob.sPhoneNumH = u"222"_qs;
    bob.sPhoneNumW = u"111"_qs;
    bob.sMobileNum = u"333"_qs;
    bob.sEmail = u"b@c.d"_qs;
    bob.sFormatName = u"Bobby"_qs;
    // With language 1033 the é of Ann's remark is expected as the single byte E9, not as the UTF-8
    // pair C3 A9.
    const QByteArray expected
        = QByteArray(kHeader)
          + "\"Bob\",\" \",\"Bobby\",\"Acme\",\"R&D\",\"Boss\",\"1 Road\",\"12345\",\"555\",\" \","
            "\"666\",\"222\",\"111\",\"333\",\"b@c.d\",\" \"\r\n"
            "\"Ann\",\"Lee\",\" \",\" \",\" \",\" \",\" \",\" \",\" \",\"444\",\" \",\" \",\" "
            "\",\" "
            "\",\" \",\"\xE9\"\r\n";
    EXPECT_EQ(exportToBytes({&ann, &bob}), expected);
    // A null file gives 0 from both the list export and the single contact's export.
    EXPECT_EQ(ExportContactsCSV(nullptr, {&ann}), 0);
    EXPECT_EQ(ann.ExportCSV(nullptr), 0);
}

TEST(CsvExport, RoundTripKeepsQuotesCommasAndLineBreaks)
{
    SetUserLanguage(1033);
    TempFolder folder;
    CContactItem c;
    c.sFirstName = u"Ann \"the\" Boss"_qs;
    c.sLastName = u"Lee, Jr."_qs;
    c.sAddress = u"1 Road\r\nTown"_qs;
    c.sRemark = u"line\nbreak"_qs;
    c.sFaxNumW = u"0123"_qs;
    FILE *file = std::fopen(folder.file(u"out.csv"_qs).toLocal8Bit().constData(), "wb");
    ASSERT_TRUE(file);
    ASSERT_EQ(ExportContactsCSV(file, {&c}), 1);
    // Closing flushes the buffered text; the sheet then opens the file by its name and would
    // otherwise miss what is still unwritten.
    std::fclose(file);

    CXLSSheet sheet;
    ASSERT_EQ(sheet.Open(folder.file(u"out.csv"_qs)), 1);
    ASSERT_EQ(sheet.ReadSheet(sheet.sSheet), 1);
    ASSERT_EQ(sheet.nColumns, 16);
    // The header line isn't counted as a row, so the single contact is row 0.
    ASSERT_EQ(sheet.lstRows.size(), 1u);
    const QStringList &row = sheet.lstRows[0];
    EXPECT_EQ(row[0], c.sFirstName);
    EXPECT_EQ(row[1], c.sLastName);
    EXPECT_EQ(row[2], u" "_qs); // empty fields come back as the blank written for them
    EXPECT_EQ(row[6], c.sAddress);
    // The leading zero survives because cells stay text.
    EXPECT_EQ(row[9], c.sFaxNumW);
    EXPECT_EQ(row[15], c.sRemark);
}

TEST(CsvReader, Records)
{
    // The input is a C string and ends at its first zero byte, which is why UTF-16 has a test of
    // its own. The quoting cases fix these rules: a quote opens a quoted field only at the field's
    // start (ab"c keeps it), text after the closing quote is appended ("d"e gives de), and an
    // unclosed quote runs to the end of the input. Blank lines give no record.
    struct Case
    {
        const char *bytes;
        std::vector<QStringList> records;
    } cases[] = {
        {"a,b\r\nc,d\r\n", {{u"a"_qs, u"b"_qs}, {u"c"_qs, u"d"_qs}}},
        {"a,b\nc,d", {{u"a"_qs, u"b"_qs}, {u"c"_qs, u"d"_qs}}},
        {"a\rb\r", {{u"a"_qs}, {u"b"_qs}}},
        {"a,,\r\n", {{u"a"_qs, QString(), QString()}}},
        {"\"x,\"\"y\"\"\r\nz\",w", {{u"x,\"y\"\r\nz"_qs, u"w"_qs}}},
        {"\"\",\" \"", {{QString(), u" "_qs}}},
        {"\r\n\r\na\n\n", {{u"a"_qs}}},
        {"ab\"c,\"d\"e", {{u"ab\"c"_qs, u"de"_qs}}},
        {"\"open,end", {{u"open,end"_qs}}},
        {"\xEF\xBB\xBF\xC3\xA9,x", {{u"é"_qs, u"x"_qs}}},
        {"\xE9,x", {{u"é"_qs, u"x"_qs}}},
        // UTF-8 without a byte-order mark; bytes that are not UTF-8 are in the code page.
        {"\xC3\xA9,\xE2\x82\xAC", {{u"é"_qs, u"€"_qs}}},
        {"\xC3\xA9\xE9", {{u"Ã©é"_qs}}},
        // The separator is the one the header line holds most, outside quotes.
        {"a;b\r\nc;\"d;e\";f", {{u"a"_qs, u"b"_qs}, {u"c"_qs, u"d;e"_qs, u"f"_qs}}},
        {"Name;Fax, mobile;x", {{u"Name"_qs, u"Fax, mobile"_qs, u"x"_qs}}},
        {"a\tb\r\nc,d\te", {{u"a"_qs, u"b"_qs}, {u"c,d"_qs, u"e"_qs}}},
        {"\"a;b\",c", {{u"a;b"_qs, u"c"_qs}}},
        {"a,b;c", {{u"a"_qs, u"b;c"_qs}}},
        {"", {}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(CCsvReader::Parse(k.bytes, 1033), k.records) << k.bytes;
}

// The same record arrives four ways: in the Chinese code page, as UTF-8 without a mark, and as
// UTF-16 in both byte orders with a mark.
TEST(CsvReader, CodePageOfTheLanguageAndUnicode)
{
    const QString text = u"张三\t1\r\n"_qs;
    QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    for (const QByteArray &bytes : {QByteArray("\xD5\xC5\xC8\xFD\t1"),
                                    text.toUtf8(),
                                    QByteArray(le.encode(text)),
                                    QByteArray(be.encode(text))}) {
        const auto records = CCsvReader::Parse(bytes, 2052);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0], (QStringList{u"张三"_qs, u"1"_qs}));
    }
}

// The header's three columns set the width: the row "1" is padded with two empty cells, and
// "1,2,3,4" loses its fourth.
TEST(CsvReader, RowsTakeTheHeadersWidth)
{
    QStringList header;
    std::vector<QStringList> rows;
    CCsvReader::SplitHeader(CCsvReader::Parse("A,B,C\r\n1\r\n1,2,3,4\r\n", 1033), header, rows);
    EXPECT_EQ(header, (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{u"1"_qs, QString(), QString()}));
    EXPECT_EQ(rows[1], (QStringList{u"1"_qs, u"2"_qs, u"3"_qs}));
}

} // namespace
