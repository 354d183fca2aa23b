/*
 * Opens generated and broken spreadsheets through the common sheet class, and goes to the xlsx and
 * xls readers directly for malformed parts, time limits and oversized dimensions. The usual path
 * is Open, which finds the file kind and the sheet names, then ReadSheet, which fills the rows
 * without the header; SelectSheet changes to another sheet afterwards. Files are written to a
 * temporary folder for each test.
 */
#include "contacts/XLSSheet.h"
#include "contacts/XlsReader.h"
#include "contacts/XlsxReader.h"

#include "SheetFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The kind follows from the extension alone, whatever its case, and a name without one counts as
// text.
TEST(XLSSheet, FileKinds)
{
    const std::pair<const char16_t *, int> cases[]
        = {{u"a.XLS", 1}, {u"b.xlsx", 2}, {u"B.XLSX", 2}, {u"c.csv", 3}, {u"d.txt", 4}, {u"e", 4}};
    for (const auto &[name, kind] : cases) {
        CXLSSheet sheet;
        // Non-workbooks always open, even when missing; missing workbooks do not.
        EXPECT_EQ(sheet.Open(QString::fromUtf16(name)), kind > 2 ? 1 : 0);
        EXPECT_EQ(sheet.nFileKind, kind);
        EXPECT_EQ(sheet.IsWorkbook(), kind <= 2);
        EXPECT_EQ(sheet.GetSheetNames() != nullptr, kind <= 2);
    }
    // No column is assigned in a new sheet, and -1 says so because 0 is a valid column.
    CXLSSheet sheet;
    for (int column : sheet.m_nColumn)
        EXPECT_EQ(column, -1);
}

TEST(XLSSheet, CsvHeaderAndRows)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(u"c.csv"_qs, "First,Last,Fax\r\nAnn,Lee,0123\r\nBob,,555\r\n"));
    CXLSSheet sheet;
    ASSERT_EQ(sheet.Open(folder.file(u"c.csv"_qs)), 1);
    ASSERT_EQ(sheet.ReadSheet(sheet.sSheet), 1);
    EXPECT_EQ(sheet.nColumns, 3);
    ASSERT_EQ(sheet.lstRows.size(), 2u);
    EXPECT_EQ(sheet.lstRows[0], (QStringList{u"Ann"_qs, u"Lee"_qs, u"0123"_qs}));
    EXPECT_EQ(sheet.lstRows[1], (QStringList{u"Bob"_qs, QString(), u"555"_qs}));
    // Choosing the sheet that is already read returns 0 and isn't an error.
    EXPECT_EQ(sheet.SelectSheet(sheet.sSheet), 0);
    // A CSV file that cannot be read.
    CXLSSheet missing;
    // Open succeeds for a missing CSV file, so the failure shows only when it is read.
    ASSERT_EQ(missing.Open(folder.file(u"missing.csv"_qs)), 1);
    EXPECT_EQ(missing.ReadSheet(missing.sSheet), 0);
}

TEST(XLSSheet, XlsxCellsArePlacedByTheirReference)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(u"book.xlsx"_qs, MakeTestXlsx()));
    CXLSSheet sheet;
    ASSERT_EQ(sheet.Open(folder.file(u"book.xlsx"_qs)), 1);
    ASSERT_NE(sheet.GetSheetNames(), nullptr);
    // Sheet names carry a trailing $ and keep the workbook's order, and the first becomes the
    // current one.
    EXPECT_EQ(*sheet.GetSheetNames(), (QStringList{u"People$"_qs, u"Other$"_qs}));
    EXPECT_EQ(sheet.sSheet, u"People$"_qs);
    ASSERT_EQ(sheet.ReadSheet(sheet.sSheet), 1);
    EXPECT_EQ(sheet.nColumns, 3);
    // Row 3 holds nothing and is no row; the gap in row 2 stays blank; numbers stay text.
    ASSERT_EQ(sheet.lstRows.size(), 2u);
    EXPECT_EQ(sheet.lstRows[0], (QStringList{u"Ann"_qs, QString(), u"0123"_qs}));
    EXPECT_EQ(sheet.lstRows[1], (QStringList{u"Bob"_qs, u"Lee"_qs, u"555"_qs}));

    // The result tells three cases apart: 0 for the current sheet, 1 for a newly read one and -1
    // for an unknown name, which also clears the rows.
    EXPECT_EQ(sheet.SelectSheet(u"People$"_qs), 0);
    EXPECT_EQ(sheet.SelectSheet(u"Other$"_qs), 1);
    EXPECT_EQ(sheet.nColumns, 1);
    ASSERT_EQ(sheet.lstRows.size(), 1u);
    // The cell is a boolean with the value 1, and it is read as the text T.
    EXPECT_EQ(sheet.lstRows[0], QStringList{u"T"_qs});
    EXPECT_EQ(sheet.SelectSheet(u"Nothing$"_qs), -1);
    EXPECT_TRUE(sheet.lstRows.empty());
}

