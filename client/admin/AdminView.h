#pragma once

#include "platform/base/WinTypes.h"

// What every administration dialog's controller asks of its window. The Qt dialogs implement
// it; tests implement it with a recorder.
class IAdminView
{
public:
    virtual ~IAdminView() = default;
    // The dialog's window handle: the owner of its connection (replies come to it as posted
    // messages) and of its message boxes. 0 in tests that post nothing.
    virtual HWND Handle() const = 0;
    // Enables or disables the control with this id (a button).
    virtual void EnableControl(int id, bool enable) = 0;
    // Ends the dialog with IDOK or IDCANCEL.
    virtual void EndDialog(int result) = 0;
};
