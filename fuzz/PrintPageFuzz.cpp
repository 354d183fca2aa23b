// A printed page from untrusted bytes, as the renderer takes it from the printer side: decoded
// by its content, normalised to a fax page, and encoded into the fax TIFF. The first byte
// chooses the black-and-white method; the rest is the picture. The page must be the same
// whatever the memory it was made in held (loaded twice, the fresh memory filled differently
// each time): a damaged strip or a short frame leaves no row unwritten.
#include "../tests/support/FreshMemoryFill.h"
#include "NoOutsidePrograms.h"
#include "printing/renderer/PrintDoc.h"
#include "printing/renderer/PrintPage.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    CxImage probe;
    if (!probe.Decode(data + 1, static_cast<DWORD>(size - 1), CXIMAGE_FORMAT_UNKNOWN))
        return 0;
    // Keep the per-input cost bounded: fax pages are about 3.8 million pixels.
    if (int64_t(probe.GetWidth()) * probe.GetHeight() > 4 * 1024 * 1024)
        return 0;
    ImageConvertOptions options;
    options.DefaultBWMethod = data[0] % 3;
    auto page = std::make_unique<CPrintPage>();
    bool loaded = false;
    {
        FreshMemoryFill fill(0x00);
        loaded = page->LoadFromBuf(data + 1, static_cast<unsigned>(size - 1), options);
    }
    if (!loaded) {
        // Only a picture taller than a fax page can be (even once turned) is no page.
        if (std::max(probe.GetWidth(), probe.GetHeight()) <= CPrintPage::MaxFaxRows
            || page->Image().IsValid())
            __builtin_trap(); // what decoded once must load as a page
        return 0;
    }
    if (!page->Image().IsValid())
        __builtin_trap();
    if (FreshMemoryFill::Available()) {
        CPrintPage again;
        {
            FreshMemoryFill fill(0xA5);
            if (!again.LoadFromBuf(data + 1, static_cast<unsigned>(size - 1), options))
                __builtin_trap(); // the same bytes load the same way
        }
        if (again.Image().GetImage().convertToFormat(QImage::Format_ARGB32)
            != page->Image().GetImage().convertToFormat(QImage::Format_ARGB32))
            __builtin_trap(); // part of the page is whatever the memory held
    }
    CPrintDoc doc;
    doc.AddPage(std::move(page));
    QByteArray tiff;
    doc.Encode(&tiff);
    return 0;
}
