#pragma once

#include <QString>

#include <utility>
#include <vector>

// Hands a message to the user's mail client for editing and sending (xdg-email). Files are
// (path, attachment name) and must stay until the mail client has read them. 0 when the mail
// client took the message, else an error code.
class IMailSender
{
public:
    virtual ~IMailSender() = default;
    virtual int Send(const QString &subject,
                     const QString &note,
                     const std::vector<std::pair<QString, QString>> &files)
        = 0;
};
