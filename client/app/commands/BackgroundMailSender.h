#pragma once

#include "MailSender.h"

#include "client/session/BackgroundCalls.h"

#include <atomic>
#include <memory>

// Hands each message to another sender off the window's thread (CBackgroundCalls), so that the
// wait for the mail helper shows the busy box with its Cancel instead of holding the window.
// A message given up is left to the helper (its wait is bounded) and counts as handed on; a
// message asked for while another is still being handed on is refused.
class CBackgroundMailSender : public IMailSender
{
public:
    CBackgroundMailSender(IMailSender &inner, IWaitProgress &progress);

    int Send(const QString &subject,
             const QString &note,
             const std::vector<std::pair<QString, QString>> &files) override;

private:
    IMailSender &m_inner;
    CBackgroundCalls m_calls;
    // Set while a helper runs, also one whose wait was given up; cleared by the call's thread.
    std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(false);
};
