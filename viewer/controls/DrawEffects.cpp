/*
 * Paints gradients, textures, blended and keyed pictures, soft shadows and borders through a
 * QPainter. FillEffect draws the solid and banded fills itself and leaves the textured ones to
 * BuildGradientPalette, which writes indices into a 256-colour table on a reused surface. Partial
 * blending and shadows read back what is already painted, so they have an effect only when the
 * painter's device is a QImage. DrawBitmapEffect joins the parts: it sizes the picture, lays the
 * shadow and then draws the styled picture over it. The surface and the random state carry over
 * from call to call.
 */
#include "viewer/controls/DrawEffects.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// A COLORREF keeps red in the lowest byte (0x0000FF is pure red), while QRgb keeps blue there, so
// the two must be converted and not cast.
int R(COLORREF c)
{
    return int(c & 0xFF);
}
int G(COLORREF c)
{
    return int((c >> 8) & 0xFF);
}
int B(COLORREF c)
{
    return int((c >> 16) & 0xFF);
}
// Clamping keeps a channel in its own byte; an unclamped 300 would spill into the next colour.
COLORREF Rgb(int r, int g, int b)
{
    return COLORREF(std::clamp(r, 0, 255)) | (COLORREF(std::clamp(g, 0, 255)) << 8)
           | (COLORREF(std::clamp(b, 0, 255)) << 16);
}

// The image behind the painter and the device rectangle of rect, or null when the painter does
// not draw into an image.
QImage *TargetImage(QPainter &painter, const QRect &rect, QRect *deviceRect)
{
    // A painter on a widget or pixmap gives null here, and the callers then draw nothing.
    auto *image = dynamic_cast<QImage *>(painter.device());
    if (!image)
        return nullptr;
    *deviceRect = painter.deviceTransform().mapRect(rect) & image->rect();
    // The rectangle is empty when rect lies outside the image; callers test for that apart from
    // the null.
    return image;
}

// Writes pixels back over what is there (no blending by the painter).
void PutPixels(QPainter &painter, const QPoint &at, const QImage &pixels)
{
    painter.save();
    // The position is already in device pixels, so the painter's transform must not move it a
    // second time.
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, pixels);
    painter.restore();
}

// 0 at both ends, 1 in the middle.
double Tent(double t)
{
    // A quarter of the way, t = 0.25, gives 1 - |0.5 - 1| = 0.5.
    return 1.0 - std::fabs(2.0 * t - 1.0);
}

struct EffectName
{
    const char *name;
    int effect;
};
constexpr EffectName kEffectNames[] = {
    {"transparent", -1},
    {"solid", 0},
    {"hgradient", 1},
    {"vgradient", 2},
    {"hcgradient", 3},
    {"vcgradient", 4},
    {"3hgradient", 5},
    {"3vgradient", 6},
    {"noise", 7},
    {"diagshade", 8},
    {"hshade", 9},
    {"vshade", 10},
    {"hbump", 11},
    {"vbump", 12},
    {"softbump", 13},
    {"hardbump", 14},
    {"metal", 15},
};

} // namespace

int CDrawEffects::EffectFromName(const QString &name)
{
    // Names must match exactly, case included. Other text is read as a number: " 7 " gives 7, and
    // an unknown word gives 0, the same as "solid".
    for (const EffectName &e : kEffectNames)
        if (name == QLatin1String(e.name))
            return e.effect;
    return name.trimmed().toInt();
}

QColor CDrawEffects::ToQColor(COLORREF c)
{
    return QColor(R(c), G(c), B(c));
}

COLORREF CDrawEffects::FromQRgb(QRgb c)
{
    // The alpha is lost here; StyledImage puts it back from the source pixel.
    return Rgb(qRed(c), qGreen(c), qBlue(c));
}

// Pure red (0x0000FF) becomes 29 in each channel and pure blue (0xFF0000) becomes 76.
COLORREF CDrawEffects::GreyValue(COLORREF c)
{
    // Weights in the byte order of device pixels (byte 2 taken as red), as the system has it.
    const int g = int(G(c) * 0.587 + B(c) * 0.299 + R(c) * 0.114);
    return Rgb(g, g, g);
}

