/*
 * Lists the server's user accounts, loads the chosen one into a form and sends additions, changes
 * and deletions. OnInitDialog asks for the list, OnMessage receives it, and FillList selects the
 * first name and has LoadSelected fetch that account into m_fields. m_names and m_selected mirror
 * the list on screen, and an empty name at m_selected marks an account being added. OnApply and
 * OnDelete send through m_loop and take a change over only when its result reports lastOk. Once
 * m_closed is set, OnMessage handles nothing more.
 */
#include "UserAccounts.h"

#include "client/admin/AccountStrings.h"
#include "client/admin/AdminStrings.h"
#include "client/admin/ChangePwd.h"
#include "client/session/CmdRequests.h"
#include "client/session/LoginThread.h"
#include "client/session/SendCmdThread.h"
#include "common/MD5.h"
#include "platform/text/CrtInt.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

namespace {

// Compared with regard to case. This account cannot be deleted, and its extension sets the length
// for the others.
const QString kAdmin = QStringLiteral("admin");

// LoadSelected puts kPlaceholder into a password field instead of a real password, so a field that
// still holds it was not edited.
bool IsPlaceholder(const QString &text)
{
    return text == QStringView(CUserAccounts::kPlaceholder);
}

} // namespace

CUserAccounts::CUserAccounts(IUserAccountsView &view,
                             ICommandConnection &connection,
                             IAdminMessageSink &boxes,
                             ICurrentLogin &login,
                             std::function<QStringList()> further,
                             CServerLoop::Factory factory,
                             AdminTimings timings)
    : m_view(view)
    , m_connection(connection)
    , m_login(login)
    , m_further(std::move(further))
    , m_frame(view, boxes, timings)
    , m_loop(m_frame, std::move(factory))
{}

void CUserAccounts::OnInitDialog()
{
    m_frame.PrepareMember(m_connection);
    // Limits for version 1 apply until the list message brings the server's version.
    m_view.SetLimits(LimitA(1), LimitB(1), LimitC(1));
    m_view.SetReadOnly(IUserAccountsView::kName, true);
    m_view.ShowSynchronizing(true);
    // Not waited for: the list comes back as WM_USER_LIST_READY.
    if (!m_connection.SendCmd(CmdRequest(QStringLiteral("GET_USER_LIST"))))
        m_frame.Box(IDS_USER_LIST_FAILED, MB_ICONERROR);
    SetNormalMode();
}

bool CUserAccounts::OnMessage(MSG &msg)
{
    if (m_closed)
        return false;
    switch (msg.message) {
    case WM_USER_LIST_READY: {
        const std::unique_ptr<QStringList> names = msg.payload.Take<QStringList>();
        // wParam is the version that sets the field limits; 0 counts as a failure, as does a
        // message without names.
        if (msg.wParam == 0 || !names) {
            m_frame.Box(IDS_USER_LIST_FAILED, MB_ICONERROR);
            m_closed = true;
            m_view.EndDialog(IDCANCEL);
            return true;
        }
        FillList(int(msg.wParam), *names);
        return true;
    }
    case WM_CMD_NETWORK_DATA:
        // The server refused GET_USER_LIST: without a list there is nothing to administer.
        m_frame.Box(IDS_USER_LIST_FAILED, MB_ICONERROR);
        m_closed = true;
        m_view.EndDialog(IDCANCEL);
        return true;
    case WM_CMD_NO_REPLY:
    case WM_LOGIN_THREAD_LOST:
        // Set when LoadSelected's request ended without a reply. The report that follows belongs
        // to that wait and must not close the dialog.
        if (m_droppedByWait)
            return true; // the next request starts the connection again
        // A lost connection ends the dialog without a box, as IDOK; a missing reply is reported
        // first and ends it as IDCANCEL.
        if (msg.message == WM_LOGIN_THREAD_LOST) {
            m_closed = true;
            m_view.EndDialog(IDOK);
            return true;
        }
        m_frame.Box(IDS_SEND_CMD_FAILED, MB_ICONERROR);
        m_closed = true;
        m_view.EndDialog(IDCANCEL);
        return true;
    default:
        return false;
    }
}

void CUserAccounts::FillList(int version, const QStringList &names)
{
    m_view.SetLimits(LimitA(version), LimitB(version), LimitC(version));
    m_names = names;
    m_selected = m_names.isEmpty() ? -1 : 0;
    ShowList();
    LoadSelected();
    m_view.ShowSynchronizing(false);
}

