#pragma once

#include "ContactsExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct zip;

// Reads the sheets of an Excel 2007 workbook (.xlsx): a zip archive of XML parts. Cells are
// placed by their reference ("C5"), because empty cells are left out of the file; every value
// is read as text (numbers as written in the file, shared and inline strings, booleans "T"/"F").
class CONTACTS_EXPORT CXlsxReader
{
public:
    CXlsxReader() = default;
    ~CXlsxReader();
    CXlsxReader(const CXlsxReader &) = delete;
    CXlsxReader &operator=(const CXlsxReader &) = delete;

    // Opens the workbook and lists its sheets; false when it is no readable workbook.
    bool Open(const QString &path);
    bool OpenBuffer(const QByteArray &bytes);
    void Close();

    const QStringList &SheetNames() const { return m_sheetNames; }
    // Reads the sheet at `index` of SheetNames(): one list per row that holds anything, from
    // column A to the rightmost column used in the sheet. False when it cannot be read.
    bool ReadSheet(int index, std::vector<QStringList> &rows);

    // The parts' parsers, open to tests and fuzzing.
    struct SheetEntry
    {
        QString name;
        QString relationId;
        QString sheetId;
    };
    static std::vector<SheetEntry> ParseWorkbook(const QByteArray &xml);
    // Relationship ids to part names inside the archive ("xl/worksheets/sheet1.xml").
    static std::vector<std::pair<QString, QString>> ParseRelations(const QByteArray &xml);
    static QStringList ParseSharedStrings(const QByteArray &xml);
    static bool ParseSheet(const QByteArray &xml,
                           const QStringList &sharedStrings,
                           std::vector<QStringList> &rows);

private:
    bool load();
    bool readPart(const QString &name, QByteArray &out) const;

    QByteArray m_buffer;
    zip *m_zip = nullptr;
    QStringList m_sheetNames;
    QStringList m_sheetParts;
    QStringList m_sharedStrings;
    bool m_sharedStringsRead = false;
};
