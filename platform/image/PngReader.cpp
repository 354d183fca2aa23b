#include "PngReader.h"

#include "ImageLimits.h"
#include "PixelOps.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

struct Source
{
    const unsigned char *data;
    size_t size;
    size_t pos;
};

void readBytes(png_structp png, png_bytep out, size_t length)
{
    auto *source = static_cast<Source *>(png_get_io_ptr(png));
    if (length > source->size - source->pos)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->pos, length);
    source->pos += length;
}

// libpng's complaints go nowhere: a file this reader refuses goes on to Qt's reader, which
// says why if it cannot read it either.
void quiet(png_structp, png_const_charp) {}

[[noreturn]] void fatal(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// The rows into `image`, which is allocated before libpng may jump out of here, as is
// `colourRow` (for an RGB picture read in grey). Only plain values live across the jump.
bool readRows(png_structp png, png_infop info, bool grey, QImage &image, std::vector<QRgb> &colourRow)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth != 8 || interlace != PNG_INTERLACE_NONE || !ImageSizeAllowed(width, height)
        || png_get_valid(png,
                         info,
                         PNG_INFO_tRNS | PNG_INFO_gAMA | PNG_INFO_cHRM | PNG_INFO_iCCP
                             | PNG_INFO_sRGB))
        return false;
    QImage::Format format = QImage::Format_Invalid;
    switch (colour) {
    case PNG_COLOR_TYPE_GRAY:
        format = QImage::Format_Grayscale8;
        break;
    case PNG_COLOR_TYPE_RGB:
        format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        format = QImage::Format_ARGB32;
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        format = QImage::Format_ARGB32;
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        break;
    default:
        return false;
    }
    // QImage's 32-bit pixels are words: B, G, R, A in memory on a little-endian machine.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    png_read_update_info(png, info);
    image = LargePicture(int(width), int(height), format);
    if (image.isNull())
        return false;
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (format == QImage::Format_Grayscale8 && colour == PNG_COLOR_TYPE_RGB) {
        colourRow.resize(width);
        if (rowBytes > colourRow.size() * sizeof(QRgb))
            return false;
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(colourRow.data()), nullptr);
            GreyRow(colourRow.data(), image.scanLine(int(y)), int(width));
        }
    } else {
        if (rowBytes > size_t(image.bytesPerLine()))
            return false;
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, image.scanLine(int(y)), nullptr);
    }
    png_read_end(png, nullptr);
    png_uint_32 xPerMetre = 0;
    png_uint_32 yPerMetre = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xPerMetre, &yPerMetre, &unit) && unit == PNG_RESOLUTION_METER
        && xPerMetre > 0 && yPerMetre > 0 && xPerMetre <= INT32_MAX && yPerMetre <= INT32_MAX) {
        image.setDotsPerMeterX(int(xPerMetre));
        image.setDotsPerMeterY(int(yPerMetre));
    }
    return true;
}

} // namespace

bool PngReadCommon(const unsigned char *data, size_t size, QImage &image, bool grey)
{
    image = QImage();
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fatal, quiet);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    Source source{data, size, 0};
    std::vector<QRgb> colourRow;
    bool ok = false;
    if (info) {
        png_set_read_fn(png, &source, readBytes);
        png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
        // The image data's own checksum is left unchecked: each chunk's CRC, which libpng
        // checks, covers the same bytes.
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
        ok = readRows(png, info, grey, image, colourRow);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok)
        image = QImage();
    return ok;
}
