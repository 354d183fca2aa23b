/*
 * Builds the element lists for the server information and mail settings replies, and stores the
 * mail settings of a request. The information mixes values from the configuration with fixed ones,
 * while the mail settings live in a map that the caller owns and passes to both mail functions.
 * The caller adds ACTION and FEEDBACK in front.
 */
#include "FaxSimAdminCommands.h"

#include "FaxSimSession.h"

namespace {

QString element(const char *tag, const QString &value)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), value);
}

} // namespace

QString FaxSimServerInfo(const FaxSimConfig &config)
{
    return element("SERVER_ID", config.serverId) + element("SVRID", config.serverId)
           + element("HWVER", QStringLiteral("HW 1.2"))
           + element("BIOSVER", QStringLiteral("BIOS 3.4"))
           + element("MDM_VER", QStringLiteral("MDM 5.6"))
           + element("OSVER", QStringLiteral("OS 7.8")) + element("SWVER", config.softwareVersion)
           + element("BUILD_TIME", QStringLiteral("2026-01-02 03:04:05"))
           + element("CID_TYPE", QStringLiteral("FSK")) + element("LINE_CNT", QStringLiteral("2"))
           + element("LINE_STAT", QStringLiteral("LINE1:IDLE,LINE2:NC"))
           + element("SPACE_ALL", QStringLiteral("7600"))
           + element("SPACE_FREE", QStringLiteral("5120"));
}

QString FaxSimSmtpReply(const QMap<QString, QString> &smtp)
{
    QString rest;
    for (const char *tag : {"SMTP_ADDR", "SMTP_USER", "EMAIL_ADDR_FROM"})
        rest += element(tag, smtp.value(QLatin1String(tag)));
    return rest + element("VER", QStringLiteral("4"));
}

void FaxSimStoreSmtp(const QString &request, QMap<QString, QString> *smtp)
{
    for (const char *tag : {"SMTP_ADDR", "SMTP_USER", "EMAIL_ADDR_FROM", "SMTP_PWD"}) {
        const QString value = FaxSimSession::tagValue(request, QLatin1String(tag));
        // Only an empty password is skipped; an empty value for the other tags overwrites what was
        // stored, so a request must carry them all to keep them.
        if (value.isEmpty() && qstrcmp(tag, "SMTP_PWD") == 0)
            continue;
        smtp->insert(QLatin1String(tag), value);
    }
}
