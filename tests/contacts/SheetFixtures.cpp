/*
 * Builds the workbooks for the sheet tests in memory, so no binary samples are needed for them.
 * The xlsx is a set of XML parts handed to a zip writer. The xls is made by hand in two layers:
 * first a stream of BIFF8 records, then the compound file around it, whose sector numbers depend
 * on the stream's final padded length. Small helpers append little-endian numbers and framed
 * records to a byte array.
 */
#include "SheetFixtures.h"

#include <QList>

#include <zip.h>

#include <cstring>

// The archive is written to a memory source and read back from it. If it can't be opened or read
// back, the result is an empty array.
QByteArray MakeZip(const std::vector<std::pair<QString, QByteArray>> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        return QByteArray();
    // Closing the archive drops its own reference to the source; without this extra one the
    // finished bytes would be freed before they are read.
    zip_source_keep(buffer);
    for (const auto &[name, content] : entries) {
        // libzip copies nothing until the archive is closed, so keep the bytes alive there.
        void *copy = std::malloc(static_cast<size_t>(content.size()) + 1);
        // The block has one byte more than the content, so even an empty entry asks malloc for a
        // real block.
        std::memcpy(copy, content.constData(), static_cast<size_t>(content.size()));
        // The final 1 makes libzip release the copy with free, which is why it comes from malloc
        // and not from new.
        zip_source_t *src
            = zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(content.size()), 1);
        zip_file_add(archive, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
    }
    // The archive's bytes reach the memory source only here, so the size can't be asked for
    // earlier.
    zip_close(archive);
    QByteArray out;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(static_cast<qsizetype>(st.size));
        zip_source_read(buffer, out.data(), st.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

QByteArray MakeTestXlsx()
{
    const QByteArray workbook = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="People" sheetId="1" r:id="rId7"/><sheet name="Other" sheetId="2" r:id="rId8"/></sheets></workbook>)";
    // The relationships stand in the opposite order to the sheets, so a sheet has to be found by
    // its id and not by position. One target is relative to the workbook's folder, the other
    // starts at the package root.
    const QByteArray rels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/other.xml"/>
<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/people.xml"/>
</Relationships>)";
    // Cells refer to these by position from 0. Entry 2 is split into the runs "F" and "ax", which
    // join to "Fax". Entry 3 carries the phonetic text "an", which is no part of "Ann".
    const QByteArray shared = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="5" uniqueCount="5">
<si><t>First</t></si><si><t>Last</t></si><si><r><t>F</t></r><r><t>ax</t></r></si>
<si><t>Ann</t><rPh><t>an</t></rPh></si><si><t xml:space="preserve">0123</t></si><si><t>Lee</t></si></sst>)";
    // B2 is left out, so C2 has to be placed by its reference; counting cells would put it in
    // column B.
    const QByteArray people = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>
<row r="2"><c r="A2" t="s"><v>3</v></c><c r="C2" t="s"><v>4</v></c></row>
<row r="4"><c r="A4" t="inlineStr"><is><t>Bob</t></is></c><c r="B4" t="s"><v>5</v></c><c r="C4"><v>555</v></c></row>
</sheetData></worksheet>)";
    const QByteArray other = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row>
<row r="2"><c r="A2" t="b"><v>1</v></c></row>
</sheetData></worksheet>)";
    return MakeZip({{QStringLiteral("xl/workbook.xml"), workbook},
                    {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                    {QStringLiteral("xl/sharedStrings.xml"), shared},
                    {QStringLiteral("xl/worksheets/people.xml"), people},
                    {QStringLiteral("xl/worksheets/other.xml"), other}});
}

namespace {

// Appends the low byte first, so 0x0809 becomes 09 08. Bits above the sixteenth are dropped.
void put16(QByteArray &b, unsigned v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

// The low half goes first: 0x12345678 becomes 78 56 34 12.
void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Overwrites four bytes that must already exist; the array doesn't grow.
void set32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A record is its type, the length of its data and the data. The length has 16 bits, so the data
// must stay below 65536 bytes.
void record(QByteArray &stream, unsigned type, const QByteArray &data)
{
    put16(stream, type);
    put16(stream, static_cast<unsigned>(data.size()));
    stream += data;
}

QByteArray bof(unsigned kind)
{
    QByteArray d;
    put16(d, 0x0600); // BIFF8
    put16(d, kind);   // 5 workbook globals, 0x10 worksheet
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0);
    put32(d, 0x06);
    return d;
}

} // namespace

