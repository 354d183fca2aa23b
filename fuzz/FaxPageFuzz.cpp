// A picture from untrusted bytes made into a fax page and written as a fax TIFF. The first
// byte chooses the format number the caller names; the rest is the file. Whatever the picture,
// a page that is taken comes out black and white with a 1728-pixel side.
#include "NoOutsidePrograms.h"
#include "viewer/core/FaxPage.h"
#include "viewer/core/FaxPageList.h"
#include "viewer/core/ImageObject.h"

#include "platform/image/xImage.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const DWORD format = (data[0] >> 2) % 16;
    const BYTE *file = data + 1;
    const DWORD length = static_cast<DWORD>(size - 1);
    {
        // Keep the per-input cost bounded: only modest pictures go on.
        CxImage probe;
        if (!probe.Decode(file, length, format)
            || int64_t(probe.GetWidth()) * probe.GetHeight() > 4 * 1024 * 1024)
            return 0;
    }
    CFaxPageList list(nullptr);
    auto page = std::make_unique<CFaxPage>(nullptr);
    if (page->AddImg(file, length, 0, format) <= 0)
        return 0;
    const CxImage *image = page->GetImageObject()->GetImage();
    if (image->GetBpp() != 1
        || (image->GetWidth() != CFaxPage::kFaxWidth && image->GetHeight() != CFaxPage::kFaxWidth))
        __builtin_trap();
    list.AddTail(std::move(page));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!list.SaveTiff(out, CFaxPageList::QUALITY_STANDARD))
        __builtin_trap();
    return 0;
}
