#pragma once

#include <QImage>

// Pixel helpers of the image layer (not part of its interface).

// The picture composed onto white when it has an alpha channel; otherwise the picture itself.
QImage FlattenOnWhite(const QImage &image);
// Grey levels (Format_Grayscale8) of any picture, transparency flattened onto white.
QImage GreyLevels(const QImage &image);
// The grey levels of `count` opaque sRGB pixels: the luminance of their light, in sRGB again, as
// Qt's conversion to Format_Grayscale8 gives it (at most one level apart).
void GreyRow(const QRgb *in, uchar *out, int count);
// Grey levels of the picture at a size no larger than its own in either direction: each pixel
// the mean of the part of the picture it covers, fractions of pixels at its edges weighed by
// their share (a box filter). Transparency is flattened onto white. Null for a size outside
// 1..the picture's.
QImage ShrinkGrey(const QImage &image, int width, int height);
// Bilevel {black, white} from grey levels: level and above is white.
QImage BilevelFromGrey(const QImage &grey, int level);
// One of the formats the layer works with: Mono, Indexed8, Grayscale8, RGB32 or ARGB32.
QImage NormaliseFormat(const QImage &image);
// A picture of its own memory (Grayscale8 or a 32-bit format); one of 2 MB or more in huge
// pages where the system gives them on request, which spares the hundreds or thousands of page
// faults of the first write of a page (a printed grey page is 4 MB, an A4 colour page at 300 dpi
// 35 MB).
// `line` bytes a row when given (at least a row's pixels), else rows padded to 4 bytes.
QImage LargePicture(int width, int height, QImage::Format format, qsizetype line = 0);
