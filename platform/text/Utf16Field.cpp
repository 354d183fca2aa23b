/*
 * Moves UTF-16LE text between QString and raw bytes one unit at a time through ReadLE16 and
 * WriteLE16, so the result depends neither on the host's byte order nor on the alignment of the
 * bytes.
 */
#include "Utf16Field.h"

#include <cstring>

QString ReadUtf16Field(const unsigned char *field, size_t bytes)
{
    const size_t units = bytes / 2;
    size_t len = 0;
    while (len < units && ReadLE16(field + 2 * len) != 0)
        ++len;
    QString out(static_cast<qsizetype>(len), Qt::Uninitialized);
    for (size_t i = 0; i < len; ++i)
        out[static_cast<qsizetype>(i)] = QChar(ReadLE16(field + 2 * i));
    return out;
}

bool WriteUtf16Field(unsigned char *field, size_t bytes, QStringView text, bool terminated)
{
    if (bytes == 0)
        return text.isEmpty();
    // Clearing first supplies the terminator and leaves no old bytes after a shorter text.
    std::memset(field, 0, bytes);
    size_t room = bytes / 2;
    // With 8 bytes, room drops from 4 units to 3, so "abcd" is stored as "abc" and the result is
    // false.
    if (terminated && room > 0)
        --room;
    const size_t len = qMin(room, static_cast<size_t>(text.size()));
    for (size_t i = 0; i < len; ++i)
        WriteLE16(field + 2 * i, text[static_cast<qsizetype>(i)].unicode());
    return len == static_cast<size_t>(text.size());
}

QByteArray ToUtf16LE(QStringView text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        WriteLE16(p + 2 * i, text[i].unicode());
    return out;
}

QString FromUtf16LE(const char *bytes, qsizetype size)
{
    // NUL units are kept here, unlike in ReadUtf16Field.
    const qsizetype units = size / 2;
    QString out(units, Qt::Uninitialized);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    QChar *q = out.data();
    for (qsizetype i = 0; i < units; ++i)
        q[i] = QChar(ReadLE16(p + 2 * i));
    return out;
}
