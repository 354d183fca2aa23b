/*
 * Shows and changes a server's public mail settings. OnInitDialog requests them as tagged text and
 * fills the fields, or closes the dialog when there is nothing to show; OnApply sends the edited
 * fields back. The password field opens with a placeholder at most, which PasswordValue turns into
 * an empty value on the way out.
 */
#include "PubSmtp.h"

#include "client/admin/AdminStrings.h"
#include "client/session/CmdRequests.h"
#include "client/session/LoginThread.h"
#include "platform/text/CrtInt.h"

CPubSmtp::CPubSmtp(IPubSmtpView &view,
                   ICommandConnection &connection,
                   IAdminMessageSink &boxes,
                   AdminTimings timings)
    : m_view(view)
    , m_connection(connection)
    , m_frame(view, boxes, timings)
{}

bool CPubSmtp::OnInitDialog()
{
    m_frame.PrepareMember(m_connection);
    // The server's version is not known yet, so the initial 2 gives limits of 60 and 30 until the
    // answer arrives.
    m_view.SetLimits(LimitA(m_version), LimitB(m_version));
    AdminReply reply = m_frame.Request(m_connection,
                                       CmdRequest(QStringLiteral("GET_PUB_SMTP_SETTING")),
                                       CAdminFrame::Wait::Plain,
                                       0);
    if (reply.status == AdminReply::SendFailed) {
        m_view.EndDialog(IDCANCEL);
        return false;
    }
    const QString text = reply.Text();
    if (!reply.Ok() || text.isEmpty()) {
        m_frame.Box(IDS_SMTP_GET_FAILED, MB_ICONERROR);
        m_view.EndDialog(IDCANCEL);
        return false;
    }
    PubSmtpFields f;
    f.server = CLoginThread::GetValue(text, QStringLiteral("SMTP_ADDR"));
    f.account = CLoginThread::GetValue(text, QStringLiteral("SMTP_USER"));
    f.from = CLoginThread::GetValue(text, QStringLiteral("EMAIL_ADDR_FROM"));
    // The password is not read from the reply; with an account present, the asterisks stand in for
    // it.
    if (!f.account.isEmpty())
        f.password = QString::fromUtf16(kPlaceholder);
    const QString ver = CLoginThread::GetValue(text, QStringLiteral("VER"));
    // Without VER the version stays as it was; 4 or more raises both limits to 128. The limits are
    // set again before the fields, so that the texts meet the right ones.
    if (!ver.isEmpty())
        m_version = CrtAtoI(ver);
    m_view.SetLimits(LimitA(m_version), LimitB(m_version));
    m_view.SetFields(f);
    return true;
}

// The asterisks are removed from a copy, for the test alone: "ab**" comes back whole, while
// "******" and an empty field both give an empty string.
QString CPubSmtp::PasswordValue(const QString &field)
{
    QString stripped = field;
    stripped.remove(QLatin1Char('*'));
    return stripped.isEmpty() ? QString() : field;
}

void CPubSmtp::OnApply()
{
    const PubSmtpFields f = m_view.GetFields();
    const std::optional<QString> request
        = CmdSetSmtpRequest(f.server, f.account, f.from, PasswordValue(f.password));
    if (!request) {
        // A value with "<" or ">" would break the tagged request: nothing is sent.
        m_frame.Box(IDS_SMTP_APPLY_FAILED, MB_ICONERROR);
        return;
    }
    const AdminReply reply = m_frame.Request(m_connection,
                                             *request,
                                             CAdminFrame::Wait::Sliced,
                                             IDS_SMTP_APPLY_FAILED,
                                             IPubSmtpView::kApply);
    if (reply.Ok())
        m_frame.Box(IDS_SMTP_APPLIED, MB_OK);
}

void CPubSmtp::OnDestroy()
{
    m_frame.Close(&m_connection);
}
