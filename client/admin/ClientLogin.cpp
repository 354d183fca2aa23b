/*
 * Passes the account dialogs' questions straight to the process-wide ClientContext and keeps no
 * copy, so each call sees the session's present state.
 */
#include "ClientLogin.h"

#include "client/core/ClientContext.h"
#include "client/session/LoginHistory.h"

QString CClientLogin::UserName() const
{
    return ClientContext::Instance().CurrentUserName();
}

QString CClientLogin::StoredPassword() const
{
    return ClientContext::Instance().CurrentPassword();
}

int CClientLogin::Permission() const
{
    return ClientContext::Instance().Permission();
}

void CClientLogin::PasswordChanged(const QString &storedPassword)
{
    ClientContext &context = ClientContext::Instance();
    context.SetCurrentPassword(storedPassword);
    // The file name is appended directly, so ProgramFolder() has to end in a path separator.
    CLoginHistory::UpdateLoginFile(context.ProgramFolder() + QStringLiteral("login.dat"),
                                   context.CurrentUserName(),
                                   storedPassword);
}
