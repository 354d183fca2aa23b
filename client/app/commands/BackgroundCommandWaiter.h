#pragma once

#include "CommandWaiter.h"

#include "client/session/BackgroundCalls.h"

#include <memory>

// Sends each request through another waiter off the window's thread (CBackgroundCalls). A
// request given up is NoReply at once, and in a batch the requests after it are not sent.
class CBackgroundCommandWaiter : public ICommandWaiter
{
public:
    CBackgroundCommandWaiter(std::shared_ptr<ICommandWaiter> inner, IWaitProgress &progress);
    // Calls given up by the user are abandoned, so that none holds the window's end up.
    ~CBackgroundCommandWaiter() override;

    CmdReply SendAndWait(const QString &server, const QString &request) override;
    void BeginBatch() override;
    void EndBatch() override;

private:
    std::shared_ptr<ICommandWaiter> m_inner;
    CBackgroundCalls m_calls;
    int m_nBatchDepth = 0;
    bool m_bBatchCancelled = false;
};
