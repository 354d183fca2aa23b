// The .xls reader (FreeXL) over arbitrary files.
#include "contacts/XlsReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <unistd.h>

// Each call rewrites one file that carries the process id in its name, so fuzz jobs running side
// by side do not overwrite each other's input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // FreeXL reads from a path only.
    static const QString path = QDir::tempPath()
                                + QStringLiteral("/orvane-fuzz-xls-%1.xls").arg(getpid());
    {
        // The inner block ends the QFile's life before Open, so its buffered bytes are on disk
        // when the reader looks.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    CXlsReader reader;
    if (reader.Open(path)) {
        std::vector<QStringList> rows;
        // At most eight sheets are read, which bounds the time one input can take.
        for (int i = 0; i < reader.SheetNames().size() && i < 8; ++i)
            reader.ReadSheet(i, rows);
    }
    reader.Close();
    QFile::remove(path);
    return 0;
}
