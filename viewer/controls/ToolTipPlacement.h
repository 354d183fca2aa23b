#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>

// Where a balloon goes and what shape it has. Directions: the high nibble is the side of the
// cursor the balloon lies on (0x00 below, 0x10 above, 0x20 right, 0x30 left), the low nibble
// where along the balloon's edge the anchor sits (0 near the start, 1 near the end, 2 centred).
class CToolTipPlacement
{
public:
    struct Result
    {
        int direction = 0;
        QPoint anchor; // in window coordinates: this point is put on the display point
        QSize window;  // the body grown by the anchor height on the anchor side
        QRect body;    // moved past the anchor band
        QRect text;
    };

    // screen: the virtual screen; point: the display point; body and text as measured from
    // (0, 0); distance: of the anchor from the balloon's corner; anchorHeight: out of the edge.
    // Flips the direction where the balloon would leave the screen.
    static Result Place(const QRect &screen,
                        const QPoint &point,
                        const QRect &body,
                        const QRect &text,
                        int distance,
                        int anchorHeight,
                        int direction);

    // The body as a rounded rectangle (corner ellipse cornerX x cornerY), united with the
    // anchor triangle when the anchor has a width and a height.
    static QRegion BalloonRegion(const Result &placed,
                                 int cornerX,
                                 int cornerY,
                                 int anchorWidth,
                                 int anchorHeight,
                                 int distance);
};