// Empty both when nothing is selected and for the blank entry that OnAdd appends. LoadSelected
// sends no request for it, and OnApply takes it as a new account.
QString CUserAccounts::SelectedName() const
{
    return m_selected >= 0 && m_selected < m_names.size() ? m_names[m_selected] : QString();
}

void CUserAccounts::ShowList()
{
    m_view.ShowNames(m_names, m_selected);
}

void CUserAccounts::OnSelChange(int index)
{
    if (index < 0 || index >= m_names.size())
        return;
    m_selected = index;
    LoadSelected();
}

void CUserAccounts::LoadSelected()
{
    const QString name = SelectedName();
    if (!name.isEmpty()) {
        const std::optional<QString> request = CmdUserRequest(QStringLiteral("GET_USER_INFO"), name);
        AdminReply reply;
        if (request) {
            m_droppedByWait = false;
            reply = m_frame.Request(m_connection,
                                    *request,
                                    CAdminFrame::Wait::Sliced,
                                    IDS_USER_INFO_FAILED);
            m_droppedByWait = reply.status == AdminReply::NoReply;
        } else {
            m_frame.Box(IDS_USER_INFO_FAILED, MB_ICONERROR);
        }
        const QString text = reply.Text();
        if (reply.Ok() && !text.isEmpty()) {
            const auto value = [&text](const char *tag) {
                return CLoginThread::GetValue(text, QLatin1String(tag));
            };
            m_fields.name = value("USER_NAME");
            m_fields.extension = value("EXT_NUM");
            m_fields.smtpServer = value("SMTP_ADDR");
            m_fields.smtpAccount = value("SMTP_USER");
            m_fields.emailFrom = value("EMAIL_FROM");
            m_fields.emailTo = value("EMAIL_TO");
            // EMAIL_OPT packs two settings: the bit of value 4 is the choice of mail server, the
            // rest the forward mode. 6 gives forwardIndex 2 and smtpChoice 1; OnApply puts them
            // together again.
            const int option = CrtStrToL(value("EMAIL_OPT"), 10);
            m_fields.forwardIndex = option & ~4;
            m_fields.smtpChoice = (option & 4) ? 1 : 0;
            m_fields.permission = CrtStrToL(value("PERMISSION"), 10) & 63;
            // Keeps the right as the server has it, whatever is ticked later, so that OnApply can
            // tell a newly given remote access from an existing one.
            m_remoteLoaded = (m_fields.permission & CChangePwd::kRemoteAccess) != 0;
            m_fields.smtpPassword
                = m_fields.smtpServer.isEmpty() ? QString() : QString::fromUtf16(kPlaceholder);
            m_fields.password = m_fields.name.isEmpty() ? QString()
                                                        : QString::fromUtf16(kPlaceholder);
            ApplyForwardRule();
            Refresh();
        }
    }
    const bool admin = name == kAdmin;
    // OnApply holds the other accounts to this length.
    if (admin)
        m_adminExtLen = int(m_fields.extension.size());
    // The admin's own rights cannot be changed here; for other names, and for a new account, the
    // boxes are enabled again.
    for (int id : {IUserAccountsView::kAdminister,
                   IUserAccountsView::kDistribute,
                   IUserAccountsView::kSend,
                   IUserAccountsView::kRemote})
        m_view.EnableControl(id, !admin);
    // The admin's password can be typed only by someone logged in as admin.
    m_view.SetReadOnly(IUserAccountsView::kPassword, admin && m_login.UserName() != kAdmin);
}

// Works from m_fields, so callers store the new choice there first. Forward mode 0 disables all
// the mail controls; any other mode enables the server choice and the recipient, and the private
// server's fields only with smtpChoice 1.
void CUserAccounts::ApplyForwardRule()
{
    const bool forward = m_fields.forwardIndex != 0;
    const bool own = forward && m_fields.smtpChoice == 1;
    m_view.EnableControl(IUserAccountsView::kPublicSmtp, forward);
    m_view.EnableControl(IUserAccountsView::kPrivateSmtp, forward);
    m_view.EnableControl(IUserAccountsView::kEmailTo, forward);
    for (int id : {IUserAccountsView::kSmtpServer,
                   IUserAccountsView::kSmtpAccount,
                   IUserAccountsView::kSmtpPassword,
                   IUserAccountsView::kEmailFrom})
        m_view.EnableControl(id, own);
}

