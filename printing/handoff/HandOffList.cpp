/*
 * Passes a list of file paths from one process to another through a one-use file. Write encodes
 * the paths before it creates anything, so a refused path leaves no file behind, then claims an
 * unused name and returns it. ReadAndDelete takes that name, loads the bytes, unlinks the file and
 * has Parse undo the encoding. No state is kept between calls; the file itself is all that writer
 * and reader share.
 */
#include "HandOffList.h"

#include "platform/kernel/Clock.h"
#include "platform/kernel/OwnerOnly.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Loops because write may accept only part of the data. A return of 0 counts as failure, since
// retrying it might never end.
bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

QString CHandOffList::TempFolder()
{
    // A variable that is set but empty counts as unset, so the next one is tried.
    for (const char *name : {"TEMP", "TMPDIR"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty()) {
            QString folder = QFile::decodeName(value);
            if (!folder.endsWith(u'/'))
                folder += u'/';
            return folder;
        }
    }
    return QStringLiteral("/tmp/");
}

bool CHandOffList::Encode(const QStringList &paths, QByteArray *bytes, QString *refused)
{
    // Built locally so that *bytes stays untouched when a path is refused.
    QByteArray out;
    for (const QString &path : paths) {
        if (path.isEmpty() || path.contains(u'|') || path.contains(QChar(0))) {
            if (refused)
                *refused = path;
            return false;
        }
        // Low byte first on every host: "é" (U+00E9) goes out as E9 00 and the closing bar as 7C
        // 00.
        for (const QChar c : path + u'|') {
            const char16_t unit = c.unicode();
            out.append(char(unit & 0xFF));
            out.append(char(unit >> 8));
        }
    }
    *bytes = out;
    return true;
}

CHandOffList::Contents CHandOffList::Parse(const QByteArray &bytes)
{
    // The reader of the list takes the file into a zero-filled buffer two bytes longer than the
    // file: the text ends at the first NUL unit, and an odd last byte pairs with a zero.
    QString text;
    text.reserve(bytes.size() / 2 + 1);
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        // Without uchar, a byte above 0x7F could be sign-extended and spoil the high half of the
        // unit.
        const char16_t low = uchar(bytes[i]);
        const char16_t high = i + 1 < bytes.size() ? uchar(bytes[i + 1]) : 0;
        const char16_t unit = char16_t(low | (high << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    Contents contents;
    for (const QString &piece : text.split(u'|', Qt::SkipEmptyParts)) {
        ++contents.entries;
        // "/a/b.pdf|/home/x|" gives two entries but one document.
        if (piece.contains(u'.'))
            contents.documents.append(piece);
    }
    return contents;
}

QString CHandOffList::Write(const char *prefix, const QStringList &paths, QString *refused)
{
    QByteArray bytes;
    if (!Encode(paths, &bytes, refused))
        return QString();
    const QString folder = TempFolder();
    // The tick as the signed number it has always been printed as; a name that exists already
    // (a list written within the same tick, or left from an earlier boot) takes the next one.
    int32_t number = static_cast<int32_t>(GetTickCount());
    for (int attempt = 0; attempt < 1000; ++attempt, ++number) {
        const QString path = folder + QString::fromLatin1(prefix) + QString::number(number)
                             + QStringLiteral(".lst");
        const int fd = OpenOwnerOnly(path, O_WRONLY | O_CREAT | O_EXCL);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return QString();
        }
        const bool written = WriteAll(fd, bytes);
        // Closed even after a failed write, and checked because close may report a delayed write
        // error.
        const bool closed = ::close(fd) == 0;
        if (written && closed)
            return path;
        ::unlink(QFile::encodeName(path).constData());
        return QString();
    }
    return QString();
}

CHandOffList::Contents CHandOffList::ReadAndDelete(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from hanging when the path names a FIFO without a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Contents();
    // Zeroed so that a failed fstat leaves a mode that is not regular, and the file is then not
    // deleted.
    struct stat st = {};
    QByteArray bytes;
    bool readable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxFileSize;
    if (readable) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                readable = false;
            if (n <= 0)
                break;
            done += n;
        }
        // If the file shrank after fstat, this drops the tail that was never filled.
        bytes.truncate(done);
    }
    ::close(fd);
    // An oversized regular file passes this test and is deleted, though it yields nothing.
    if (!S_ISREG(st.st_mode))
        return Contents();
    // The list is used up once read, whatever it held.
    ::unlink(name.constData());
    return readable ? Parse(bytes) : Contents();
}
