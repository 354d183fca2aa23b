// FAX_HEADER as it comes from the server (1024 bytes) or from a ".ffd" sidecar on disk (the
// header and a UTF-16 note): read, written back, shifted in time and turned into a path.
#include "client/store/FaxRecord.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    FAX_HEADER header;
    QString note;
    if (!ParseFaxSidecar(bytes, &header, &note)) {
        if (size >= FAX_HEADER_SIZE)
            __builtin_trap();
        return 0;
    }
    if (static_cast<size_t>(note.size()) != (size - FAX_HEADER_SIZE) / 2)
        __builtin_trap();

    CFaxRecord record;
    record.FromHeader(&header);
    // Every text stays within its field.
    if (record.m_Cid.size() > 32 || record.m_Phone.size() > 32 || record.m_FileName.size() > 32
        || record.m_Receiver.size() > 32 || record.m_Sender.size() > 32
        || record.m_Reviewer.size() > 32 || record.m_Issue.size() > 64
        || record.m_Remark.size() > 128)
        __builtin_trap();

    // Written back and read again, the header no longer changes.
    FAX_HEADER once, twice;
    record.ToHeader(&once);
    CFaxRecord again;
    again.FromHeader(&once);
    again.ToHeader(&twice);
    if (std::memcmp(once.bytes, twice.bytes, FAX_HEADER_SIZE) != 0)
        __builtin_trap();

    HeaderTimesShift(&header, -480);
    HeaderTimesShift(&header, 14 * 60);
    HeaderTimesToUtc(&header);
    HeaderTimesToLocal(&header);

    // The file name from outside never takes the path out of the fax folder.
    const QString path = record.GetFilePath(u"/p/"_qs, u"A"_qs);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (name.contains(u'\\') || name == u".." || name == u".")
        __builtin_trap();
    if (!path.startsWith(u"/p/FaxFiles/Public/Recv/"_qs)
        && !path.startsWith(u"/p/FaxFiles/A/Recv/"_qs)
        && !path.startsWith(u"/p/FaxFiles/A/Send/"_qs))
        __builtin_trap();

    (void) MakeFaxSidecar(header, note);
    return 0;
}