COLORREF CDrawEffects::Inverse(COLORREF c)
{
    return Rgb(255 - R(c), 255 - G(c), 255 - B(c));
}

COLORREF CDrawEffects::Darker(COLORREF c, double f)
{
    // A factor of 0.5 turns 200 into 100 and 0 gives black. From 1.0 on the colour stays as it is,
    // which the shadow code relies on for its white areas.
    if (f < 0.0 || f >= 1.0)
        return c;
    return Rgb(int(R(c) * f), int(G(c) * f), int(B(c) * f));
}

COLORREF CDrawEffects::Lighter(COLORREF c, double f)
{
    // The factor is the share added: 0.3 turns 100 into 130, and 200 stops at 255. Black stays
    // black, since each channel is multiplied.
    if (f <= 0.0 || f >= 1.0)
        return c;
    return Rgb(std::min(255, int(R(c) * (1.0 + f))),
               std::min(255, int(G(c) * (1.0 + f))),
               std::min(255, int(B(c) * (1.0 + f))));
}

// The weights need not add up to 1, since Rgb clamps the result. Half of 100 and half of 255 give
// 177, with the fraction cut off.
COLORREF CDrawEffects::Mix(COLORREF c1, double a, COLORREF c2, double b)
{
    return Rgb(int(R(c1) * a + R(c2) * b), int(G(c1) * a + G(c2) * b), int(B(c1) * a + B(c2) * b));
}

// The table runs backwards against the parameters: entry 0 is end, entry 128 is middle, and the
// last entries approach begin. Entry 255 holds 127/128 of begin, so with a middle of 0 and a begin
// of 255 it is 253.
std::array<QRgb, 256> CDrawEffects::GradientPalette(COLORREF begin, COLORREF middle, COLORREF end)
{
    std::array<QRgb, 256> table{};
    for (int i = 0; i <= 128; ++i)
        table[size_t(i)] = qRgb((R(end) * (128 - i) + R(middle) * i) / 128,
                                (G(end) * (128 - i) + G(middle) * i) / 128,
                                (B(end) * (128 - i) + B(middle) * i) / 128);
    // The second half stops at 127: 128 + 128 would be one past the table.
    for (int i = 1; i <= 127; ++i)
        table[size_t(128 + i)] = qRgb((R(middle) * (128 - i) + R(begin) * i) / 128,
                                      (G(middle) * (128 - i) + G(begin) * i) / 128,
                                      (B(middle) * (128 - i) + B(begin) * i) / 128);
    return table;
}

// Gives each pixel the mean brightness of the box around it, from 0 (black) to 1 (white). The sums
// slide along by one pixel at a time, so the cost does not grow with the blur size.
std::vector<double> CDrawEffects::BlurFactors(
    const std::vector<uint8_t> &grey, int width, int height, int blurX, int blurY)
{
    std::vector<double> factors;
    // An empty result reports a size of zero or less, or a mask with fewer bytes than the size
    // needs.
    if (width <= 0 || height <= 0 || grey.size() < size_t(width) * size_t(height))
        return factors;
    blurX = std::max(1, blurX);
    blurY = std::max(1, blurY);
    // An odd size has a pixel at its centre: 4 becomes 5, with 2 pixels on either side.
    if (blurX % 2 == 0)
        ++blurX;
    if (blurY % 2 == 0)
        ++blurY;
    const int rx = blurX / 2, ry = blurY / 2;
    // Moving box sums, rows first, then columns; outside the mask is white.
    std::vector<long> rows(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t *line = grey.data() + size_t(y) * size_t(width);
        auto at = [&](int x) { return (x < 0 || x >= width) ? 255L : long(line[x]); };
        long sum = 0;
        for (int x = -rx; x <= rx; ++x)
            sum += at(x);
        for (int x = 0; x < width; ++x) {
            // The sum is stored before it slides. It covers x - rx to x + rx here; the next line
            // adds the pixel entering on the right and drops the one leaving on the left.
            rows[size_t(y) * size_t(width) + size_t(x)] = sum;
            sum += at(x + rx + 1) - at(x - rx);
        }
    }
    // A row above or below the mask counts as blurX white pixels, for example 765 for a width of
    // 3.
    const long outsideRow = 255L * blurX;
    factors.resize(rows.size());
    // The sum of an all-white box, so white gives 1. In a 3 by 3 box this is 2295; one black pixel
    // among eight white ones gives 2040 / 2295, about 0.89.
    const double area = double(blurX) * double(blurY) * 255.0;
    for (int x = 0; x < width; ++x) {
        auto at = [&](int y) {
            return (y < 0 || y >= height) ? outsideRow
                                          : rows[size_t(y) * size_t(width) + size_t(x)];
        };
        long sum = 0;
        for (int y = -ry; y <= ry; ++y)
            sum += at(y);
        for (int y = 0; y < height; ++y) {
            factors[size_t(y) * size_t(width) + size_t(x)] = double(sum) / area;
            sum += at(y + ry + 1) - at(y - ry);
        }
    }
    return factors;
}

