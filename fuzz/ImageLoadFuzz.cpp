// Picture loading from untrusted bytes: TIFF through libtiff, PCX, metafiles, JPEG 2000, PGX,
// Sun raster and TGA through ImageMagick, the other formats through Qt.
// The first byte chooses the frame, the format number the caller names and whether colour is
// read into grey; the rest is the file.
// A valid picture must be the same whatever the memory it was decoded into held: every row is
// written (decoded twice, the fresh memory filled differently each time). It then goes through
// the operations that callers run on every loaded page.
#include "../tests/support/FreshMemoryFill.h"
#include "NoOutsidePrograms.h"
#include "platform/image/xImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    CxImage image;
    image.SetFrame(data[0] & 0x03);
    // Bit 7, which the format number leaves, reads colour pictures into grey as the viewer does.
    const bool grey = (data[0] & 0x80) != 0;
    image.SetLoadGrey(grey);
    const DWORD format = (data[0] >> 2) % 16;
    bool decoded = false;
    {
        FreshMemoryFill fill(0x00);
        decoded = image.Decode(data + 1, static_cast<DWORD>(size - 1), format);
    }
    if (!decoded) {
        if (image.IsValid())
            __builtin_trap(); // a failed load must leave no picture
        return 0;
    }
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0 || image.GetNumFrames() < 1)
        __builtin_trap();
    // Keep the per-input cost bounded: the operations only on modest pictures.
    if (int64_t(image.GetWidth()) * image.GetHeight() > 4 * 1024 * 1024)
        return 0;
    if (FreshMemoryFill::Available()) {
        CxImage again;
        again.SetFrame(data[0] & 0x03);
        again.SetLoadGrey(grey);
        {
            FreshMemoryFill fill(0xA5);
            if (!again.Decode(data + 1, static_cast<DWORD>(size - 1), format))
                __builtin_trap(); // the same bytes decode the same way
        }
        // Pixels, not bytes: the bits past the width of a bilevel row are no part of the
        // picture.
        if (again.GetImage().convertToFormat(QImage::Format_ARGB32)
            != image.GetImage().convertToFormat(QImage::Format_ARGB32))
            __builtin_trap(); // part of the picture is whatever the memory held
    }
    QRect box;
    image.GetTrimRect(box);
    image.Mean();
    CxImage copy;
    copy.Copy(image);
    copy.RotateRight();
    copy.Threshold(128);
    CxImage smaller;
    smaller.Copy(image);
    if (!smaller.ShrinkGrey(std::max(1, image.GetWidth() / 3), std::max(1, image.GetHeight() / 2)))
        __builtin_trap(); // any picture goes grey at any smaller size
    BYTE *buffer = nullptr;
    int32_t length = 0;
    if (copy.Encode(buffer, length, CXIMAGE_FORMAT_TIF)) {
        CxImage back;
        if (!back.Decode(buffer, static_cast<DWORD>(length), CXIMAGE_FORMAT_TIF)
            || back.GetWidth() != copy.GetWidth() || back.GetHeight() != copy.GetHeight())
            __builtin_trap(); // what the layer writes it must read back
        std::free(buffer);
    }
    return 0;
}
