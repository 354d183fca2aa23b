// The ".ffd" sidecar as the viewer reads it (the header and the recipient text), normalised
// and written back.
#include "viewer/core/FaxSendParams.h"

#include "platform/text/Utf16Field.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace {

namespace F = FaxHeaderField;

// A text field holds its terminator inside its width.
bool Terminated(const FAX_HEADER &header, size_t offset, size_t bytes)
{
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        if (ReadLE16(header.bytes + offset + i) == 0)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    CFaxSendParams params;
    params.Parse(bytes);
    if (params.m_strNote.size() > CFaxSendParams::MaxNoteUnits
        || params.m_strNote.contains(QChar(0)))
        __builtin_trap();
    if (CFaxSendParams::Int(params.m_header, F::FaxQuality) == 0)
        __builtin_trap();

    CFaxSendParams::Normalize(&params.m_header, 3);
    const FAX_HEADER once = params.m_header;
    for (auto [offset, width] : {std::pair{F::Phone, F::ShortText},
                                 {F::Receiver, F::ShortText},
                                 {F::Sender, F::ShortText},
                                 {F::Reviewer, F::ShortText},
                                 {F::Remark, F::RemarkText}}) {
        if (!Terminated(once, offset, width))
            __builtin_trap();
    }
    const int32_t quality = CFaxSendParams::Int(once, F::FaxQuality);
    if (CFaxSendParams::Int(once, F::Status) != 3 || (quality != 1 && quality != 2)
        || CFaxSendParams::Int(once, F::DialTotal) == 0
        || CFaxSendParams::Int(once, F::DialRetryTime) > 60)
        __builtin_trap();

    // A normalised record stays as it is, and what is written reads back the same.
    CFaxSendParams::Normalize(&params.m_header, 3);
    if (std::memcmp(once.bytes, params.m_header.bytes, FAX_HEADER_SIZE) != 0)
        __builtin_trap();
    CFaxSendParams again;
    again.Parse(params.Serialize());
    if (std::memcmp(again.m_header.bytes, once.bytes, FAX_HEADER_SIZE) != 0
        || again.m_strNote != params.m_strNote)
        __builtin_trap();
    return 0;
}
