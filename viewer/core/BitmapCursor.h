#pragma once

#include <QCursor>
#include <QImage>

#include <cstdint>
#include <optional>

// Cursors built from a picture with one colour that shows through: the page view's split
// cursor and its stamp cursors.
class CBitmapCursor
{
public:
    // The picture with every pixel of `transparent` (0x00bbggrr) fully transparent and every
    // other pixel opaque in its own colour. Null for a null picture.
    static QImage MaskedImage(const QImage &bitmap, uint32_t transparent);
    // The cursor of that picture with its hot spot; none for a null picture. Needs the GUI
    // application.
    static std::optional<QCursor> Create(const QImage &bitmap,
                                         uint32_t transparent,
                                         int hotX,
                                         int hotY);
};
