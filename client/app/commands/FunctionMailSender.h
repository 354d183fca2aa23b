#pragma once

#include "MailSender.h"

#include <functional>

// A mail sender made of a function, to hand the fax commands the program's mail service:
// CFunctionMailSender sender([&](auto &s, auto &n, auto &f) { return mail.Send(s, n, f); });
class CFunctionMailSender : public IMailSender
{
public:
    using Function = std::function<
        int(const QString &, const QString &, const std::vector<std::pair<QString, QString>> &)>;
    explicit CFunctionMailSender(Function send)
        : m_send(std::move(send))
    {}

    // Without a function nothing can be handed over: -1.
    int Send(const QString &subject,
             const QString &note,
             const std::vector<std::pair<QString, QString>> &files) override
    {
        return m_send ? m_send(subject, note, files) : -1;
    }

private:
    Function m_send;
};
