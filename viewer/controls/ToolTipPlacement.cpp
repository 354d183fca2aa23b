/*
 * Works out where a balloon sits so that its anchor touches a given point, and builds the matching
 * window outline. Place first picks a side and an anchor position that suit the screen, then
 * computes the anchor's offset in the window and corrects it at the screen edges. BalloonRegion
 * takes that result, with the direction finally chosen rather than the one asked for, and joins a
 * rounded body to a triangle whose tip is the anchor.
 */
#include "viewer/controls/ToolTipPlacement.h"

#include <QPainterPath>
#include <QPolygon>

namespace {

// The side of the point on which the balloon lies: 0x00 below, 0x10 above, 0x20 to the right, 0x30
// to the left.
int High(int direction)
{
    return direction & 0x30;
}

// The anchor's place along its edge: 0 near the left or top end, 1 near the other end, 2 in the
// middle.
int Low(int direction)
{
    return direction & 0x03;
}

} // namespace

CToolTipPlacement::Result CToolTipPlacement::Place(const QRect &screen,
                                                   const QPoint &point,
                                                   const QRect &body,
                                                   const QRect &text,
                                                   int m,
                                                   int a,
                                                   int direction)
{
    Result r;
    // Edges as the virtual-screen metrics give them: right and bottom are one past the last
    // pixel.
    const int left = screen.left(), top = screen.top();
    const int right = screen.left() + screen.width(), bottom = screen.top() + screen.height();
    const int x = point.x(), y = point.y();
    int dir = (direction & 0x30) | std::min(Low(direction), 2);
    // Holds through both switches, which swap 0x00 with 0x10 or 0x20 with 0x30 but do not mix the
    // pairs, so w and h stay right.
    const bool vertical = High(dir) == 0x00 || High(dir) == 0x10;
    const int w = body.width() + (vertical ? 0 : a);
    const int h = body.height() + (vertical ? a : 0);

    // Across: the sideways balloons swap sides, the others move their anchor.
    switch (dir) {
    case 0x20:
    case 0x21:
    case 0x22:
        if (x + w > right)
            dir = 0x30 | Low(dir);
        break;
    case 0x30:
    case 0x31:
    case 0x32:
        if (x - w < left)
            dir = 0x20 | Low(dir);
        break;
    case 0x00:
    case 0x10:
        // With m = 16, w = 124 and a right edge of 1920, x = 1900 would end at 2008, so the anchor
        // changes ends and the window spans 1792 to 1916. If that does not fit either, the anchor
        // goes to the middle.
        if (x + w - m > right)
            dir = x - w + m < left ? (dir & 0x30) | 2 : dir ^ 1;
        break;
    case 0x01:
    case 0x11:
        if (x + m - w < left)
            dir = x - m + w > right ? dir ^ 3 : dir ^ 1;
        break;
    default: // 0x02, 0x12
        // Too near an edge for a centred anchor: 2 ^ 2 gives 0 at the left, 2 ^ 3 gives 1 at the
        // right.
        if (x - left <= m)
            dir ^= 2;
        else if (right - x <= m)
            dir ^= 3;
        break;
    }
    // Down: the same with the roles turned.
    switch (dir) {
    case 0x00:
    case 0x01:
    case 0x02:
        if (y + h > bottom)
            dir = 0x10 | Low(dir);
        break;
    case 0x10:
    case 0x11:
    case 0x12:
        if (y - h < top)
            dir = Low(dir);
        break;
    case 0x20:
    case 0x30:
        if (y + h - m > bottom)
            dir = y - h + m < top ? (dir & 0x30) | 2 : dir ^ 1;
        break;
    case 0x21:
    case 0x31:
        if (y + m - h < top)
            dir = y - m + h > bottom ? dir ^ 3 : dir ^ 1;
        break;
    default: // 0x22, 0x32
        if (y - top <= m)
            dir ^= 2;
        else if (bottom - y <= m)
            dir ^= 3;
        break;
    }

    // The anchor on its edge, then kept so that the window stays on the screen.
    QPoint anchor;
    const auto along = [&](int length, int position, int start, int end) {
        switch (Low(dir)) {
        case 0:
            return m;
        case 1:
            return length - m;
        default: {
            int centre = length / 2;
            // A centred window that would leave the screen on one side moves back by the
            // overflow, when the other side has room.
            const int before = position - centre, after = position + (length - centre);
            // For length 124 and position 50 on a screen from 0, the centre 62 would start the
            // window at -12, so it becomes 50 and the window starts at 0.
            if (before < start && after <= end)
                centre -= start - before;
            else if (after > end && before >= start)
                centre += after - end;
            return centre;
        }
        }
    };
    switch (High(dir)) {
    case 0x00:
        anchor = QPoint(along(w, x, left, right), 0);
        break;
    case 0x10:
        anchor = QPoint(along(w, x, left, right), h);
        break;
    case 0x20:
        anchor = QPoint(0, along(h, y, top, bottom));
        break;
    default:
        anchor = QPoint(w, along(h, y, top, bottom));
        break;
    }
    if (vertical) {
        // Position 1 can overrun the far edge, the others the near one. With m = 16 and x = 5 the
        // window would start at -11; an anchor of 5 brings it to 0.
        if (Low(dir) == 1) {
            if (x - anchor.x() + w > right)
                anchor.setX(x - right + w);
        } else if (x - anchor.x() < left) {
            anchor.setX(x - left);
        }
    }
    if (!vertical) {
        if (Low(dir) == 1) {
            if (y - anchor.y() + h > bottom)
                anchor.setY(y - bottom + h);
        } else if (y - anchor.y() < top) {
            anchor.setY(y - top);
        }
    }
    // A display point off the screen cannot pull the anchor off the balloon.
    anchor.setX(std::clamp(anchor.x(), 0, w));
    anchor.setY(std::clamp(anchor.y(), 0, h));

    r.direction = dir;
    r.anchor = anchor;
    r.window = QSize(w, h);
    r.body = body;
    r.text = text;
    // An anchor band above or to the left pushes body and text along by its height; otherwise they
    // keep their origin.
    if (High(dir) == 0x00) {
        r.body.translate(0, a);
        r.text.translate(0, a);
    } else if (High(dir) == 0x20) {
        r.body.translate(a, 0);
        r.text.translate(a, 0);
    }
    return r;
}

