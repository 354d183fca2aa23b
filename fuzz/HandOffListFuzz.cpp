// The list-file reader over a file anyone could leave in the temporary folder: the input is the
// file's bytes.
#include "printing/handoff/HandOffList.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const CHandOffList::Contents list = CHandOffList::Parse(bytes);
    if (list.entries < list.documents.size() || qsizetype(list.entries) > qsizetype(size / 2 + 1))
        __builtin_trap();
    for (const QString &document : list.documents) {
        if (document.isEmpty() || document.contains(u'|') || document.contains(QChar(0))
            || !document.contains(u'.'))
            __builtin_trap();
    }
    // What is read back writes the same pieces again.
    QByteArray again;
    if (!CHandOffList::Encode(list.documents, &again)
        || CHandOffList::Parse(again).documents != list.documents)
        __builtin_trap();
    return 0;
}
