#include "client/store/FaxHeader.h"

#include "platform/kernel/Clock.h"
#include "platform/kernel/OwnerOnly.h"

#include <QFile>

#include <cstring>

void HeaderTimesToUtc(FAX_HEADER *header)
{
    HeaderTimesShift(header, LocalTimeBias());
}

void HeaderTimesToLocal(FAX_HEADER *header)
{
    HeaderTimesShift(header, -LocalTimeBias());
}

bool ParseFaxSidecar(const QByteArray &bytes, FAX_HEADER *header, QString *note)
{
    if (static_cast<size_t>(bytes.size()) < FAX_HEADER_SIZE)
        return false;
    std::memcpy(header->bytes, bytes.constData(), FAX_HEADER_SIZE);
    if (note) {
        const qsizetype units = (bytes.size() - qsizetype(FAX_HEADER_SIZE)) / 2;
        note->resize(units);
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData())
                        + FAX_HEADER_SIZE;
        for (qsizetype i = 0; i < units; ++i)
            (*note)[i] = QChar(static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
    }
    return true;
}

QByteArray MakeFaxSidecar(const FAX_HEADER &header, const QString &note)
{
    QByteArray bytes(reinterpret_cast<const char *>(header.bytes), FAX_HEADER_SIZE);
    bytes.reserve(bytes.size() + note.size() * 2);
    for (QChar c : note) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

bool ReadFaxSidecar(const QString &path, FAX_HEADER *header, QString *note)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A sidecar is a header and a note; anything far larger is not one.
    constexpr qint64 kMaxSidecar = 1 << 20;
    if (file.size() > kMaxSidecar)
        return false;
    return ParseFaxSidecar(file.readAll(), header, note);
}

bool WriteFaxSidecar(const QString &path, const FAX_HEADER &header, const QString &note)
{
    return WriteOwnerOnlyFile(path, MakeFaxSidecar(header, note));
}
