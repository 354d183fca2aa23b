/*
 * Keeps dialog controls in place on resize by storing distances instead of positions. Record turns
 * a control's rectangle into four integers for its kind of anchoring, and Layout turns them back
 * into a rectangle for a new client size. The slots of v mean different things for each kind, so
 * both switches must change together. Layout alters nothing, so repeated resizes add up no error.
 */
#include "AnchorLayout.h"

int CAnchorLayout::Edge(bool horizontal,
                        int anchor,
                        int reference,
                        int margin,
                        int extent,
                        const QRect &referenceControl)
{
    if (reference == kClientEdge)
        return extent - margin;
    if (reference == kOwnEdge)
        return anchor + margin;
    return (horizontal ? referenceControl.left() : referenceControl.top()) - margin;
}

void CAnchorLayout::Record(int id, Anchor kind, const QRect &rect, const QSize &client)
{
    // Not QRect::right(), which is x + width - 1: the edges here are exclusive.
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    const int rightDistance = client.width() - right;
    const int bottomDistance = client.height() - bottom;
    Item item{id, kind, {0, 0, 0, 0}};
    switch (kind) {
    // A list at x 10, width 380 in a client 400 wide stores 10 and 10; at 500 wide its right edge
    // is 490 and its width 480.
    case Anchor::Stretch:
        item.v[0] = rect.x();
        item.v[1] = rect.y();
        item.v[2] = rightDistance;
        item.v[3] = bottomDistance;
        break;
    case Anchor::BottomRight:
        item.v[0] = rect.width();
        item.v[1] = rect.height();
        item.v[2] = rightDistance;
        item.v[3] = bottomDistance;
        break;
    case Anchor::BottomLeft:
        item.v[0] = rect.x();
        item.v[1] = rect.width();
        item.v[2] = rect.height();
        item.v[3] = bottomDistance;
        break;
    }
    // Recording an id again replaces its entry, so Layout returns each id once.
    for (Item &existing : m_items) {
        if (existing.id == id) {
            existing = item;
            return;
        }
    }
    m_items.push_back(item);
}

std::vector<CAnchorLayout::Placed> CAnchorLayout::Layout(const QSize &client) const
{
    const int w = client.width();
    const int h = client.height();
    std::vector<Placed> placed;
    placed.reserve(m_items.size());
    for (const Item &item : m_items) {
        int left = 0, top = 0, right = 0, bottom = 0;
        switch (item.kind) {
        case Anchor::Stretch:
            left = item.v[0];
            top = item.v[1];
            right = Edge(true, left, kClientEdge, item.v[2], w);
            bottom = Edge(false, top, kClientEdge, item.v[3], h);
            break;
        // The far edges come first and the near ones follow from the fixed size: width 80 at
        // distance 10 gives right 490 and left 410 in a client 500 wide.
        case Anchor::BottomRight:
            right = Edge(true, 0, kClientEdge, item.v[2], w);
            left = right - item.v[0];
            bottom = Edge(false, 0, kClientEdge, item.v[3], h);
            top = bottom - item.v[1];
            break;
        // Only the vertical position depends on the client size; left and width stay as recorded.
        case Anchor::BottomLeft:
            left = item.v[0];
            right = Edge(true, left, kOwnEdge, item.v[1], w);
            bottom = Edge(false, 0, kClientEdge, item.v[3], h);
            top = bottom - item.v[2];
            break;
        }
        placed.push_back({item.id, QRect(left, top, right - left, bottom - top)});
    }
    return placed;
}
