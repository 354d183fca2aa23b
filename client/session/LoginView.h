#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

// What the login dialog shows and what the user typed into it, as the login controller sees
// them. Every call comes on the thread of the user interface.
class ILoginView
{
public:
    struct Form
    {
        QString server;
        QString user;
        QString passwordText; // "******" while a remembered password stands in the edit
        bool offline = false;
        bool remember = false;
    };

    virtual ~ILoginView() = default;
    virtual Form GetForm() const = 0;
    // A message box of the string id, captioned "Orvane Message" (10003).
    virtual void ShowMessage(UINT id, UINT icon) = 0;
    // The controls a login locks while it runs.
    virtual void EnableControls(bool enable) = 0;
    virtual void FocusServer() = 0;
    // Focus on the password edit with its text selected, for typing it again.
    virtual void SelectPassword() = 0;
    // The login is done (online or offline): the dialog ends with IDOK.
    virtual void LoginDone() = 0;
};
