#pragma once

#include "VessikExport.h"

#include <QRect>
#include <QSize>

// A rectangle by its edges, the right and bottom edges outside it (a picture of width w is
// {0, 0, w, h}), as the scanning dialog computes its crop rectangles.
struct SignRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    static SignRect FromQRect(const QRect &r)
    {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    bool operator==(const SignRect &) const = default;
};

// The geometry of the signature scanning dialog: the margin cut from a scan, the crop
// rectangle around the ink, the quarter turns of a crop rectangle and the mapping between the
// picture and the frame it is drawn in. Whole-number divisions and truncation throughout.
class VESSIK_EXPORT CScanSignGeometry
{
public:
    // A twentieth from each side.
    static SignRect MarginRect(int width, int height);
    // The content's rectangle widened by a twentieth of its own width on the left and right
    // and of its height at the top and bottom, kept inside the picture. An empty content
    // rectangle (a blank page) gives the whole picture.
    static SignRect WidenTrim(const SignRect &trim, int width, int height);
    // The crop rectangle after the picture (width x height before the turn) turns left/right.
    static SignRect RotateLeft(const SignRect &r, int width, int height);
    static SignRect RotateRight(const SignRect &r, int width, int height);
    // Where a picture is drawn in a frame: as large as fits with its proportions, centred.
    static SignRect DrawnRect(QSize frame, QSize image);
    static QPoint ImageToFrame(QPoint p, QSize frame, QSize image);
    static QPoint FrameToImage(QPoint p, QSize frame, QSize image);
    static SignRect ImageToFrame(const SignRect &r, QSize frame, QSize image);
    static SignRect FrameToImage(const SignRect &r, QSize frame, QSize image);
};
