/*
 * Runs one helper process and reads what it prints through a pipe. Start sets the process id and
 * the read end, ReadLine collects bytes until a line is complete, and Wait or Kill reaps the child
 * and zeroes the id, so that it is not signalled or waited for again. Only Kill closes the pipe,
 * so output can still be read after Wait.
 */
#include "KernelChild.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

KernelChild::~KernelChild()
{
    Kill();
}

QString KernelChild::Program()
{
    // For a test program /b/tests/foo this gives /b/tests/orvane_kernel_child.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2)
           + QStringLiteral("/orvane_kernel_child");
}

bool KernelChild::Start(const QStringList &arguments)
{
    int fds[2];
    // Close-on-exec keeps both ends out of the child; the copy that dup2 makes as its stdout does
    // not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    std::vector<std::string> args{QFile::encodeName(Program()).toStdString()};
    for (const QString &a : arguments)
        args.push_back(QFile::encodeName(a).toStdString());
    std::vector<char *> argv;
    // Pointers are taken once args is complete, as growing it could move the strings.
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const int result = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (result != 0) {
        ::close(fds[0]);
        // A failed posix_spawn leaves the id unspecified, and Kill would signal it.
        m_pid = 0;
        return false;
    }
    m_out = fds[0];
    return true;
}

QString KernelChild::ReadLine(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Looked at before the time and the pipe, since one read may bring several lines.
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (m_out < 0 || left.count() <= 0)
            return {};
        struct pollfd fd = {m_out, POLLIN, 0};
        // On a timeout or an interrupting signal the loop goes round, and the deadline check above
        // decides.
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[256];
        const ssize_t got = ::read(m_out, chunk, sizeof chunk);
        // Zero means every write end is closed, which is why Start closes its own copy.
        if (got <= 0)
            return {};
        m_buffer.append(chunk, got);
    }
}

void KernelChild::Kill()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    if (m_out >= 0) {
        ::close(m_out);
        m_out = -1;
    }
}

int KernelChild::Wait(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(milliseconds);
    while (m_pid > 0) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            // An exit with 7 gives 7, an end by SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}
