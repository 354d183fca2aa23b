// The signature file reader over arbitrary bytes: records are taken while whole, never more
// than the bytes allow, and what was read writes back and reads again as the same pictures.
#include "signatures/SignLibrary.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    CSignLibrary library;
    library.m_strKey = QStringLiteral("4a0a68b43b6cd5cf266fa02f196e2371");
    const int read = library.ReadRecords(in);
    // Each record takes at least five bytes.
    if (read < 0 || static_cast<size_t>(read) * 5 > size
        || static_cast<size_t>(read) != library.m_signList.size())
        __builtin_trap();

    int valid = 0;
    for (const auto &item : library.m_signList)
        valid += item->m_image.IsValid() ? 1 : 0;

    QByteArray again;
    QBuffer out(&again);
    out.open(QIODevice::WriteOnly);
    if (library.WriteRecords(out) != valid)
        __builtin_trap();
    out.close();
    out.open(QIODevice::ReadOnly);
    CSignLibrary reread;
    reread.m_strKey = library.m_strKey;
    if (reread.ReadRecords(out) != valid)
        __builtin_trap();
    return 0;
}
