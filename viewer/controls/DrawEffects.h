#pragma once

#include "viewer/core/DibSurface.h"

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

using COLORREF = uint32_t; // 0x00bbggrr

// The drawing toolbox of the markup renderer and the tooltip: background effects, blending,
// drop shadows, tiling, border lines and colour arithmetic. Effects that work per pixel need a
// painter on a QImage (the renderer always draws into one); on another device they do nothing.
class CDrawEffects
{
public:
    enum Effect {
        Transparent = -1,
        Solid = 0,
        HGradient,
        VGradient,
        HCGradient,
        VCGradient,
        H3Gradient,
        V3Gradient,
        Noise,
        DiagShade,
        HShade,
        VShade,
        HBump,
        VBump,
        SoftBump,
        HardBump,
        Metal,
    };
    // Border and rule styles of the markup (the style record's numbering).
    enum LineStyle { LineNone = 0, LineSolid = 1, LineDashed = 2, LineDotted = 3, LineDouble = 6 };

    // "vgradient" -> 2 ...; any other text is read as a number (0 when it is none).
    static int EffectFromName(const QString &name);

    static QColor ToQColor(COLORREF c);
    static COLORREF FromQRgb(QRgb c);

    // Colour arithmetic on 0x00bbggrr values.
    static COLORREF GreyValue(COLORREF c);
    static COLORREF Inverse(COLORREF c);
    static COLORREF Darker(COLORREF c, double f);
    static COLORREF Lighter(COLORREF c, double f);
    static COLORREF Mix(COLORREF c1, double a, COLORREF c2, double b);

    // Channel of band i (0..63) of a 64-band gradient.
    static int BandChannel(int from, int to, int band)
    {
        return (from * (64 - band) + to * band) / 64;
    }

    // The 256-entry table of the patterned effects: end at 0, middle at 128, towards begin at 255.
    static std::array<QRgb, 256> GradientPalette(COLORREF begin, COLORREF middle, COLORREF end);

    // Factor (0..1) per pixel of a grey mask blurred with a box of blurX x blurY (each made odd);
    // samples outside the mask count as white.
    static std::vector<double> BlurFactors(
        const std::vector<uint8_t> &grey, int width, int height, int blurX, int blurY);

    // Seeds the pseudo-random numbers of the noise terms (the C runtime's generator, 0..32767).
    void SetRandomSeed(uint32_t seed) { m_rand = seed; }
    int Random();

    void FillEffect(QPainter &painter,
                    int effect,
                    const QRect &rect,
                    COLORREF begin,
                    COLORREF middle,
                    COLORREF end,
                    int granularity);
    static void FillGradientRect(
        QPainter &painter, const QRect &rect, COLORREF from, COLORREF to, bool horizontal);
    // Paints the patterned effect 7..15 through the palette image.
    void BuildGradientPalette(QPainter &painter,
                              int effect,
                              const QRect &rect,
                              COLORREF begin,
                              COLORREF middle,
                              COLORREF end,
                              int granularity);

    // Draws src (from sx, sy) over the destination rectangle with percent opacity.
    static void BlendBitmap(QPainter &painter,
                            int x,
                            int y,
                            int width,
                            int height,
                            const QImage &src,
                            int sx,
                            int sy,
                            int percent);
    // The same, the source first scaled by scalePercent.
    static void BlendScaled(
        QPainter &painter, int x, int y, const QImage &src, int scalePercent, int percent);
    // Copies src leaving out the pixels of the transparent colour.
    static void DrawTransparent(
        QPainter &painter, int x, int y, const QImage &src, COLORREF transparent);
    // Darkens the width x height area at (x, y) through the grey mask (shape on white).
    static void DrawImageShadow(QPainter &painter,
                                int x,
                                int y,
                                int width,
                                int height,
                                const QImage &mask,
                                bool gradient,
                                int blurX,
                                int blurY);
    // Tiles the source rectangle over the destination from its top-left.
    static void BitBltRect(QPainter &painter,
                           int x,
                           int y,
                           int width,
                           int height,
                           const QImage &src,
                           int sx,
                           int sy,
                           int sw,
                           int sh);
    // Border of width lines: light on top and left, dark on bottom and right.
    static void DrawRectLines(
        QPainter &painter, const QRect &rect, int style, COLORREF light, COLORREF dark, int width);
    static void DrawLineRect(
        QPainter &painter, int x1, int y1, int x2, int y2, COLORREF colour, int style);

    // Drawing styles of a bitmap or icon (combinable).
    enum ImageStyle { ImageGrey = 0x01, ImageDisabled = 0x02, ImageLighter = 0x04 };
    struct Shadow
    {
        int offsetX = 4;
        int offsetY = 4;
        int darkness = 50; // percent
        bool gradient = true;
        int blurX = 7;
        int blurY = 7;
    };

    // 0 x 0 for a null image. An icon's size is twice its hot spot, which is its centre.
    static QSize GetBitmapSize(const QImage &bitmap);
    static QSize GetIconSize(const QImage &icon) { return GetBitmapSize(icon); }
    // The icon stretched to size (colour and transparency alike).
    static QImage ScaleIcon(const QImage &icon, const QSize &size);
    // The image with the style's colour changes; transparency is kept.
    static QImage StyledImage(const QImage &image, int style);
    // Draws image (scaled to width x height when it differs) with the style; its transparent
    // parts show the destination. With shadow, the shape's shadow is drawn first, moved by
    // the shadow's offset and darkened by its darkness.
    static void DrawBitmapEffect(QPainter &painter,
                                 int x,
                                 int y,
                                 int width,
                                 int height,
                                 const QImage &image,
                                 int style,
                                 const Shadow *shadow = nullptr);

    const CDibSurface &PaletteImage() const { return m_surface; }

private:
    CDibSurface m_surface;
    uint32_t m_rand = 1;
};
