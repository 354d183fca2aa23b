#pragma once

#include <QString>

// The logged-in account as the account and password dialogs see it: its name, the stored form
// of its password (128 lower-case hexadecimal digits), the permission word of its login, and
// the change of its stored password after the servers took a new one. The client's own is
// CClientLogin; tests record the change.
class ICurrentLogin
{
public:
    virtual ~ICurrentLogin() = default;
    virtual QString UserName() const = 0;
    virtual QString StoredPassword() const = 0;
    // Bit 4 (16) is the remote-access permission.
    virtual int Permission() const = 0;
    // The servers took a new password: the session keeps it and the remembered login in
    // "login.dat" is rewritten with it.
    virtual void PasswordChanged(const QString &storedPassword) = 0;
};
