/*
 * Parses the text header of a binary grey map and copies its pixels into a Grayscale8 picture,
 * from memory or from a device. Both entry points share the header parsing, and both compare the
 * bytes present with width times height before they allocate the picture. Bytes after the pixels
 * are ignored.
 */
#include "PgmReader.h"

#include "ImageLimits.h"
#include "PixelOps.h"

#include <QIODevice>

#include <cstring>

namespace {

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Blanks and comments ("#" to the next line feed), then a decimal number of at most 5
// digits; `pos` ends on the character after it.
bool readNumber(const unsigned char *data, size_t size, size_t &pos, int &value)
{
    const size_t start = pos;
    while (pos < size && (isBlank(data[pos]) || data[pos] == '#')) {
        if (data[pos++] != '#')
            continue;
        while (pos < size && data[pos] != '\n')
            ++pos;
    }
    // At least one blank or comment must precede each number; the first call starts on the blank
    // after "P5".
    if (pos == start)
        return false;
    value = 0;
    int digits = 0;
    // A sixth digit is taken only to refuse the number: 12345 passes, 123456 ends with digits at
    // 6.
    while (pos < size && data[pos] >= '0' && data[pos] <= '9' && digits < 6) {
        value = value * 10 + (data[pos++] - '0');
        ++digits;
    }
    return digits > 0 && digits <= 5;
}

// The header: the picture's size and where its pixels begin.
bool readHeader(const unsigned char *data, size_t size, int &width, int &height, size_t &pixels)
{
    if (!data || size < 3 || data[0] != 'P' || data[1] != '5' || !isBlank(data[2]))
        return false;
    size_t pos = 2;
    int maximum = 0;
    if (!readNumber(data, size, pos, width) || !readNumber(data, size, pos, height)
        || !readNumber(data, size, pos, maximum) || maximum != 255 || pos >= size
        || !isBlank(data[pos]) || !ImageSizeAllowed(width, height))
        return false;
    pixels = pos + 1; // after the one blank before the pixels
    return true;
}

} // namespace

bool PgmReadPlain(const unsigned char *data, size_t size, QImage &image)
{
    image = QImage();
    int width = 0;
    int height = 0;
    size_t pos = 0;
    if (!readHeader(data, size, width, height, pos))
        return false;
    const size_t row = size_t(width);
    // Dividing avoids an overflowing product: 29 bytes for 10 x 3 pixels hold 2 full rows, so they
    // are refused.
    if ((size - pos) / row < size_t(height))
        return false;
    image = LargePicture(width, height, QImage::Format_Grayscale8);
    if (image.isNull())
        return false;
    // Row by row, since the picture's rows are padded to 4 bytes: a width of 5 takes 8.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), data + pos + size_t(y) * row, row);
    return true;
}

bool PgmReadFile(QIODevice &file, QImage &image)
{
    image = QImage();
    const qint64 start = file.pos();
    unsigned char head[512];
    // Peeking leaves the position alone; a header that does not end within these 512 bytes is
    // refused.
    const qint64 got = file.peek(reinterpret_cast<char *>(head), qint64(sizeof head));
    int width = 0;
    int height = 0;
    size_t pos = 0;
    if (got <= 0 || !readHeader(head, size_t(got), width, height, pos))
        return false;
    const qint64 bytes = qint64(width) * height;
    if (file.size() - start - qint64(pos) < bytes)
        return false;
    // The rows as they lie in the file, one after the other.
    image = LargePicture(width, height, QImage::Format_Grayscale8, width);
    if (image.isNull() || !file.seek(start + qint64(pos))
        || file.read(reinterpret_cast<char *>(image.bits()), bytes) != bytes) {
        image = QImage();
        // The earlier failures have not moved the position; this one may have.
        file.seek(start);
        return false;
    }
    return true;
}
