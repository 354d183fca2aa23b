#pragma once

#include "AppDialogs.h"

#include <QString>

#include <functional>

// The dialogs of the libraries installed beside the client: the address book of the account
// that is logged in. The signature library's dialog is not offered here yet.
class CLibraryDialogs : public IAppDialogs
{
public:
    // account: the name of the account logged in now (empty: none).
    explicit CLibraryDialogs(std::function<QString()> account);

    QDialog *CreateContactsDialog(QWidget *parent, HWND owner) override;
    QDialog *CreateSignatureDialog(QWidget *) override { return nullptr; }

private:
    std::function<QString()> m_account;
};
