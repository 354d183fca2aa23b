#pragma once

#include "SmtpAddress.h"

#include <QString>
#include <QStringList>

#include <vector>

class ICommandWaiter;

// The account's fax-to-e-mail options without their dialog: read with GET_USER_INFO from the
// main server, written with MODIFY_USER to every server the account is bound to, the field
// limits of the server's version and which fields can be edited.
class CEmailForwardOptions
{
public:
    // Forwarding: 0 never, 1 when the user is offline, 2 always.
    int forwarding = 0;
    // The account's own SMTP server instead of the server's public one.
    bool ownSmtp = false;
    QString emailFrom;
    QString emailTo;
    SmtpAddress smtp;
    QString smtpUser;
    QString smtpPassword;
    // The server's version (VER; 1 when absent).
    int version = 1;

    // The password edit's text while the server keeps the stored password.
    static constexpr const char16_t *kPasswordPlaceholder = u"******";

    struct Limits
    {
        int emailFrom, emailTo, server, user, password;
    };
    Limits FieldLimits() const;
    bool ChoiceEnabled() const { return forwarding != 0; }
    bool SmtpEnabled() const { return forwarding != 0 && ownSmtp; }
    bool PortEnabled() const { return SmtpEnabled() && version >= 3; }
    // EMAIL_OPT: the forwarding index, plus 4 for the own SMTP server.
    int EmailOpt() const { return forwarding + (ownSmtp ? 4 : 0); }
    void SetEmailOpt(int value);

    // The GET_USER_INFO reply into the fields.
    void ParseUserInfo(const QString &reply);
    // Reads the options; 0, or the id of the message to show (send failed, no information).
    unsigned Load(ICommandWaiter &waiter, const QString &server, const QString &userName);
    // The message that refuses the fields as typed; empty when they can be sent.
    QString Validate() const;
    // Sends them to every server. The messages of the servers that did not confirm (send
    // failed, no confirmation), in server order; empty when every server confirmed.
    QStringList Save(ICommandWaiter &waiter,
                     const std::vector<QString> &servers,
                     const QString &userName) const;

    static constexpr int kMinPort = 1;
    // The largest TCP port: the edit's old bound of 99999 let ports pass that no server opens.
    static constexpr int kMaxPort = 65535;
};
