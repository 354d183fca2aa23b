#pragma once

#include "contacts/ContactGroup.h"
#include "contacts/ContactsExport.h"
#include "contacts/ImportColumns.h"

#include <QDialog>
#include <QString>

class CXLSSheet;
class QComboBox;
class QTabBar;
class QTableWidget;

// Import Contacts (template 5053): a preview of the sheet, one tab per sheet of a workbook; each
// column's header shows the file's header line above the contact field the column goes to,
// pre-selected where the file's header names one; a click on it assigns the column a contact
// field from menu 5066. On OK the
// sheet carries the column of every field, and GroupId/GroupName name the target group.
class CONTACTS_EXPORT CImportContactsDlg : public QDialog
{
public:
    CImportContactsDlg(QWidget *parent, CXLSSheet &sheet, const CContactGroupList &groups);

    // The column's field by a menu command (what the header menu does).
    void ChooseField(int column, int command);
    // Reads another sheet of the workbook and shows it.
    void OnSelchangeTab(int index);
    void OnOK();

    const CImportColumns &Columns() const { return m_columns; }
    int GroupId() const { return m_groupId; }
    QString GroupName() const { return m_groupName; }

private:
    void fillPreview();
    void headerClicked(int column);
    QString headerText(int column) const;

    CXLSSheet &m_sheet;
    CImportColumns m_columns;
    QTabBar *m_tabs;
    QTableWidget *m_preview;
    QComboBox *m_cmbGroup;
    int m_groupId = -1;
    QString m_groupName;
};
