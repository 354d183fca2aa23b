#pragma once

#include <QRect>
#include <QSize>

#include <vector>

// The resize layout of the resizable administration dialogs (server binding, advanced
// variables, fax history, send queue). Each control's rectangle is recorded once from the
// dialog as built, as four integers by its kind of anchoring, and placed again from the client
// size after every resize:
//   Stretch      left, top, distance of the right edge to the client's right, of the bottom
//                edge to the client's bottom (the list, the editor)
//   BottomRight  width, height, right and bottom distances (OK, Cancel, buttons at the right)
//   BottomLeft   left, width, height, bottom distance (buttons, labels and fields below a list
//                at its left)
// Rectangles are left, top, right, bottom with right and bottom exclusive (QRect's width and
// height).
class CAnchorLayout
{
public:
    enum class Anchor { Stretch, BottomRight, BottomLeft };

    // References of the edge function: the client's far edge, or the control's own near edge.
    static constexpr int kClientEdge = -1;
    static constexpr int kOwnEdge = -2;

    // One coordinate: reference kClientEdge gives extent - margin; kOwnEdge gives anchor +
    // margin; a control gives that control's left (horizontal) or top (vertical) edge - margin.
    static int Edge(bool horizontal,
                    int anchor,
                    int reference,
                    int margin,
                    int extent,
                    const QRect &referenceControl = QRect());

    // Records a control (by its id) as placed in the client area of size client.
    void Record(int id, Anchor kind, const QRect &rect, const QSize &client);
    bool Recorded() const { return !m_items.empty(); }

    struct Placed
    {
        int id;
        QRect rect;
    };
    // Every recorded control's rectangle for the client size.
    std::vector<Placed> Layout(const QSize &client) const;

    // The sizing edges of a drag, with the platform's numbers.
    enum SizingEdge {
        Left = 1,
        Right = 2,
        Top = 3,
        TopLeft = 4,
        TopRight = 5,
        Bottom = 6,
        BottomLeft = 7,
        BottomRight = 8,
    };

private:
    struct Item
    {
        int id;
        Anchor kind;
        int v[4];
    };
    std::vector<Item> m_items;
};
