/*
 * Runs the inner waiter's blocking request through m_calls and returns its reply. The nesting
 * depth and the cancel flag carry a give-up from one request to the rest of its batch.
 */
#include "BackgroundCommandWaiter.h"

CBackgroundCommandWaiter::CBackgroundCommandWaiter(std::shared_ptr<ICommandWaiter> inner,
                                                   IWaitProgress &progress)
    : m_inner(std::move(inner))
    , m_calls(progress)
{}

CBackgroundCommandWaiter::~CBackgroundCommandWaiter()
{
    m_inner->Abandon();
}

void CBackgroundCommandWaiter::BeginBatch()
{
    // Only the outermost batch clears the flag, so a nested one does not revive a cancelled batch.
    if (m_nBatchDepth++ == 0)
        m_bBatchCancelled = false;
}

void CBackgroundCommandWaiter::EndBatch()
{
    if (m_nBatchDepth > 0 && --m_nBatchDepth == 0)
        m_bBatchCancelled = false;
}

CmdReply CBackgroundCommandWaiter::SendAndWait(const QString &server, const QString &request)
{
    if (m_bBatchCancelled)
        return CmdReply{};
    // Written by the call's thread; read here only once that call has ended.
    auto reply = std::make_shared<CmdReply>();
    // The call may outlive a wait given up, so it holds shared pointers and copies instead of this
    // object.
    if (!m_calls.Run([reply, inner = m_inner, server, request] {
            *reply = inner->SendAndWait(server, request);
        })) {
        if (m_nBatchDepth > 0)
            m_bBatchCancelled = true;
        return CmdReply{};
    }
    return *reply;
}
