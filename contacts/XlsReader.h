#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Reads the sheets of an Excel 97-2003 workbook (.xls, BIFF) through FreeXL. Every value is
// read as text: numbers as their shortest exact form, dates as "YYYY-MM-DD 00:00:00", date and
// time as "YYYY-MM-DD HH:MM:SS".
class CXlsReader
{
public:
    CXlsReader() = default;
    ~CXlsReader();
    CXlsReader(const CXlsReader &) = delete;
    CXlsReader &operator=(const CXlsReader &) = delete;

    // Opens the workbook and lists its sheets; false when FreeXL cannot read it.
    bool Open(const QString &path);
    void Close();

    const QStringList &SheetNames() const { return m_sheetNames; }
    // Reads the sheet at `index`: one list per row that holds anything, each as wide as the
    // sheet's used columns. False when it cannot be read.
    bool ReadSheet(int index, std::vector<QStringList> &rows);

private:
    const void *m_handle = nullptr;
    QStringList m_sheetNames;
};
