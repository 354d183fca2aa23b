#include "CsvReader.h"

#include "platform/text/CodePage.h"

#include <QFile>

std::vector<QStringList> CCsvReader::Parse(QByteArrayView bytes, int language)
{
    // Delimiters are ASCII, and no code page of ours uses ASCII bytes inside its double-byte
    // characters for ", ',', CR or LF, so the text is decoded first and split afterwards.
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.sliced(3));
    else
        text = FromAnsi(bytes, language);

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
        if (c == u',') {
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
