/*
 * Both calls open the file afresh and keep nothing between them; TiffPtr closes it on each way
 * out. LoadFrame() selects the frame, checks its size before allocating, reads the resolution,
 * decodes to RGBA and flattens that onto white.
 */
#include "TiffPageReader.h"

#include <QFile>
#include <QPainter>

#include <tiffio.h>

#include <memory>

namespace {

struct TiffCloser
{
    // unique_ptr calls this only for a non-null handle, so a failed open never reaches TIFFClose.
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr Open(const QString &path)
{
    return TiffPtr(TIFFOpen(QFile::encodeName(path).constData(), "r"));
}

double Dpi(TIFF *tif, ttag_t tag, uint16_t unit)
{
    float value = 0;
    // The negated test also turns away NaN. 0 stands for no usable resolution.
    if (!TIFFGetField(tif, tag, &value) || !(value > 0) || value > 1e6f)
        return 0;
    // 100 dots per centimetre become 254 per inch.
    return unit == RESUNIT_CENTIMETER ? double(value) * 2.54 : double(value);
}

} // namespace

int CTiffPageReader::FrameCount(const QString &path)
{
    TiffPtr tif = Open(path);
    return tif ? int(TIFFNumberOfDirectories(tif.get())) : 0;
}

bool CTiffPageReader::LoadFrame(
    const QString &path, int frame, QImage *image, double *xDpi, double *yDpi)
{
    TiffPtr tif = Open(path);
    if (!tif || frame < 0 || !TIFFSetDirectory(tif.get(), tdir_t(frame)))
        return false;
    uint32_t width = 0;
    uint32_t height = 0;
    // Both limits apply: 8000 x 6000 is within 0x7FFF on each side but its 48,000,000 pixels
    // exceed kMaxPixels.
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width)
        || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0
        || qint64(width) * qint64(height) > kMaxPixels || width > 0x7FFF || height > 0x7FFF)
        return false;
    uint16_t unit = RESUNIT_INCH;
    // The defaulted read gives inches when the file names no unit.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    *xDpi = Dpi(tif.get(), TIFFTAG_XRESOLUTION, unit);
    *yDpi = Dpi(tif.get(), TIFFTAG_YRESOLUTION, unit);
    // RGBA with the red byte first in memory is libtiff's packed ABGR word on this platform.
    QImage rgba(int(width), int(height), QImage::Format_RGBA8888);
    if (rgba.isNull())
        return false;
    // The top-left orientation matches QImage's row order, and four bytes a pixel leave no padding
    // between rows, so libtiff can fill the image as one block.
    if (!TIFFReadRGBAImageOriented(tif.get(),
                                   width,
                                   height,
                                   reinterpret_cast<uint32_t *>(rgba.bits()),
                                   ORIENTATION_TOPLEFT,
                                   0))
        return false;
    // This format has no alpha, so whatever is transparent in rgba ends up as the white beneath
    // it.
    QImage page(rgba.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, rgba);
    painter.end();
    *image = page;
    return true;
}
