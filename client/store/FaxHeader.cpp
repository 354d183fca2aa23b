/*
 * Converts between a fax sidecar file and its parts: FAX_HEADER_SIZE raw bytes, then the note in
 * UTF-16LE, with no length stored between them.
 */
#include "client/store/FaxHeader.h"

#include "platform/kernel/OwnerOnly.h"
#include "platform/text/Utf16Field.h"

#include <QFile>

#include <cstring>

// Data shorter than the header is refused before either output is touched. Data of exactly that
// size is accepted and leaves zero bytes for the note.
bool ParseFaxSidecar(const QByteArray &bytes, FAX_HEADER *header, QString *note)
{
    if (static_cast<size_t>(bytes.size()) < FAX_HEADER_SIZE)
        return false;
    std::memcpy(header->bytes, bytes.constData(), FAX_HEADER_SIZE);
    if (note)
        *note = FromUtf16LE(bytes.constData() + FAX_HEADER_SIZE,
                            bytes.size() - qsizetype(FAX_HEADER_SIZE));
    return true;
}

QByteArray MakeFaxSidecar(const FAX_HEADER &header, const QString &note)
{
    return QByteArray(reinterpret_cast<const char *>(header.bytes), FAX_HEADER_SIZE)
           + ToUtf16LE(note);
}

bool ReadFaxSidecar(const QString &path, FAX_HEADER *header, QString *note)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A sidecar is a header and a note; anything far larger is not one.
    constexpr qint64 kMaxSidecar = 1 << 20;
    // Checked before readAll, so a huge file is never loaded; exactly 1,048,576 bytes still pass.
    if (file.size() > kMaxSidecar)
        return false;
    return ParseFaxSidecar(file.readAll(), header, note);
}

bool WriteFaxSidecar(const QString &path, const FAX_HEADER &header, const QString &note)
{
    return WriteOwnerOnlyFile(path, MakeFaxSidecar(header, note));
}
