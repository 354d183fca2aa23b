/*
 * Keeps the recipients text, the remark and a copy of the fax header while the bar is in use, and
 * turns them back into send parameters. SetParams fills in missing dial values and lifts the
 * remark out of the header; GetParams puts a shortened remark into a second copy, so the model
 * keeps the full text. The "To:" path depends on the client: with an account the picker runs at
 * once, otherwise the user is asked to log in, and a client started for that leaves the pick as a
 * pending action.
 */
#include "RecipientBarModel.h"

#include "viewer/core/FaxSendParams.h"

#include "platform/text/Utf16Field.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QStringView>

using namespace FaxHeaderField;

namespace {

// The icon argument may also carry a default button: the caller that adds MB_DEFBUTTON2 makes No
// the answer to Enter.
bool AskLogin(IRecipientBarHost &host, UINT icon)
{
    return MessageBox(host.MainWindow(),
                      LoadString(CRecipientBarModel::IDS_LOGIN_NOW),
                      LoadString(CRecipientBarModel::IDS_MESSAGE_CAPTION),
                      MB_YESNO | icon)
           == IDYES;
}

} // namespace

QString CRecipientBarModel::Separators()
{
    return QStringLiteral(";") + QChar(0x00A3) + QChar(0x00BB);
}

CRecipientBarModel::CRecipientBarModel() = default;

void CRecipientBarModel::SetParams(const FAX_HEADER &header, const QString &recipients)
{
    m_header = header;
    const int priority = CFaxSendParams::Int(m_header, Priority);
    if (priority < 1 || priority > 4)
        CFaxSendParams::SetInt(&m_header, Priority, 2);
    if (CFaxSendParams::Int(m_header, DialTotal) == 0)
        CFaxSendParams::SetInt(&m_header, DialTotal, 3);
    if (CFaxSendParams::Int(m_header, DialRetryTime) == 0)
        CFaxSendParams::SetInt(&m_header, DialRetryTime, 1);
    m_strRemark = ReadUtf16Field(m_header.bytes + Remark, RemarkText);
    m_strRecipients = recipients.left(MaxRecipients);
}

void CRecipientBarModel::GetParams(FAX_HEADER *header, QString *recipients) const
{
    FAX_HEADER out = m_header;
    QString remark = m_strRemark;
    // A remark of 130 units becomes 120 plus three dots, 123 in all; one of exactly 120 passes
    // unchanged.
    if (remark.size() > RemarkKept)
        remark = remark.left(RemarkKept) + QStringLiteral("...");
    WriteUtf16Field(out.bytes + Remark, RemarkText, remark);
    if (CFaxSendParams::Int(out, FaxQuality) == 0)
        CFaxSendParams::SetInt(&out, FaxQuality, 1);
    *header = out;
    *recipients = CFaxSendParams::Int(out, DialTotal) != 0 ? m_strRecipients : QString();
}

QString CRecipientBarModel::MergePicked(const QString &current, const QString &picked)
{
    // With " 100" as the current text and "200" picked, start stops at 1, the text becomes "100;"
    // and the result is "100;200". An empty or all-blank text gives just "200".
    qsizetype start = 0;
    while (start < current.size()
           && (current.at(start) == u' ' || current.at(start) == QChar(StrayBlank)))
        ++start;
    QString text = current.mid(start);
    if (!text.isEmpty() && !text.endsWith(u';'))
        text += u';';
    return text + picked;
}

void CRecipientBarModel::OnButtonContacts(IRecipientBarHost &host)
{
    QString account;
    if (host.ReadUserInfo(&account)) {
        if (!account.isEmpty()) {
            QString picked;
            if (host.PickRecipients(account, &picked))
                m_strRecipients = MergePicked(m_strRecipients, picked).left(MaxRecipients);
            return;
        }
        // The client runs but nobody has logged in: the client shows its login itself.
        if (AskLogin(host, MB_ICONWARNING | MB_DEFBUTTON2))
            host.StartClient(QString(), SW_SHOWNORMAL);
        return;
    }
    // No client: it is started with this window's handle and reports the login back, and the
    // picker runs then.
    if (!AskLogin(host, MB_ICONQUESTION))
        return;
    // The action is stored only after a successful start, so a failed one leaves nothing waiting.
    // The frame compares this exact text when the client reports the login.
    if (host.StartClient(QString::number(host.MainWindow()), SW_SHOWMINIMIZED))
        host.SetPendingClientAction(QStringLiteral("OnButtonContacts"));
}

QStringList CRecipientBarModel::ContactCandidates(IRecipientBarHost &host)
{
    QString account;
    if (!host.ReadUserInfo(&account) || account.isEmpty())
        return {};
    return host.LoadContacts(account);
}
