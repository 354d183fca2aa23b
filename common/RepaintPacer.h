#pragma once

#include <QList>
#include <QRect>

// Paces the repaints of a list whose rows keep changing. The first change after a quiet spell
// shows at once; changes that follow within a frame are held and shown together when the
// frame is over, so a burst of changes costs one paint a frame, not one a change. A frame is
// never shorter than a few times what the last paint cost: where a paint takes longer than a
// frame (a long list, a slow machine), a flood of changes would otherwise keep the window
// painting nearly all the time. Times are milliseconds on any steady clock.
//
// What is held is either some cells (changed texts: only they need painting) or the whole
// list (rows came, went or moved). Cells are ranges in model coordinates: x the columns, y
// the rows.
class CRepaintPacer
{
public:
    static constexpr qint64 FrameMs = 16;
    // A paint may take at most this share of the time while changes keep coming: 1/PaintShare.
    static constexpr qint64 PaintShare = 3;
    // More held ranges than this are shown by repainting the whole list.
    static constexpr int MaxHeldRanges = 32;

    // A change at now: true when it may show at once, false when it is held for the end of the
    // frame (also when changes are held already).
    bool Change(qint64 now);
    // What a held change touched: some cells, or everything.
    void HoldCells(const QRect &cells);
    void HoldAll() { m_all = true; }
    bool IsHeld() const { return m_held; }
    bool HoldsAll() const { return m_all; }
    const QList<QRect> &HeldCells() const { return m_cells; }
    // How long the held changes still wait; 0 when they are due.
    qint64 DueIn(qint64 now) const;
    // The held changes were let out at now; nothing is held any more.
    void Release(qint64 now);
    // A paint started at start and took cost: the frame counts from start, and is made longer
    // by a paint that takes more than a share of it.
    void Painted(qint64 start, qint64 cost);

private:
    bool m_held = false;
    bool m_all = false;
    QList<QRect> m_cells;
    bool m_shown = false;
    qint64 m_lastShown = 0;
    qint64 m_interval = FrameMs;
};
