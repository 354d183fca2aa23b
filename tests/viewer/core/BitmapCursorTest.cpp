/*
 * Checks that pixels matching a key colour turn transparent in a cursor picture, and that a cursor
 * built from a picture keeps its hot spot and size.
 */
#include "viewer/core/BitmapCursor.h"

#include <gtest/gtest.h>

#include "ViewerTestApp.h"

namespace {

TEST(BitmapCursor, OneColourShowsThrough)
{
    EXPECT_TRUE(CBitmapCursor::MaskedImage(QImage(), 0xFFFFFF).isNull());

    QImage white(8, 4, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QImage clear = CBitmapCursor::MaskedImage(white, 0x00FFFFFF);
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 0; x < clear.width(); ++x)
            ASSERT_EQ(qAlpha(clear.pixel(x, y)), 0);

    // The key is 0x00bbggrr: pure red is 0x000000FF.
    QImage mixed(2, 1, QImage::Format_RGB32);
    mixed.setPixel(0, 0, qRgb(255, 0, 0));
    mixed.setPixel(1, 0, qRgb(0, 0, 255));
    // Read as 0x00rrggbb, this key would clear the blue pixel and leave the red one.
    const QImage masked = CBitmapCursor::MaskedImage(mixed, 0x000000FF);
    EXPECT_EQ(qAlpha(masked.pixel(0, 0)), 0);
    EXPECT_EQ(masked.pixel(1, 0), qRgba(0, 0, 255, 255));
}

TEST(BitmapCursor, CursorKeepsItsHotSpot)
{
    // QPixmap needs a GUI application, so this comes before Create.
    ViewerTestApp();
    EXPECT_FALSE(CBitmapCursor::Create(QImage(), 0, 0, 0).has_value());
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // Unequal coordinates expose a swap of x and y.
    const std::optional<QCursor> cursor = CBitmapCursor::Create(picture, 0xFFFFFF, 3, 5);
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->hotSpot(), QPoint(3, 5));
    EXPECT_EQ(cursor->pixmap().size(), QSize(16, 16));
}

} // namespace
