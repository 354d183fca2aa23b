/*
 * Changes the current user's own password. OnOK checks the fields locally, in the order empty, too
 * weak, not repeated alike, wrong current password, and each failure returns with the dialog still
 * open. Then the MD5 form of the new password is sent through the server loop, and the login takes
 * it over only on success.
 */
#include "ChangePwd.h"

#include "client/admin/AccountStrings.h"
#include "client/session/CmdRequests.h"
#include "common/MD5.h"

CChangePwd::CChangePwd(IChangePwdView &view,
                       IAdminMessageSink &boxes,
                       ICurrentLogin &login,
                       std::function<QStringList()> further,
                       CServerLoop::Factory factory,
                       AdminTimings timings)
    : m_view(view)
    , m_login(login)
    , m_further(std::move(further))
    , m_frame(view, boxes, timings)
    , m_loop(m_frame, std::move(factory))
{}

// Gives -1 below 8 characters, else how many of the four character classes occur, 0 to 4. OnOK
// asks for at least 2 from accounts with remote access: "abcdefgh" gives 1 and is refused,
// "abcdefg1" gives 2 and passes.
int CChangePwd::CheckPasswordRule(const QString &password)
{
    if (password.size() < 8)
        return -1;
    // A character outside these and the ASCII letters and digits, such as a space, adds to the
    // length but to no class.
    static const QString kSymbols = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./");
    bool lower = false, upper = false, digit = false, symbol = false;
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            lower = true;
        else if (u >= u'A' && u <= u'Z')
            upper = true;
        else if (u >= u'0' && u <= u'9')
            digit = true;
        else if (kSymbols.contains(c))
            symbol = true;
    }
    return int(lower) + int(upper) + int(digit) + int(symbol);
}

void CChangePwd::OnOK()
{
    ChangePwdFields f = m_view.GetFields();
    if (f.current.isEmpty() || f.newPassword.isEmpty() || f.repeat.isEmpty()) {
        m_frame.Box(IDS_PWD_EMPTY, MB_ICONERROR);
        return;
    }
    // Before the comparison: a weak password is refused even when typed twice alike.
    if ((m_login.Permission() & kRemoteAccess) && CheckPasswordRule(f.newPassword) < 2) {
        m_frame.Box(IDS_OWN_REMOTE_PWD_RULE, MB_ICONERROR);
        m_view.SetFields(f);
        return;
    }
    if (f.newPassword != f.repeat) {
        m_frame.Box(IDS_PWD_MISMATCH, MB_ICONERROR);
        f.newPassword.clear();
        f.repeat.clear();
        m_view.SetFields(f);
        return;
    }
    // The login keeps the password in MD5String4 form, so the typed one is converted before
    // comparing; a mismatch sends nothing.
    if (MD5String4(f.current) != m_login.StoredPassword()) {
        m_frame.Box(IDS_PWD_WRONG, MB_ICONERROR);
        f.current.clear();
        m_view.SetFields(f);
        return;
    }
    const QString stored = MD5String4(f.newPassword);
    const std::optional<QString> request = CmdUserPwdRequest(m_login.UserName(), stored);
    if (request) {
        // The window keeps answering during the waits, so a second click on OK has to be blocked
        // until the loop ends.
        m_view.EnableControl(IDOK, false);
        const CServerLoop::Result result
            = m_loop.Run(CServerLoop::ServerList(m_further ? m_further() : QStringList()),
                         *request,
                         IDS_PWD_MODIFY_FAILED);
        // The login must change together with the server, or the next check of the current
        // password would compare with the old one.
        if (result.lastOk) {
            m_login.PasswordChanged(stored);
            m_frame.Box(IDS_PWD_CHANGED, MB_ICONINFORMATION);
        }
        m_view.EnableControl(IDOK, true);
    } else {
        // A user name that cannot stand in a tagged request: nothing is sent.
        m_frame.Box(IDS_PWD_MODIFY_FAILED, MB_ICONERROR);
    }
    // Reached after a failed request too: the dialog then closes with IDOK as well.
    m_view.EndDialog(IDOK);
}
