/*
 * Turns the password fields into a verdict, stopping at the first rule that fails.
 */
#include "SignPwdCheck.h"

SignPwdVerdict CSignPwdCheck::Password(const QString &password)
{
    if (password.isEmpty())
        return {IDS_ENTER_PASSWORD, IDC_EDIT_PASSWORD};
    return {};
}

SignPwdVerdict CSignPwdCheck::ChangePassword(const QString &password, const QString &confirm)
{
    if (password.isEmpty())
        return {IDS_PASSWORD_EMPTY, IDC_EDIT_PASSWORD};
    if (confirm.isEmpty())
        return {IDS_PASSWORD_EMPTY, IDC_EDIT_CONFIRM};
    // Compared only once both are filled, so an empty confirmation reports emptiness, not a
    // mismatch.
    if (password != confirm)
        return {IDS_PASSWORD_MISMATCH, 0};
    return {};
}
