#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>

// Fixed binary layouts (headers, sidecars, shared blocks, list files) hold UTF-16LE text and
// little-endian integers at fixed offsets. These helpers read and write them field by field,
// never past the field's end, whatever the bytes hold.

// The text of a field of `bytes` bytes, up to its first NUL unit or the field's end.
QString ReadUtf16Field(const unsigned char *field, size_t bytes);

// Zero-fills the field, then writes `text`. With `terminated` (the usual form) at most
// bytes/2 - 1 units are written so that a NUL always follows; otherwise the text may fill the
// field. Returns false when the text had to be cut.
bool WriteUtf16Field(unsigned char *field, size_t bytes, QStringView text, bool terminated = true);

// UTF-16LE bytes of `text` without terminator, and back (an odd last byte is ignored).
QByteArray ToUtf16LE(QStringView text);
QString FromUtf16LE(const char *bytes, qsizetype size);

inline uint16_t ReadLE16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLE32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t ReadLE64(const unsigned char *p)
{
    return uint64_t(ReadLE32(p)) | (uint64_t(ReadLE32(p + 4)) << 32);
}

inline void WriteLE16(unsigned char *p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void WriteLE32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void WriteLE64(unsigned char *p, uint64_t v)
{
    WriteLE32(p, static_cast<uint32_t>(v));
    WriteLE32(p + 4, static_cast<uint32_t>(v >> 32));
}
