#pragma once

#include <QImage>

#include <cstddef>

// PNG through libpng for the kinds most pictures are (8 bits a sample, not interlaced: RGB,
// RGBA, grey, grey with alpha), straight into the QImage Qt's own reader gives for them, at a
// fraction of its cost. Every other kind (palette, 1-16 bits, interlaced, transparency key,
// colour-space chunks that Qt would attach to the picture) and every damaged file is left to
// Qt's reader: false then, with `image` null.
// With `grey`, RGB pictures come in grey levels (Format_Grayscale8, as GreyLevels makes them),
// a row at a time: the colour picture is never held whole.
bool PngReadCommon(const unsigned char *data, size_t size, QImage &image, bool grey = false);
