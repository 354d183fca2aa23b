/*
 * Checks where a tip opens around a point on a fixed 800 x 600 screen, and the shape cut out for
 * it. The Place helper supplies the screen, text margins and anchor sizes, so a case gives just
 * the point, direction and size. The result carries the direction finally used, the anchor
 * relative to the window, and the body and text rectangles; BalloonRegion turns it into the
 * outline.
 */
#include "viewer/controls/ToolTipPlacement.h"

#include <gtest/gtest.h>

namespace {

const QRect kScreen(0, 0, 800, 600);
// M is the anchor's distance from the body's corner and A the depth of the band it crosses; their
// values are equal, so the expectations spell out which one is meant.
constexpr int M = 16, A = 16;

CToolTipPlacement::Result Place(QPoint point, int direction, int width = 100, int height = 50)
{
    return CToolTipPlacement::Place(kScreen,
                                    point,
                                    QRect(0, 0, width, height),
                                    QRect(12, 12, width - 24, height - 24),
                                    M,
                                    A,
                                    direction);
}

} // namespace

TEST(ToolTipPlacement, FlipsAndAnchorsAtTheScreenEdges)
{
    struct Case
    {
        const char *what;
        QPoint point;
        // The high digit is the side: 0x00 below, 0x10 above, 0x20 right, 0x30 left. The low digit
        // puts the anchor at the near end (0), the far end (1) or the centre (2).
        int direction;
        int width;
        int wantDirection;
        // Measured from the window's top left corner. A 100 wide tip at x 750 with its anchor at
        // 16 would end at 834; flipped to 84 it spans 666 to 766. A 700 wide one at x 300 would
        // start at -50 when centred, so its anchor moves from 350 to 300.
        QPoint wantAnchor;
    } cases[] = {
        {"room everywhere", {400, 300}, 0x00, 100, 0x00, {M, 0}},
        {"above at the top edge opens below", {400, 10}, 0x10, 100, 0x00, {M, 0}},
        {"below at the bottom edge opens above", {400, 590}, 0x00, 100, 0x10, {M, 50 + A}},
        {"anchor-left near the right edge", {750, 300}, 0x00, 100, 0x01, {100 - M, 0}},
        {"anchor-right near the left edge", {50, 300}, 0x01, 100, 0x00, {M, 0}},
        {"neither side fits: centred", {400, 300}, 0x00, 700, 0x02, {350, 0}},
        {"centred, shifted by the left overflow", {300, 300}, 0x00, 700, 0x02, {300, 0}},
        {"centred, shifted by the right overflow", {500, 300}, 0x00, 700, 0x02, {400, 0}},
        {"centred at the left edge: anchor left", {10, 300}, 0x02, 100, 0x00, {10, 0}},
        {"centred at the right edge: anchor right", {790, 300}, 0x02, 100, 0x01, {90, 0}},
        {"right of the cursor past the right edge", {750, 300}, 0x20, 100, 0x30, {100 + A, M}},
        {"left of the cursor past the left edge", {50, 300}, 0x30, 100, 0x20, {0, M}},
        {"sideways near the bottom", {400, 580}, 0x20, 100, 0x21, {0, 50 - M}},
        {"clamped to the left edge", {5, 300}, 0x00, 100, 0x00, {5, 0}},
        {"clamped to the right edge", {795, 300}, 0x01, 100, 0x01, {95, 0}},
    };
    for (const Case &c : cases) {
        const auto r = Place(c.point, c.direction, c.width);
        EXPECT_EQ(r.direction, c.wantDirection) << c.what;
        EXPECT_EQ(r.anchor, c.wantAnchor) << c.what;
        // Placed with the anchor on the point, the window stays on the screen.
        const QRect window(c.point - r.anchor, r.window);
        EXPECT_TRUE(kScreen.contains(window)) << c.what;
    }
}

TEST(ToolTipPlacement, BodyMovesPastTheAnchorBand)
{
    auto r = Place({400, 300}, 0x00);
    // The band adds to the height here and to the width for the sideways directions; the body
    // moves when the band lies above it or to its left.
    EXPECT_EQ(r.window, QSize(100, 50 + A));
    EXPECT_EQ(r.body, QRect(0, A, 100, 50));
    EXPECT_EQ(r.text, QRect(12, 12 + A, 76, 26));
    r = Place({400, 300}, 0x10);
    EXPECT_EQ(r.body, QRect(0, 0, 100, 50));
    r = Place({400, 300}, 0x20);
    EXPECT_EQ(r.window, QSize(100 + A, 50));
    EXPECT_EQ(r.body, QRect(A, 0, 100, 50));
}

TEST(ToolTipPlacement, BalloonRegion)
{
    const auto below = Place({400, 300}, 0x00);
    const QRegion region = CToolTipPlacement::BalloonRegion(below, 16, 16, 12, A, M);
    EXPECT_TRUE(region.contains(QPoint(8, A + 8))); // body corners, inset
    EXPECT_TRUE(region.contains(QPoint(92, A + 42)));
    EXPECT_FALSE(region.contains(QPoint(0, A)));      // the rounded corner itself
    EXPECT_TRUE(region.contains(QPoint(M + 1, 6)));   // the triangle, near its apex
    EXPECT_FALSE(region.contains(QPoint(M + 20, 8))); // beside the triangle
    EXPECT_FALSE(region.contains(QPoint(M - 4, 8)));

    const auto left = Place({400, 300}, 0x30);
    const QRegion side = CToolTipPlacement::BalloonRegion(left, 16, 16, 12, A, M);
    EXPECT_TRUE(side.contains(QPoint(110, M + 2)));
    // This point lies in the anchor's band but 24 below its tip at (116, 16), outside the
    // triangle.
    EXPECT_FALSE(side.contains(QPoint(100 + A - 2, 40)));

    // Plain: a rectangle without anchor.
    const auto plain = CToolTipPlacement::Place(kScreen,
                                                {400, 300},
                                                QRect(0, 0, 60, 20),
                                                QRect(3, 1, 54, 18),
                                                0,
                                                0,
                                                0x10);
    EXPECT_EQ(plain.window, QSize(60, 20));
    const QRegion box = CToolTipPlacement::BalloonRegion(plain, 0, 0, 0, 0, 0);
    EXPECT_TRUE(box.contains(QPoint(0, 0)));
    EXPECT_TRUE(box.contains(QPoint(59, 19)));
    EXPECT_FALSE(box.contains(QPoint(70, 0)));
}
