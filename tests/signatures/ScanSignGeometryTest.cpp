/*
 * Checks the rectangle arithmetic for a scanned signature: cutting the margin, widening the ink's
 * bounds, mapping between picture and frame, and turning the crop rectangle. The expected values
 * fix the integer rounding as well as the formulas. Right and bottom are exclusive, so a whole 700
 * x 300 picture is {0, 0, 700, 300}.
 */
#include "signatures/ScanSignGeometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using G = CScanSignGeometry;

TEST(ScanSignGeometry, MarginIsATwentiethOfEachSide)
{
    EXPECT_EQ(G::MarginRect(400, 300), (SignRect{20, 15, 380, 285}));
    // The division truncates per side: 19 / 20 gives no margin and 39 / 20 gives one pixel.
    EXPECT_EQ(G::MarginRect(19, 39), (SignRect{0, 1, 19, 38}));
}

TEST(ScanSignGeometry, TrimIsWidenedAndKeptInsideThePicture)
{
    struct Case
    {
        const char *name;
        SignRect trim;
        SignRect expected;
    };
    // Each side grows by a twentieth of the trim's own size, then is clamped. In the second case
    // 400 / 20 = 20 moves the right edge to 420 and 500 / 20 = 25 moves the top to 1475, while the
    // left and bottom are already at the picture's edge.
    const Case cases[] = {
        {"block in the middle", {900, 900, 1100, 1100}, {890, 890, 1110, 1110}},
        {"block at the left and bottom edges", {0, 1500, 400, 2000}, {0, 1475, 420, 2000}},
        {"whole picture", {0, 0, 2000, 2000}, {0, 0, 2000, 2000}},
        {"small block, nothing to add", {10, 10, 29, 29}, {10, 10, 29, 29}},
        // A blank page: the whole picture rather than nothing at all.
        {"blank page", {}, {0, 0, 2000, 2000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(G::WidenTrim(c.trim, 2000, 2000), c.expected);
    }
}

TEST(ScanSignGeometry, PictureDrawnAsLargeAsFitsAndCentred)
{
    // The tighter side sets the scale: 1000 x 500 becomes 240 x 120, and the spare 112 rows are
    // halved into a top offset of 56.
    EXPECT_EQ(G::DrawnRect({240, 232}, {1000, 500}), (SignRect{0, 56, 240, 176}));
    EXPECT_EQ(G::DrawnRect({240, 232}, {500, 1000}), (SignRect{62, 0, 178, 232}));
    EXPECT_TRUE(G::DrawnRect({240, 232}, {}).IsEmpty());
    EXPECT_TRUE(G::DrawnRect({0, 0}, {10, 10}).IsEmpty());
    EXPECT_EQ(G::ImageToFrame(QPoint(500, 250), {240, 232}, {1000, 500}), QPoint(120, 116));
    EXPECT_EQ(G::FrameToImage(QPoint(120, 116), {240, 232}, {1000, 500}), QPoint(500, 250));
}

TEST(ScanSignGeometry, FrameRoundTripLosesLessThanOneFramePixel)
{
    const QSize frame(240, 232);
    const QSize image(1000, 500);
    for (int x = 0; x <= 1000; x += 37) {
        for (int y = 0; y <= 500; y += 23) {
            const QPoint back
                = G::FrameToImage(G::ImageToFrame(QPoint(x, y), frame, image), frame, image);
            // One frame pixel is 1000 / 240 picture pixels.
            EXPECT_LE(x - back.x(), 5);
            // Rounding may only go down, so a returned point never lies beyond the one sent: 37
            // maps to 8 in the frame and back to 33, a loss of 4.
            EXPECT_GE(x - back.x(), 0);
            EXPECT_LE(y - back.y(), 5);
            EXPECT_GE(y - back.y(), 0);
        }
    }
}

TEST(ScanSignGeometry, TurningLeftThenRightRestoresTheCropRectangle)
{
    const int w = 700, h = 300;
    const SignRect cases[] = {{0, 0, 700, 300}, {10, 20, 110, 220}, {650, 0, 700, 1}, {3, 7, 4, 9}};
    for (const SignRect &r : cases) {
        const SignRect left = G::RotateLeft(r, w, h);
        // After the turn the picture is h wide and w high.
        EXPECT_EQ(left.Width(), r.Height());
        EXPECT_EQ(left.Height(), r.Width());
        EXPECT_GE(left.top, 0);
        EXPECT_LE(left.bottom, w);
        // The way back takes the sides swapped, because the turned picture is h wide and w high.
        EXPECT_EQ(G::RotateRight(left, h, w), r);
        EXPECT_EQ(G::RotateLeft(G::RotateRight(r, w, h), h, w), r);
    }
    // The top-left corner goes to the bottom-left on a left turn.
    EXPECT_EQ(G::RotateLeft({0, 0, 10, 5}, w, h), (SignRect{0, 690, 5, 700}));
    EXPECT_EQ(G::RotateRight({0, 0, 10, 5}, w, h), (SignRect{295, 0, 300, 10}));
}

} // namespace
