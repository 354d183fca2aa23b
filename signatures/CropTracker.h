#pragma once

#include "ScanSignGeometry.h"
#include "VessikExport.h"

#include <Qt>

#include <QPoint>

// The crop frame over the scanned picture: a rectangle with eight resize handles inside its
// border. It tells which part a point hits, the cursor for it, and the rectangle a drag makes,
// kept inside the bounds (the picture's place in the frame) and never turned inside out.
class VESSIK_EXPORT CCropTracker
{
public:
    enum Hit {
        HitNothing = -1,
        HitTopLeft,
        HitTopRight,
        HitBottomRight,
        HitBottomLeft,
        HitTop,
        HitRight,
        HitBottom,
        HitLeft,
        HitMiddle
    };
    static constexpr int kHandleSize = 7;

    SignRect m_rect;

    Hit HitTest(QPoint p) const;
    // The handle's square (inside the rectangle), for drawing.
    SignRect HandleRect(Hit handle) const;
    static Qt::CursorShape Cursor(Hit hit);
    // The rectangle after dragging what start hit from start to now.
    SignRect Track(Hit hit, QPoint start, QPoint now, const SignRect &bounds) const;
};
