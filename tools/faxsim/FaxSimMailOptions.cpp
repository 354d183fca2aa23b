/*
 * Converts an account's mail options between tagged message text and a map keyed by tag name.
 */
#include "FaxSimMailOptions.h"

#include "FaxSimSession.h"

namespace {

// Both functions loop over this list. SMTP_PWD is left out so that it never reaches the reply.
const char *const kTags[] = {"EMAIL_OPT", "SMTP_ADDR", "SMTP_USER", "EMAIL_FROM", "EMAIL_TO"};

} // namespace

QString FaxSimMailReply(const QMap<QString, QString> &mail)
{
    QString text = QStringLiteral("<VER>4</VER>");
    for (const char *tag : kTags) {
        const QString name = QLatin1String(tag);
        const QString fallback = name == QLatin1String("EMAIL_OPT") ? QStringLiteral("0")
                                                                    : QString();
        // The fallback serves only absent keys. Passing both arguments at once keeps a "%1" inside
        // a value from being substituted.
        text += QStringLiteral("<%1>%2</%1>").arg(name, mail.value(name, fallback));
    }
    return text;
}

void FaxSimStoreMail(const QString &request, QMap<QString, QString> *mail)
{
    for (const char *tag : kTags)
        mail->insert(QLatin1String(tag), FaxSimSession::tagValue(request, QLatin1String(tag)));
    const QString password = FaxSimSession::tagValue(request, QStringLiteral("SMTP_PWD"));
    if (!password.isEmpty())
        mail->insert(QStringLiteral("SMTP_PWD"), password);
}