int CDrawEffects::Random()
{
    // The result is bits 16 to 30 of the state, so 0 to 32767; BuildGradientPalette scales its
    // noise to that range.
    m_rand = m_rand * 214013u + 2531011u;
    return int((m_rand >> 16) & 0x7FFF);
}

void CDrawEffects::FillGradientRect(
    QPainter &painter, const QRect &rect, COLORREF from, COLORREF to, bool horizontal)
{
    if (rect.isEmpty())
        return;
    const int extent = horizontal ? rect.width() : rect.height();
    for (int i = 0; i < 64; ++i) {
        // Each band starts where the last one ended, so rounding leaves neither gap nor overlap:
        // an extent of 100 gives 0 to 1, then 1 to 3.
        const int a = i * extent / 64, b = (i + 1) * extent / 64;
        // Below 64 pixels some bands are empty; with an extent of 10, bands 0 to 5 are skipped and
        // band 6 paints the first pixel.
        if (b <= a)
            continue;
        const QColor colour(BandChannel(R(from), R(to), i),
                            BandChannel(G(from), G(to), i),
                            BandChannel(B(from), B(to), i));
        if (horizontal)
            painter.fillRect(QRect(rect.left() + a, rect.top(), b - a, rect.height()), colour);
        else
            painter.fillRect(QRect(rect.left(), rect.top() + a, rect.width(), b - a), colour);
    }
}

void CDrawEffects::FillEffect(QPainter &painter,
                              int effect,
                              const QRect &rect,
                              COLORREF begin,
                              COLORREF middle,
                              COLORREF end,
                              int granularity)
{
    if (rect.isEmpty())
        return;
    // The second half takes the odd pixel, so a width of 101 splits into 50 and 51.
    const int hw = rect.width() / 2, hh = rect.height() / 2;
    const QRect left(rect.left(), rect.top(), hw, rect.height());
    const QRect right(rect.left() + hw, rect.top(), rect.width() - hw, rect.height());
    const QRect top(rect.left(), rect.top(), rect.width(), hh);
    const QRect bottom(rect.left(), rect.top() + hh, rect.width(), rect.height() - hh);
    switch (effect) {
    case HGradient:
    case VGradient:
        FillGradientRect(painter, rect, begin, end, effect == HGradient);
        break;
    case HCGradient:
        // The second half runs the other way, so both outer edges have the begin colour and the
        // centre has the end colour.
        FillGradientRect(painter, left, begin, end, true);
        FillGradientRect(painter, right, end, begin, true);
        break;
    case VCGradient:
        FillGradientRect(painter, top, begin, end, false);
        FillGradientRect(painter, bottom, end, begin, false);
        break;
    case H3Gradient:
        // The halves meet in the middle colour, which the two-colour gradients above ignore.
        FillGradientRect(painter, left, begin, middle, true);
        FillGradientRect(painter, right, middle, end, true);
        break;
    case V3Gradient:
        FillGradientRect(painter, top, begin, middle, false);
        FillGradientRect(painter, bottom, middle, end, false);
        break;
    case Noise:
    case DiagShade:
    case HShade:
    case VShade:
    case HBump:
    case VBump:
    case SoftBump:
    case HardBump:
    case Metal:
        BuildGradientPalette(painter, effect, rect, begin, middle, end, granularity);
        break;
    // A value without a case of its own is painted as a plain fill in the begin colour.
    default:
        painter.fillRect(rect, ToQColor(begin));
        break;
    }
}

