#pragma once

#include "ContactsExport.h"

#include <QString>
#include <QStringList>

#include <vector>

// The fields of a contact that a sheet's columns can be assigned to, in the order of the
// sheet's column indexes.
enum XLSField {
    XLS_FIRSTNAME,
    XLS_LASTNAME,
    XLS_FORMATNAME,
    XLS_FAXNUMH,
    XLS_FAXNUMW,
    XLS_PHONENUMH,
    XLS_PHONENUMW,
    XLS_MOBILENUM,
    XLS_EMAIL,
    XLS_COMPANY,
    XLS_TITLE,
    XLS_DEPARTMENT,
    XLS_FAXNUMO,
    XLS_ADDRESS,
    XLS_POSTCODE,
    XLS_REMARK,
    XLS_FIELD_COUNT
};

// A spreadsheet to import contacts from: an Excel workbook (.xls through FreeXL, .xlsx through
// our own reader) or a CSV file. The first line of a sheet is its header and not a row; every
// value is text.
class CONTACTS_EXPORT CXLSSheet
{
public:
    CXLSSheet();
    virtual ~CXLSSheet() = default;

    // Sets the path and the kind of file; a workbook's sheets are listed and the first becomes
    // the current sheet. Succeeds when the workbook can be read, and always for other files.
    int Open(QString path);
    // The workbook's sheet names, each ending in "$"; null for other files.
    QStringList *GetSheetNames();
    // Reads all data rows of a workbook's sheet (or of the CSV file); 1 on success.
    int ReadSheet(QString sheet);
    // 0 when `sheet` is the current sheet already, 1 when it was read, -1 when it cannot be.
    int SelectSheet(QString sheet);
    bool IsWorkbook() const { return nFileKind == 1 || nFileKind == 2; }

    int nColumns = 0;
    // The sheet's header line, nColumns texts.
    QStringList lstHeader;
    // One list per data row, nColumns texts each.
    std::vector<QStringList> lstRows;
    // The column of each XLSField, -1 when none is assigned.
    int m_nColumn[XLS_FIELD_COUNT];
    QStringList lstSheets;
    // 1 ".xls", 2 "xlsx", 3 ".csv", 4 anything else.
    int nFileKind = 4;
    QString sPath;
    QString sSheet;
    // With nonzero, workbooks are reached as the one sheet "sheet1$", the name under which an
    // ODBC spreadsheet driver offers a workbook's first sheet.
    int bUseODBC = 0;

private:
    bool readWorkbookSheet(const QString &sheet, std::vector<QStringList> &records);
};