QRegion CToolTipPlacement::BalloonRegion(
    const Result &placed, int cornerX, int cornerY, int anchorWidth, int anchorHeight, int m)
{
    const QRect &b = placed.body;
    // The rounded body reaches one pixel past the body's right and bottom edges.
    QPainterPath path;
    // The corner sizes are diameters: 16 gives a radius of 8, 0 square corners.
    path.addRoundedRect(QRectF(b.left(), b.top(), b.width() + 1, b.height() + 1),
                        cornerX / 2.0,
                        cornerY / 2.0);
    QRegion region(path.toFillPolygon().toPolygon(), Qt::WindingFill);
    if (anchorWidth == 0 || anchorHeight == 0)
        return region;

    const int dir = placed.direction;
    const QPoint apex = placed.anchor;
    const bool horizontalEdge = High(dir) == 0x00 || High(dir) == 0x10;
    const int start = horizontalEdge ? b.left() : b.top();
    const int end = horizontalEdge ? b.left() + b.width() : b.top() + b.height();
    int from;
    // For a body 124 wide with m = 16 and an anchor 12 wide, the base runs from 16 to 28 or from
    // 96 to 108, with one end level with the uncorrected anchor. In the middle position the base
    // follows the apex.
    switch (Low(dir)) {
    case 0:
        from = start + m;
        break;
    case 1:
        from = end - m - anchorWidth;
        break;
    default:
        from = (horizontalEdge ? apex.x() : apex.y()) - anchorWidth / 2;
        break;
    }
    QPolygon triangle;
    switch (High(dir)) {
    case 0x00:
        triangle << apex << QPoint(from, b.top()) << QPoint(from + anchorWidth, b.top());
        break;
    case 0x10: {
        const int edge = b.top() + b.height();
        triangle << apex << QPoint(from, edge) << QPoint(from + anchorWidth, edge);
        break;
    }
    case 0x20:
        triangle << apex << QPoint(b.left(), from) << QPoint(b.left(), from + anchorWidth);
        break;
    default: {
        const int edge = b.left() + b.width();
        triangle << apex << QPoint(edge, from) << QPoint(edge, from + anchorWidth);
        break;
    }
    }
    return region.united(QRegion(triangle, Qt::WindingFill));
}
