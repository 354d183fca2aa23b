#include "PixelOps.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>

QImage FlattenOnWhite(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

namespace {

// Opaque pixels in sRGB (a picture without a colour space is taken as sRGB), which GreyRow
// makes grey; pictures of other colour spaces go through Qt's colour transform.
bool isOpaqueSrgb(const QImage &image)
{
    if (image.format() != QImage::Format_RGB32)
        return false;
    const QColorSpace space = image.colorSpace();
    return !space.isValid() || space == QColorSpace(QColorSpace::SRgb);
}

// sRGB levels to linear light (0..65535) and back: the light in 4096 steps, finer than the
// levels everywhere but in the darkest few.
struct GreyTables
{
    static constexpr int kLightSteps = 4096;
    GreyTables()
    {
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            light[size_t(v)] = uint16_t(std::lround(linear * 65535.0));
        }
        for (int i = 0; i < kLightSteps; ++i) {
            const double y = std::min(1.0, (i * 16 + 8) / 65535.0);
            const double c = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
            level[size_t(i)] = uchar(std::lround(c * 255.0));
        }
    }
    std::array<uint16_t, 256> light{};
    std::array<uchar, kLightSteps> level{};
};

const GreyTables &greyTables()
{
    static const GreyTables tables;
    return tables;
}

// In place, while `image` is not shared: on a shared picture each setter copies its pixels.
void takeMetrics(QImage &image, const QImage &from)
{
    image.setDotsPerMeterX(from.dotsPerMeterX());
    image.setDotsPerMeterY(from.dotsPerMeterY());
    image.setOffset(from.offset());
}

// The shares of the source pixels in each of `to` pixels that cover `from` of them (to <= from):
// pixel i covers [i * from / to, (i + 1) * from / to), and its weights add up to 1 << kBoxBits.
constexpr int kBoxBits = 12;
struct BoxTaps
{
    std::vector<int> first;    // the first source pixel of each pixel
    std::vector<size_t> start; // where its weights begin in `weights`; one more at the end
    std::vector<uint32_t> weights;
};

BoxTaps boxTaps(int from, int to)
{
    BoxTaps taps;
    taps.first.resize(size_t(to));
    taps.start.resize(size_t(to) + 1);
    taps.weights.reserve(size_t(to) * (size_t(from / to) + 2));
    // In units of 1 / to of a source pixel: source pixel k spans [k * to, (k + 1) * to).
    for (int i = 0; i < to; ++i) {
        const int64_t lo = int64_t(i) * from;
        const int64_t hi = lo + from;
        const int first = int(lo / to);
        const int last = int((hi - 1) / to);
        taps.first[size_t(i)] = first;
        taps.start[size_t(i)] = taps.weights.size();
        int64_t covered = 0;
        uint32_t given = 0;
        for (int k = first; k <= last; ++k) {
            covered += std::min(hi, int64_t(k + 1) * to) - std::max(lo, int64_t(k) * to);
            const auto upTo = uint32_t((covered * (1 << kBoxBits) + from / 2) / from);
            taps.weights.push_back(upTo - given);
            given = upTo;
        }
    }
    taps.start[size_t(to)] = taps.weights.size();
    return taps;
}

// sum[x] = w * in[x] (`first`) or sum[x] += w * in[x], in blocks of a fixed length that the
// compiler makes vector instructions of.
void addWeighted(
    uint32_t *__restrict sum, const uchar *__restrict in, uint32_t w, int count, bool first)
{
    constexpr int block = 16;
    int x = 0;
    if (first) {
        for (; x + block <= count; x += block)
            for (int i = 0; i < block; ++i)
                sum[x + i] = w * in[x + i];
        for (; x < count; ++x)
            sum[x] = w * in[x];
    } else {
        for (; x + block <= count; x += block)
            for (int i = 0; i < block; ++i)
                sum[x + i] += w * in[x + i];
        for (; x < count; ++x)
            sum[x] += w * in[x];
    }
}

} // namespace

void GreyRow(const QRgb *in, uchar *out, int count)
{
    const GreyTables &t = greyTables();
    // Luminance of linear light in sRGB's primaries (D50, as Qt's colour transform has them),
    // weights in 1 / 16384.
    const auto greyOf = [&t](QRgb p) {
        const uint32_t light = 3646u * t.light[qRed(p)] + 11745u * t.light[qGreen(p)]
                               + 993u * t.light[qBlue(p)];
        return t.level[(light + 8192) >> 18];
    };
    if (count <= 0)
        return;
    // Pages are mostly runs of one colour (the paper's above all): a run takes its level once.
    QRgb last = in[0];
    uchar level = greyOf(last);
    for (int x = 0; x < count; ++x) {
        if (in[x] != last) {
            last = in[x];
            level = greyOf(last);
        }
        out[x] = level;
    }
}

