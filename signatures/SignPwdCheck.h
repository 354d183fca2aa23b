#pragma once

#include "VessikExport.h"

#include "platform/base/WinTypes.h"

#include <QString>

// What the password dialogs do with their fields on OK: close, or show a message (a string id
// of the library) and move the focus to a control (its number, 0 to leave it where it is).
struct SignPwdVerdict
{
    UINT message = 0; // 0: the fields are accepted
    int focus = 0;
    bool Accepted() const { return message == 0; }
};

// The rules of the password dialogs, apart from their widgets. A password has no length limit
// and no character rule beyond being nonempty.
class VESSIK_EXPORT CSignPwdCheck
{
public:
    static constexpr UINT IDS_ENTER_PASSWORD = 60003;
    static constexpr UINT IDS_PASSWORD_EMPTY = 60005;
    static constexpr UINT IDS_PASSWORD_MISMATCH = 60006;
    static constexpr int IDC_EDIT_PASSWORD = 6006;
    static constexpr int IDC_EDIT_CONFIRM = 6007;

    static SignPwdVerdict Password(const QString &password);
    static SignPwdVerdict ChangePassword(const QString &password, const QString &confirm);
};
