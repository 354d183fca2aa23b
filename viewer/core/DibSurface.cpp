/*
 * Keeps a palette bitmap as one block of bytes: header, colour table, then the rows from the
 * bottom up. Create lays the block out and the other methods work inside it; until it succeeds,
 * and after Release, the surface is null. Pixels are table indices of 1, 4 or 8 bits, so
 * recolouring the table changes the picture without touching them.
 */
#include "viewer/core/DibSurface.h"

#include "platform/text/Utf16Field.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

bool CDibSurface::Create(int width, int height, int bitsPerPixel)
{
    // Released first, so a refused size leaves a null surface and not the old picture.
    Release();
    if ((bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) || width <= 0 || height <= 0)
        return false;
    const int entries = 1 << bitsPerPixel;
    // Computed in 64 bits, so the product cannot wrap before it is compared with the limit.
    const qint64 imageSize = qint64(RowStride(bitsPerPixel, width)) * height;
    const qint64 packedSize = HeaderSize + 4 * entries + imageSize;
    if (packedSize > MaxPackedSize)
        return false;
    // Zero bytes make every table entry black and every pixel index 0.
    QByteArray packed(packedSize, '\0');
    if (packed.size() != packedSize)
        return false;
    auto *header = reinterpret_cast<uchar *>(packed.data());
    WriteLE32(header, HeaderSize);
    WriteLE32(header + 4, uint32_t(width));
    // A positive height marks the rows as stored bottom-up, which ByteOf and Image follow.
    WriteLE32(header + 8, uint32_t(height));
    WriteLE16(header + 12, 1);
    WriteLE16(header + 14, uint16_t(bitsPerPixel));
    WriteLE32(header + 16, 0); // no compression
    WriteLE32(header + 20, uint32_t(imageSize));
    m_packed = std::move(packed);
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_entries = entries;
    return true;
}

void CDibSurface::Release()
{
    m_packed.clear();
    m_width = m_height = m_bitsPerPixel = m_entries = 0;
}

uchar *CDibSurface::Table()
{
    return reinterpret_cast<uchar *>(m_packed.data()) + HeaderSize;
}

const uchar *CDibSurface::Table() const
{
    return reinterpret_cast<const uchar *>(m_packed.constData()) + HeaderSize;
}

const uchar *CDibSurface::Bits() const
{
    return IsNull() ? nullptr : Table() + TableSize();
}

uchar *CDibSurface::MutableBits()
{
    return IsNull() ? nullptr : Table() + TableSize();
}

void CDibSurface::TintTable(uint32_t colour, int percent)
{
    percent = std::clamp(percent, 0, 100);
    const int rgb[3] = {int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)};
    for (int i = 0; i < m_entries; ++i) {
        uchar *entry = Table() + 4 * i; // blue, green, red
        // The table runs blue, green, red and rgb the other way, hence 2 - c. An entry of 100
        // tinted 25 percent towards 200 becomes (7500 + 5000) / 100 = 125.
        for (int c = 0; c < 3; ++c)
            entry[c] = uchar((entry[c] * (100 - percent) + rgb[2 - c] * percent) / 100);
    }
}

void CDibSurface::Fill(uint8_t index)
{
    if (IsNull() || index >= m_entries)
        return;
    // The index is repeated to fill a byte: at 4 bits, 3 becomes 0x33. Any padding at the row ends
    // is filled too.
    uint8_t pattern = index;
    if (m_bitsPerPixel == 4)
        pattern = uint8_t(index << 4 | index);
    else if (m_bitsPerPixel == 1)
        pattern = index ? 0xFF : 0x00;
    std::memset(MutableBits(), pattern, size_t(Stride()) * size_t(m_height));
}

qsizetype CDibSurface::ByteOf(int x, int y, int *shift) const
{
    // Row 0 is the top of the picture but the last in memory: with height 10, y 0 is stored row 9.
    const qsizetype row = qsizetype(m_height - y - 1) * Stride();
    // The leftmost pixel has the highest bits. At 4 bits, x 5 starts at bit 20: byte 2, shift 0,
    // the low nibble.
    const int bit = x * m_bitsPerPixel;
    *shift = 8 - m_bitsPerPixel - bit % 8;
    return row + bit / 8;
}

void CDibSurface::SetPixel(int x, int y, uint8_t index)
{
    if (IsNull() || x < 0 || y < 0 || x >= m_width || y >= m_height || index >= m_entries)
        return;
    int shift = 0;
    uchar &byte = MutableBits()[ByteOf(x, y, &shift)];
    // Covers just this pixel's bits, so its neighbours in the byte are kept.
    const uchar mask = uchar(((1 << m_bitsPerPixel) - 1) << shift);
    byte = uchar((byte & ~mask) | ((index << shift) & mask));
}

uint8_t CDibSurface::Pixel(int x, int y) const
{
    // A point outside reads as 0, the same as a pixel of index 0.
    if (IsNull() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    int shift = 0;
    const uchar byte = Bits()[ByteOf(x, y, &shift)];
    return uint8_t((byte >> shift) & ((1 << m_bitsPerPixel) - 1));
}

void CDibSurface::SetTableEntry(int index, int red, int green, int blue)
{
    if (index < 0 || index >= m_entries)
        return;
    uchar *entry = Table() + 4 * index;
    entry[0] = uchar(blue);
    entry[1] = uchar(green);
    entry[2] = uchar(red);
    entry[3] = 0;
}

QRgb CDibSurface::TableEntry(int index) const
{
    if (index < 0 || index >= m_entries)
        return 0;
    const uchar *entry = Table() + 4 * index;
    return qRgb(entry[2], entry[1], entry[0]);
}

QImage CDibSurface::Image() const
{
    if (IsNull())
        return QImage();
    QImage image(m_width, m_height, QImage::Format_Indexed8);
    if (image.isNull())
        return QImage();
    QList<QRgb> table;
    for (int i = 0; i < m_entries; ++i)
        table.push_back(TableEntry(i));
    image.setColorTable(table);
    for (int y = 0; y < m_height; ++y) {
        uchar *line = image.scanLine(y);
        // Rows are turned top-down here. Only m_width bytes are copied, because the two images may
        // pad their rows differently.
        if (m_bitsPerPixel == 8) {
            std::memcpy(line, Bits() + qsizetype(m_height - y - 1) * Stride(), size_t(m_width));
            continue;
        }
        // Smaller depths are widened to one index per byte.
        for (int x = 0; x < m_width; ++x)
            line[x] = Pixel(x, y);
    }
    return image;
}

void CDibSurface::Draw(QPainter &painter, int x, int y) const
{
    const QImage image = Image();
    if (!image.isNull())
        painter.drawImage(x, y, image);
}
