#pragma once

#include "client/admin/CurrentLogin.h"

// The client's logged-in account (ClientContext) and its remembered login in the program
// folder's "login.dat".
class CClientLogin : public ICurrentLogin
{
public:
    QString UserName() const override;
    QString StoredPassword() const override;
    int Permission() const override;
    void PasswordChanged(const QString &storedPassword) override;
};
