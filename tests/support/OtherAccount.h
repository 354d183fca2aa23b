#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Permission bits of a file or folder (not following a link), or -1 when it does not exist.
inline int ModeOf(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// Sets the umask for one scope: the modes the tests check are those under the usual 022.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask)
        : m_old(::umask(mask))
    {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// The unprivileged account the tests play the second local user with ("nobody").
constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

// Only root can act as another account; the checks that need one are skipped otherwise.
inline bool CanActAsOtherAccount()
{
    return ::geteuid() == 0;
}

// Runs `probe` in a child process that has become the other account; its result is the
// child's. False when the child could not be made or did not become that account.
inline bool AsOtherAccount(const std::function<bool()> &probe)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGid) != 0 || ::setuid(kOtherUid) != 0)
            ::_exit(2);
        ::_exit(probe() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when the other account can open the file for reading.
inline bool ReadableByOtherAccount(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    return AsOtherAccount([native] {
        const int fd = ::open(native.constData(), O_RDONLY);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    });
}
