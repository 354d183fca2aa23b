// The frames a scanner sends, as the SANE source manager puts them together. Up to three
// frames, each a 10-byte header (format, depth, bytes per line and pixels per line as
// little-endian 16-bit numbers, lines as a signed one, the length of its data) and the data.
#include "platform/scan/SaneImageBuilder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CSaneImageBuilder builder;
    size_t at = 0;
    auto u16 = [data](size_t i) { return int(data[i] | (data[i + 1] << 8)); };
    for (int frame = 0; frame < 3 && at + 10 <= size; ++frame) {
        CSaneImageBuilder::Frame f;
        f.format = data[at];
        f.depth = data[at + 1];
        f.bytesPerLine = u16(at + 2);
        f.pixelsPerLine = u16(at + 4);
        f.lines = int16_t(u16(at + 6));
        const size_t length = size_t(u16(at + 8));
        at += 10;
        const size_t take = length < size - at ? length : size - at;
        if (builder.BeginFrame(f))
            builder.Append(data + at, take);
        at += take;
    }
    const QImage image = builder.Image(200);
    if (!image.isNull() && (image.width() <= 0 || image.height() <= 0))
        __builtin_trap();
    return 0;
}
