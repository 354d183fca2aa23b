// What the server pushes on the receive connection: a tag message (UTF-16LE text) and the
// 1024-byte header of a fax, from which the store builds the fax's folder and its export
// folder and name. Names from the server must never lead out of their folders.
#include "client/session/RecvFaxStore.h"
#include "client/session/RecvFaxThread.h"
#include "platform/text/Utf16Field.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>

namespace {

bool LeavesFolder(const QString &path, const QString &base)
{
    if (!path.startsWith(base))
        return true;
    const QString rest = path.mid(base.size());
    for (const QString &part : rest.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return true;
    }
    return rest.contains(QLatin1Char('\\'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FromUtf16LE(reinterpret_cast<const char *>(data),
                                     static_cast<qsizetype>(size & ~size_t(1)));
    const RecvTagMessage m = RecvTagMessage::Parse(text);
    if (m.Acceptable()
        && (m.fileLength < 1024 || m.fileLength >= 10800000 || m.bufferSize < 1024
            || m.bufferSize > 65536 || m.headerSize != 1024))
        __builtin_trap();

    if (size < FAX_HEADER_SIZE + 1)
        return 0;
    FAX_HEADER header;
    std::memcpy(header.bytes, data, FAX_HEADER_SIZE);
    const uint8_t mode = data[FAX_HEADER_SIZE];
    // The account name and the address book's answer come from the input too.
    const QString tail
        = FromUtf16LE(reinterpret_cast<const char *>(data) + FAX_HEADER_SIZE + 1,
                      static_cast<qsizetype>((size - FAX_HEADER_SIZE - 1) & ~size_t(1)));
    const QString account = tail.left(tail.size() / 2);
    const QString contact = tail.mid(tail.size() / 2);

    const QString program = QStringLiteral("/p/");
    const QString folder = CRecvFaxStore::ReceiveFolder(program, account, header);
    // The account's own name is the user's, not the server's: only the rest is checked.
    const QString fixed = QStringLiteral("/p/FaxFiles/");
    if (!folder.startsWith(fixed) || !folder.endsWith(QLatin1Char('/')))
        __builtin_trap();

    CRecvFaxStore::SetContactLookup([&contact](const QString &) { return contact; });
    RecvFaxOptions options;
    options.exportFolder = QStringLiteral("/e");
    options.exportSubfolderMode = mode & 3;
    options.exportAccountSubfolder = (mode & 4) != 0;
    const QString cid = ReadUtf16Field(header.bytes + FaxHeaderField::Cid,
                                       FaxHeaderField::ShortText);
    const QString sender = ReadUtf16Field(header.bytes + FaxHeaderField::Sender,
                                          FaxHeaderField::ShortText);
    const QString dir = CRecvFaxStore::ExportDirectory(options, account, cid, sender);
    if (LeavesFolder(dir, QStringLiteral("/e/")) || !dir.endsWith(QLatin1Char('/')))
        __builtin_trap();
    const QString name = CRecvFaxStore::ExportName(dir, header);
    if (!name.startsWith(dir) || name.mid(dir.size()).contains(QLatin1Char('/'))
        || !name.endsWith(QLatin1String(".tif")))
        __builtin_trap();
    const QString pdf
        = CRecvFaxStore::ReplaceSuffix(name, QStringLiteral(".tif"), QStringLiteral(".tmp"));
    if (!pdf.startsWith(dir) || !pdf.endsWith(QLatin1String(".tmp")))
        __builtin_trap();
    CRecvFaxStore::SetContactLookup(nullptr);
    return 0;
}
