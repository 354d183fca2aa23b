#pragma once

#include "platform/base/WinTypes.h"

class QDialog;
class QWidget;

// The dialogs of other libraries that the client opens from its fax list: the address book
// and the signature library. Each comes with its library; until then none is made.
class IAppDialogs
{
public:
    // What the address-book dialog posts to the owner window handed to it when it closes, so
    // that the list reloads the contacts.
    static constexpr UINT WM_CONTACTS_CLOSED = WM_USER + 901;

    virtual ~IAppDialogs() = default;
    // A new dialog, or null when there is none. The caller owns it.
    virtual QDialog *CreateContactsDialog(QWidget *parent, HWND owner) = 0;
    virtual QDialog *CreateSignatureDialog(QWidget *parent) = 0;
};
