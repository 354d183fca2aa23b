// A printed page from untrusted bytes, as the renderer takes it from the printer side: decoded
// by its content, normalised to a fax page, and encoded into the fax TIFF. The first byte
// chooses the black-and-white method; the rest is the picture.
#include "NoOutsidePrograms.h"
#include "printing/renderer/PrintDoc.h"
#include "printing/renderer/PrintPage.h"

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
    if (!page->LoadFromBuf(data + 1, static_cast<unsigned>(size - 1), options))
        __builtin_trap(); // what decoded once must load as a page
    if (!page->Image().IsValid())
        __builtin_trap();
    CPrintDoc doc;
    doc.AddPage(std::move(page));
    QByteArray tiff;
    doc.Encode(&tiff);
    return 0;
}
