#include "viewer/core/DibSurface.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(DibSurface, RowsArePaddedToFourBytes)
{
    EXPECT_EQ(CDibSurface::RowStride(8, 10), 12);
    EXPECT_EQ(CDibSurface::RowStride(1, 10), 4);
    EXPECT_EQ(CDibSurface::RowStride(4, 9), 8);
}

TEST(DibSurface, PixelsTableAndTint)
{
    CDibSurface s;
    EXPECT_FALSE(s.Create(4, 3, 24));
    EXPECT_FALSE(s.Create(0, 3));
    ASSERT_TRUE(s.Create(4, 3));
    EXPECT_EQ(s.TableEntries(), 256);
    s.Fill(7);
    s.SetPixel(0, 0, 9);
    s.SetPixel(4, 0, 1); // outside: ignored
    s.SetPixel(-1, 2, 1);
    EXPECT_EQ(s.Pixel(0, 0), 9);
    EXPECT_EQ(s.Pixel(3, 2), 7);

    s.SetTableEntry(9, 10, 20, 30);
    s.SetTableEntry(256, 1, 1, 1); // past the table: ignored
    EXPECT_EQ(s.TableEntry(9), qRgb(10, 20, 30));
    s.TintTable(0x00FF8000, 150); // capped at 100: every entry becomes the colour
    EXPECT_EQ(s.TableEntry(9), qRgb(0, 0x80, 0xFF));
    EXPECT_EQ(s.TableEntry(0), qRgb(0, 0x80, 0xFF));

    QImage out(6, 5, QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        QPainter p(&out);
        s.Draw(p, 1, 1);
    }
    EXPECT_EQ(out.pixel(1, 1), qRgb(0, 0x80, 0xFF));
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(5, 4), qRgb(255, 255, 255));
}

TEST(DibSurface, PackedLayoutIsHeaderTableAndBottomUpRows)
{
    struct Case
    {
        int bits, entries, stride;
    };
    for (const Case c : {Case{1, 2, 4}, Case{4, 16, 8}, Case{8, 256, 12}}) {
        CDibSurface s;
        ASSERT_TRUE(s.Create(10, 3, c.bits));
        EXPECT_EQ(s.TableEntries(), c.entries);
        EXPECT_EQ(s.TableSize(), 4 * c.entries);
        EXPECT_EQ(s.Stride(), c.stride);
        EXPECT_EQ(s.PackedSize(), 40 + 4 * c.entries + c.stride * 3);
        const auto *header = reinterpret_cast<const uchar *>(s.Packed().constData());
        EXPECT_EQ(header[0], 40);
        EXPECT_EQ(header[4], 10); // width
        EXPECT_EQ(header[8], 3);  // height
        EXPECT_EQ(header[14], c.bits);
        EXPECT_EQ(header[20], c.stride * 3); // image size
        EXPECT_EQ(s.Bits(), header + 40 + 4 * c.entries);
    }

    // Pixel (0, 0) is the first byte of the last stored row.
    CDibSurface s;
    ASSERT_TRUE(s.Create(10, 3));
    s.SetPixel(0, 0, 0xAB);
    EXPECT_EQ(s.Bits()[2 * 12], 0xAB);
    EXPECT_EQ(s.Bits()[0], 0);
    s.SetTableEntry(1, 1, 2, 3); // stored as blue, green, red, 0
    EXPECT_EQ(s.Packed().mid(40 + 4, 4), QByteArray("\x03\x02\x01\x00", 4));
    EXPECT_FALSE(s.Create(1 << 20, 1 << 20)); // refused, not attempted
    EXPECT_TRUE(s.IsNull());
}

TEST(DibSurface, PackedPixelsStayInTheirRow)
{
    // A 1-bit surface 40 pixels wide has 8-byte rows: pixel 39 of the last stored row is the
    // last bit of the block, and nothing past the row is touched.
    CDibSurface s;
    ASSERT_TRUE(s.Create(40, 2, 1));
    s.SetPixel(39, 0, 1);
    s.SetPixel(0, 1, 1);
    s.SetPixel(40, 0, 1); // outside
    s.SetPixel(1, 0, 2);  // past the 2-entry table
    EXPECT_EQ(s.Bits()[8 + 4], 0x01);
    EXPECT_EQ(s.Bits()[0], 0x80);
    EXPECT_EQ(s.Pixel(39, 0), 1);
    EXPECT_EQ(s.Pixel(1, 0), 0);
    EXPECT_EQ(s.Pixel(38, 0), 0);

    CDibSurface nibbles;
    ASSERT_TRUE(nibbles.Create(3, 1, 4));
    nibbles.Fill(5);
    EXPECT_EQ(nibbles.Bits()[0], 0x55);
    nibbles.SetPixel(1, 0, 0xC);
    EXPECT_EQ(nibbles.Bits()[0], 0x5C);
    EXPECT_EQ(nibbles.Pixel(1, 0), 0xC);
    nibbles.SetTableEntry(5, 255, 0, 0);
    nibbles.SetTableEntry(0xC, 0, 255, 0);
    const QImage image = nibbles.Image();
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(255, 0, 0));
}
