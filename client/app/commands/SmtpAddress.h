#pragma once

#include <QString>

// The SMTP server of an account as the server stores it (SMTP_ADDR): "server:port#SECURITY",
// shortened to the server alone for port 25 without SSL or TLS.
struct SmtpAddress
{
    QString server;
    int port = 25;
    // "None", "TLS", "SSL"; empty when the text named none.
    QString security;

    // The security follows the first "#" and the port the first ":" (each only when it is not
    // the first character); no port is 25.
    static SmtpAddress Parse(const QString &text);
    // An empty security goes out as "None".
    QString Build() const;
};
