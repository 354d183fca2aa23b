/*
 * Copies a page into an 8-bit Leptonica picture, lets pixDeskew turn it and copies the result back
 * into a QImage. When a step fails, the caller gets the page it passed in, unconverted.
 */
#include "LeptonicaStraightener.h"

#include <leptonica/allheaders.h>

#include <memory>
#include <mutex>

namespace {

struct PixDeleter
{
    // pixDestroy clears the pointer it is given, here the parameter's own copy.
    void operator()(PIX *pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

// Leptonica reports what it cannot do on stderr; a page without lines is no error here.
void quietLeptonica()
{
    static std::once_flag once;
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

} // namespace

QImage LeptonicaStraighten(const QImage &page)
{
    if (page.isNull())
        return page;
    quietLeptonica();
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    PixPtr pix(pixCreate(w, h, 8));
    if (!pix)
        return page;
    l_uint32 *data = pixGetData(pix.get());
    const l_int32 wpl = pixGetWpl(pix.get());
    for (int y = 0; y < h; ++y) {
        const uchar *src = grey.constScanLine(y);
        // Rows are counted in 32-bit words: a width of 1001 takes 251. Leptonica orders bytes
        // within a word its own way, so pixels go through its macros and not memcpy.
        l_uint32 *line = data + ptrdiff_t(y) * wpl;
        for (int x = 0; x < w; ++x)
            SET_DATA_BYTE(line, x, src[x]);
    }
    // Search at reduction 2: fine enough for fax resolutions, four times cheaper than full.
    PixPtr straight(pixDeskew(pix.get(), 2));
    if (!straight || pixGetDepth(straight.get()) != 8)
        return page;
    // The size is read from the result, which need not match the page's.
    const int sw = pixGetWidth(straight.get());
    const int sh = pixGetHeight(straight.get());
    QImage out(sw, sh, QImage::Format_Grayscale8);
    if (out.isNull())
        return page;
    const l_uint32 *sdata = pixGetData(straight.get());
    const l_int32 swpl = pixGetWpl(straight.get());
    for (int y = 0; y < sh; ++y) {
        uchar *dst = out.scanLine(y);
        const l_uint32 *line = sdata + ptrdiff_t(y) * swpl;
        for (int x = 0; x < sw; ++x)
            dst[x] = uchar(GET_DATA_BYTE(line, x));
    }
    // The new image does not inherit the page's resolution.
    out.setDotsPerMeterX(page.dotsPerMeterX());
    out.setDotsPerMeterY(page.dotsPerMeterY());
    return out;
}
