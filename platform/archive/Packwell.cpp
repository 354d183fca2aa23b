/*
 * Unpacks a gzip package into an image file in a given folder. SetFileName only remembers the
 * path; Decomp opens the package, streams it through Inflate in 64 KB pieces into a QSaveFile, and
 * commits that file only if Inflate accepted the whole stream. The path stays set after Decomp, so
 * the same package can be unpacked again until Close or another SetFileName.
 */
#include "Packwell.h"

#include "platform/base/DebugTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include <cstring>

BOOL CPackwell::SetFileName(const QString &path, int mode)
{
    // The old name goes first, so after a refused call Decomp fails instead of unpacking the
    // previous package.
    Close();
    if (mode != kModeRead || path.isEmpty() || !QFileInfo(path).isFile())
        return FALSE;
    m_path = path;
    return TRUE;
}

void CPackwell::Close()
{
    m_path.clear();
}

BOOL CPackwell::Decomp(int index, const QString &folder)
{
    if (index != 0 || m_path.isEmpty() || folder.isEmpty())
        return FALSE;
    QFile in(m_path);
    if (!in.open(QIODevice::ReadOnly))
        return FALSE;
    const QString target = QDir(folder).filePath(QLatin1String(kImageName));
    // An image left from an earlier attempt must not be uploaded in place of this one.
    QFile::remove(target);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return FALSE;
    if (!Inflate(in, out, kMaxImage)) {
        out.cancelWriting();
        DebugTrace("CPackwell::Decomp() bad package\r\n");
        return FALSE;
    }
    return out.commit() ? TRUE : FALSE;
}

bool CPackwell::Inflate(QIODevice &in, QIODevice &out, qint64 maxOut)
{
    z_stream s;
    // Zeroed allocator fields make zlib use its own allocation functions.
    std::memset(&s, 0, sizeof s);
    // 16 + window bits: a gzip header and trailer, nothing else.
    if (inflateInit2(&s, 16 + MAX_WBITS) != Z_OK)
        return false;
    constexpr int kChunk = 64 * 1024;
    QByteArray input(kChunk, '\0');
    QByteArray output(kChunk, '\0');
    qint64 written = 0;
    int status = Z_OK;
    bool ok = true;
    while (ok && status != Z_STREAM_END) {
        const qint64 got = in.read(input.data(), kChunk);
        if (got <= 0) {
            ok = false; // ended (or failed) before the stream's end
            break;
        }
        s.next_in = reinterpret_cast<Bytef *>(input.data());
        s.avail_in = uInt(got);
        // Runs until this input piece is used up and the output buffer was not filled; a full
        // buffer may mean that zlib still holds output.
        do {
            s.next_out = reinterpret_cast<Bytef *>(output.data());
            s.avail_out = uInt(kChunk);
            status = inflate(&s, Z_NO_FLUSH);
            // Z_BUF_ERROR without input left only means no progress was possible, as when the last
            // call used all input and exactly filled the output. The outer loop then reads more.
            if (status != Z_OK && status != Z_STREAM_END
                && !(status == Z_BUF_ERROR && s.avail_in == 0)) {
                ok = false;
                break;
            }
            const qint64 produced = kChunk - qint64(s.avail_out);
            written += produced;
            // The total is tested before the write, so out never receives more than maxOut bytes,
            // however far a small package expands.
            if (written > maxOut
                || (produced > 0 && out.write(output.constData(), produced) != produced)) {
                ok = false;
                break;
            }
        } while (status != Z_STREAM_END && (s.avail_in > 0 || s.avail_out == 0));
        // Bytes after the stream's end (another member, padding) are refused.
        if (ok && status == Z_STREAM_END && (s.avail_in > 0 || !in.atEnd()))
            ok = false;
    }
    inflateEnd(&s);
    // zlib reports Z_STREAM_END for a gzip stream only after its CRC and length have matched. A
    // valid stream of zero bytes is still refused.
    return ok && status == Z_STREAM_END && written > 0;
}
