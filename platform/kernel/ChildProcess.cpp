/*
 * Runs one child program at a time through posix_spawn and follows it by its pid. Start lets go of
 * any earlier child, builds the argument and environment blocks, and on success leaves a pid and,
 * where the kernel offers it, a pidfd that lets Wait sleep until the end. Wait collects the exit
 * status, and Kill relies on it after sending the signal. Once m_reaped is set the system may give
 * the pid to another process, so it must no longer be waited for or signalled.
 */
#include "ChildProcess.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The '=' belongs to the text so that a prefix comparison matches the whole variable name and not
// a longer one that begins alike.
constexpr char ShowCommandVariable[] = "ORVANE_SHOWCMD=";

// The result points into the strings themselves, so the vector must outlive it and stay unchanged.
// The closing null marks the end of the list for the spawn call.
std::vector<char *> Pointers(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string &s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Exit status 3 gives 3, and death by SIGKILL (9) gives 128 + 9 = 137. An exit status has 8 bits,
// so a program's own result cannot be mistaken for STILL_ACTIVE (259).
DWORD ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return static_cast<DWORD>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return static_cast<DWORD>(128 + WTERMSIG(status));
    return ChildProcess::STILL_ACTIVE;
}

} // namespace

ChildProcess::~ChildProcess()
{
    Release();
}

void ChildProcess::Release()
{
    if (m_pidFd >= 0)
        ::close(m_pidFd);
    m_pidFd = -1;
    if (m_pid > 0 && !m_reaped) {
        // Nobody waits for it any more; reap it when it ends so that it leaves no zombie.
        const pid_t pid = m_pid;
        // A result of 0 means the child still runs. One that had already ended is reaped by this
        // very call and needs no thread. The thread holds a copy of the pid because the object may
        // be gone by then.
        if (::waitpid(pid, nullptr, WNOHANG) == 0)
            std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    }
    m_pid = 0;
    m_reaped = false;
    m_exitCode = STILL_ACTIVE;
}

