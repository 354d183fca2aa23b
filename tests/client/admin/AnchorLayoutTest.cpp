#include "client/admin/AnchorLayout.h"

#include <gtest/gtest.h>

namespace {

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

// A drag that would make the window smaller than its initial size moves the dragged edges
// back, whichever edge it is.
TEST(AnchorLayoutTest, KeepMinimumForEveryEdge)
{
    using L = CAnchorLayout;
    const QSize minimum(400, 300);
    // Proposed 300 x 200 at (100,100)-(400,300).
    const QRect proposed = Ltrb(100, 100, 400, 300);
    struct Case
    {
        int edge;
        QRect expected;
    };
    const Case cases[] = {
        {L::Left, Ltrb(0, 100, 400, 400)},
        {L::Right, Ltrb(100, 100, 500, 400)},
        {L::Top, Ltrb(100, 0, 500, 300)},
        {L::TopLeft, Ltrb(0, 0, 400, 300)},
        {L::TopRight, Ltrb(100, 0, 500, 300)},
        {L::Bottom, Ltrb(100, 100, 500, 400)},
        {L::BottomLeft, Ltrb(0, 100, 400, 400)},
        {L::BottomRight, Ltrb(100, 100, 500, 400)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edge);
        EXPECT_EQ(L::KeepMinimum(proposed, c.edge, minimum), c.expected);
    }
    // Large enough: unchanged.
    EXPECT_EQ(L::KeepMinimum(Ltrb(0, 0, 800, 600), L::Left, minimum), Ltrb(0, 0, 800, 600));
}

} // namespace
