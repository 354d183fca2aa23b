/*
 * Splits the stored text of an SMTP server into its parts and joins them again.
 */
#include "SmtpAddress.h"

#include "platform/text/CrtInt.h"

SmtpAddress SmtpAddress::Parse(const QString &text)
{
    SmtpAddress a;
    QString rest = text;
    const qsizetype hash = rest.indexOf(u'#');
    // The text is cut from the right: "host:587#tls" gives security "TLS", then port 587, and what
    // is left is the server.
    if (hash > 0) {
        a.security = rest.mid(hash + 1).toUpper();
        rest.truncate(hash);
    }
    const qsizetype colon = rest.indexOf(u':');
    if (colon > 0) {
        a.port = CrtAtoI(QStringView(rest).mid(colon + 1));
        rest.truncate(colon);
    }
    a.server = rest;
    return a;
}

QString SmtpAddress::Build() const
{
    if (port == 25 && security != u"SSL" && security != u"TLS")
        return server;
    return server + u':' + QString::number(port) + u'#'
           + (security.isEmpty() ? u"None"_qs : security);
}
