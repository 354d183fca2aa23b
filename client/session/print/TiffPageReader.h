#pragma once

#include <QImage>
#include <QString>

// The pages of a TIFF file for printing, read through libtiff: the number of frames, and one
// frame as an opaque picture (transparent parts white) with its resolution in dots per inch.
// A damaged file or frame gives an invalid result, never a crash; frames above kMaxPixels are
// refused (the largest fax page, 4864 dots wide at 400 dpi, stays far below).
//
// A stand-in until the image layer's CxImage can be used here.
class CTiffPageReader
{
public:
    static constexpr qint64 kMaxPixels = 40LL * 1024 * 1024;

    // 0 when the file is no TIFF.
    static int FrameCount(const QString &path);
    // False when the frame cannot be read. A resolution the file does not give is 0.
    static bool LoadFrame(const QString &path, int frame, QImage *image, double *xDpi, double *yDpi);
};
