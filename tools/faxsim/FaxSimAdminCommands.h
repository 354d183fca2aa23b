#pragma once

#include "FaxSimConfig.h"

#include <QMap>
#include <QString>

// The replies of the administration console's reading commands and what its setting commands
// keep, as the server gives them.

// The elements of a GET_SVR_INFO reply after its FEEDBACK: identity, versions, two lines and
// the storage in MB.
QString FaxSimServerInfo(const FaxSimConfig &config);

// The elements of a GET_PUB_SMTP_SETTING reply: the stored settings without the password
// (which never goes back out) and the server's VER, 4.
QString FaxSimSmtpReply(const QMap<QString, QString> &smtp);

// SET_PUB_SMTP_SETTING: stores the four values; an empty SMTP_PWD keeps the stored password.
void FaxSimStoreSmtp(const QString &request, QMap<QString, QString> *smtp);
