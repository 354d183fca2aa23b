// String tables are read from the program folder: any bytes must parse without harm, and the
// texts they give must not be longer than their lines.
#include "platform/ui/StringTable.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CStringTable table;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int taken = table.Parse(bytes);
    if (taken < table.Count() || taken > bytes.count('\n') + 1)
        __builtin_trap();
    const QString unescaped = CStringTable::Unescape(QString::fromUtf8(bytes));
    if (unescaped.size() > QString::fromUtf8(bytes).size())
        __builtin_trap();
    return 0;
}
