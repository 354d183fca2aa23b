#include "CsvReader.h"

#include "platform/text/CodePage.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The file's text: a byte-order mark says UTF-8 or UTF-16; without one, bytes that are valid
// UTF-8 are UTF-8 (what most programs write today), anything else is in the "ANSI" code page.
QString decodeCsv(QByteArrayView bytes, int language)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
        return utf16.decode(bytes.sliced(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return FromAnsi(bytes, language);
}

// The separator of the file: whichever of ',', ';' and tab the header line holds most often
// outside quotes (',' when none). Spreadsheet programs in many regions write ';', and their
// "Unicode text" is separated by tabs.
QChar detectSeparator(const QString &text)
{
    int commas = 0, semicolons = 0, tabs = 0;
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (inQuotes)
            continue;
        else if (c == u'\r' || c == u'\n')
            break;
        else if (c == u',')
            ++commas;
        else if (c == u';')
            ++semicolons;
        else if (c == u'\t')
            ++tabs;
    }
    if (semicolons > commas && semicolons >= tabs)
        return u';';
    if (tabs > commas && tabs > semicolons)
        return u'\t';
    return u',';
}

} // namespace

std::vector<QStringList> CCsvReader::Parse(QByteArrayView bytes, int language)
{
    // Delimiters are ASCII, and no code page of ours uses ASCII bytes inside its double-byte
    // characters for ", ',', ';', tab, CR or LF, so the text is decoded first and split
    // afterwards.
    const QString text = decodeCsv(bytes, language);
    const QChar separator = detectSeparator(text);

    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool inQuotes = false;
    bool fieldStarted = false; // something of the current record has been read
    const qsizetype n = text.size();
    auto endField = [&]() {
        record.append(field);
        field.clear();
    };
    auto endRecord = [&]() {
        if (fieldStarted) {
            endField();
            records.push_back(record);
        }
        record.clear();
        field.clear();
        fieldStarted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == separator) {
            fieldStarted = true;
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endRecord();
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens a quoted part wherever the field is still empty; text after the
            // closing quote is kept as it stands.
            fieldStarted = true;
            inQuotes = true;
        } else {
            fieldStarted = true;
            field += c;
        }
    }
    endRecord();
    return records;
}

void CCsvReader::SplitHeader(std::vector<QStringList> records,
                             QStringList &header,
                             std::vector<QStringList> &rows)
{
    header.clear();
    rows.clear();
    if (records.empty())
        return;
    header = records.front();
    const qsizetype columns = header.size();
    rows.reserve(records.size() - 1);
    for (size_t i = 1; i < records.size(); ++i) {
        QStringList &row = records[i];
        if (row.size() > columns)
            row.resize(columns);
        while (row.size() < columns)
            row.append(QString());
        rows.push_back(std::move(row));
    }
}

bool CCsvReader::ReadFile(const QString &path,
                          int language,
                          QStringList &header,
                          std::vector<QStringList> &rows)
{
    header.clear();
    rows.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    SplitHeader(Parse(bytes, language), header, rows);
    return true;
}