void CDrawEffects::BuildGradientPalette(QPainter &painter,
                                        int effect,
                                        const QRect &rect,
                                        COLORREF begin,
                                        COLORREF middle,
                                        COLORREF end,
                                        int granularity)
{
    const int w = rect.width(), h = rect.height();
    // When the surface cannot be made, nothing is painted.
    if (w <= 0 || h <= 0 || !m_surface.Create(w, h))
        return;
    const std::array<QRgb, 256> table = GradientPalette(begin, middle, end);
    for (int i = 0; i < 256; ++i)
        m_surface.SetTableEntry(i,
                                qRed(table[size_t(i)]),
                                qGreen(table[size_t(i)]),
                                qBlue(table[size_t(i)]));
    // The granularity g is the reach of the noise on either side. With g = 20 the divisor is 819,
    // so n runs from -20 to 20, and span is 215; the shaded index then stays within 20 - 20 = 0
    // and 20 + 215 + 20 = 255. The max keeps a granularity of 0 from dividing by zero.
    const int g = std::clamp(granularity, 0, 255);
    const int divisor = 32767 / std::max(2 * g, 1);
    const int span = 255 - 2 * g;
    const int s = span / 2;
    for (int y = 0; y < h; ++y) {
        // A single row or column would divide by zero; 0.5 treats it as the middle, where Tent is
        // 1.
        const double ty = h > 1 ? double(y) / (h - 1) : 0.5;
        for (int x = 0; x < w; ++x) {
            const double tx = w > 1 ? double(x) / (w - 1) : 0.5;
            const int n = Random() / divisor - g;
            int index = 0;
            switch (effect) {
            case Noise:
                // Scatters around entry 128, the middle colour of the table.
                index = 128 + n;
                break;
            case DiagShade:
                // The first term falls from left to right and the second grows downwards: the
                // index is lowest at the top right, highest at the bottom left and about halfway
                // in the other two corners.
                index = g + s * (w - x) / w + s * y / h + n;
                break;
            case HShade:
                index = g + span * y / h + n;
                break;
            case VShade:
                index = g + span * x / w + n;
                break;
            case HBump:
                // The index peaks in the middle row, towards the begin colour, and falls to g at
                // the top and bottom edges.
                index = g + int(span * Tent(ty)) + n;
                break;
            case VBump:
                index = g + int(span * Tent(tx)) + n;
                break;
            case SoftBump:
                // The product rounds the bump off and the minimum below gives it flat faces: a
                // quarter in from both edges, this gives 0.25 of the span and the minimum gives
                // 0.5.
                index = g + int(span * Tent(tx) * Tent(ty)) + n;
                break;
            case HardBump:
                index = g + int(span * std::min(Tent(tx), Tent(ty))) + n;
                break;
            default: { // metal: three soft ridges across, brushed by the noise
                // Multiplying by 3 and keeping the fraction repeats the tent three times across
                // the width. At tx = 0.5 the fraction is 0.5 and the ridge is 1, which takes the
                // whole span; between the ridges a quarter of it remains.
                const double ridge = Tent(std::fmod(tx * 3.0, 1.0));
                index = g + int(span * (0.25 + 0.75 * ridge * ridge)) + n;
                break;
            }
            }
            // The index wraps as a byte (a negative one too).
            m_surface.SetPixel(x, y, uint8_t(index));
        }
    }
    m_surface.Draw(painter, rect.left(), rect.top());
}

