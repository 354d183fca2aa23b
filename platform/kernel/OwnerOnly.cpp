#include "OwnerOnly.h"

#include "WriteAll.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes fd and removes path, keeping the errno of the failure.
void Abandon(int fd, const QByteArray &path)
{
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    ::unlink(path.constData());
    errno = error;
}

} // namespace

int OpenOwnerOnly(const QString &path, int flags)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, kOwnerOnlyFileMode);
    if (fd < 0 || (flags & O_ACCMODE) == O_RDONLY)
        return fd;
    // A file of more than one name is left as it is: the other name may be a file of the
    // system's that a folder's owner linked to the name written here.
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()
        && (st.st_mode & 077) != 0) {
        ::fchmod(fd, st.st_mode & 0600);
    }
    return fd;
}

bool WriteOwnerOnlyFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    if (target.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
    const QByteArray name = target.mid(slash + 1);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Hidden, and named after the file, so that a leftover shows what it was.
        temporary = folder + '.' + name + '.'
                    + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        fd = ::open(temporary.constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    kOwnerOnlyFileMode);
        if (fd < 0 && errno != EEXIST)
            return false;
        if (fd < 0)
            continue;
        // The lock says that the file is being written until it has its name: the sweep of
        // leftovers takes only unlocked ones, and the lock goes with the process that holds it.
        // A sweep that came between the creation and the lock took the file: another name.
        struct stat st = {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return false;
    if (!WriteAll(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0) {
        Abandon(fd, temporary);
        return false;
    }
    // Renamed while still locked; the data are on the disk already.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        Abandon(fd, temporary);
        return false;
    }
    ::close(fd);
    return true;
}

bool CopyToOwnerOnlyFile(const QString &from, const QString &to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const QByteArray target = QFile::encodeName(to);
    const int out
        = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnlyFileMode);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!WriteAll(out, buffer, n)) {
            ok = false;
            break;
        }
    }
    ok = ok && ::fsync(out) == 0;
    const int error = errno;
    ::close(in);
    if (!ok) {
        errno = error;
        Abandon(out, target);
        return false;
    }
    if (::close(out) != 0) {
        Abandon(-1, target);
        return false;
    }
    return true;
}

bool MakeOwnerOnlyFolder(const QString &folder)
{
    const QByteArray bytes = QFile::encodeName(folder);
    if (bytes.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const auto make = [](const QByteArray &path) {
        if (::mkdir(path.constData(), kOwnerOnlyFolderMode) == 0)
            return true;
        const int error = errno;
        struct stat st = {};
        if (::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
        errno = error;
        return false;
    };
    // Every level in turn, from the first one after a leading '/'.
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        if (bytes[i] == '/' && bytes[i - 1] != '/' && !make(bytes.left(i)))
            return false;
    }
    return make(bytes);
}

bool RestrictToOwner(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()) {
        errno = EPERM;
        return false;
    }
    if ((st.st_mode & 077) == 0)
        return true;
    const mode_t mode = S_ISDIR(st.st_mode) ? (st.st_mode & 07700) | kOwnerOnlyFolderMode
                                            : st.st_mode & 07700;
    return ::chmod(native.constData(), mode) == 0;
}

bool IsOwnerOnly(int fd)
{
    struct stat st = {};
    return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

int RemoveOwnerOnlyLeftovers(const QString &folder, const QString &suffix)
{
    // ".<name>.<hex>.tmp", as WriteOwnerOnlyFile names its temporary file, for a name that
    // ends with the suffix.
    const QRegularExpression pattern(QStringLiteral("^\\..+%1\\.[0-9a-f]{1,8}\\.tmp$")
                                         .arg(QRegularExpression::escape(suffix)),
                                     QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder);
    const QStringList names = dir.entryList(QStringList{QStringLiteral(".*.tmp")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString &name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st = {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // Only a file that no save holds locked: its writer ended before the rename. The file
        // is removed under the lock, so that a writer that locks it afterwards sees it gone.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened = {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
            && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev
            && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}
