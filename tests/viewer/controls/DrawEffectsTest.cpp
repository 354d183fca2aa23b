/*
 * Checks the drawing helpers by painting on small in-memory images and comparing single pixels
 * with values worked out by hand. Colours go in as COLORREF, with red in the low byte, and are
 * read back as QRgb, so 0x0000FF is red here. Most helpers are static; FillEffect needs a
 * CDrawEffects object, which holds the random state and the palette image that the noise test
 * inspects. A painter is ended before its image is read, by a block or by end().
 */
#include "viewer/controls/DrawEffects.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// RGB32 has no transparency, so a painted pixel can be compared exactly.
QImage Canvas(int w, int h, QRgb fill = qRgb(255, 255, 255))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// One channel is enough where the colours are greys or differ in red alone.
int Red(const QImage &image, int x, int y)
{
    return qRed(image.pixel(x, y));
}

} // namespace

TEST(DrawEffects, GradientIsSixtyFourBands)
{
    QImage image = Canvas(640, 2);
    {
        // The painter lives in a block of its own so that it has finished before the pixels are
        // read.
        QPainter p(&image);
        CDrawEffects::FillGradientRect(p, image.rect(), 0x000000, 0xFFFFFF, true);
    }
    // 640 pixels over 64 bands give 10 each. Band 63 is 255 * 63 / 64 = 251, so the end colour
    // itself is not reached.
    for (int band = 0; band < 64; ++band)
        for (int x = band * 10; x < band * 10 + 10; ++x)
            ASSERT_EQ(Red(image, x, 1), (255 * band) / 64) << "x " << x;
    EXPECT_EQ(Red(image, 0, 0), 0);
    EXPECT_EQ(Red(image, 639, 0), 251);

    // 32 pixels: bands of no extent are skipped, so pixel x shows band 2x + 1.
    QImage narrow = Canvas(1, 32);
    {
        QPainter p(&narrow);
        CDrawEffects::FillGradientRect(p, narrow.rect(), 0x000000, 0xFFFFFF, false);
    }
    // Row 0 shows 255 * 1 / 64 = 3 and row 31 shows 255 * 63 / 64 = 251.
    for (int y = 0; y < 32; ++y)
        ASSERT_EQ(Red(narrow, 0, y), 255 * (2 * y + 1) / 64);
}

TEST(DrawEffects, PaletteRunsFromEndOverMiddleToBegin)
{
    // The arguments are begin, middle and end. Entry 64 is halfway from end to middle, hence 127.
    // Entry 255 is 127/128 of the way from middle to begin, so red is 253 and a green of 1
    // remains.
    const auto table = CDrawEffects::GradientPalette(0x0000FF, 0x00FF00, 0xFF0000);
    EXPECT_EQ(table[0], qRgb(0, 0, 255));
    EXPECT_EQ(table[64], qRgb(0, 127, 127));
    EXPECT_EQ(table[128], qRgb(0, 255, 0));
    EXPECT_EQ(table[255], qRgb(253, 1, 0));
}