void CDrawEffects::BlendBitmap(QPainter &painter,
                               int x,
                               int y,
                               int width,
                               int height,
                               const QImage &src,
                               int sx,
                               int sy,
                               int percent)
{
    if (width <= 0 || height <= 0 || src.isNull())
        return;
    // The wanted part is cut to the source image, and the target moves by the same amount: with sx
    // = -5 the source starts at 0 and the drawing at x + 5.
    const QRect srcRect = QRect(sx, sy, width, height) & src.rect();
    if (srcRect.isEmpty())
        return;
    const QRect dst(x + srcRect.left() - sx,
                    y + srcRect.top() - sy,
                    srcRect.width(),
                    srcRect.height());
    // At full strength the painter does the work, so this path runs on any device and respects the
    // picture's alpha. The path below mixes the pixels as opaque colours.
    if (percent >= 100) {
        painter.drawImage(dst.topLeft(), src, srcRect);
        return;
    }
    percent = std::max(0, percent);
    QRect area;
    QImage *target = TargetImage(painter, dst, &area);
    if (!target || area.isEmpty())
        return;
    // When the image's edge cuts the target, the source must start later by the same amount: a
    // target starting at device column -10 is read from source column 10. This counts device
    // pixels as source pixels, so it fits a painter whose transform only moves.
    const QPoint shift = area.topLeft() - painter.deviceTransform().map(dst.topLeft());
    QImage under = target->copy(area).convertToFormat(QImage::Format_RGB32);
    const QImage over = src.copy(srcRect.translated(shift)).convertToFormat(QImage::Format_RGB32);
    // The copy of the target may be cut at the image's edge while the source part keeps its full
    // size, so the loops stop at the smaller of the two. At 25 percent, 200 over 100 gives (5000 +
    // 7500) / 100 = 125.
    for (int row = 0; row < under.height() && row < over.height(); ++row) {
        auto *d = reinterpret_cast<QRgb *>(under.scanLine(row));
        const auto *s = reinterpret_cast<const QRgb *>(over.constScanLine(row));
        for (int col = 0; col < under.width() && col < over.width(); ++col) {
            // Integer form of s * p/100 + d * (1 - p/100), truncated.
            d[col] = qRgb((qRed(s[col]) * percent + qRed(d[col]) * (100 - percent)) / 100,
                          (qGreen(s[col]) * percent + qGreen(d[col]) * (100 - percent)) / 100,
                          (qBlue(s[col]) * percent + qBlue(d[col]) * (100 - percent)) / 100);
        }
    }
    PutPixels(painter, area.topLeft(), under);
}

void CDrawEffects::BlendScaled(
    QPainter &painter, int x, int y, const QImage &src, int scalePercent, int percent)
{
    if (src.isNull() || scalePercent <= 0)
        return;
    // At least one pixel remains in each direction: 3 pixels at 20 percent would otherwise round
    // down to 0.
    const QImage scaled = src.scaled(std::max(1, src.width() * scalePercent / 100),
                                     std::max(1, src.height() * scalePercent / 100));
    BlendBitmap(painter, x, y, scaled.width(), scaled.height(), scaled, 0, 0, percent);
}

void CDrawEffects::DrawTransparent(
    QPainter &painter, int x, int y, const QImage &src, COLORREF transparent)
{
    if (src.isNull())
        return;
    QImage keyed = src.convertToFormat(QImage::Format_ARGB32);
    // qRgb sets full alpha, and the comparison sets it in the pixel as well, so the colours alone
    // decide. The match is exact: a shade next to the key colour stays visible.
    const QRgb key = qRgb(R(transparent), G(transparent), B(transparent));
    for (int row = 0; row < keyed.height(); ++row) {
        auto *p = reinterpret_cast<QRgb *>(keyed.scanLine(row));
        for (int col = 0; col < keyed.width(); ++col)
            if ((p[col] | 0xFF000000u) == key)
                p[col] = 0;
    }
    painter.drawImage(x, y, keyed);
}

