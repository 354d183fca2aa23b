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
    EXPECT_FALSE(s.Create(4, 3, 4));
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
