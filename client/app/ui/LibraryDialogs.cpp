/*
 * Makes the address book dialog for the logged-in account, filling in its owner window, account
 * and any waiting caller before returning it unshown.
 */
#include "LibraryDialogs.h"

#include "client/app/notify/CallerStrings.h"
#include "contacts/ui/ContactsDlg.h"

CLibraryDialogs::CLibraryDialogs(std::function<QString()> account)
    : m_account(std::move(account))
{}

QDialog *CLibraryDialogs::CreateContactsDialog(QWidget *parent, HWND owner)
{
    // A missing account function counts as nobody logged in, giving no dialog.
    const QString account = m_account ? m_account() : QString();
    if (account.isEmpty())
        return nullptr;
    auto *dlg = new CContactsDlg(parent);
    dlg->hNotifyWnd = owner;
    dlg->sUserName = account;
    // A clicked incoming-call toast left its caller here.
    CCallerStrings::Take(&dlg->sFaxNumber, &dlg->sNewAddress);
    static_assert(IAppDialogs::WM_CONTACTS_CLOSED == CAddressBook::kClosedNotice);
    return dlg;
}
