#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/CurrentLogin.h"
#include "client/admin/ServerLoop.h"

#include <QString>
#include <QStringList>

#include <functional>

// The three texts of the change-password dialog.
struct ChangePwdFields
{
    QString current;
    QString newPassword;
    QString repeat;
};

class IChangePwdView : public IAdminView
{
public:
    static constexpr int kCurrent = 1139;
    static constexpr int kNew = 1168;
    static constexpr int kRepeat = 1169;

    virtual ChangePwdFields GetFields() const = 0;
    virtual void SetFields(const ChangePwdFields &fields) = 0;
};

// The logged-in user's change of the own password: the three texts checked, then
// USER_PWD_MODIFY with the new password's stored form to every server of the server list.
// Only the last server's success keeps the new password in the session and "login.dat"; the
// dialog closes after the loop whatever the servers said.
class CChangePwd
{
public:
    // further: the further servers' addresses, read when OK is pressed.
    CChangePwd(IChangePwdView &view,
               IAdminMessageSink &boxes,
               ICurrentLogin &login,
               std::function<QStringList()> further,
               CServerLoop::Factory factory = nullptr,
               AdminTimings timings = AdminTimings());

    void OnOK();

    // The password rule of the account dialogs: -1 for fewer than 8 characters, else how many
    // of the four classes (lower-case and upper-case ASCII letters, digits, the 32 symbols)
    // the text has a character of. Other characters (a space, an accented letter) count for
    // the length only. Callers accept 2 or more.
    static int CheckPasswordRule(const QString &password);
    // Permission bit of remote access.
    static constexpr int kRemoteAccess = 16;

private:
    IChangePwdView &m_view;
    ICurrentLogin &m_login;
    std::function<QStringList()> m_further;
    CAdminFrame m_frame;
    CServerLoop m_loop;
};
