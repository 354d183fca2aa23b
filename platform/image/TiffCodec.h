#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <vector>

// TIFF through libtiff: the image layer's reader and writer of multi-page TIFF files.
// Pictures are held as QImage in one of the formats the image layer works with: Mono (bilevel;
// after decoding its colour table is {black, white}), Grayscale8, Indexed8, RGB32 or ARGB32.

struct TiffPage
{
    QImage image;
    int xdpi = 0; // pixels per inch as stored (rounded); 0 when the file gives none
    int ydpi = 0;
    // TIFF compression code for writing (0 chooses, see TiffEncode).
    unsigned compression = 0;
    // For writing: the page's pixels already coded by TiffCodeFaxStrip with this compression,
    // written as they are. Empty: coded while writing.
    QByteArray codedStrip = {};
};

// True when the bytes start like a TIFF file (classic or BigTIFF, either byte order).
bool IsTiff(const unsigned char *data, size_t size);

// Decodes page `frame` (from 0) of a TIFF held in memory. pageCount receives the number of
// pages (also when the page itself cannot be decoded). A damaged file or a page larger than the
// image limits gives false with a reason in error.
bool TiffDecode(const unsigned char *data,
                size_t size,
                int frame,
                TiffPage &page,
                int &pageCount,
                QString &error);

// Encodes the pages as one TIFF file, each with its own compression: a TIFF compression code,
// 0 choosing CCITT Group 4 for bilevel pages and LZW for the others. CCITT Group 3 and 4 are defined for bilevel
// pages only: a page of any other kind is reduced to black and white (grey level below 128 is
// black) when one of them is asked for. Bilevel pages are written min-is-white in one strip, as
// fax pages are, so that tiff2pdf passes their G4 data straight through.
bool TiffEncode(const std::vector<TiffPage> &pages, QByteArray &out, QString &error);

// Codes a bilevel page (CCITT Group 3 or 4, `compression`) into the single strip TiffEncode
// writes for it, ahead of writing: pages coded one by one as they come are written together
// later without coding them again. False, with a reason, for a page that is not bilevel or
// another compression.
bool TiffCodeFaxStrip(const QImage &mono, unsigned compression, QByteArray &strip, QString &error);
