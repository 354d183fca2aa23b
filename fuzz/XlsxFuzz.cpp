// The .xlsx reader: the first byte chooses whether the rest is a whole archive or one of the
// XML parts, since random bytes rarely make a valid zip.
#include "contacts/XlsxReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1),
                          static_cast<qsizetype>(size - 1));
    std::vector<QStringList> rows;
    switch (data[0] % 4) {
    case 0: {
        CXlsxReader reader;
        if (reader.OpenBuffer(rest)) {
            for (int i = 0; i < reader.SheetNames().size() && i < 8; ++i)
                reader.ReadSheet(i, rows);
        }
        break;
    }
    case 1:
        CXlsxReader::ParseWorkbook(rest);
        CXlsxReader::ParseRelations(rest);
        break;
    case 2:
        CXlsxReader::ParseSharedStrings(rest);
        break;
    default:
        if (CXlsxReader::ParseSheet(rest, {QStringLiteral("a"), QStringLiteral("b")}, rows)) {
            for (const QStringList &row : rows) {
                if (row.size() != rows.front().size())
                    __builtin_trap();
            }
        }
        break;
    }
    return 0;
}
