/*
 * Compresses a byte array into one gzip stream in memory with a single deflate call. An empty
 * result means that zlib could not start or did not reach the stream's end.
 */
#pragma once

#include <QByteArray>

#include <zlib.h>

#include <cstring>

// An update package as the vendor builds it: the image in one gzip stream.
inline QByteArray GzipPackage(const QByteArray &image)
{
    z_stream s;
    std::memset(&s, 0, sizeof s);
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
        != Z_OK)
        return QByteArray();
    // deflateBound gives the worst-case size, so one Z_FINISH call has room to reach Z_STREAM_END.
    QByteArray out(int(deflateBound(&s, uLong(image.size()))) + 64, '\0');
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(image.constData()));
    s.avail_in = uInt(image.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    const int status = deflate(&s, Z_FINISH);
    out.truncate(qsizetype(s.total_out));
    deflateEnd(&s);
    return status == Z_STREAM_END ? out : QByteArray();
}
