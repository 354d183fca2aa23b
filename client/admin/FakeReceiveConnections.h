#pragma once

#include "client/admin/ReceiveConnections.h"

#include <QStringList>

// Receive connections for tests: a list of states that the test sets, and a record of the
// connections added and stopped.
class CFakeReceiveConnections : public IReceiveConnections
{
public:
    State Main() const override { return m_main; }
    QList<State> Further() const override { return m_further; }
    void AddFurther(const QString &address) override
    {
        m_added.append(address);
        m_further.append(State{address, 0, 0});
    }
    bool StopFurther(const QString &address, DWORD boundMs) override
    {
        m_stopped.append(address);
        m_lastBound = boundMs;
        for (int i = 0; i < m_further.size(); ++i) {
            if (m_further[i].address == address) {
                m_further.removeAt(i);
                return true;
            }
        }
        return false;
    }

    State m_main{QStringLiteral("main"), 2, 0x1A2B3C4D};
    QList<State> m_further;
    QStringList m_added;
    QStringList m_stopped;
    DWORD m_lastBound = 0;
};
