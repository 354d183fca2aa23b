#include "PrivateProfile.h"

#include "platform/kernel/OwnerOnly.h"
#include "platform/kernel/WriteAll.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kLockWait = std::chrono::seconds(5);

bool IsAbsolute(const QString &path)
{
    return path.startsWith(u'/');
}

// Reads a whole file by descriptor. ENOENT gives an empty result with *missing set.
bool ReadAll(const QByteArray &path, QByteArray *bytes, bool *missing, struct stat *info)
{
    *missing = false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return *missing;
    }
    bool ok = ::fstat(fd, info) == 0 && S_ISREG(info->st_mode);
    char chunk[65536];
    while (ok) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        bytes->append(chunk, n);
    }
    ::close(fd);
    return ok;
}

// An exclusive flock on the folder, released on destruction.
class FolderLock
{
public:
    explicit FolderLock(const QByteArray &folder)
    {
        m_fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EBADF || errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) {
                // A file system without locks on folders (NFS emulates flock with locks that
                // need a file open for writing): go on unlocked. The rename still keeps readers
                // safe; only two writers at the very same moment could lose one change.
                m_ready = true;
                return;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR)
                || std::chrono::steady_clock::now() >= deadline) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_ready = true;
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    bool ready() const { return m_ready; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    bool m_ready = false;
};

} // namespace

IniDocument ReadProfileDocument(const QString &path)
{
    if (!IsAbsolute(path))
        return IniDocument();
    QByteArray bytes;
    bool missing = false;
    struct stat info = {};
    if (!ReadAll(QFile::encodeName(path), &bytes, &missing, &info))
        return IniDocument();
    return IniDocument::fromBytes(bytes);
}

std::optional<QString> ReadProfileValue(const QString &path, QStringView section, QStringView key)
{
    return ReadProfileDocument(path).value(section, key);
}

QString GetProfileString(const QString &path, QStringView section, QStringView key, QStringView def)
{
    std::optional<QString> v = ReadProfileValue(path, section, key);
    return v ? *v : def.toString();
}

bool UpdateProfileDocument(const QString &path,
                           const std::function<bool(IniDocument &)> &change,
                           bool ownerOnly)
{
    if (!IsAbsolute(path))
        return false;
    // The file itself is replaced, so a symbolic link is followed to the file it names.
    QString target = path;
    const QFileInfo link(path);
    if (link.isSymLink()) {
        target = link.canonicalFilePath();
        if (target.isEmpty())
            return false;
    }
    const QFileInfo info(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray file = QFile::encodeName(target);

    FolderLock lock(folder);
    if (!lock.ready())
        return false;

    QByteArray bytes;
    bool missing = false;
    struct stat st = {};
    if (!ReadAll(file, &bytes, &missing, &st))
        return false;
    if (!missing && !(st.st_mode & S_IWUSR))
        return false; // read-only
    IniDocument doc = IniDocument::fromBytes(bytes);
    if (!change(doc))
        return false;
    const QByteArray out = doc.toBytes();

    static std::atomic<unsigned> counter{0};
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/." + QFile::encodeName(info.fileName()) + '.'
               + QByteArray::number(::getpid()) + '.' + QByteArray::number(counter++) + ".tmp";
        // The INI files are the client's own (settings, the registry stand-in, the user list):
        // a new one is the user's alone, whatever the umask. An existing one keeps its mode.
        fd = ::open(temp.constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    ownerOnly ? kOwnerOnlyFileMode : 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = true;
    if (!missing) {
        // Keep the replaced file's mode and, where allowed, its owner.
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only root may give a file away; anyone else keeps the file as their own.
        }
    }
    ok = ok && WriteAll(fd, out.constData(), out.size()) && ::fdatasync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.constData(), file.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    ::fsync(lock.fd());
    return true;
}

bool WriteProfileString(
    const QString &path, QStringView section, QStringView key, QStringView value, bool ownerOnly)
{
    return UpdateProfileDocument(
        path, [&](IniDocument &doc) { return doc.setValue(section, key, value); }, ownerOnly);
}

bool DeleteProfileKey(const QString &path, QStringView section, QStringView key)
{
    return UpdateProfileDocument(path,
                                 [&](IniDocument &doc) { return doc.removeKey(section, key); });
}
