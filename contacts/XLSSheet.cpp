/*
 * Turns a workbook or a text file into one header and data rows of text. Open settles the kind of
 * file and names a current sheet but loads no rows; ReadSheet loads them, and SelectSheet calls it
 * only when the name differs from the current one. The path and kind set by Open steer later
 * reads, which open the file anew.
 */
#include "XLSSheet.h"

#include "ContactsModule.h"
#include "CsvReader.h"
#include "XlsReader.h"
#include "XlsxReader.h"

#include "platform/text/CodePage.h"

#include <QFileInfo>

CXLSSheet::CXLSSheet()
{
    for (int &column : m_nColumn)
        column = -1;
}

int CXLSSheet::Open(QString path)
{
    sPath = path;
    // Four characters cover both lengths: "a.XLSX" gives "xlsx" without its dot, "a.xls" gives
    // ".xls".
    const QString tail = path.right(4).toLower();
    if (tail == u".xls")
        nFileKind = 1;
    else if (tail == u"xlsx")
        nFileKind = 2;
    else if (tail == u".csv")
        nFileKind = 3;
    else
        nFileKind = 4;
    lstSheets.clear();
    if (!IsWorkbook()) {
        if (sSheet.isEmpty())
            sSheet = QFileInfo(path).fileName();
        return 1;
    }

    QStringList names;
    if (nFileKind == 1) {
        CXlsReader reader;
        if (!reader.Open(path))
            return 0;
        names = reader.SheetNames();
    } else {
        CXlsxReader reader;
        if (!reader.Open(path))
            return 0;
        names = reader.SheetNames();
    }
    if (bUseODBC) {
        lstSheets.append(QStringLiteral("sheet1$"));
    } else {
        for (const QString &name : names)
            lstSheets.append(name + u'$');
    }
    // A sheet name set earlier is kept.
    if (sSheet.isEmpty() && !lstSheets.isEmpty())
        sSheet = lstSheets.front();
    return 1;
}

QStringList *CXLSSheet::GetSheetNames()
{
    return IsWorkbook() ? &lstSheets : nullptr;
}

bool CXLSSheet::readWorkbookSheet(const QString &sheet, std::vector<QStringList> &records)
{
    QString name = sheet;
    if (name.endsWith(u'$'))
        name.chop(1);
    // An exact match wins; with bUseODBC "sheet1$" becomes "sheet1" and then also finds "Sheet1".
    // No match gives -1, which the .xls reader refuses.
    auto indexOf = [&](const QStringList &names) {
        int index = static_cast<int>(names.indexOf(name));
        if (index < 0 && bUseODBC) {
            for (int i = 0; i < names.size() && index < 0; ++i) {
                if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                    index = i;
            }
        }
        return index;
    };
    if (nFileKind == 1) {
        CXlsReader reader;
        // Names exist only after Open succeeds, so the order of the && matters.
        return reader.Open(sPath) && reader.ReadSheet(indexOf(reader.SheetNames()), records);
    }
    CXlsxReader reader;
    return reader.Open(sPath) && reader.ReadSheet(indexOf(reader.SheetNames()), records);
}

int CXLSSheet::ReadSheet(QString sheet)
{
    // Old rows go first, so a failed read leaves none behind.
    lstRows.clear();
    lstHeader.clear();
    nColumns = 0;
    QStringList header;
    if (IsWorkbook()) {
        std::vector<QStringList> records;
        if (!readWorkbookSheet(sheet, records))
            return 0;
        CCsvReader::SplitHeader(std::move(records), header, lstRows);
    } else if (!CCsvReader::ReadFile(sPath, UserLanguage(), header, lstRows)) {
        return 0;
    }
    nColumns = static_cast<int>(header.size());
    lstHeader = header;
    sSheet = sheet;
    return 1;
}

int CXLSSheet::SelectSheet(QString sheet)
{
    if (sheet == sSheet)
        return 0;
    return ReadSheet(sheet) ? 1 : -1;
}
