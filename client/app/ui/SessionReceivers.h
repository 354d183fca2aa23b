#pragma once

#include "client/admin/ReceiveConnections.h"

class CClientSession;

// The client session's receive connections as the administration console sees them.
class CSessionReceivers : public IReceiveConnections
{
public:
    explicit CSessionReceivers(CClientSession &session)
        : m_session(session)
    {}

    State Main() const override;
    QList<State> Further() const override;
    void AddFurther(const QString &address) override;
    bool StopFurther(const QString &address, DWORD boundMs) override;

private:
    CClientSession &m_session;
};
