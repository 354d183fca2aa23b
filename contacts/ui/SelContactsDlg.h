#pragma once

#include "contacts/ContactList.h"
#include "contacts/ContactsExport.h"
#include "contacts/SelContactsModel.h"

#include <QDialog>
#include <QString>

#include <functional>

class CReportList;
class QComboBox;
class QPushButton;

// Select Recipients (template 5016): the account's contacts and the server's internal users on
// the left, the chosen recipients on the right. The caller sets sUserName, runs DoModal and on
// IDOK takes sRecipients ("name <number>;" per recipient).
class CONTACTS_EXPORT CSelContactsDlg : public QDialog
{
public:
    explicit CSelContactsDlg(QWidget *parent = nullptr);
    ~CSelContactsDlg() override;

    // IDOK or IDCANCEL.
    int DoModal();
    // Opens the store and fills the lists; 0 when they stay empty.
    int OnInitDialog();
    void OnOK();
    void OnButtonEditContacts();

    CSelContactsModel &Model() { return m_model; }
    // Shows the model's filter, rows and selections.
    void Render();

    // Runs the address book on the account; the address book itself unless a test sets another.
    std::function<void()> editContacts;

    QString sRecipients;
    QString sUserName;
    CContactList contactList;
    QString sDBPath;

private:
    void command(void (CSelContactsModel::*handler)());
    void syncSelection();
    void updateBtnsState();

    CSelContactsModel m_model;
    CReportList *m_lstContacts;
    CReportList *m_lstRecipients;
    QComboBox *m_cmbGroups;
    QPushButton *m_btnAdd;
    QPushButton *m_btnAddAll;
    QPushButton *m_btnRemove;
    QPushButton *m_btnRemoveAll;
    bool m_rendering = false;
};
