#pragma once

#include <QImage>

class QIODevice;

#include <cstddef>

// Binary 8-bit grey maps ("P5", maximum 255), as Ghostscript writes a printed page, straight into
// the Grayscale8 picture Qt's own reader gives for them without its per-row reading. Another
// maximum, a header of another form and a file shorter than its pixels are left to Qt's reader:
// false then, with `image` null.
bool PgmReadPlain(const unsigned char *data, size_t size, QImage &image);

// The same straight from a file, from its current position: the pixels are read into the
// picture without a copy of the file in memory. On false the position is where it was.
bool PgmReadFile(QIODevice &file, QImage &image);
