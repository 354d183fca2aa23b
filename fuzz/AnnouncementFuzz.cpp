// LAN announcements as anyone on the network may send them to the listener's port: any bytes.
#include "utilities/finder/ServerFinder.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint32_t sender = 0;
    if (size >= 4)
        std::memcpy(&sender, data, 4);
    const char *payload = reinterpret_cast<const char *>(data);
    const QByteArray line = AnnouncementLine(payload, size, sender);
    // One line: at most 255 payload bytes, each shown as itself or as four ("\xHH"), no control
    // byte, " from " and a dotted address.
    const qsizetype from = line.lastIndexOf(" from ");
    if (from < 0 || from > 4 * 255 || !line.endsWith("\r\n") || line.size() > 4 * 255 + 6 + 15 + 2)
        __builtin_trap();
    for (const char c : line.left(line.size() - 2)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            __builtin_trap();
    }
    return 0;
}
