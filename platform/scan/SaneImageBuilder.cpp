/*
 * Gathers the raw bytes of each frame and converts them into one QImage at the end. BeginFrame
 * checks a header and selects the channel that Append then fills, and Image unpacks the channels
 * sample by sample, preferring a single grey or RGB frame over the three colour passes. A refused
 * header sets a flag that nothing clears, and Append takes no more bytes after it, so each picture
 * needs a new builder.
 */
#include "SaneImageBuilder.h"

#include "platform/image/ImageLimits.h"

#include <algorithm>
#include <cstring>

bool CSaneImageBuilder::BeginFrame(const Frame &frame)
{
    // Cleared first, so that a refused header cannot leave Append writing to the previous frame.
    m_current = nullptr;
    const int components = frame.format == Rgb ? 3 : 1;
    const bool knownDepth = frame.depth == 1 || frame.depth == 8 || frame.depth == 16;
    const bool knownFormat = frame.format >= Gray && frame.format <= Blue;
    // A line must hold the pixels it claims.
    const int64_t needBits = int64_t(frame.pixelsPerLine) * components * std::max(frame.depth, 1);
    // Padding at the end of a line is fine, too few bytes are not, as Sample would read past the
    // row: 10 one-bit grey pixels pass with 2 bytes a line and fail with 1. Six bytes is the
    // widest pixel, three 16-bit samples.
    if (!knownDepth || !knownFormat || frame.pixelsPerLine <= 0 || frame.bytesPerLine <= 0
        || frame.pixelsPerLine > kMaxImageSide || int64_t(frame.bytesPerLine) * 8 < needBits
        || frame.bytesPerLine > kMaxImageSide * 6 || frame.lines > kMaxImageSide
        || (frame.lines > 0 && !ImageSizeAllowed(frame.pixelsPerLine, frame.lines))) {
        m_failed = true;
        return false;
    }
    // Relies on the order of Format: Red, Green and Blue map to 0, 1 and 2, which Image also uses
    // as the byte position in the pixel. The passes may therefore come in any order.
    Channel &channel = frame.format <= Rgb ? m_single : m_colour[frame.format - Red];
    channel = Channel();
    channel.frame = frame;
    channel.used = true;
    m_current = &channel;
    return true;
}

bool CSaneImageBuilder::Append(const unsigned char *data, size_t size)
{
    if (!m_current || m_failed)
        return false;
    const Frame &frame = m_current->frame;
    // With an unknown length, both the side limit and the pixel limit bound the rows. BeginFrame
    // has ruled out a zero divisor.
    const int64_t maxRows
        = frame.lines > 0 ? frame.lines
                          : std::min<int64_t>(kMaxImageSide, kMaxImagePixels / frame.pixelsPerLine);
    const int64_t maxBytes = maxRows * frame.bytesPerLine;
    if (int64_t(m_current->bytes.size()) + int64_t(size) > maxBytes) {
        // More than the frame said (or than any picture may hold): keep what fits, end it.
        const int64_t room = maxBytes - m_current->bytes.size();
        if (room > 0)
            m_current->bytes.append(reinterpret_cast<const char *>(data), qsizetype(room));
        return false;
    }
    m_current->bytes.append(reinterpret_cast<const char *>(data), qsizetype(size));
    return true;
}

int CSaneImageBuilder::Rows(const Channel &channel) const
{
    // An unfinished last line is dropped: 250 bytes at 100 a line make 2 rows.
    return int(channel.bytes.size() / channel.frame.bytesPerLine);
}

int CSaneImageBuilder::Sample(
    const Frame &frame, const uchar *row, int x, int component, int components)
{
    // Counts samples, not bytes: green of RGB pixel 2 is sample 7, which at one bit is the lowest
    // bit of byte 0, since the highest bit comes first.
    const int index = x * components + component;
    switch (frame.depth) {
    case 1: {
        const bool bit = (row[index / 8] >> (7 - index % 8)) & 1;
        // Line art: 1 is black; colour bits: 1 is full intensity.
        if (frame.format == Gray)
            return bit ? 0 : 255;
        return bit ? 255 : 0;
    }
    case 16: {
        uint16_t value;
        // Copied rather than cast, because a row may start at an odd address.
        std::memcpy(&value, row + 2 * index, 2);
        return value >> 8;
    }
    default:
        return row[index];
    }
}

QImage CSaneImageBuilder::Image(int dpi) const
{
    QImage image;
    if (m_single.used) {
        const Frame &f = m_single.frame;
        const int rows = Rows(m_single);
        if (rows <= 0)
            return QImage();
        const auto *bytes = reinterpret_cast<const uchar *>(m_single.bytes.constData());
        if (f.format == Gray) {
            image = QImage(f.pixelsPerLine, rows, QImage::Format_Grayscale8);
            for (int y = 0; y < rows; ++y) {
                uchar *out = image.scanLine(y);
                const uchar *row = bytes + int64_t(y) * f.bytesPerLine;
                for (int x = 0; x < f.pixelsPerLine; ++x)
                    out[x] = uchar(Sample(f, row, x, 0, 1));
            }
        } else {
            image = QImage(f.pixelsPerLine, rows, QImage::Format_RGB888);
            for (int y = 0; y < rows; ++y) {
                uchar *out = image.scanLine(y);
                const uchar *row = bytes + int64_t(y) * f.bytesPerLine;
                for (int x = 0; x < f.pixelsPerLine; ++x)
                    for (int c = 0; c < 3; ++c)
                        out[3 * x + c] = uchar(Sample(f, row, x, c, 3));
            }
        }
    } else if (m_colour[0].used && m_colour[1].used && m_colour[2].used) {
        // Three passes must agree on the width; the rows are those all three brought.
        const int width = m_colour[0].frame.pixelsPerLine;
        int rows = Rows(m_colour[0]);
        for (const Channel &c : m_colour) {
            if (c.frame.pixelsPerLine != width)
                return QImage();
            // Passes of 100, 98 and 100 rows give a picture of 98.
            rows = std::min(rows, Rows(c));
        }
        if (rows <= 0)
            return QImage();
        image = QImage(width, rows, QImage::Format_RGB888);
        for (int c = 0; c < 3; ++c) {
            // Each pass is read with its own line length and depth, which may differ between
            // passes.
            const Frame &f = m_colour[c].frame;
            const auto *bytes = reinterpret_cast<const uchar *>(m_colour[c].bytes.constData());
            for (int y = 0; y < rows; ++y) {
                uchar *out = image.scanLine(y);
                const uchar *row = bytes + int64_t(y) * f.bytesPerLine;
                for (int x = 0; x < width; ++x)
                    out[3 * x + c] = uchar(Sample(f, row, x, 0, 1));
            }
        }
    } else {
        return QImage();
    }
    // BeginFrame could not test the area of a frame whose line count was unknown, so the final
    // size is tested here.
    if (!ImageSizeAllowed(image.width(), image.height()))
        return QImage();
    if (dpi > 0) {
        // Dots per inch to dots per metre, rounded: 300 becomes 11811.
        const int dpm = int(dpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
    }
    return image;
}
