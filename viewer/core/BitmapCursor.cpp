/*
 * Turns a picture with a key colour into an ARGB image, then into a cursor.
 */
#include "viewer/core/BitmapCursor.h"

#include <QPixmap>

QImage CBitmapCursor::MaskedImage(const QImage &bitmap, uint32_t transparent)
{
    if (bitmap.isNull())
        return QImage();
    // Gives one 32-bit word per pixel, which the loop below depends on.
    QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Red is the lowest byte of the key: 0x000000FF becomes qRgb(255, 0, 0).
    const QRgb key = qRgb(int(transparent & 0xFF),
                          int((transparent >> 8) & 0xFF),
                          int((transparent >> 16) & 0xFF));
    for (int y = 0; y < image.height(); ++y) {
        // The comparison leaves out alpha, so a half-transparent pixel of the key colour is
        // cleared too.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = (line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF) ? 0 : (line[x] | 0xFF000000);
    }
    return image;
}

std::optional<QCursor> CBitmapCursor::Create(const QImage &bitmap,
                                             uint32_t transparent,
                                             int hotX,
                                             int hotY)
{
    const QImage image = MaskedImage(bitmap, transparent);
    if (image.isNull())
        return std::nullopt;
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}
