/*
 * Chooses a folder that this user alone can enter and builds the file paths of named kernel
 * objects in it. RuntimeFolder() tries XDG_RUNTIME_DIR, then FallbackRuntimeFolder(), which tries
 * a fixed name in the temporary folder before a random one. The random name goes into a memo file,
 * read and written under a file lock so that the user's processes agree on it, and into a map for
 * later calls in this process. No candidate is used on its name alone: IsPrivateFolder() or
 * mkdtemp vouches for it.
 */
#include "RuntimeFolder.h"

#include "OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The memo's lock is held only while a folder is chosen; a stopped process cannot hold the
// others up for longer than this.
constexpr auto kMemoLockWait = std::chrono::milliseconds(5000);

QString WithSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Folders made by this process, per temporary folder: used again without asking the memo.
std::mutex &MadeLock()
{
    static std::mutex lock;
    return lock;
}

// Read and changed only with MadeLock() held.
QHash<QString, QString> &Made()
{
    // Never destroyed: a thread left to end alone may ask for the folder after main returned.
    static auto *made = new QHash<QString, QString>;
    return *made;
}

// Polls, since flock has no timed form. False on timeout or any other error; closing fd later
// drops the lock.
bool LockBounded(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + kMemoLockWait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// For user 1000 and "/tmp" this gives "/tmp/orvane-1000-", six characters chosen by mkdtemp, and a
// slash; empty on failure.
QString MakeFolderIn(const QString &tmp)
{
    QByteArray pattern = QFile::encodeName(WithSlash(tmp)) + QByteArray("orvane-")
                         + QByteArray::number(::geteuid()) + QByteArray("-XXXXXX");
    // mkdtemp makes the folder 0700 under a fresh name, failing rather than reusing one.
    if (!::mkdtemp(pattern.data()))
        return QString();
    return WithSlash(QFile::decodeName(pattern));
}

// Empty when neither variable holds an absolute path, which leaves a random folder known to this
// process alone.
QString StateMemo()
{
    QByteArray state = qgetenv("XDG_STATE_HOME");
    if (state.isEmpty() || state[0] != '/') {
        const QByteArray home = qgetenv("HOME");
        if (home.isEmpty() || home[0] != '/')
            return QString();
        state = home + "/.local/state";
    }
    return QFile::decodeName(state) + QStringLiteral("/orvane/runtime-folder");
}

} // namespace

bool IsPrivateFolder(const QString &path)
{
    QByteArray native = QFile::encodeName(path);
    // With a trailing slash lstat would follow a link and report its target, so a link would pass
    // as a folder.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    struct stat st = {};
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 077) == 0;
}

QString FallbackRuntimeFolder(const QString &tmp, const QString &memo)
{
    const QString preferred = WithSlash(tmp) + QStringLiteral("orvane-%1/").arg(::geteuid());
    ::mkdir(QFile::encodeName(preferred).constData(), kOwnerOnlyFolderMode);
    if (IsPrivateFolder(preferred))
        return preferred;

    // The usual name is someone else's (or a link, or open to others): never use it.
    std::lock_guard<std::mutex> guard(MadeLock());
    const QString key = tmp + QLatin1Char('\n') + memo;
    const QString made = Made().value(key);
    // Checked again, as the folder may have been removed since it was made.
    if (!made.isEmpty() && IsPrivateFolder(made))
        return made;
    QString folder;
    int fd = -1;
    if (!memo.isEmpty() && MakeOwnerOnlyFolder(QFileInfo(memo).absolutePath()))
        fd = OpenOwnerOnly(memo, O_RDWR | O_CREAT | O_NOFOLLOW);
    // The lock covers both reading and writing the memo: of two processes that start together, the
    // second finds the name the first one wrote instead of making its own.
    if (fd >= 0 && IsOwnerOnly(fd) && LockBounded(fd)) {
        char text[PATH_MAX] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        const QString remembered = n > 0 ? QFile::decodeName(QByteArray(text, int(n)).trimmed())
                                         : QString();
        const QString prefix = WithSlash(tmp) + QStringLiteral("orvane-%1-").arg(::geteuid());
        // A memo that is empty, names a folder outside this temporary folder or names one no
        // longer private is overwritten with a new folder.
        if (remembered.startsWith(prefix) && IsPrivateFolder(remembered)) {
            folder = WithSlash(remembered);
        } else {
            folder = MakeFolderIn(tmp);
            const QByteArray line = QFile::encodeName(folder) + '\n';
            if (!folder.isEmpty()
                && (::ftruncate(fd, 0) != 0
                    || ::pwrite(fd, line.constData(), size_t(line.size()), 0) != line.size())) {
                // Not remembered: the user's other processes would not find it.
                ::rmdir(QFile::encodeName(folder).constData());
                folder.clear();
            }
        }
    } else if (memo.isEmpty()) {
        // Nowhere to remember it: this process alone uses the folder.
        folder = MakeFolderIn(tmp);
    }
    if (fd >= 0)
        ::close(fd);
    if (!folder.isEmpty())
        Made().insert(key, folder);
    return folder;
}

QString RuntimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        const QString folder = QFile::decodeName(xdg) + QStringLiteral("/orvane/");
        // ENOENT means that a parent is missing, so the whole path is made. Other failures, such
        // as a folder that exists already, are left to the check below.
        if (::mkdir(QFile::encodeName(folder).constData(), kOwnerOnlyFolderMode) != 0
            && errno == ENOENT) {
            MakeOwnerOnlyFolder(folder);
        }
        if (IsPrivateFolder(folder))
            return folder;
    }
    QByteArray tmp = qgetenv("TMPDIR");
    if (tmp.isEmpty() || tmp[0] != '/')
        tmp = "/tmp";
    const QString folder = FallbackRuntimeFolder(QFile::decodeName(tmp), StateMemo());
    // /dev/null is not a folder, so opening any path below it fails, and callers get an ordinary
    // error.
    return folder.isEmpty() ? QStringLiteral("/dev/null/") : folder;
}

QByteArray KernelObjectPath(const QString &name, const char *suffix)
{
    if (name.isEmpty())
        return {};
    QByteArray file;
    for (const char c : name.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        // '%' is escaped as well, so that two names never share a file: "a/b" becomes "a%2Fb",
        // while "a%2Fb" becomes "a%252Fb".
        if (c == '/' || c == '%' || u < 0x20 || u == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            file += '%';
            file += hex[u >> 4];
            file += hex[u & 0xF];
        } else {
            file += c;
        }
    }
    file += suffix;
    // Counted in bytes after escaping, suffix included: with ".mutex" and a NAME_MAX of 255, 249
    // bytes remain for the name.
    if (file.size() > NAME_MAX)
        return {};
    return QFile::encodeName(RuntimeFolder()) + file;
}