void CDrawEffects::DrawImageShadow(QPainter &painter,
                                   int x,
                                   int y,
                                   int width,
                                   int height,
                                   const QImage &mask,
                                   bool gradient,
                                   int blurX,
                                   int blurY)
{
    if (width <= 0 || height <= 0 || mask.isNull())
        return;
    QImage grey(width, height, QImage::Format_Grayscale8);
    // White becomes the factor 1, which leaves the picture unchanged wherever the mask does not
    // reach.
    grey.fill(Qt::white);
    if (!gradient) {
        QPainter p(&grey);
        p.drawImage(0, 0, mask);
    } else {
        // Setting the lowest bit makes an even size odd (4 becomes 5), as BlurFactors does, so
        // that the margin below equals the blur's radius.
        blurX = std::max(1, blurX) | 1;
        blurY = std::max(1, blurY) | 1;
        // A blur as large as the area leaves no room for the shape: nothing darkens then.
        const int sw = width - blurX, sh = height - blurY;
        if (sw > 0 && sh > 0) {
            QPainter p(&grey);
            // The shape shrinks by the blur and sits half a blur in from each edge, so its soft
            // border fits the area. A width of 40 with a blur of 5 draws 35 pixels starting at 2.
            p.drawImage(QRect(blurX / 2, blurY / 2, sw, sh), mask);
        }
    }
    std::vector<uint8_t> values(size_t(width) * size_t(height));
    // Copied row by row because QImage pads its scan lines to 4 bytes, while BlurFactors expects
    // the rows without gaps.
    for (int row = 0; row < height; ++row)
        std::copy_n(grey.constScanLine(row), width, values.begin() + ptrdiff_t(row) * width);
    std::vector<double> factors;
    if (gradient) {
        factors = BlurFactors(values, width, height, blurX, blurY);
    } else {
        factors.resize(values.size());
        std::transform(values.begin(), values.end(), factors.begin(), [](uint8_t v) {
            return v / 255.0;
        });
    }
    QRect area;
    QImage *target = TargetImage(painter, QRect(x, y, width, height), &area);
    if (!target || area.isEmpty())
        return;
    const QPoint origin = painter.deviceTransform().map(QPoint(x, y));
    QImage pixels = target->copy(area).convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < pixels.height(); ++row) {
        auto *p = reinterpret_cast<QRgb *>(pixels.scanLine(row));
        // Turns the device position back into a mask position, since the image's edge may have cut
        // the first rows or columns off. The index stays within factors as long as the painter's
        // transform only moves.
        const int my = area.top() + row - origin.y();
        for (int col = 0; col < pixels.width(); ++col) {
            const int mx = area.left() + col - origin.x();
            const double f = factors[size_t(my) * size_t(width) + size_t(mx)];
            // Multiplies what is already painted, so the background shows through the shadow, and
            // a factor of 1 leaves it alone.
            p[col] = ToQColor(Darker(FromQRgb(p[col]), f)).rgb();
        }
    }
    PutPixels(painter, area.topLeft(), pixels);
}

void CDrawEffects::BitBltRect(QPainter &painter,
                              int x,
                              int y,
                              int width,
                              int height,
                              const QImage &src,
                              int sx,
                              int sy,
                              int sw,
                              int sh)
{
    // A tile size of zero would keep the loops below from advancing.
    if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0 || src.isNull())
        return;
    // The last tile in each direction is cut to what is left: for a width of 100 and tiles of 30,
    // the fourth starts at 90 and takes 10 pixels.
    for (int ty = 0; ty < height; ty += sh)
        for (int tx = 0; tx < width; tx += sw)
            painter.drawImage(QPoint(x + tx, y + ty),
                              src,
                              QRect(sx, sy, std::min(sw, width - tx), std::min(sh, height - ty)));
}

