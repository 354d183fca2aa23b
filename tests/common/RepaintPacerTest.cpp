/*
 * Passes made-up times to a CRepaintPacer, so no test waits on a clock, and checks when a change
 * may paint at once. Change answers true once a whole frame has passed since the last paint;
 * before that, or while something is already held, the change waits for Release, which starts the
 * next frame. Painted reports a paint's start and cost, which can lengthen the frame. HoldCells
 * and HoldAll collect what the held paint must cover, and Release empties that too.
 */
#include "common/RepaintPacer.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 Frame = CRepaintPacer::FrameMs;

TEST(RepaintPacer, ABurstWithinAFrameIsHeldForItsEnd)
{
    CRepaintPacer pacer;
    EXPECT_TRUE(pacer.Change(1000));
    EXPECT_FALSE(pacer.IsHeld());
    EXPECT_FALSE(pacer.Change(1001));
    EXPECT_TRUE(pacer.IsHeld());
    EXPECT_EQ(pacer.DueIn(1001), Frame - 1);
    // Later changes join the held ones, even past the frame's end: the release shows them.
    EXPECT_FALSE(pacer.Change(1005));
    EXPECT_FALSE(pacer.Change(1000 + 3 * Frame));
    EXPECT_EQ(pacer.DueIn(1000 + 3 * Frame), 0);

    pacer.Release(1000 + Frame);
    EXPECT_FALSE(pacer.IsHeld());
    // The release starts a frame of its own.
    EXPECT_FALSE(pacer.Change(1000 + Frame + 1));
    pacer.Release(1000 + 2 * Frame + 1);
    // Exactly one frame after the release is already late enough, so the limit is inclusive.
    EXPECT_TRUE(pacer.Change(1000 + 3 * Frame + 1));
}

TEST(RepaintPacer, AChangeAfterAQuietSpellShowsAtOnce)
{
    CRepaintPacer pacer;
    EXPECT_TRUE(pacer.Change(0));
    EXPECT_TRUE(pacer.Change(Frame));
    EXPECT_TRUE(pacer.Change(10 * Frame));
    EXPECT_FALSE(pacer.IsHeld());
}

TEST(RepaintPacer, ASlowPaintStretchesTheFrame)
{
    struct Case
    {
        qint64 cost;
        qint64 frame;
    };
    // The frame is cost * PaintShare but at least FrameMs. The second case is the largest whole
    // cost that still fits the minimum.
    for (const Case c : {Case{0, Frame},
                         Case{Frame / CRepaintPacer::PaintShare, Frame},
                         Case{40, 40 * CRepaintPacer::PaintShare},
                         Case{200, 200 * CRepaintPacer::PaintShare}}) {
        SCOPED_TRACE(c.cost);
        CRepaintPacer pacer;
        pacer.Painted(1000, c.cost);
        // The frame counts from the paint's start.
        EXPECT_FALSE(pacer.Change(1000 + c.frame - 1));
        EXPECT_EQ(pacer.DueIn(1000 + c.frame - 1), 1);
        pacer.Release(1000 + c.frame);
        EXPECT_TRUE(pacer.Change(1000 + 2 * c.frame));
    }
    // The next cheap paint brings the frame back.
    CRepaintPacer pacer;
    pacer.Painted(0, 100);
    pacer.Painted(500, 1);
    EXPECT_TRUE(pacer.Change(500 + Frame));
}

TEST(RepaintPacer, HeldCellsUntilTooManyThenAll)
{
    CRepaintPacer pacer;
    ASSERT_TRUE(pacer.Change(0));
    ASSERT_FALSE(pacer.Change(1));
    pacer.HoldCells(QRect(0, 5, 3, 1));
    // A range inside a held one adds nothing.
    pacer.HoldCells(QRect(1, 5, 1, 1));
    pacer.HoldCells(QRect(2, 7, 1, 1));
    EXPECT_EQ(pacer.HeldCells(), (QList<QRect>{QRect(0, 5, 3, 1), QRect(2, 7, 1, 1)}));
    EXPECT_FALSE(pacer.HoldsAll());

    // Two ranges are held already, so the limit comes within the loop; the assertion ends it if
    // HoldsAll never turns true.
    for (int row = 100; !pacer.HoldsAll(); ++row) {
        ASSERT_LE(row, 100 + CRepaintPacer::MaxHeldRanges);
        pacer.HoldCells(QRect(0, row, 1, 1));
    }
    EXPECT_TRUE(pacer.HeldCells().isEmpty());
    pacer.HoldCells(QRect(0, 1, 1, 1));
    EXPECT_TRUE(pacer.HeldCells().isEmpty());

    pacer.Release(Frame);
    EXPECT_FALSE(pacer.HoldsAll());
    ASSERT_FALSE(pacer.Change(Frame + 1));
    pacer.HoldAll();
    // Once everything is held, single ranges are no longer listed.
    pacer.HoldCells(QRect(0, 1, 1, 1));
    EXPECT_TRUE(pacer.HoldsAll());
    EXPECT_TRUE(pacer.HeldCells().isEmpty());
    pacer.Release(2 * Frame);
    EXPECT_FALSE(pacer.HoldsAll());
}

} // namespace
