/*
 * Moves an account's mail options between editable fields and the server's requests and replies.
 * Load asks one server and fills the fields through ParseUserInfo; Save builds a single request
 * from them and sends it to each server within one batch. Neither calls Validate, so a caller that
 * wants the fields checked must do so before Save.
 */
#include "EmailForwardOptions.h"

#include "CommandWaiter.h"
#include "FaxCommandIds.h"

#include "client/session/CmdRequests.h"
#include "client/session/LoginThread.h"
#include "platform/text/CrtInt.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

using namespace FaxCommandIds;

namespace {

constexpr UINT IDS_PORT_RANGE = 53891;

QString Value(const QString &reply, const char *tag)
{
    return CLoginThread::GetValue(reply, QString::fromLatin1(tag));
}

} // namespace

CEmailForwardOptions::Limits CEmailForwardOptions::FieldLimits() const
{
    if (version < 4)
        return {60, 60, 60, 30, 30};
    return {128, 254, 128, 128, 128};
}

void CEmailForwardOptions::SetEmailOpt(int value)
{
    // The bit of value 4 is split off and the rest is the index: 6 gives ownSmtp with forwarding
    // 2. A rest outside 0 to 2 falls back to 0 and leaves ownSmtp as read, so 7 gives ownSmtp with
    // forwarding 0.
    ownSmtp = (value & 4) != 0;
    forwarding = value & ~4;
    if (forwarding < 0 || forwarding > 2)
        forwarding = 0;
}

void CEmailForwardOptions::ParseUserInfo(const QString &reply)
{
    const QString ver = Value(reply, "VER");
    version = ver.isEmpty() ? 1 : CrtAtoI(ver);
    smtp = SmtpAddress::Parse(Value(reply, "SMTP_ADDR"));
    smtpUser = Value(reply, "SMTP_USER");
    emailFrom = Value(reply, "EMAIL_FROM");
    emailTo = Value(reply, "EMAIL_TO");
    SetEmailOpt(CrtAtoI(Value(reply, "EMAIL_OPT")));
    // No password is read from the reply: a user name alone brings up the placeholder, which Save
    // recognises and sends as an empty field.
    smtpPassword = smtpUser.isEmpty() ? QString() : QString::fromUtf16(kPasswordPlaceholder);
}

unsigned CEmailForwardOptions::Load(ICommandWaiter &waiter,
                                    const QString &server,
                                    const QString &userName)
{
    const auto request = CmdUserRequest(u"GET_USER_INFO"_qs, userName);
    if (!request)
        return IDS_GET_USER_INFO_FAILED;
    const CmdReply reply = waiter.SendAndWait(server, *request);
    if (reply.kind == CmdReply::SendFailed)
        return IDS_SEND_COMMAND_FAILED;
    // An answer without text counts as a failure too, and the fields keep their earlier values
    // because parsing is not reached.
    if (!reply.answered() || reply.text.isEmpty())
        return IDS_GET_USER_INFO_FAILED;
    ParseUserInfo(reply.text);
    return 0;
}

QString CEmailForwardOptions::Validate() const
{
    // The server name is checked even while forwarding is off, unlike the port, which counts only
    // when it can be edited.
    if (smtp.server.contains(u':') || smtp.server.contains(u'#'))
        return wformat(LoadString(IDS_INVALID_CHAR), u":#"_qs);
    if (PortEnabled() && (smtp.port < kMinPort || smtp.port > kMaxPort))
        return wformat(LoadString(IDS_PORT_RANGE), kMinPort, kMaxPort);
    return QString();
}

QStringList CEmailForwardOptions::Save(ICommandWaiter &waiter,
                                       const std::vector<QString> &servers,
                                       const QString &userName) const
{
    CMD_USER_FIELDS f;
    f.user = userName;
    f.emailOption = EmailOpt();
    f.smtpAddr = smtp.Build();
    f.smtpUser = smtpUser;
    // The placeholder keeps the stored password: the server takes an empty one as "unchanged".
    f.smtpPwd = smtpPassword == QStringView(kPasswordPlaceholder) ? QString() : smtpPassword;
    f.emailFrom = emailFrom;
    f.emailTo = emailTo;
    const auto request = CmdUserMailRequest(f);
    QStringList failures;
    const CCommandBatch batch(&waiter);
    // Every server gets its request, whatever the ones before answered.
    for (const QString &server : servers) {
        // A request that could not be built becomes a default reply, which is NoReply, so each
        // server then adds the "not confirmed" message. The same happens to servers left out after
        // the user gives up within the batch.
        const CmdReply reply = request ? waiter.SendAndWait(server, *request) : CmdReply{};
        if (reply.kind == CmdReply::SendFailed)
            failures << LoadString(IDS_SEND_COMMAND_FAILED);
        else if (!reply.answered() || reply.code != -1)
            failures << LoadString(IDS_MODIFY_USER_FAILED);
    }
    return failures;
}
