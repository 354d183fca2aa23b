#include "SharedBlock.h"

#include "OwnerOnly.h"
#include "RuntimeFolder.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An exclusive lock is only ever held for the few steps of an opening or a closing, so waiting
// for a shared one is short; the bound keeps a stopped process from hanging its peers.
constexpr auto SharedLockWait = std::chrono::milliseconds(5000);
constexpr int OpenAttempts = 50;

bool LockShared(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + SharedLockWait;
    for (;;) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = ETIMEDOUT;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The lock file may have been removed (and made anew) by the last holder between our open()
// and our flock(): then we hold a lock nobody else sees, and must start again.
bool IsCurrent(int fd, const QByteArray &path)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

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

    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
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
        const bool alone = ::flock(lockFd, LOCK_EX | LOCK_NB) == 0;
        if (!alone && (errno != EWOULDBLOCK || !LockShared(lockFd))) {
            const int error = errno;
            ::close(lockFd);
            return Fail(error);
        }
        if (!IsCurrent(lockFd, lockPath)) {
            ::close(lockFd);
            continue;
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
        if (alone) {
            // flock converts by unlocking first, so another opener may slip in here: it then
            // zero-fills a block nobody has written yet, which is harmless. A last holder that
            // removed the files meanwhile is caught by the check below.
            if (!LockShared(lockFd) || !IsCurrent(lockFd, lockPath)) {
                ::munmap(view, mapSize);
                ::close(lockFd);
                continue;
            }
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
    return Fail(EAGAIN);
}

void SharedBlock::Close()
{
    if (m_data)
        ::munmap(m_data, m_size);
    if (m_lockFd >= 0) {
        // The last holder removes the block. A forked child shares the parent's lock and must
        // not touch it.
        if (m_holder == ::getpid() && ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0
            && IsCurrent(m_lockFd, m_lockPath)) {
            ::unlink(m_dataPath.constData());
            ::unlink(m_lockPath.constData());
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
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