void CUserAccounts::OnForwardModeChange(int index)
{
    m_fields.forwardIndex = index;
    ApplyForwardRule();
}

void CUserAccounts::OnSmtpChoice(int choice)
{
    m_fields.smtpChoice = choice;
    ApplyForwardRule();
    // Comes after the rule has been applied, since a disabled field cannot take the focus.
    if (choice == 1)
        m_view.FocusControl(IUserAccountsView::kSmtpServer);
}

// Takes back the captions OnAdd sets, where Delete reads Cancel and Apply reads OK. The buttons
// stay the same, so OnDelete looks at m_adding to know which meaning applies.
void CUserAccounts::SetNormalMode()
{
    m_view.SetControlText(IUserAccountsView::kAdd, LoadString(IDS_BTN_ADD_USER));
    m_view.SetControlText(IUserAccountsView::kDelete, LoadString(IDS_BTN_DELETE_USER));
    m_view.SetControlText(IUserAccountsView::kApply, LoadString(IDS_BTN_APPLY));
}

void CUserAccounts::OnAdd()
{
    // A second call would append another blank entry.
    if (m_adding)
        return;
    UserAccountFields f;
    f.forwardIndex = 0;
    f.smtpChoice = 0;
    f.permission = 4 | 8; // Send and Receive
    m_fields = f;
    // The new account has loaded nothing: remote access needs a new password.
    m_remoteLoaded = false;
    m_adding = true;
    m_names.append(QString());
    m_selected = int(m_names.size()) - 1;
    ShowList();
    Refresh();
    m_view.SetReadOnly(IUserAccountsView::kName, false);
    m_view.FocusControl(IUserAccountsView::kName);
    // The selection has to stay on the blank entry: OnApply writes the new name at m_selected, and
    // OnDelete removes the entry there.
    m_view.EnableControl(IUserAccountsView::kList, false);
    m_view.EnableControl(IUserAccountsView::kAdd, false);
    ApplyForwardRule();
    m_view.SetControlText(IUserAccountsView::kDelete, LoadString(IDS_BTN_CANCEL));
    m_view.SetControlText(IUserAccountsView::kApply, LoadString(IDS_BTN_OK));
    // Sends nothing, as the name is empty. It is called for its last part, which unlocks the
    // rights and the password field if the admin was selected before.
    LoadSelected();
}

