#pragma once

#include <QMap>
#include <QString>

// An account's fax-to-e-mail options as the server keeps them: EMAIL_OPT, SMTP_ADDR,
// SMTP_USER, SMTP_PWD, EMAIL_FROM, EMAIL_TO.

// The elements of a GET_USER_INFO reply that carry them, with the server's VER (4); the
// password never goes back out.
QString FaxSimMailReply(const QMap<QString, QString> &mail);

// MODIFY_USER with EMAIL_OPT: stores the options; an empty SMTP_PWD keeps the stored password.
void FaxSimStoreMail(const QString &request, QMap<QString, QString> *mail);
