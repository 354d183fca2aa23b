#pragma once

#include "ContactsExport.h"

#include <QString>
#include <QStringList>

#include <vector>

// Reads the sheets of an Excel 97-2003 workbook (.xls, BIFF) through FreeXL. Every value is
// read as text: numbers as their shortest exact form, dates as "YYYY-MM-DD 00:00:00", date and
// time as "YYYY-MM-DD HH:MM:SS".
//
// FreeXL reads past its buffers on some malformed files, so it runs in a child process of its
// own: a broken or hostile workbook then ends that child, never the program, and the read
// fails. The child is waited for with a bound and killed when it hangs.
class CONTACTS_EXPORT CXlsReader
{
public:
    // Opens the workbook and lists its sheets; false when it cannot be read.
    bool Open(const QString &path);
    void Close();

    const QStringList &SheetNames() const { return m_sheetNames; }
    // Reads the sheet at `index`: one list per row that holds anything, each as wide as the
    // sheet's used columns. False when it cannot be read.
    bool ReadSheet(int index, std::vector<QStringList> &rows);

    // How long a child may take (default 30 s).
    static void SetTimeLimit(int milliseconds);

private:
    QString m_path;
    QStringList m_sheetNames;
};