// The record stream comes first, since the sheet offset, the sector count and the directory entry
// all depend on its length.
QByteArray MakeTestXls(quint32 rows, quint16 columns)
{
    const QList<QByteArray> strings = {"First", "Last", "Fax", "Ann", "Lee"};
    QByteArray stream;
    record(stream, 0x0809, bof(0x0005));
    QByteArray codePage;
    put16(codePage, 1200);
    record(stream, 0x0042, codePage);
    // BOUNDSHEET: the sheet's offset is patched in once it is known.
    QByteArray sheet;
    put32(sheet, 0);
    sheet.append('\0');
    sheet.append('\0');
    sheet.append(static_cast<char>(6));
    sheet.append('\0');
    sheet.append("Sheet1");
    // Taken before the record is appended: the current end plus 4 bytes of record header is where
    // the offset field will lie.
    const qsizetype boundSheetAt = stream.size() + 4;
    record(stream, 0x0085, sheet);
    QByteArray sst;
    // The total and the unique count are equal because each string is used once.
    put32(sst, static_cast<quint32>(strings.size()));
    put32(sst, static_cast<quint32>(strings.size()));
    for (const QByteArray &s : strings) {
        put16(sst, static_cast<unsigned>(s.size()));
        // A zero flag byte means one byte per character, which suits these ASCII strings.
        sst.append('\0');
        sst.append(s);
    }
    record(stream, 0x00FC, sst);
    record(stream, 0x000A, QByteArray());

    // The stream now ends exactly where the sheet's BOF record will start, and that position is
    // what the field must hold.
    set32(stream, boundSheetAt, static_cast<quint32>(stream.size()));
    record(stream, 0x0809, bof(0x0010));
    QByteArray dims;
    // First row, last row plus one, then the same for columns. The values for rows and columns are
    // upper bounds that lie outside the sheet.
    put32(dims, 0);
    put32(dims, rows);
    put16(dims, 0);
    put16(dims, columns);
    put16(dims, 0);
    record(stream, 0x0200, dims);
    // Cells outside the stated dimensions are skipped: with columns = 2, "Fax" in column 2 isn't
    // written.
    auto labelSst = [&](unsigned row, unsigned col, quint32 index) {
        if (row >= rows || col >= columns)
            return;
        QByteArray d;
        put16(d, row);
        put16(d, col);
        put16(d, 0);
        put32(d, index);
        record(stream, 0x00FD, d);
    };
    labelSst(0, 0, 0);
    labelSst(0, 1, 1);
    labelSst(0, 2, 2);
    labelSst(1, 0, 3);
    labelSst(1, 1, 4);
    QByteArray number;
    put16(number, 1);
    put16(number, 2);
    put16(number, 0);
    const double value = 1234.0;
    // The eight bytes are copied as they lie in memory, so the record relies on a little-endian
    // host.
    number.append(reinterpret_cast<const char *>(&value), 8);
    if (rows > 1 && columns > 2)
        record(stream, 0x0203, number);
    record(stream, 0x000A, QByteArray());
    // Streams below 4096 bytes would go to the mini stream; pad to stay in regular sectors.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    // Rounds up to whole sectors: the padded 4096 bytes take 8.
    const quint32 streamSectors = static_cast<quint32>((stream.size() + 511) / 512);
    stream.append(QByteArray(streamSectors * 512 - stream.size(), '\0'));

    // Compound file: header, sector 0 the FAT, sector 1 the directory, then the stream.
    const quint32 endOfChain = 0xFFFFFFFE, freeSect = 0xFFFFFFFF, noStream = 0xFFFFFFFF;
    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    // Sector sizes are given as powers of two: 9 means 512 bytes, and 6 means mini sectors of 64.
    put16(header, 9);
    put16(header, 6);
    header.append(QByteArray(6, '\0'));
    put32(header, 0);          // directory sectors (version 3)
    put32(header, 1);          // FAT sectors
    put32(header, 1);          // first directory sector
    put32(header, 0);          // transaction
    put32(header, 0x1000);     // mini stream cutoff
    put32(header, endOfChain); // mini FAT
    put32(header, 0);
    put32(header, endOfChain); // DIFAT
    put32(header, 0);
    put32(header, 0); // the FAT is sector 0
    // The header has 109 slots for FAT sectors. The first is used, and the other 108 bring the
    // header to its 512 bytes.
    for (int i = 1; i < 109; ++i)
        put32(header, freeSect);

    // Entry 0 marks the FAT itself and entry 1 ends the directory's one-sector chain. The stream
    // follows from entry 2, each entry naming the next sector: with 8 sectors, 2 points to 3 and
    // so on up to 9, which ends the chain. One FAT sector has 128 entries, so the stream can have
    // at most 126 sectors.
    QByteArray fat;
    put32(fat, 0xFFFFFFFD);
    put32(fat, endOfChain);
    for (quint32 i = 0; i < streamSectors; ++i)
        put32(fat, i + 1 == streamSectors ? endOfChain : 3 + i);
    while (fat.size() < 512)
        put32(fat, freeSect);

    // Each entry is 128 bytes long. The name fills 64 of them, and its length is counted in bytes
    // with the terminator: "Workbook" gives (8 + 1) * 2 = 18.
    auto entry = [&](const QString &name, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (QChar c : name)
            put16(e, c.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        put16(e, name.isEmpty() ? 0 : static_cast<unsigned>((name.size() + 1) * 2));
        e.append(static_cast<char>(type));
        e.append(static_cast<char>(1));
        put32(e, noStream);
        put32(e, noStream);
        put32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    };
    // Four entries fill the 512-byte directory sector. The root's child is entry 1, the workbook,
    // whose data starts at sector 2.
    QByteArray directory;
    directory += entry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0);
    directory
        += entry(QStringLiteral("Workbook"), 2, noStream, 2, static_cast<quint32>(stream.size()));
    directory += entry(QString(), 0, noStream, 0, 0);
    directory += entry(QString(), 0, noStream, 0, 0);
    return header + fat + directory + stream;
}
