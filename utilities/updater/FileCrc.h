#pragma once

#include <QString>

// The reflected CRC-32 of zlib (polynomial 0xEDB88320) over a whole file; 0 for an empty file
// and for one that cannot be read.
quint32 FileCrc32(const QString &path);

// The form the download list gives: upper-case hexadecimal without leading zeros ("%X").
QString CrcText(quint32 crc);