TEST(DrawEffects, ColourFunctions)
{
    // Factors work on each byte: Lighter by 0.5 turns 0x80 into 0xC0, and 0xC8 would become 300
    // and is held at 255. A factor of 1.5 leaves the colour unchanged. Grey drops the fraction:
    // 255 * 0.114 gives 29, or 0x1D, and 255 * 0.299 gives 76, or 0x4C.
    struct Case
    {
        COLORREF got, want;
    } cases[] = {
        {CDrawEffects::Inverse(0x102030), 0xEFDFCF},
        {CDrawEffects::Darker(0x804020, 0.5), 0x402010},
        {CDrawEffects::Darker(0x804020, 1.0), 0x804020},
        {CDrawEffects::Darker(0x804020, 0.0), 0x000000},
        {CDrawEffects::Lighter(0x804020, 0.5), 0xC06030},
        {CDrawEffects::Lighter(0xC8C8C8, 0.5), 0xFFFFFF},
        {CDrawEffects::Lighter(0x804020, 1.5), 0x804020},
        {CDrawEffects::Mix(0x0000FF, 0.5, 0xFF0000, 0.5), 0x7F007F},
        // Byte 2 weighs 0.299, byte 1 0.587, byte 0 0.114.
        {CDrawEffects::GreyValue(0x0000FF), 0x1D1D1D},
        {CDrawEffects::GreyValue(0xFF0000), 0x4C4C4C},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(DrawEffects, EffectNames)
{
    EXPECT_EQ(CDrawEffects::EffectFromName("vgradient"), 2);
    EXPECT_EQ(CDrawEffects::EffectFromName("metal"), 15);
    // Begins with a digit and still counts as a name, not as the number 3.
    EXPECT_EQ(CDrawEffects::EffectFromName("3vgradient"), 6);
    EXPECT_EQ(CDrawEffects::EffectFromName("transparent"), -1);
    // Digits alone are taken as the effect's number. Names are case-sensitive, so "Metal" below is
    // unknown and gives 0.
    EXPECT_EQ(CDrawEffects::EffectFromName("12"), 12);
    EXPECT_EQ(CDrawEffects::EffectFromName("Metal"), 0);

    // Outside 1..15 the fill is the begin colour.
    for (int effect : {-1, 0, 16, 1000}) {
        QImage image = Canvas(4, 4);
        QPainter p(&image);
        CDrawEffects effects;
        effects.FillEffect(p, effect, QRect(0, 0, 4, 4), 0x0000FF, 0x00FF00, 0xFF0000, 5);
        // Ends the painting before the pixel is read.
        p.end();
        EXPECT_EQ(image.pixel(3, 3), qRgb(255, 0, 0)) << "effect " << effect;
    }
}

TEST(DrawEffects, BlendAtPercent)
{
    const QImage src = Canvas(3, 3, qRgb(200, 200, 200));
    // The result is 100 + (200 - 100) * percent / 100, so 30 gives 130. Values outside 0 to 100
    // are held at the nearer end.
    struct Case
    {
        int percent;
        int want;
    } cases[] = {{100, 200}, {150, 200}, {0, 100}, {50, 150}, {30, 130}, {-5, 100}};
    for (const Case &c : cases) {
        QImage dst = Canvas(5, 5, qRgb(100, 100, 100));
        {
            QPainter p(&dst);
            CDrawEffects::BlendBitmap(p, 1, 1, 3, 3, src, 0, 0, c.percent);
        }
        EXPECT_EQ(Red(dst, 2, 2), c.want) << c.percent << "%";
        // The blend covers x and y from 1 to 3, so these two corners must keep their colour.
        EXPECT_EQ(Red(dst, 0, 0), 100);
        EXPECT_EQ(Red(dst, 4, 4), 100);
    }
}

TEST(DrawEffects, BoxBlurOfOneDarkPixel)
{
    const int w = 11, h = 11;
    std::vector<uint8_t> grey(size_t(w * h), 255);
    grey[5 * w + 5] = 0;
    // An even blur size is raised to the next odd one, so that the box has a centre pixel.
    const std::vector<double> f = CDrawEffects::BlurFactors(grey, w, h, 4, 4); // made 5 x 5
    ASSERT_EQ(f.size(), grey.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The dark pixel lies in the 5 x 5 box of the pixels at most 2 away from it. There 24
            // of 25 values are white; elsewhere the factor stays 1.
            const bool near = std::abs(x - 5) <= 2 && std::abs(y - 5) <= 2;
            EXPECT_DOUBLE_EQ(f[size_t(y * w + x)], near ? 24.0 / 25.0 : 1.0) << x << "," << y;
        }

    // Outside the mask counts as white.
    EXPECT_DOUBLE_EQ(CDrawEffects::BlurFactors({0}, 1, 1, 3, 3)[0], 8.0 / 9.0);
    EXPECT_TRUE(CDrawEffects::BlurFactors({}, 0, 0, 3, 3).empty());
}

TEST(DrawEffects, ShadowDarkensThroughTheMask)
{
    // The mask is white, black, half grey, white. Drawn at (1, 1), its column x falls on image
    // column x + 1.
    QImage mask = Canvas(4, 1);
    mask.setPixel(1, 0, qRgb(0, 0, 0));
    mask.setPixel(2, 0, qRgb(128, 128, 128));
    QImage image = Canvas(6, 3, qRgb(200, 100, 50));
    {
        QPainter p(&image);
        CDrawEffects::DrawImageShadow(p, 1, 1, 4, 1, mask, false, 0, 0);
    }
    EXPECT_EQ(image.pixel(1, 1), qRgb(200, 100, 50)); // white mask: unchanged
    EXPECT_EQ(image.pixel(2, 1), qRgb(0, 0, 0));
    // Each channel is scaled by 128/255: 200, 100 and 50 become 100, 50 and 25.
    EXPECT_EQ(image.pixel(3, 1), qRgb(100, 50, 25));
    EXPECT_EQ(image.pixel(2, 0), qRgb(200, 100, 50));

    // A blur wider than the area leaves nothing to shrink the mask into: nothing darkens.
    QImage blurred = Canvas(6, 3, qRgb(200, 100, 50));
    {
        QPainter p(&blurred);
        CDrawEffects::DrawImageShadow(p, 0, 0, 4, 1, mask, true, 7, 7);
    }
    EXPECT_EQ(blurred, Canvas(6, 3, qRgb(200, 100, 50)));
}

TEST(DrawEffects, PatternIndexesWrapAsBytes)
{
    // Granularity 255 gives noise terms from -255 to 256: indexes below 0 and above 255.
    CDrawEffects effects;
    // The same seed is given to a second object below, which then yields the same random numbers.
    effects.SetRandomSeed(7);
    QImage image = Canvas(16, 2);
    {
        QPainter p(&image);
        effects.FillEffect(p, CDrawEffects::Noise, image.rect(), 0xFFFFFF, 0x808080, 0, 255);
    }
    CDrawEffects replay;
    replay.SetRandomSeed(7);
    const CDibSurface &s = effects.PaletteImage();
    // The order of the loops has to match the fill, which takes one random number per pixel, row
    // by row. 32767 / 510 is 64 in whole numbers, so the largest term is 511 - 255 = 256; the
    // index 128 + 256 = 384 wraps to 128, and 128 - 255 = -127 wraps to 129.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(s.Pixel(x, y), uint8_t(128 + replay.Random() / (32767 / 510) - 255));

    // Shades over an empty rectangle draw nothing (no division by its zero extent).
    QImage untouched = Canvas(3, 3);
    QPainter p(&untouched);
    // Relies on the shade effects having consecutive numbers from Noise to Metal.
    for (int effect = CDrawEffects::Noise; effect <= CDrawEffects::Metal; ++effect)
        effects.FillEffect(p, effect, QRect(1, 1, 0, 0), 0, 0, 0, 5);
    p.end();
    EXPECT_EQ(untouched, Canvas(3, 3));
}

TEST(DrawEffects, VerticalShadeRunsFromEndToBegin)
{
    CDrawEffects effects;
    // 256 rows, as many as the palette has entries. End is black and begin white, so the
    // brightness rises downwards; the tolerance of 4 leaves room for rounding.
    QImage image = Canvas(1, 256);
    {
        QPainter p(&image);
        effects.FillEffect(p, CDrawEffects::HShade, image.rect(), 0xFFFFFF, 0x808080, 0, 0);
    }
    EXPECT_LT(Red(image, 0, 0), 4);
    EXPECT_NEAR(Red(image, 0, 128), 128, 4);
    EXPECT_GT(Red(image, 0, 255), 250);
}

TEST(DrawEffects, TilesAndBorderLines)
{
    // Four different reds show which tile pixel landed where.
    QImage tile(2, 2, QImage::Format_RGB32);
    tile.setPixel(0, 0, qRgb(1, 0, 0));
    tile.setPixel(1, 0, qRgb(2, 0, 0));
    tile.setPixel(0, 1, qRgb(3, 0, 0));
    tile.setPixel(1, 1, qRgb(4, 0, 0));
    QImage image = Canvas(6, 4);
    {
        QPainter p(&image);
        CDrawEffects::BitBltRect(p, 0, 0, 5, 3, tile, 0, 0, 2, 2);
    }
    // 5 x 3 is no multiple of the 2 x 2 tile, so the last column and row show half a tile. Column
    // 5 lies outside and stays white.
    const int want[3][6] = {{1, 2, 1, 2, 1, 255}, {3, 4, 3, 4, 3, 255}, {1, 2, 1, 2, 1, 255}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Red(image, x, y), want[y][x]) << x << "," << y;
    EXPECT_EQ(Red(image, 0, 3), 255);

    QImage box = Canvas(8, 8);
    {
        QPainter p(&box);
        // The first colour goes to the top and left, the second to the bottom and right. With
        // width 2 the border also covers column 1 and row 6.
        CDrawEffects::DrawRectLines(p, box.rect(), CDrawEffects::LineSolid, 0x0000FF, 0xFF0000, 2);
    }
    EXPECT_EQ(box.pixel(3, 0), qRgb(255, 0, 0)); // light on top
    EXPECT_EQ(box.pixel(1, 4), qRgb(255, 0, 0)); // and left
    EXPECT_EQ(box.pixel(4, 6), qRgb(0, 0, 255)); // dark at the bottom
    EXPECT_EQ(box.pixel(7, 3), qRgb(0, 0, 255)); // and right
    EXPECT_EQ(box.pixel(3, 3), qRgb(255, 255, 255));
}

TEST(DrawEffects, ImageStylesAndShadow)
{
    QImage icon(2, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(255, 0, 0, 255));
    icon.setPixel(1, 0, qRgba(0, 0, 0, 0)); // transparent
    EXPECT_EQ(CDrawEffects::GetIconSize(icon), QSize(2, 1));
    // A null image has the size 0 x 0.
    EXPECT_EQ(CDrawEffects::GetBitmapSize(QImage()), QSize(0, 0));

    // Grey is 255 * 0.114 = 29; the disabled value 142 is halfway from there to white. Lighter
    // changes nothing here, since 255 is already the limit and 0 stays 0.
    struct Case
    {
        int style;
        QRgb want;
    } cases[] = {
        {0, qRgb(255, 0, 0)},
        {CDrawEffects::ImageGrey, qRgb(29, 29, 29)}, // red is byte 0: weight 0.114
        {CDrawEffects::ImageDisabled, qRgb(142, 142, 142)},
        {CDrawEffects::ImageLighter, qRgb(255, 0, 0)},
    };
    for (const Case &c : cases) {
        QImage image = Canvas(2, 1, qRgb(10, 20, 30));
        {
            QPainter p(&image);
            CDrawEffects::DrawBitmapEffect(p, 0, 0, 2, 1, icon, c.style);
        }
        EXPECT_EQ(image.pixel(0, 0), c.want) << "style " << c.style;
        // The transparent pixel must keep the background in every style.
        EXPECT_EQ(image.pixel(1, 0), qRgb(10, 20, 30)) << "style " << c.style;
    }

    // Scaled to 4 x 2 with a plain shadow of darkness 50 one pixel down and right.
    QImage image = Canvas(6, 4, qRgb(200, 200, 200));
    CDrawEffects::Shadow shadow;
    shadow.offsetX = shadow.offsetY = 1;
    shadow.gradient = false;
    {
        QPainter p(&image);
        // Scaled up, the red half covers columns 0 and 1 of rows 0 and 1, and its shadow columns 1
        // and 2 of rows 1 and 2. They overlap at (1, 1), where the icon wins; (2, 2) has the
        // shadow alone.
        CDrawEffects::DrawBitmapEffect(p, 0, 0, 4, 2, icon, 0, &shadow);
    }
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 0));     // the icon over its shadow
    EXPECT_EQ(image.pixel(2, 2), qRgb(100, 100, 100)); // below the red half: 200 x 128/255
    EXPECT_EQ(image.pixel(4, 2), qRgb(200, 200, 200)); // below the transparent half: none
    EXPECT_EQ(image.pixel(3, 1), qRgb(200, 200, 200));
}
