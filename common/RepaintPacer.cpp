/*
 * Decides from the caller's clock whether a change shows at once or waits for the frame to end.
 * After Change returns false the caller records what was touched, waits for DueIn and calls
 * Release; Painted sets the next frame's length.
 */
#include "common/RepaintPacer.h"

#include <algorithm>

bool CRepaintPacer::Change(qint64 now)
{
    if (m_held)
        return false;
    if (!m_shown || now - m_lastShown >= m_interval) {
        m_shown = true;
        m_lastShown = now;
        return true;
    }
    m_held = true;
    return false;
}

qint64 CRepaintPacer::DueIn(qint64 now) const
{
    return std::max<qint64>(0, m_lastShown + m_interval - now);
}

void CRepaintPacer::HoldCells(const QRect &cells)
{
    if (m_all)
        return;
    for (const QRect &held : std::as_const(m_cells)) {
        if (held.contains(cells))
            return;
    }
    if (m_cells.size() >= MaxHeldRanges) {
        m_all = true;
        m_cells.clear();
        return;
    }
    m_cells.append(cells);
}

void CRepaintPacer::Release(qint64 now)
{
    m_held = false;
    m_all = false;
    m_cells.clear();
    m_shown = true;
    m_lastShown = now;
}

void CRepaintPacer::Painted(qint64 start, qint64 cost)
{
    // A 10 ms paint makes a 30 ms frame; a 2 ms paint leaves 16.
    m_interval = std::max(FrameMs, cost * PaintShare);
    if (!m_shown || start > m_lastShown) {
        m_shown = true;
        m_lastShown = start;
    }
}
