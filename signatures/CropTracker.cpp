/*
 * Turns mouse points over a rectangle into a hit part, a cursor and a dragged rectangle. HitTest
 * tries the squares from HandleRect before the inside, and the Hit it returns is what Cursor and
 * Track take. m_rect is the only state and is just read here, so Track's result takes effect once
 * the caller stores it. Right and bottom edges are exclusive throughout.
 */
#include "CropTracker.h"

#include <algorithm>

namespace {

// Kept within lo..hi; lo wins when the two cross (a rectangle larger than its bounds).
int Bound(int v, int lo, int hi)
{
    // std::clamp is undefined when lo exceeds hi, hence the nested min and max.
    return std::max(lo, std::min(v, hi));
}

} // namespace

SignRect CCropTracker::HandleRect(Hit handle) const
{
    const SignRect &r = m_rect;
    // At most a third of the shorter side, so three handles fit along a side without overlapping:
    // a side of 12 gives 4. Below 3 pixels the size is 0 and HitTest skips the empty handles.
    const int s = std::min({kHandleSize, r.Width() / 3, r.Height() / 3});
    const int cx = (r.left + r.right - s) / 2;
    const int cy = (r.top + r.bottom - s) / 2;
    auto at = [s](int x, int y) { return SignRect{x, y, x + s, y + s}; };
    switch (handle) {
    case HitTopLeft:
        return at(r.left, r.top);
    case HitTopRight:
        return at(r.right - s, r.top);
    case HitBottomRight:
        return at(r.right - s, r.bottom - s);
    case HitBottomLeft:
        return at(r.left, r.bottom - s);
    case HitTop:
        return at(cx, r.top);
    case HitRight:
        return at(r.right - s, cy);
    case HitBottom:
        return at(cx, r.bottom - s);
    case HitLeft:
        return at(r.left, cy);
    default:
        return {};
    }
}

CCropTracker::Hit CCropTracker::HitTest(QPoint p) const
{
    if (m_rect.IsEmpty())
        return HitNothing;
    // Relies on the enum keeping the eight handles consecutive, corners first, with HitMiddle
    // after them.
    for (int h = HitTopLeft; h <= HitLeft; ++h) {
        const SignRect s = HandleRect(Hit(h));
        if (!s.IsEmpty() && p.x() >= s.left && p.x() < s.right && p.y() >= s.top && p.y() < s.bottom)
            return Hit(h);
    }
    if (p.x() >= m_rect.left && p.x() < m_rect.right && p.y() >= m_rect.top && p.y() < m_rect.bottom)
        return HitMiddle;
    return HitNothing;
}

Qt::CursorShape CCropTracker::Cursor(Hit hit)
{
    switch (hit) {
    case HitTopLeft:
    case HitBottomRight:
        return Qt::SizeFDiagCursor;
    case HitTopRight:
    case HitBottomLeft:
        return Qt::SizeBDiagCursor;
    case HitTop:
    case HitBottom:
        return Qt::SizeVerCursor;
    case HitLeft:
    case HitRight:
        return Qt::SizeHorCursor;
    case HitMiddle:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The offset counts from start, not from the last move, so m_rect must keep its value from the
// start of the drag; otherwise the movement is added again.
SignRect CCropTracker::Track(Hit hit, QPoint start, QPoint now, const SignRect &bounds) const
{
    SignRect r = m_rect;
    const int dx = now.x() - start.x();
    const int dy = now.y() - start.y();
    if (hit == HitMiddle) {
        // Moved whole, stopped at the bounds.
        const int mx = Bound(dx, bounds.left - r.left, bounds.right - r.right);
        const int my = Bound(dy, bounds.top - r.top, bounds.bottom - r.bottom);
        return {r.left + mx, r.top + my, r.right + mx, r.bottom + my};
    }
    // A corner sets two flags and a side one; HitNothing sets none, which returns m_rect
    // unchanged.
    const bool left = hit == HitTopLeft || hit == HitBottomLeft || hit == HitLeft;
    const bool right = hit == HitTopRight || hit == HitBottomRight || hit == HitRight;
    const bool top = hit == HitTopLeft || hit == HitTopRight || hit == HitTop;
    const bool bottom = hit == HitBottomLeft || hit == HitBottomRight || hit == HitBottom;
    // An edge stops one pixel short of the opposite one.
    if (left)
        r.left = Bound(r.left + dx, bounds.left, r.right - 1);
    if (right)
        r.right = Bound(r.right + dx, r.left + 1, bounds.right);
    if (top)
        r.top = Bound(r.top + dy, bounds.top, r.bottom - 1);
    if (bottom)
        r.bottom = Bound(r.bottom + dy, r.top + 1, bounds.bottom);
    return r;
}
