#pragma once

#include "contacts/ContactGroup.h"
#include "contacts/ContactsExport.h"

#include <QDialog>
#include <QString>

class CContactItem;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The details of one contact (template 5013): the sixteen fields, the display-order choices
// and the group. Load a contact, run it, and on IDOK save the fields back.
class CONTACTS_EXPORT CContactDetailsDlg : public QDialog
{
public:
    // groups: the caller's groups; without them the dialog cancels itself.
    CContactDetailsDlg(QWidget *parent, const CContactGroupList *groups);

    void Load(const CContactItem &item);
    void Save(CContactItem &item) const;
    // IDOK for Save, IDCANCEL.
    int DoModal();
    // Fills the group list and, for an empty display name, the display-order choices; false
    // when there is no group list.
    bool OnInitDialog();
    void OnOK();

    // Rebuilds the display-order choices from first name, last name and company.
    void UpdateDisplayOrder();

    int nGroupID = -1;
    QString sGroupName;

private:
    QLineEdit *edit(int id) const;
    QPlainTextEdit *text(int id) const;

    const CContactGroupList *m_groups;
    QComboBox *m_cmbFormat;
    QComboBox *m_cmbGroup;
};
