/*
 * Answers queries about receive connections from two sources: the main one is put together from
 * the client context and the receive thread, the further ones come from the session, which also
 * adds and stops them.
 */
#include "SessionReceivers.h"

#include "client/app/ClientSession.h"
#include "client/core/ClientContext.h"
#include "client/session/RecvFaxThread.h"

IReceiveConnections::State CSessionReceivers::Main() const
{
    const ClientContext &context = ClientContext::Instance();
    State main;
    main.address = context.CurrentServerAddress();
    main.serverId = context.ServerId();
    // Without a main thread the state keeps State's own default; address and server id are filled
    // in regardless.
    if (const CRecvFaxThread *thread = CRecvFaxThread::MainThread())
        main.state = thread->GetState();
    return main;
}

QList<IReceiveConnections::State> CSessionReceivers::Further() const
{
    QList<State> states;
    for (const CClientSession::RecvState &s : m_session.FurtherRecvStates())
        states.append({s.address, s.state, s.serverId});
    return states;
}

void CSessionReceivers::AddFurther(const QString &address)
{
    m_session.AddFurtherRecv(address);
}

bool CSessionReceivers::StopFurther(const QString &address, DWORD boundMs)
{
    return m_session.StopFurtherRecv(address, boundMs);
}
