#pragma once

#include <QImage>

#include <cstdint>

class QPainter;

// An in-memory 8-bit palette image that the patterned background effects paint pixel by pixel
// and then copy to a drawing surface. Only 8 bits per pixel are kept: that is all its callers
// draw; RowStride still answers for the packed row layout of 1, 4 and 8 bits.
class CDibSurface
{
public:
    // Releases what is held and makes a width x height image of 8 bits per pixel, every index
    // 0 and a black 256-entry table. False for another depth or an empty size.
    bool Create(int width, int height, int bitsPerPixel = 8);
    void Release();

    bool IsNull() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    int TableEntries() const { return int(m_image.colorCount()); }

    // Bytes per row of a packed device-independent bitmap: rows padded to 4 bytes.
    static int RowStride(int bitsPerPixel, int width)
    {
        return ((bitsPerPixel * width + 31) / 32) * 4;
    }

    // Mixes every table entry towards colour (0x00bbggrr) by percent, capped at 100.
    void TintTable(uint32_t colour, int percent);
    void Fill(uint8_t index);
    // Ignored outside the image.
    void SetPixel(int x, int y, uint8_t index);
    uint8_t Pixel(int x, int y) const;
    // Ignored when index is not below the number of entries.
    void SetTableEntry(int index, int red, int green, int blue);
    QRgb TableEntry(int index) const;

    // Copies the whole image with its top-left at (x, y).
    void Draw(QPainter &painter, int x, int y) const;

    const QImage &Image() const { return m_image; }

private:
    QImage m_image;
};