void CDrawEffects::DrawLineRect(
    QPainter &painter, int x1, int y1, int x2, int y2, COLORREF colour, int style)
{
    if (style == LineNone)
        return;
    QPen pen(ToQColor(colour));
    // In Qt a width of 0 is a cosmetic pen: the line stays one device pixel wide whatever the
    // painter's scale.
    pen.setWidth(0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setStyle(style == LineDashed   ? Qt::DashLine
                 : style == LineDotted ? Qt::DotLine
                                       : Qt::SolidLine);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    painter.drawLine(x1, y1, x2, y2);
    painter.restore();
}

void CDrawEffects::DrawRectLines(
    QPainter &painter, const QRect &rect, int style, COLORREF light, COLORREF dark, int width)
{
    if (style == LineNone || width <= 0 || rect.isEmpty())
        return;
    // A double border is two lines of the width with a gap of the width between them.
    const int passes = style == LineDouble ? 2 : 1;
    const int lineStyle = style == LineDouble ? LineSolid : style;
    for (int pass = 0; pass < passes; ++pass) {
        // For a double border of width 2, the first pass draws at insets 0 and 1 and the second at
        // 4 and 5, which leaves 2 and 3 as the gap.
        const int inset0 = pass * 2 * width;
        for (int i = inset0; i < inset0 + width; ++i) {
            const int l = rect.left() + i, t = rect.top() + i;
            const int r = rect.right() - i, b = rect.bottom() - i;
            // In a small rectangle the inner lines would cross over, so drawing ends once the
            // insets have used up the space.
            if (l > r || t > b)
                return;
            DrawLineRect(painter, l, t, r, t, light, lineStyle);
            DrawLineRect(painter, l, t, l, b, light, lineStyle);
            DrawLineRect(painter, l, b, r, b, dark, lineStyle);
            DrawLineRect(painter, r, t, r, b, dark, lineStyle);
        }
    }
}

QSize CDrawEffects::GetBitmapSize(const QImage &bitmap)
{
    return bitmap.isNull() ? QSize(0, 0) : bitmap.size();
}

// Stretches to the exact size without keeping the proportions; converting first gives the result
// an alpha channel whatever the source format.
QImage CDrawEffects::ScaleIcon(const QImage &icon, const QSize &size)
{
    if (icon.isNull() || size.isEmpty())
        return QImage();
    return icon.convertToFormat(QImage::Format_ARGB32).scaled(size);
}

QImage CDrawEffects::StyledImage(const QImage &image, int style)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Without one of these three bits the picture comes back converted but otherwise unchanged.
    if (!(style & (ImageGrey | ImageDisabled | ImageLighter)))
        return out;
    for (int row = 0; row < out.height(); ++row) {
        auto *p = reinterpret_cast<QRgb *>(out.scanLine(row));
        for (int col = 0; col < out.width(); ++col) {
            // The steps build on each other. A grey of 100 becomes 177 when disabled, and with
            // ImageLighter set as well 177 becomes 230.
            COLORREF c = FromQRgb(p[col]);
            if (style & (ImageGrey | ImageDisabled))
                c = GreyValue(c);
            // Disabled: the grey washed halfway to white, as a control's disabled picture.
            if (style & ImageDisabled)
                c = Mix(c, 0.5, 0xFFFFFF, 0.5);
            if (style & ImageLighter)
                c = Lighter(c, 0.3);
            // Takes the new colour but keeps the source pixel's alpha, so the outline of the
            // picture does not change.
            p[col] = (p[col] & 0xFF000000u) | (ToQColor(c).rgb() & 0x00FFFFFFu);
        }
    }
    return out;
}

void CDrawEffects::DrawBitmapEffect(QPainter &painter,
                                    int x,
                                    int y,
                                    int width,
                                    int height,
                                    const QImage &image,
                                    int style,
                                    const Shadow *shadow)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return;
    // Both branches give ARGB32 at the target size, which the shadow loop needs to read each row
    // as QRgb with its alpha.
    const QImage sized = image.size() == QSize(width, height)
                             ? image.convertToFormat(QImage::Format_ARGB32)
                             : ScaleIcon(image, QSize(width, height));
    // A shadow with no offset in either direction is not drawn at all.
    if (shadow && (shadow->offsetX || shadow->offsetY)) {
        // The shape in a grey of the darkness on white: opaque pixels darken, the rest not.
        const int grey = 255 - 255 * std::clamp(shadow->darkness, 0, 100) / 100;
        QImage mask(width, height, QImage::Format_RGB32);
        for (int row = 0; row < height; ++row) {
            const auto *src = reinterpret_cast<const QRgb *>(sized.constScanLine(row));
            auto *dst = reinterpret_cast<QRgb *>(mask.scanLine(row));
            for (int col = 0; col < width; ++col) {
                // With a darkness of 40 grey is 153: an opaque pixel gives v = 153, a later factor
                // of 0.6, a transparent one gives 255 and changes nothing, and an alpha of 128
                // gives 204, or 0.8.
                const int a = qAlpha(src[col]);
                const int v = 255 - (255 - grey) * a / 255;
                dst[col] = qRgb(v, v, v);
            }
        }
        // Comes before the picture, because it darkens whatever is painted at that moment and the
        // picture must lie on top.
        DrawImageShadow(painter,
                        x + shadow->offsetX,
                        y + shadow->offsetY,
                        width,
                        height,
                        mask,
                        shadow->gradient,
                        shadow->blurX,
                        shadow->blurY);
    }
    painter.drawImage(x, y, StyledImage(sized, style));
}