QImage GreyLevels(const QImage &image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    const QImage flat = FlattenOnWhite(image);
    if (!isOpaqueSrgb(flat))
        return flat.convertToFormat(QImage::Format_Grayscale8);
    QImage grey = LargePicture(flat.width(), flat.height(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return {};
    for (int y = 0; y < flat.height(); ++y)
        GreyRow(reinterpret_cast<const QRgb *>(flat.constScanLine(y)),
                grey.scanLine(y),
                flat.width());
    takeMetrics(grey, flat);
    return grey;
}

QImage ShrinkGrey(const QImage &image, int width, int height)
{
    if (image.isNull() || width < 1 || height < 1 || width > image.width()
        || height > image.height())
        return {};
    // Opaque sRGB rows are made grey one at a time as they are reached; other pictures whole.
    const QImage flat = FlattenOnWhite(image);
    const bool rowByRow = isOpaqueSrgb(flat);
    const QImage src = rowByRow ? flat : GreyLevels(flat);
    if (src.isNull())
        return {};
    const int srcWidth = src.width();
    const BoxTaps xs = boxTaps(srcWidth, width);
    const BoxTaps ys = boxTaps(src.height(), height);
    QImage out = LargePicture(width, height, QImage::Format_Grayscale8);
    if (out.isNull())
        return {};
    std::vector<uchar> greyLine(rowByRow ? size_t(srcWidth) : 0);
    // The source row in greyLine: the last row of a row of the result is often the next's first.
    int held = -1;
    const auto sourceRow = [&](int y) -> const uchar * {
        if (!rowByRow)
            return src.constScanLine(y);
        if (held != y) {
            GreyRow(reinterpret_cast<const QRgb *>(src.constScanLine(y)), greyLine.data(), srcWidth);
            held = y;
        }
        return greyLine.data();
    };
    // Each row of the result: its source rows summed by their weights, then each pixel from the
    // sums of its columns. At most 255 << 24 in all: 32 bits hold it.
    std::vector<uint32_t> sums(static_cast<size_t>(srcWidth));
    for (int y = 0; y < height; ++y) {
        const size_t from = ys.start[size_t(y)];
        const size_t rows = ys.start[size_t(y) + 1] - from;
        for (size_t r = 0; r < rows; ++r) {
            const uchar *in = sourceRow(ys.first[size_t(y)] + int(r));
            const uint32_t w = ys.weights[from + r];
            addWeighted(sums.data(), in, w, srcWidth, r == 0);
        }
        uchar *line = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t *w = xs.weights.data() + xs.start[size_t(x)];
            const uint32_t *s = sums.data() + xs.first[size_t(x)];
            const size_t taps = xs.start[size_t(x) + 1] - xs.start[size_t(x)];
            uint32_t total = 1u << (2 * kBoxBits - 1);
            for (size_t i = 0; i < taps; ++i)
                total += w[i] * s[i];
            line[x] = uchar(total >> (2 * kBoxBits));
        }
    }
    takeMetrics(out, image);
    return out;
}

QImage BilevelFromGrey(const QImage &grey, int level)
{
    QImage mono(grey.size(), QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const int width = grey.width();
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *in = grey.constScanLine(y);
        uchar *out = mono.scanLine(y);
        // A byte of eight pixels at a time, the row's padding bytes zero.
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            unsigned byte = 0;
            for (int i = 0; i < 8; ++i)
                byte = (byte << 1) | unsigned(in[x + i] >= level);
            out[x >> 3] = static_cast<uchar>(byte);
        }
        std::memset(out + (x >> 3), 0, static_cast<size_t>(mono.bytesPerLine() - (x >> 3)));
        for (; x < width; ++x)
            if (in[x] >= level)
                out[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
    }
    return mono;
}

QImage NormaliseFormat(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return image;
    case QImage::Format_MonoLSB:
        return image.convertToFormat(QImage::Format_Mono);
    case QImage::Format_Grayscale16:
        return image.convertToFormat(QImage::Format_Grayscale8);
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32);
    }
}

QImage LargePicture(int width, int height, QImage::Format format, qsizetype line)
{
    const int pixelBytes = format == QImage::Format_Grayscale8 ? 1 : 4;
    const qsizetype padded = (qsizetype(width) * pixelBytes + 3) & ~qsizetype(3);
    if (line < qsizetype(width) * pixelBytes)
        line = padded;
    const size_t bytes = size_t(line) * size_t(height);
    constexpr size_t huge = size_t(2) << 20;
    if (bytes < huge && line == padded)
        return QImage(width, height, format);
    void *memory = nullptr;
    if (bytes < huge) {
        memory = std::malloc(bytes);
    } else {
        const size_t rounded = (bytes + huge - 1) / huge * huge;
        memory = std::aligned_alloc(huge, rounded);
        if (memory)
            madvise(memory, rounded, MADV_HUGEPAGE);
    }
    if (!memory)
        return {};
    return QImage(static_cast<uchar *>(memory), width, height, line, format, std::free, memory);
}
