/*
 * Checks the arithmetic that keeps controls in place when a dialog is resized: first single edges
 * measured from a reference, then whole rectangles recorded at one client size and laid out at
 * another.
 */
#include "client/admin/AnchorLayout.h"

#include <gtest/gtest.h>

namespace {

// Takes right and bottom as the first coordinates outside the rectangle: 10 to 390 is 380 wide.
QRect Ltrb(int l, int t, int r, int b)
{
    return QRect(l, t, r - l, b - t);
}

TEST(AnchorLayoutTest, EdgeReferences)
{
    const QRect other = Ltrb(200, 120, 280, 144);
    EXPECT_EQ(CAnchorLayout::Edge(true, 15, CAnchorLayout::kClientEdge, 10, 600), 590);
    EXPECT_EQ(CAnchorLayout::Edge(false, 15, CAnchorLayout::kClientEdge, 50, 450), 400);
    EXPECT_EQ(CAnchorLayout::Edge(true, 15, CAnchorLayout::kOwnEdge, 100, 600), 115);
    // With another control as reference, the distance counts back from its left or top: 200 - 6 =
    // 194, 120 - 6 = 114.
    EXPECT_EQ(CAnchorLayout::Edge(true, 15, 1001, 6, 600, other), 194);
    EXPECT_EQ(CAnchorLayout::Edge(false, 15, 1001, 6, 600, other), 114);
}

// Recorded at 400 x 300, laid out again at 600 x 450 (and back).
TEST(AnchorLayoutTest, ThreeKindsFollowTheClientArea)
{
    CAnchorLayout layout;
    const QSize initial(400, 300);
    layout.Record(1, CAnchorLayout::Anchor::Stretch, Ltrb(10, 10, 390, 250), initial);
    layout.Record(2, CAnchorLayout::Anchor::BottomRight, Ltrb(310, 266, 390, 290), initial);
    layout.Record(3, CAnchorLayout::Anchor::BottomLeft, Ltrb(10, 265, 110, 285), initial);

    struct Case
    {
        QSize client;
        QRect list, ok, label;
    };
    // The client grows by 200 x 150: Stretch moves only right and bottom (390 to 590, 250 to 400),
    // BottomRight shifts whole, BottomLeft shifts only down.
    const Case cases[] = {
        {{600, 450}, Ltrb(10, 10, 590, 400), Ltrb(510, 416, 590, 440), Ltrb(10, 415, 110, 435)},
        {{400, 300}, Ltrb(10, 10, 390, 250), Ltrb(310, 266, 390, 290), Ltrb(10, 265, 110, 285)},
    };
    for (const Case &c : cases) {
        const auto placed = layout.Layout(c.client);
        ASSERT_EQ(placed.size(), 3u);
        EXPECT_EQ(placed[0].rect, c.list);
        EXPECT_EQ(placed[1].rect, c.ok);
        EXPECT_EQ(placed[2].rect, c.label);
    }
}

} // namespace
