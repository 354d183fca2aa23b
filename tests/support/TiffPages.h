#pragma once

// The pages of a TIFF file as the tests check them: size, compression and resolution of each.
// For test programs that link libtiff.

#include <QFile>
#include <QString>

#include <tiffio.h>

#include <vector>

struct TiffFilePage
{
    uint32_t width = 0, height = 0;
    uint16_t compression = 0;
    float xres = 0, yres = 0;
};

// Empty when the file cannot be read as a TIFF.
inline std::vector<TiffFilePage> ReadTiff(const QString &path)
{
    std::vector<TiffFilePage> pages;
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return pages;
    do {
        TiffFilePage page;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page.height);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &page.compression);
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &page.xres);
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &page.yres);
        pages.push_back(page);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}