TEST(XLSSheet, OdbcWaySeesOneSheetNamedSheet1)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(u"book.xlsx"_qs, MakeTestXlsx()));
    CXLSSheet sheet;
    // Set before Open, because Open is what fills the sheet list.
    sheet.bUseODBC = 1;
    ASSERT_EQ(sheet.Open(folder.file(u"book.xlsx"_qs)), 1);
    EXPECT_EQ(sheet.lstSheets, QStringList{u"sheet1$"_qs});
    // The workbook has no sheet of that name.
    EXPECT_EQ(sheet.ReadSheet(sheet.sSheet), 0);

    ASSERT_TRUE(folder.write(u"xls.xls"_qs, MakeTestXls()));
    CXLSSheet xls;
    xls.bUseODBC = 1;
    ASSERT_EQ(xls.Open(folder.file(u"xls.xls"_qs)), 1);
    // This works although the workbook spells its sheet "Sheet1", so the name is matched without
    // regard to case.
    EXPECT_EQ(xls.ReadSheet(xls.sSheet), 1);
    EXPECT_EQ(xls.lstRows.size(), 1u);
}

TEST(XLSSheet, XlsThroughFreeXL)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(u"book.xls"_qs, MakeTestXls()));
    CXLSSheet sheet;
    ASSERT_EQ(sheet.Open(folder.file(u"book.xls"_qs)), 1);
    EXPECT_EQ(sheet.lstSheets, QStringList{u"Sheet1$"_qs});
    ASSERT_EQ(sheet.ReadSheet(sheet.sSheet), 1);
    EXPECT_EQ(sheet.nColumns, 3);
    ASSERT_EQ(sheet.lstRows.size(), 1u);
    // The number is stored as the double 1234.0 and comes back with no decimal part.
    EXPECT_EQ(sheet.lstRows[0], (QStringList{u"Ann"_qs, u"Lee"_qs, u"1234"_qs}));
}

// Three kinds of damage: a zip signature with no archive behind it, bytes that are no compound
// file, and a sound zip without a workbook part.
TEST(XLSSheet, BrokenWorkbooksDoNotOpen)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(u"bad.xlsx"_qs, "PK\x03\x04 not really"));
    ASSERT_TRUE(folder.write(u"bad.xls"_qs, QByteArray(1024, 'x')));
    ASSERT_TRUE(folder.write(u"nobook.xlsx"_qs, MakeZip({{u"a.txt"_qs, "x"}})));
    for (const char16_t *name : {u"bad.xlsx", u"bad.xls", u"nobook.xlsx"}) {
        CXLSSheet sheet;
        EXPECT_EQ(sheet.Open(folder.file(QString::fromUtf16(name))), 0);
    }
}

TEST(XlsxReader, MalformedSheetPartsAreRejectedOrSkipped)
{
    std::vector<QStringList> rows;
    // XML that ends too early fails as a whole, unlike the bad cells below, which cost only
    // themselves.
    EXPECT_FALSE(CXlsxReader::ParseSheet("<worksheet><sheetData><row>", {}, rows));
    // Bad references and shared-string indexes give nothing, never a crash.
    ASSERT_TRUE(CXlsxReader::ParseSheet(
        "<worksheet><sheetData><row r=\"1\"><c r=\"1A\"><v>x</v></c><c r=\"B1\" t=\"s\"><v>9</v>"
        "</c><c r=\"ZZZZ1\"><v>y</v></c><c r=\"C1\"><v>z</v></c></row></sheetData></worksheet>",
        {u"a"_qs},
        rows));
    ASSERT_EQ(rows.size(), 1u);
    // "1A" and "ZZZZ1" give no cell. B1 asks for string 9 of a table of one and stays blank, while
    // C1 still lands in the third column.
    EXPECT_EQ(rows[0], (QStringList{QString(), QString(), u"z"_qs}));
}

TEST(XLSSheet, XlsFilesThatBreakFreeXLFailQuietly)
{
    // FreeXL reads past a buffer on this file; the read runs in a child process and fails.
    CXLSSheet sheet;
    EXPECT_EQ(sheet.Open(TestDataFolder() + u"contacts/freexl-overread.xls"_qs), 0);

    // A reader that overruns its time limit is stopped.
    TempFolder folder;
    ASSERT_TRUE(folder.write(u"book.xls"_qs, MakeTestXls()));
    // With no time at all, even a good workbook fails. The limit is shared by all readers, so it
    // has to be raised again before the same file can open.
    CXlsReader::SetTimeLimit(0);
    CXlsReader reader;
    EXPECT_FALSE(reader.Open(folder.file(u"book.xls"_qs)));
    CXlsReader::SetTimeLimit(30000);
    EXPECT_TRUE(reader.Open(folder.file(u"book.xls"_qs)));
}

} // namespace

TEST(XlsReader, SheetDimensionsAreCappedEachOnTheirOwn)
{
    // FreeXL reads this sheet as 3.8 billion rows of no column: a cap on cells alone let it
    // through, and both processes looped for minutes.
    const struct
    {
        // The limits are 65536 rows and 256 columns, each tested at its edge and one past it. A
        // zero in one dimension must not hide an excess in the other, as a check on the product of
        // both would.
        quint32 rows;
        quint16 columns;
        bool read;
    } cases[] = {
        {0xE2000000u, 0, false},
        {65537, 1, false},
        {65536, 0, true},
        {2, 257, false},
        {2, 256, true},
    };
    TempFolder folder;
    for (const auto &c : cases) {
        ASSERT_TRUE(folder.write(u"dims.xls"_qs, MakeTestXls(c.rows, c.columns)));
        CXlsReader reader;
        // Opening succeeds for all the sizes; the refusal comes from ReadSheet.
        ASSERT_TRUE(reader.Open(folder.file(u"dims.xls"_qs))) << c.rows << "x" << c.columns;
        std::vector<QStringList> rows;
        EXPECT_EQ(reader.ReadSheet(0, rows), c.read) << c.rows << "x" << c.columns;
    }
}
