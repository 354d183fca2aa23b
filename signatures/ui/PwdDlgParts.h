#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

#include <functional>

class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QWidget;

// Pieces the password dialogs share.
class CPwdDlgParts
{
public:
    // A password-style single-line edit named by its control number.
    static QLineEdit *PasswordEdit(QWidget *parent, int id);
    // OK (default, "1") and Cancel ("2"); OK calls onOk, Cancel rejects.
    static QDialogButtonBox *Buttons(QDialog *dialog, const std::function<void()> &onOk);
    // A warning box of the library's string, captioned with its caption string.
    static void Warn(QWidget *owner, UINT id);
};
