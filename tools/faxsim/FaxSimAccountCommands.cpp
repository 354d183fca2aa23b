/*
 * Turns an account's stored mail options into reply elements and merges a request's options into
 * them. Both directions walk one tag list; SMTP_PWD is left out of it and handled apart, which
 * keeps the password out of the reply.
 */
#include "FaxSimAccountCommands.h"

#include "FaxSimSession.h"

namespace {

const char *const kMailTags[] = {"EMAIL_OPT", "SMTP_ADDR", "SMTP_USER", "EMAIL_FROM", "EMAIL_TO"};

} // namespace

QString FaxSimAccountMailReply(const QMap<QString, QString> &mail)
{
    QString text;
    for (const char *tag : kMailTags) {
        const QString name = QLatin1String(tag);
        QString v = mail.value(name);
        if (v.isEmpty() && name == QLatin1String("EMAIL_OPT"))
            v = QStringLiteral("0");
        text += QStringLiteral("<%1>%2</%1>").arg(name, v);
    }
    return text;
}

void FaxSimStoreAccountMail(const QString &request, QMap<QString, QString> *mail)
{
    for (const char *tag : kMailTags) {
        const QString name = QLatin1String(tag);
        // An element that is present but empty clears its option; an absent one leaves it alone.
        if (request.contains(QLatin1Char('<') + name + QLatin1Char('>'), Qt::CaseInsensitive))
            mail->insert(name, FaxSimSession::tagValue(request, name));
    }
    const QString pwd = FaxSimSession::tagValue(request, QStringLiteral("SMTP_PWD"));
    if (!pwd.isEmpty())
        mail->insert(QStringLiteral("SMTP_PWD"), pwd);
}
