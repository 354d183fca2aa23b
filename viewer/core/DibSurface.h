#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>

class QPainter;

// An in-memory palette bitmap of 1, 4 or 8 bits per pixel that the patterned background
// effects paint pixel by pixel and then copy to a drawing surface. It is kept in the packed
// form of a device-independent bitmap: a 40-byte header, the colour table (4 bytes an entry:
// blue, green, red, 0) and the pixel rows, each padded to 4 bytes and stored bottom-up (row 0
// of the image is the last row of the bits). Pixels of 1 and 4 bits are packed into their
// bytes from the high bits down.
class CDibSurface
{
public:
    static constexpr int HeaderSize = 40;
    // The largest packed block made: a bitmap asked for beyond this is refused.
    static constexpr qint64 MaxPackedSize = qint64(256) << 20;

    // Releases what is held and makes a width x height bitmap with every index 0 and a black
    // table (2, 16 or 256 entries). False for another depth, an empty size or one too large.
    bool Create(int width, int height, int bitsPerPixel = 8);
    void Release();

    bool IsNull() const { return m_packed.isEmpty(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    int TableEntries() const { return m_entries; }

    // Bytes per row of a packed device-independent bitmap: rows padded to 4 bytes.
    static int RowStride(int bitsPerPixel, int width)
    {
        return int(((qint64(bitsPerPixel) * width + 31) / 32) * 4);
    }
    int Stride() const { return RowStride(m_bitsPerPixel, m_width); }
    // Header + table + bits, as one block.
    int PackedSize() const { return int(m_packed.size()); }
    int TableSize() const { return 4 * m_entries; }
    const QByteArray &Packed() const { return m_packed; }
    // The first byte of the pixel rows (the bottom row of the image).
    const uchar *Bits() const;

    // Mixes every table entry towards colour (0x00bbggrr) by percent, capped at 100.
    void TintTable(uint32_t colour, int percent);
    // Every pixel takes the index.
    void Fill(uint8_t index);
    // Ignored outside the image and for an index past the table.
    void SetPixel(int x, int y, uint8_t index);
    uint8_t Pixel(int x, int y) const;
    // Ignored when index is not below the number of entries.
    void SetTableEntry(int index, int red, int green, int blue);
    QRgb TableEntry(int index) const;

    // The bitmap as an 8-bit indexed image, top row first.
    QImage Image() const;
    // Copies the whole image with its top-left at (x, y).
    void Draw(QPainter &painter, int x, int y) const;

private:
    uchar *MutableBits();
    uchar *Table();
    const uchar *Table() const;
    // The byte holding pixel (x, y) and the shift of its bits in it.
    qsizetype ByteOf(int x, int y, int *shift) const;

    QByteArray m_packed;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    int m_entries = 0;
};
