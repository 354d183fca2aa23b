/*
 * Turns an .xlsx archive into rows of text, with libzip for the archive and QXmlStreamReader for
 * its XML parts. Opening by path or from memory ends in load(), which stores each sheet's name and
 * its archive part at the same index of two lists. ReadSheet() then unpacks one part on demand;
 * the shared strings are read before the first sheet and kept for later ones. Both ways of opening
 * call Close() first, so one object can read several workbooks in turn. The static Parse functions
 * work on bytes alone and need no open archive.
 */
#include "XlsxReader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

#include <map>

namespace {

// Limits for untrusted workbooks: the size of one unpacked part and the cells of one sheet.
constexpr zip_uint64_t kMaxPartSize = 64u * 1024 * 1024;
// Counts the whole rectangle of rows by columns, empty cells included, because every stored row is
// widened to the rightmost column.
constexpr qint64 kMaxCells = 4'000'000;
constexpr int kMaxRow = 1048576;
// The last column is XFD: 24 * 676 + 6 * 26 + 4 = 16384.
constexpr int kMaxColumn = 16384;

// The text of the <t> elements inside the current element (a shared string or an inline
// string with its rich-text runs), without the phonetic runs <rPh>.
QString readRichText(QXmlStreamReader &xml)
{
    QString text;
    // Starts at 1 for the element the reader stands on. Its end tag brings the count to 0, which
    // leaves the reader there for the caller's loop to go on; atEnd() stops the loop when the XML
    // breaks off.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"t") {
                // This call and skipCurrentElement() consume the matching end tag themselves, so
                // neither changes depth.
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.name() == u"rPh") {
                xml.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return text;
}

// "C5" -> column 2, row 5 (row 1-based); false when the reference is malformed.
bool parseReference(QStringView ref, int &column, int &row)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        // The letters are base-26 digits with A = 1: "AB" gives 1, then 1 * 26 + 2 = 28, returned
        // as zero-based column 27. Testing the limit at each letter keeps a long run of letters
        // from overflowing.
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > kMaxColumn)
            return false;
        ++i;
    }
    // Both parts are required: "5" has no letters and "C" no digits. The outputs are written only
    // once the whole reference has passed.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.sliced(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRow)
        return false;
    column = col - 1;
    row = r;
    return true;
}

} // namespace

CXlsxReader::~CXlsxReader()
{
    Close();
}

void CXlsxReader::Close()
{
    // The archive goes before the buffer, since one opened by OpenBuffer() reads from m_buffer
    // until it is discarded.
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
    m_buffer.clear();
    m_sheetNames.clear();
    m_sheetParts.clear();
    m_sharedStrings.clear();
    m_sharedStringsRead = false;
}

bool CXlsxReader::Open(const QString &path)
{
    Close();
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    return m_zip && load();
}

bool CXlsxReader::OpenBuffer(const QByteArray &bytes)
{
    Close();
    // libzip does not copy the bytes, and the 0 passed below leaves their ownership here, so they
    // are kept in a member for as long as m_zip is open.
    m_buffer = bytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(m_buffer.constData(),
                                                    static_cast<zip_uint64_t>(m_buffer.size()),
                                                    0,
                                                    &error);
    if (source) {
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        // The archive takes over the source only when it opens; after a failure the source still
        // has to be freed here.
        if (!m_zip)
            zip_source_free(source);
    }
    zip_error_fini(&error);
    return m_zip && load();
}

