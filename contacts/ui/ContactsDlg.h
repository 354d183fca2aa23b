#pragma once

#include "contacts/AddressBook.h"
#include "contacts/ContactList.h"
#include "contacts/ContactsExport.h"
#include "platform/base/WinTypes.h"

#include <QDialog>
#include <QString>

#include <memory>

class CReportList;
class QComboBox;
class QPushButton;

// The address book of an account. The caller sets the account name (and, for the client, the
// window to tell when it closes, a fax number to open or create a contact for, the address of
// such a new contact and the store's bUseODBC), then shows it modeless or runs DoModal. When
// it closes it posts kClosedNotice (0, 0) to hNotifyWnd, once.
class CONTACTS_EXPORT CContactsDlg : public QDialog
{
public:
    // ui: the sub-dialogs; null for the dialog's own.
    explicit CContactsDlg(QWidget *parent = nullptr, IAddressBookUi *ui = nullptr);
    ~CContactsDlg() override;

    // IDOK or IDCANCEL.
    int DoModal();
    // Opens the store and fills the dialog; runs once, when the dialog first shows. 0 when the
    // dialog stays empty or is about to close.
    int OnInitDialog();

    CAddressBook &Book() { return *m_book; }
    // Shows the book's groups and rows again (after a command run from outside the buttons).
    void Render();
    // A number handed to the book while it is open (a caller to save, a fax's party): opens
    // its contact, or a new one pre-filled with the number and address, over the book. Before
    // the book is filled it is kept for that; a cancelled form leaves the book open.
    void OpenNumber(const QString &number, const QString &address);

    HWND hNotifyWnd = 0;
    QString sUserName;
    QString sFaxNumber;
    QString sNewAddress;
    CContactList contactList;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void command(void (CAddressBook::*handler)());
    void syncSelection();
    void updateCtrlsState();
    void OnDestroy();

    std::unique_ptr<IAddressBookUi> m_ownUi;
    std::unique_ptr<CAddressBook> m_book;
    QComboBox *m_cmbGroupsShow;
    QComboBox *m_cmbMoveTo;
    CReportList *m_lstContacts;
    QPushButton *m_btnModify;
    QPushButton *m_btnDelete;
    QPushButton *m_btnMove;
    bool m_initDone = false;
    bool m_bookOpen = false;
    bool m_destroyed = false;
    bool m_rendering = false;
};
