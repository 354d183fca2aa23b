/*
 * Streams a file through zlib's CRC-32 in 16 KB blocks, so memory use stays flat whatever its
 * size.
 */
#include "FileCrc.h"

#include <QFile>

#include <zlib.h>

quint32 FileCrc32(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    char block[16384];
    for (;;) {
        const qint64 n = file.read(block, sizeof block);
        if (n < 0)
            return 0;
        if (n == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(block), uInt(n));
    }
    return quint32(crc);
}

QString CrcText(quint32 crc)
{
    // 0x0000BEEF gives "BEEF", unpadded; 0 gives "0".
    return QString::number(crc, 16).toUpper();
}
