#include "NamedMutex.h"

#include "RuntimeFolder.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// flock has no timed form: a waiter retries at this interval.
constexpr auto PollInterval = std::chrono::milliseconds(5);

} // namespace

NamedMutex::NamedMutex(const QString &name)
    : m_name(name)
{}

NamedMutex::~NamedMutex()
{
    Unlock();
}

bool NamedMutex::TryLock()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = KernelObjectPath(m_name, ".mutex");
    if (path.isEmpty()) {
        m_error = m_name.isEmpty() ? EINVAL : ENAMETOOLONG;
        return false;
    }
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    // The lock file stays when the mutex is let go: removing it could split the waiters between
    // the old file and a new one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_error = errno;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_holder = ::getpid();
    m_error = 0;
    return true;
}

DWORD NamedMutex::Wait(DWORD milliseconds)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (TryLock())
            return WAIT_OBJECT_0;
        if (m_error != EWOULDBLOCK && m_error != EINTR)
            return WAIT_FAILED;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (milliseconds != INFINITE && waited >= std::chrono::milliseconds(milliseconds))
            return WAIT_TIMEOUT;
        std::this_thread::sleep_for(PollInterval);
    }
}

bool NamedMutex::Unlock()
{
    if (m_fd < 0)
        return false;
    // A forked child shares the parent's lock; only closing its copy leaves the lock alone.
    if (m_holder == ::getpid())
        ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    m_holder = 0;
    return true;
}

bool NamedMutex::IsHeld(const QString &name)
{
    const QByteArray path = KernelObjectPath(name, ".mutex");
    if (path.isEmpty())
        return false;
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
