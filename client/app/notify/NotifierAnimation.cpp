/*
 * Computes the rectangles and delays for a toast that slides out of one edge of the work area,
 * waits and slides back. Start() fixes the side, the final rectangle and the tick delays; each
 * Tick() then moves on by one step or one state and returns the wait before the next. The current
 * extent is not stored: Extent() reads it back from m_current and RectFor() builds m_current from
 * it, so both must agree on which axis slides.
 */
#include "NotifierAnimation.h"

#include <algorithm>

CNotifierAnimation::Side CNotifierAnimation::TaskbarSide(const QRect &screen, const QRect &work)
{
    if (work.top() > screen.top())
        return Top;
    if (work.left() > screen.left())
        return Left;
    if (work.right() < screen.right())
        return Right;
    return Bottom;
}

int CNotifierAnimation::TickInterval(int timeMs, int size, int step)
{
    // Both divisions drop the remainder: 500 ms for 120 pixels at step 1 gives 4 ms a tick, and a
    // size above the time gives 0.
    const int steps = step > 0 ? size / step : 0;
    return std::max(0, timeMs) / std::max(1, steps);
}

QRect CNotifierAnimation::FinalRect(Side side, const QRect &work, QSize skin)
{
    const int w = skin.width();
    const int h = skin.height();
    // QRect::right() is x + width - 1, so the edge is added up here to keep the toast flush with
    // the work area.
    const int right = work.x() + work.width();
    const int bottom = work.y() + work.height();
    switch (side) {
    case Top:
        return QRect(right - w, work.y(), w, h);
    case Left:
        return QRect(work.x(), bottom - h, w, h);
    case Right:
    case Bottom:
        break;
    }
    return QRect(right - w, bottom - h, w, h);
}

int CNotifierAnimation::Extent() const
{
    if (m_state == Hidden)
        return 0;
    return (m_side == Left || m_side == Right) ? m_current.width() : m_current.height();
}

QRect CNotifierAnimation::RectFor(int extent) const
{
    const QRect &f = m_final;
    switch (m_side) {
    case Top: // grows downwards from the top edge
        return QRect(f.x(), f.y(), f.width(), extent);
    case Left: // grows rightwards from the left edge
        return QRect(f.x(), f.y(), extent, f.height());
    case Right: // grows leftwards from the right edge
        return QRect(f.x() + f.width() - extent, f.y(), extent, f.height());
    case Bottom:
        break;
    }
    return QRect(f.x(), f.y() + f.height() - extent, f.width(), extent);
}

int CNotifierAnimation::Start(
    const QRect &screen, const QRect &work, QSize skin, int showMs, int stayMs, int hideMs, int step)
{
    // Read before the side and state below change, because Extent() needs the old ones to measure
    // the old rectangle.
    const int extent = Extent();
    m_side = TaskbarSide(screen, work);
    m_final = FinalRect(m_side, work, skin);
    m_step = std::max(1, step);
    m_stayMs = std::max(0, stayMs);
    const int size = (m_side == Left || m_side == Right) ? skin.width() : skin.height();
    m_showInterval = TickInterval(showMs, size, m_step);
    m_hideInterval = TickInterval(hideMs, size, m_step);
    m_state = Showing;
    // A smaller skin caps the extent: 80 pixels out with a new size of 60 starts at 60, and the
    // next tick begins the stay.
    m_current = RectFor(std::min(extent, size));
    return m_showInterval;
}

int CNotifierAnimation::Tick()
{
    const int full = (m_side == Left || m_side == Right) ? m_final.width() : m_final.height();
    switch (m_state) {
    case Hidden:
        return 0;
    case Showing: {
        // The last step is cut to fit: a full size of 100 at step 30 gives 30, 60, 90, 100.
        const int extent = std::min(full, Extent() + m_step);
        m_current = RectFor(extent);
        if (extent < full)
            return m_showInterval;
        m_state = Staying;
        // This can be 0 too, so the end of a run shows in state(), not in the delay.
        return m_stayMs;
    }
    case Staying:
        m_state = Hiding;
        return m_hideInterval;
    case Hiding: {
        const int extent = std::max(0, Extent() - m_step);
        m_current = RectFor(extent);
        if (extent > 0)
            return m_hideInterval;
        Hide();
        return 0;
    }
    }
    return 0;
}

void CNotifierAnimation::Hide()
{
    m_state = Hidden;
    m_current = QRect();
}