bool ChildProcess::Start(const QString &program,
                         const QStringList &arguments,
                         int showCommand,
                         const QString &workingFolder)
{
    // An earlier child keeps running but can no longer be reached from here, even if this start
    // fails. The output file and environment settings stay for the new one.
    Release();
    m_error = 0;
    const QByteArray path = QFile::encodeName(program);
    if (path.isEmpty()) {
        m_error = ENOENT;
        return false;
    }

    std::vector<std::string> argv;
    argv.emplace_back(path.constData(), path.size());
    for (const QString &argument : arguments) {
        const QByteArray bytes = QFile::encodeName(argument);
        argv.emplace_back(bytes.constData(), bytes.size());
    }
    std::vector<std::string> envp;
    for (char **e = environ; e && *e; ++e) {
        const auto replaced = [e](const QByteArray &entry) {
            // Compares up to and including '=': an entry "PATH=/x" compares five bytes, so it
            // replaces PATH but leaves PATHEXT alone.
            return std::strncmp(*e, entry.constData(), entry.indexOf('=') + 1) == 0;
        };
        if (std::strncmp(*e, ShowCommandVariable, sizeof ShowCommandVariable - 1) != 0
            && std::none_of(m_environment.cbegin(), m_environment.cend(), replaced))
            envp.emplace_back(*e);
    }
    for (const QByteArray &entry : std::as_const(m_environment))
        envp.emplace_back(entry.constData(), entry.size());
    envp.push_back(ShowCommandVariable + std::to_string(showCommand));
    // Taken only now that both vectors are complete, since a later push_back could move the
    // strings and leave the pointers dangling.
    std::vector<char *> argvPointers = Pointers(argv);
    std::vector<char *> envpPointers = Pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = QFile::encodeName(workingFolder);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    const QByteArray output = QFile::encodeName(m_outputFile);
    if (!output.isEmpty()) {
        // Made anew: a file left there keeps its mode through O_TRUNC.
        ::unlink(output.constData());
        posix_spawn_file_actions_addopen(&actions,
                                         STDOUT_FILENO,
                                         output.constData(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                                         0600);
        // Both streams share one open file and its offset, so error text lands after earlier
        // output instead of overwriting it.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // Blocked and ignored signals are inherited through exec. Without this reset, a child of a
    // caller that blocks SIGTERM, say, would start with it blocked too.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // glibc reports a failed exec (missing file, no permission) as the result of the spawn.
    const int result = path.contains('/') ? ::posix_spawn(&pid,
                                                          path.constData(),
                                                          &actions,
                                                          &attributes,
                                                          argvPointers.data(),
                                                          envpPointers.data())
                                          : ::posix_spawnp(&pid,
                                                           path.constData(),
                                                           &actions,
                                                           &attributes,
                                                           argvPointers.data(),
                                                           envpPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        // The spawn functions return the error number instead of setting errno.
        m_error = result;
        return false;
    }
    m_pid = pid;
    // On failure this is -1 and the start still counts as successful; Wait then falls back to
    // short sleeps.
    m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return true;
}

void ChildProcess::SetEnvironmentValue(const QByteArray &name, const QByteArray &value)
{
    // With '=' in the prefix, setting "A" replaces "A=1" but keeps "AB=1", and a name set twice
    // holds only its last value.
    const QByteArray prefix = name + '=';
    m_environment.removeIf([&prefix](const QByteArray &entry) { return entry.startsWith(prefix); });
    m_environment.push_back(prefix + value);
}

bool ChildProcess::StartRaw(const QString &program,
                            const QString &parameters,
                            int showCommand,
                            const QString &workingFolder)
{
    return Start(program,
                 parameters.isEmpty() ? QStringList() : QStringList{parameters},
                 showCommand,
                 workingFolder);
}

DWORD ChildProcess::Wait(DWORD milliseconds)
{
    if (m_pid <= 0)
        return WAIT_FAILED;
    // The status can be collected only once; another waitpid would fail, so the remembered result
    // answers.
    if (m_reaped)
        return WAIT_OBJECT_0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        // Asked before the time limit is checked, so Wait(0) is a plain probe that still notices a
        // program that has ended.
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_reaped = true;
            m_exitCode = ExitCodeOf(status);
            return WAIT_OBJECT_0;
        }
        if (done < 0 && errno != EINTR)
            return WAIT_FAILED;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        int slice = 10; // without a pidfd the end is polled at this interval
        if (milliseconds != INFINITE) {
            if (waited.count() >= static_cast<long long>(milliseconds))
                return WAIT_TIMEOUT;
            const long long left = static_cast<long long>(milliseconds) - waited.count();
            // Capped at a minute so that the value fits poll's int; a longer wait simply takes
            // more rounds. Without a pidfd, a wait of 25 ms sleeps about 10, 10 and 5.
            if (m_pidFd >= 0)
                slice = static_cast<int>(std::min<long long>(left, 1000 * 60));
            else
                slice = static_cast<int>(std::min<long long>(left, slice));
        } else if (m_pidFd >= 0) {
            slice = 1000 * 60;
        }
        if (m_pidFd >= 0) {
            // A pidfd becomes readable when its process ends. The result of poll is not needed:
            // after a wake-up, a timeout or an interruption alike, waitpid decides on the next
            // round.
            struct pollfd fd = {m_pidFd, POLLIN, 0};
            ::poll(&fd, 1, slice);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        }
    }
}

// A child that ended unnoticed still holds its pid until reaped, so the signal does nothing to it
// and Wait records its real exit code.
bool ChildProcess::Kill()
{
    if (m_pid <= 0)
        return false;
    if (m_reaped)
        return true;
    ::kill(m_pid, SIGKILL);
    // A killed process ends at once; the bound only guards against an uninterruptible sleep.
    return Wait(10000) == WAIT_OBJECT_0;
}
