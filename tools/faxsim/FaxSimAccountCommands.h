#pragma once

#include <QMap>
#include <QString>

// The account commands' mail options as the server keeps them per account.

// The mail elements of a GET_USER_INFO reply: EMAIL_OPT (0 until set), SMTP_ADDR, SMTP_USER,
// EMAIL_FROM, EMAIL_TO. The SMTP password never goes back out.
QString FaxSimAccountMailReply(const QMap<QString, QString> &mail);

// ADD_USER and MODIFY_USER: the request's mail options are kept; an empty SMTP_PWD keeps the
// stored one.
void FaxSimStoreAccountMail(const QString &request, QMap<QString, QString> *mail);