// Unpacks one part whole. It returns either the complete content or false with an empty output,
// never a partial part.
bool CXlsxReader::readPart(const QString &name, QByteArray &out) const
{
    out.clear();
    if (!m_zip)
        return false;
    const QByteArray entry = name.toUtf8();
    const zip_int64_t index = zip_name_locate(m_zip, entry.constData(), 0);
    if (index < 0)
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    // The declared size is checked before memory is reserved for it, and a part whose size is not
    // known is refused.
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0
        || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPartSize)
        return false;
    zip_file_t *file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return false;
    out.resize(static_cast<qsizetype>(st.size));
    zip_int64_t got = 0;
    bool ok = true;
    // zip_fread() may deliver less than was asked for, so it is called until the declared size is
    // reached. An error or an early end fails the whole part.
    while (got < static_cast<zip_int64_t>(st.size)) {
        const zip_int64_t n
            = zip_fread(file, out.data() + got, st.size - static_cast<zip_uint64_t>(got));
        if (n <= 0) {
            ok = false;
            break;
        }
        got += n;
    }
    zip_fclose(file);
    if (!ok)
        out.clear();
    return ok;
}

// Only the workbook part is required here. The sheet parts are not looked at until ReadSheet(), so
// a missing one fails there and not on opening.
bool CXlsxReader::load()
{
    QByteArray workbook;
    if (!readPart(QStringLiteral("xl/workbook.xml"), workbook))
        return false;
    const std::vector<SheetEntry> sheets = ParseWorkbook(workbook);
    QByteArray relsXml;
    // The result is ignored on purpose: without this part relsXml stays empty, no relation is
    // found and the names built below are used.
    readPart(QStringLiteral("xl/_rels/workbook.xml.rels"), relsXml);
    const auto relations = ParseRelations(relsXml);
    for (size_t i = 0; i < sheets.size(); ++i) {
        QString part;
        for (const auto &[id, target] : relations) {
            if (id == sheets[i].relationId)
                part = target;
        }
        // A sheet with sheetId "3" becomes sheet3.xml; the second sheet in the list, if it has no
        // sheetId, becomes sheet2.xml.
        if (part.isEmpty()) {
            // Without relations the parts carry the common names.
            part = QStringLiteral("xl/worksheets/sheet%1.xml")
                       .arg(sheets[i].sheetId.isEmpty() ? QString::number(i + 1)
                                                        : sheets[i].sheetId);
        }
        m_sheetNames.append(sheets[i].name);
        m_sheetParts.append(part);
    }
    return true;
}

bool CXlsxReader::ReadSheet(int index, std::vector<QStringList> &rows)
{
    rows.clear();
    if (index < 0 || index >= m_sheetParts.size())
        return false;
    if (!m_sharedStringsRead) {
        QByteArray xml;
        if (readPart(QStringLiteral("xl/sharedStrings.xml"), xml))
            m_sharedStrings = ParseSharedStrings(xml);
        // Set even when the part is absent, so that a workbook without shared strings is not
        // searched again for each sheet.
        m_sharedStringsRead = true;
    }
    QByteArray xml;
    if (!readPart(m_sheetParts[index], xml))
        return false;
    return ParseSheet(xml, m_sharedStrings, rows);
}

std::vector<CXlsxReader::SheetEntry> CXlsxReader::ParseWorkbook(const QByteArray &data)
{
    std::vector<SheetEntry> sheets;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"sheet")
            continue;
        SheetEntry entry;
        // The relation id is written with a prefix, as in r:id, so having a namespace is what
        // tells it from the plain attributes. Which namespace it is does not matter.
        for (const QXmlStreamAttribute &a : xml.attributes()) {
            if (a.name() == u"name" && a.namespaceUri().isEmpty())
                entry.name = a.value().toString();
            else if (a.name() == u"sheetId" && a.namespaceUri().isEmpty())
                entry.sheetId = a.value().toString();
            else if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                entry.relationId = a.value().toString();
        }
        sheets.push_back(entry);
    }
    // A broken part gives no sheets at all rather than the ones read before the error.
    if (xml.hasError())
        sheets.clear();
    return sheets;
}