void CUserAccounts::OnApply()
{
    // The name from the list, not from the form, decides between adding and modifying.
    const QString mode = SelectedName();
    const bool isNew = mode.isEmpty();
    m_fields = m_view.GetFields();
    const UserAccountFields &f = m_fields;
    if (f.name.isEmpty() || f.extension.isEmpty()) {
        m_frame.Box(IDS_USER_EMPTY, MB_ICONWARNING);
        return;
    }
    // If the admin's extension has 3 characters, an account with 4 is refused. The admin itself is
    // exempt and may change the length, within the checks below.
    if (f.extension.size() != m_adminExtLen && mode != kAdmin) {
        m_frame.Box(wformat(LoadString(IDS_EXT_LENGTH), m_adminExtLen), MB_ICONWARNING);
        return;
    }
    if (f.extension.size() < 2) {
        m_frame.Box(IDS_EXT_TOO_SHORT, MB_ICONWARNING);
        return;
    }
    // Other accounts were held to the longer extension, so the admin's may shrink only while it is
    // the sole account.
    if (mode == kAdmin && f.extension.size() < m_adminExtLen && m_names.size() > 1) {
        m_frame.Box(IDS_ADMIN_EXT_SHORTER, MB_ICONWARNING);
        return;
    }
    const bool pwdUnchanged = f.password.isEmpty() || IsPlaceholder(f.password);
    // A new password for remote access must reach level 2 of CheckPasswordRule. An unchanged one
    // cannot be checked here, as its text is not known, so it passes only if the account already
    // had remote access when loaded.
    if (f.permission & CChangePwd::kRemoteAccess) {
        if (!pwdUnchanged && CChangePwd::CheckPasswordRule(f.password) < 2) {
            m_frame.Box(IDS_REMOTE_PWD_RULE, MB_ICONERROR);
            Refresh();
            return;
        }
        if (pwdUnchanged && !m_remoteLoaded) {
            m_frame.Box(IDS_REMOTE_PWD_RESET, MB_ICONERROR);
            Refresh();
            return;
        }
    }
    CMD_USER_FIELDS request;
    request.user = f.name;
    // A typed password goes out as the result of MD5String4; an unchanged one goes out empty.
    request.password = pwdUnchanged ? QString() : MD5String4(f.password);
    request.extension = f.extension;
    request.permission = f.permission;
    // The reverse of the split in LoadSelected: mode 2 with the private server gives 6. An index
    // of -1 counts as 0.
    request.emailOption = std::max(f.forwardIndex, 0) + (f.smtpChoice == 1 ? 4 : 0);
    request.smtpAddr = f.smtpServer;
    request.smtpUser = f.smtpAccount;
    request.smtpPwd = IsPlaceholder(f.smtpPassword) ? QString() : f.smtpPassword;
    request.emailFrom = f.emailFrom;
    request.emailTo = f.emailTo;
    const UINT failText = isNew ? IDS_ADD_USER_FAILED : IDS_MODIFY_USER_FAILED;
    const std::optional<QString> text = CmdUserFieldsRequest(isNew ? QStringLiteral("ADD_USER")
                                                                   : QStringLiteral("MODIFY_USER"),
                                                             request);
    if (!text) {
        // A value with "<" or ">" would break the tagged request: nothing is sent.
        m_frame.Box(failText, MB_ICONERROR);
        return;
    }
    // Disabled during the run so that a second click cannot send the request again; enabled
    // afterwards whatever the result.
    m_view.EnableControl(IUserAccountsView::kApply, false);
    const CServerLoop::Result result
        = m_loop.Run(CServerLoop::ServerList(m_further ? m_further() : QStringList()),
                     *text,
                     failText);
    if (result.lastOk) {
        // After a failed ADD_USER none of this runs: the blank entry and m_adding stay, so the
        // user can correct the form and try again, or cancel.
        if (isNew) {
            m_names[m_selected] = f.name;
            m_adding = false;
            ShowList();
            SetNormalMode();
            m_view.EnableControl(IUserAccountsView::kList, true);
            m_view.EnableControl(IUserAccountsView::kAdd, true);
            m_view.SetReadOnly(IUserAccountsView::kName, true);
        } else {
            // Someone who changed their own password is still logged in with the old one, so the
            // login is given the new value in the form that was sent.
            if (!request.password.isEmpty() && f.name == m_login.UserName())
                m_login.PasswordChanged(request.password);
            if (f.name == kAdmin)
                m_adminExtLen = int(f.extension.size());
            m_frame.Box(IDS_USER_MODIFIED, MB_ICONINFORMATION);
        }
    }
    m_view.EnableControl(IUserAccountsView::kApply, true);
}

void CUserAccounts::OnDelete()
{
    if (m_adding) {
        // Cancel of the new account.
        m_names.removeAt(m_selected);
        m_selected = m_names.isEmpty() ? -1 : 0;
        m_adding = false;
        ShowList();
        m_view.SetReadOnly(IUserAccountsView::kName, true);
        SetNormalMode();
        m_view.EnableControl(IUserAccountsView::kList, true);
        m_view.EnableControl(IUserAccountsView::kAdd, true);
        // Replaces the abandoned entries with the first account's data and sets the locks that go
        // with it.
        LoadSelected();
        return;
    }
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    if (name == kAdmin) {
        m_frame.Box(IDS_ADMIN_NO_DELETE, MB_ICONWARNING);
        return;
    }
    if (m_frame.Box(wformat(LoadString(IDS_DELETE_USER_ASK), name),
                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
        == IDNO)
        return;
    const std::optional<QString> text = CmdUserRequest(QStringLiteral("DELETE_USER"), name);
    if (!text) {
        m_frame.Box(IDS_DELETE_USER_FAILED, MB_ICONERROR);
        return;
    }
    const CServerLoop::Result result
        = m_loop.Run(CServerLoop::ServerList(m_further ? m_further() : QStringList()),
                     *text,
                     IDS_DELETE_USER_FAILED);
    // A failed deletion leaves the list and the selection as they were.
    if (!result.lastOk)
        return;
    m_names.removeAt(m_selected);
    // Deleting the last of three accounts moves the selection from 2 to 1, and an emptied list
    // gives -1. Elsewhere the index stays and now names the next account.
    if (m_selected >= m_names.size())
        m_selected = int(m_names.size()) - 1;
    ShowList();
    LoadSelected();
}

void CUserAccounts::OnDestroy()
{
    // Set before the connection is closed, so that OnMessage turns away reports still on their
    // way.
    m_closed = true;
    m_frame.Close(&m_connection);
}
