#include "PixelOps.h"

#include <QPainter>

#include <cstdlib>
#include <cstring>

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

QImage GreyLevels(const QImage &image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    return FlattenOnWhite(image).convertToFormat(QImage::Format_Grayscale8);
}

QImage BilevelFromGrey(const QImage &grey, int level)
{
    QImage mono(grey.size(), QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const int width = grey.width();
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *in = grey.constScanLine(y);
        uchar *out = mono.scanLine(y);
        std::memset(out, 0, static_cast<size_t>(mono.bytesPerLine()));
        for (int x = 0; x < width; ++x)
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
