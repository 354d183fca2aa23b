#pragma once

#include "client/admin/AdminTimer.h"

#include <map>

// Timers for tests: records which run and with what period; the test calls the controller's
// OnTimer itself in place of a tick.
class CFakeAdminTimer : public IAdminTimer
{
public:
    void StartTimer(UINT_PTR id, UINT ms) override
    {
        m_running[id] = ms;
        ++m_starts;
    }
    void KillTimer(UINT_PTR id) override { m_running.erase(id); }

    bool Running(UINT_PTR id) const { return m_running.count(id) != 0; }
    // The period of a running timer; 0 when it does not run.
    UINT Period(UINT_PTR id) const
    {
        const auto it = m_running.find(id);
        return it == m_running.end() ? 0 : it->second;
    }
    int Starts() const { return m_starts; }

private:
    std::map<UINT_PTR, UINT> m_running;
    int m_starts = 0;
};
