/*
 * Checks which part of a crop rectangle a point grips and how dragging that part changes the
 * rectangle. HitTest names the grip, Cursor gives its pointer shape, and Track works out the new
 * rectangle from the start and end of the drag. Track leaves m_rect as it is, so each drag case
 * starts from the same rectangle.
 */
#include "signatures/CropTracker.h"

#include <gtest/gtest.h>

TEST(CropTracker, HandlesInsideTheRectangleAndTheirCursors)
{
    CCropTracker t;
    t.m_rect = {100, 100, 200, 160};
    struct Case
    {
        QPoint p;
        CCropTracker::Hit hit;
        Qt::CursorShape cursor;
    };
    // Right and bottom lie just outside the rectangle: x = 199 still grips the right corners, x =
    // 200 grips nothing.
    const Case cases[] = {
        {{100, 100}, CCropTracker::HitTopLeft, Qt::SizeFDiagCursor},
        {{199, 159}, CCropTracker::HitBottomRight, Qt::SizeFDiagCursor},
        {{199, 100}, CCropTracker::HitTopRight, Qt::SizeBDiagCursor},
        {{150, 101}, CCropTracker::HitTop, Qt::SizeVerCursor},
        {{101, 130}, CCropTracker::HitLeft, Qt::SizeHorCursor},
        {{150, 130}, CCropTracker::HitMiddle, Qt::SizeAllCursor},
        {{99, 130}, CCropTracker::HitNothing, Qt::ArrowCursor},
        {{200, 130}, CCropTracker::HitNothing, Qt::ArrowCursor},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(t.HitTest(c.p), c.hit) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(CCropTracker::Cursor(c.hit), c.cursor);
    }
    t.m_rect = {};
    EXPECT_EQ(t.HitTest({0, 0}), CCropTracker::HitNothing);
}

TEST(CropTracker, DragsStayInsideTheBoundsAndNeverTurnInsideOut)
{
    CCropTracker t;
    t.m_rect = {100, 100, 200, 160};
    const SignRect bounds{0, 50, 240, 190};
    struct Case
    {
        const char *name;
        CCropTracker::Hit hit;
        QPoint to; // from (150, 130)
        SignRect expected;
    };
    // The drag counts as a difference: (160, 120) is +10, -10. A move keeps the 100 x 60 size and
    // stops at the bounds; an edge ignores the other axis and stops one pixel before the opposite
    // edge, at 199 for a right side of 200.
    const Case cases[] = {
        {"move", CCropTracker::HitMiddle, {160, 120}, {110, 90, 210, 150}},
        {"move past the bounds", CCropTracker::HitMiddle, {500, -500}, {140, 50, 240, 110}},
        {"left edge", CCropTracker::HitLeft, {120, 999}, {70, 100, 200, 160}},
        {"left edge past the right", CCropTracker::HitLeft, {400, 130}, {199, 100, 200, 160}},
        {"bottom right corner out", CCropTracker::HitBottomRight, {400, 400}, {100, 100, 240, 190}},
        {"top edge above the bounds", CCropTracker::HitTop, {150, -100}, {100, 50, 200, 160}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.Track(c.hit, {150, 130}, c.to, bounds), c.expected);
    }
}
