// The fax-status records of the history and send queue lists, as the server sends them: every
// cell is made from any 1024 bytes, and no text is longer than its field.
#include "client/admin/AdminFaxRows.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FAX_HEADER record;
    std::memcpy(record.bytes, data, size < FAX_HEADER_SIZE ? size : FAX_HEADER_SIZE);
    const QLocale locale = QLocale::c();
    const QStringList history = AdminFaxRows::HistoryCells(record, locale);
    const QStringList queue = AdminFaxRows::QueueCells(record, locale);
    if (history.size() != AdminFaxRows::kHistoryColumns
        || queue.size() != AdminFaxRows::kQueueColumns)
        __builtin_trap();
    // RECEIVER, SENDER, the number: at most 31 units; REMARK at most 127.
    if (history[1].size() > 31 || history[2].size() > 31 || history[3].size() > 31
        || history[7].size() > 127 || queue[4].size() > 31 || queue[9].size() > 127)
        __builtin_trap();
    if (AdminFaxRows::FilterNumber(record).size() > 31)
        __builtin_trap();
    AdminFaxRows::FaxFileServerPath(history[AdminFaxRows::kHistoryFileId]);
    return 0;
}
