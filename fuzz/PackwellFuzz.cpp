// Update packages come from outside: the gzip reader must refuse or unpack any bytes without
// reading or writing out of bounds, within its size cap.
#include "platform/archive/Packwell.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer in;
    in.setData(reinterpret_cast<const char *>(data), int(size));
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    CPackwell::Inflate(in, out, 1 << 20);
    return 0;
}
