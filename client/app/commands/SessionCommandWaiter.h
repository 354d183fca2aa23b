#pragma once

#include "CommandWaiter.h"

#include "client/session/SessionTimings.h"
#include "platform/base/WinTypes.h"

#include <atomic>

// The waited requests of the running client: one CSendCmdThread per request for the account.
// Messages that a reply also posts (a distribution's confirmation) go to the owner as with
// every command connection.
class CSessionCommandWaiter : public ICommandWaiter
{
public:
    // `password` in the stored form that the login sends. The connections report to ownerWnd.
    CSessionCommandWaiter(const QString &userName, const QString &password, HWND ownerWnd);
    // Given to every connection made here (replyWaitMs is the wait).
    CSessionTimings m_timings;

    CmdReply SendAndWait(const QString &server, const QString &request) override;
    void Abandon() override;

private:
    QString m_userName;
    QString m_password;
    HWND m_ownerWnd;
    std::atomic<int> m_nAbandoned{0};
};
