// The CSV reader over arbitrary bytes (any separator, byte-order mark or none), in a
// single-byte and a double-byte code page.
#include "contacts/CsvReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int language = data[0] & 1 ? 1041 : 1033;
    QStringList header;
    std::vector<QStringList> rows;
    CCsvReader::SplitHeader(CCsvReader::Parse(QByteArrayView(data + 1,
                                                             static_cast<qsizetype>(size - 1)),
                                              language),
                            header,
                            rows);
    for (const QStringList &row : rows) {
        if (row.size() != header.size())
            __builtin_trap();
    }
    return 0;
}
