// Packets between processes and the window registry's records: both come from outside the
// process. A packet that decodes must encode back to the same bytes.
#include "platform/messages/MsgPacket.h"
#include "platform/messages/WindowRecord.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    MsgPacket packet;
    if (MsgPacket::Decode(bytes, size, packet)) {
        const QByteArray again = packet.Encode();
        if (size_t(again.size()) != size || std::memcmp(again.constData(), bytes, size) != 0)
            __builtin_trap();
    }
    WindowRecord record;
    if (WindowRecord::Parse(QByteArray(bytes, int(size)), record)) {
        WindowRecord again;
        if (!WindowRecord::Parse(record.Encode(), again) || again.hwnd != record.hwnd
            || again.endpoint != record.endpoint || again.userData != record.userData)
            __builtin_trap();
    }
    return 0;
}