std::vector<std::pair<QString, QString>> CXlsxReader::ParseRelations(const QByteArray &data)
{
    std::vector<std::pair<QString, QString>> relations;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attrs = xml.attributes();
        // Both "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" become
        // "xl/worksheets/sheet1.xml", the form in which readPart() looks up entries.
        QString target = attrs.value(QLatin1StringView("Target")).toString();
        // Targets are relative to "xl/", or absolute inside the archive.
        if (target.startsWith(u'/'))
            target = target.mid(1);
        else
            target = QStringLiteral("xl/") + target;
        relations.emplace_back(attrs.value(QLatin1StringView("Id")).toString(), target);
    }
    return relations;
}

QStringList CXlsxReader::ParseSharedStrings(const QByteArray &data)
{
    QStringList strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        // An empty <si> still adds an entry, because cells refer to the strings by position and a
        // gap would shift all later ones.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings.append(readRichText(xml));
    }
    return strings;
}

bool CXlsxReader::ParseSheet(const QByteArray &data,
                             const QStringList &sharedStrings,
                             std::vector<QStringList> &rows)
{
    rows.clear();
    // Sorted by row and then column, so cells may come in any order; a repeated position keeps the
    // last text. Rows without text get no entry.
    std::map<int, std::map<int, QString>> cells;
    int maxColumn = -1;
    int row = 0;
    int column = -1;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1StringView("r")).toInt(&ok);
            // A row without a usable number follows the one before it: after row 4 it counts as
            // row 5.
            row = ok && r >= 1 && r <= kMaxRow ? r : row + 1;
            column = -1;
            continue;
        }
        if (xml.name() != u"c")
            continue;
        const QXmlStreamAttributes attrs = xml.attributes();
        // A cell without a reference stands right of the previous one in the current row. A
        // reference overrides both values, even the row of the enclosing element.
        int c = column + 1;
        int r = row;
        if (attrs.hasAttribute(QLatin1StringView("r"))
            && !parseReference(attrs.value(QLatin1StringView("r")), c, r)) {
            xml.skipCurrentElement();
            continue;
        }
        // Moved on before the text is known, so that an empty cell still takes up its place for a
        // following cell without a reference.
        column = c;
        const QStringView type = attrs.value(QLatin1StringView("t"));
        QString value;
        QString inlineText;
        // The cell's children: <v> the value, <is> an inline string, <f> a formula.
        int depth = 1;
        // Each child is consumed with its end tag, so the only end tag seen here is the cell's
        // own.
        while (depth > 0 && !xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"v")
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (xml.name() == u"is")
                    inlineText = readRichText(xml);
                else
                    xml.skipCurrentElement();
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        QString text;
        if (type == u"s") {
            // The value is a position in the shared strings. A bad or outlying one leaves the text
            // empty, and the cell is then dropped.
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            if (ok && index >= 0 && index < sharedStrings.size())
                text = sharedStrings[index];
        } else if (type == u"inlineStr") {
            text = inlineText;
        } else if (type == u"b") {
            text = value.trimmed() == u"1" ? QStringLiteral("T") : QStringLiteral("F");
        } else {
            text = value;
        }
        // r is 0 for a cell without a reference before the first row, and c can pass the last
        // column when it was counted up from the previous cell.
        if (text.isEmpty() || r < 1 || c < 0 || c >= kMaxColumn)
            continue;
        cells[r][c] = text;
        maxColumn = std::max(maxColumn, c);
    }
    if (xml.hasError())
        return false;
    const qint64 columns = maxColumn + 1;
    // Checked before the rows are built: with the last column in use, 244 rows make 3,997,696
    // cells and pass, while 245 make 4,014,080 and fail. An empty sheet has 0 columns and succeeds
    // without rows.
    if (columns * static_cast<qint64>(cells.size()) > kMaxCells)
        return false;
    rows.reserve(cells.size());
    for (const auto &[r, values] : cells) {
        QStringList line(columns);
        for (const auto &[c, text] : values)
            line[c] = text;
        rows.push_back(std::move(line));
    }
    return true;
}
