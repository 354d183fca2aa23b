#include "SharedBlock.h"

#include "OwnerOnly.h"
#include "RuntimeFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every lock below is held only for the few steps of an opening or a closing; the bound keeps
// a stopped process from hanging its peers.
constexpr auto LockWait = std::chrono::milliseconds(5000);

bool LockWithin(int fd, int operation)
{
    const auto deadline = std::chrono::steady_clock::now() + LockWait;
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = ETIMEDOUT;
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
}

// The lock file may have been removed by a last holder that went ahead without its turn.
bool IsCurrent(int fd, const QByteArray &path)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The openings and closings of the user's blocks take turns. Each decides on the lock of the
// block's own file whether it comes first (and zero-fills) or last (and removes the files), and
// flock changes a lock by dropping it first: without turns, an opener that waits for a creator
// holds nothing, and a holder closing meanwhile removes the block under it, again and again.
// The file is never removed; "%" cannot begin a block's file name (KernelObjectPath escapes it).
class Turn
{
public:
    Turn()
    {
        const QByteArray path = QFile::encodeName(RuntimeFolder()) + "%blocks.lock";
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            m_error = errno;
        } else if (!IsOwnerOnly(m_fd)) {
            // Whoever else could lock it could keep every block of ours waiting.
            m_error = EACCES;
        } else if (!LockWithin(m_fd, LOCK_EX)) {
            m_error = errno;
        }
    }
    ~Turn()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    // 0 when the turn is ours.
    int Error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace

SharedBlock::~SharedBlock()
{
    Close();
}

SharedBlock::SharedBlock(SharedBlock &&other) noexcept
{
    *this = std::move(other);
}

SharedBlock &SharedBlock::operator=(SharedBlock &&other) noexcept
{
    if (this != &other) {
        Close();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_lockFd = std::exchange(other.m_lockFd, -1);
        m_holder = std::exchange(other.m_holder, 0);
        m_created = std::exchange(other.m_created, false);
        m_error = other.m_error;
        m_dataPath = std::move(other.m_dataPath);
        m_lockPath = std::move(other.m_lockPath);
    }
    return *this;
}

bool SharedBlock::Fail(int error)
{
    m_error = error;
    return false;
}

bool SharedBlock::Open(const QString &name, size_t size, Disposition disposition, const char *kind)
{
    Close();
    m_error = 0;
    const QByteArray suffix = QByteArray(".") + kind;
    const QByteArray dataPath = KernelObjectPath(name, suffix.constData());
    const QByteArray lockPath = KernelObjectPath(name, (suffix + ".lock").constData());
    if (dataPath.isEmpty() || lockPath.isEmpty())
        return Fail(name.isEmpty() ? EINVAL : ENAMETOOLONG);
    if (size == 0 && disposition == OpenOrCreate)
        return Fail(EINVAL);
    const bool create = disposition == OpenOrCreate;

    const Turn turn;
    if (turn.Error())
        return Fail(turn.Error());
    const int lockFd = ::open(lockPath.constData(),
                              O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0),
                              0600);
    if (lockFd < 0)
        return Fail(errno);
    // A file that is not ours alone was put there by someone else: whoever holds its lock
    // could keep us waiting, and its data could be theirs to read.
    if (!IsOwnerOnly(lockFd)) {
        ::close(lockFd);
        return Fail(EACCES);
    }
    // With the turn ours, nobody else holds the lock exclusively: either nobody holds the
    // block, or its holders share the lock and we join them.
    const bool alone = ::flock(lockFd, LOCK_EX | LOCK_NB) == 0;
    if (!alone && (errno != EWOULDBLOCK || !LockWithin(lockFd, LOCK_SH))) {
        const int error = errno;
        ::close(lockFd);
        return Fail(error);
    }
    if (alone && !create) {
        // Nobody holds it: whatever files are there are a dead holder's leftovers.
        ::unlink(dataPath.constData());
        ::unlink(lockPath.constData());
        ::close(lockFd);
        return Fail(ENOENT);
    }

    int dataFd = -1;
    size_t mapSize = size;
    if (alone) {
        // Ours alone: start from zeros whatever a crashed holder left in the file. A file
        // someone else put under the name is removed, never written for them to read.
        dataFd = ::open(dataPath.constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                        kOwnerOnlyFileMode);
        struct stat st = {};
        if (dataFd >= 0 && (::fstat(dataFd, &st) != 0 || st.st_uid != ::geteuid())) {
            ::close(dataFd);
            ::unlink(dataPath.constData());
            dataFd = ::open(dataPath.constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                            kOwnerOnlyFileMode);
        }
        if (dataFd >= 0
            && (::fchmod(dataFd, kOwnerOnlyFileMode) != 0 || ::ftruncate(dataFd, 0) != 0
                || ::ftruncate(dataFd, static_cast<off_t>(size)) != 0)) {
            const int error = errno;
            ::close(dataFd);
            errno = error;
            dataFd = -1;
        }
        ::fchmod(lockFd, 0600);
    } else {
        dataFd = ::open(dataPath.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        struct stat st = {};
        if (dataFd >= 0 && !IsOwnerOnly(dataFd)) {
            // Reused only when it is ours and 0600.
            ::close(dataFd);
            dataFd = -1;
            errno = EACCES;
        } else if (dataFd >= 0 && ::fstat(dataFd, &st) == 0) {
            mapSize = static_cast<size_t>(st.st_size);
            if (mapSize == 0) {
                ::close(dataFd);
                dataFd = -1;
                errno = EINVAL;
            }
        }
    }
    if (dataFd < 0) {
        const int error = errno;
        ::close(lockFd);
        return Fail(error);
    }
    void *view = ::mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, dataFd, 0);
    const int mapError = errno;
    ::close(dataFd);
    if (view == MAP_FAILED) {
        ::close(lockFd);
        return Fail(mapError);
    }
    // A creator now shares its lock like every later holder. flock drops the exclusive lock
    // before it takes the shared one, but only an opener or a closer could slip in between,
    // and they wait for the turn.
    if (alone && ::flock(lockFd, LOCK_SH | LOCK_NB) != 0) {
        const int error = errno;
        ::munmap(view, mapSize);
        ::close(lockFd);
        return Fail(error);
    }
    m_data = static_cast<unsigned char *>(view);
    m_size = mapSize;
    m_lockFd = lockFd;
    m_holder = ::getpid();
    m_created = alone;
    m_dataPath = dataPath;
    m_lockPath = lockPath;
    return true;
}

void SharedBlock::Close()
{
    if (m_data)
        ::munmap(m_data, m_size);
    if (m_lockFd >= 0) {
        // The last holder removes the block. A forked child shares the parent's lock and must
        // not touch it. Without the turn (a peer stopped while holding it) the files stay: the
        // next opener finds nobody holding them and starts afresh.
        if (m_holder == ::getpid()) {
            const Turn turn;
            if (!turn.Error() && ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0
                && IsCurrent(m_lockFd, m_lockPath)) {
                ::unlink(m_dataPath.constData());
                ::unlink(m_lockPath.constData());
            }
        }
        ::close(m_lockFd);
    }
    m_data = nullptr;
    m_size = 0;
    m_lockFd = -1;
    m_holder = 0;
    m_created = false;
}

bool SharedBlock::Exists(const QString &name, const char *kind)
{
    const QByteArray lockPath = KernelObjectPath(name,
                                                 (QByteArray(".") + kind + ".lock").constData());
    if (lockPath.isEmpty())
        return false;
    // Its exclusive look at the lock would make an opener think the block held.
    const Turn turn;
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
