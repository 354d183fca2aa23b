/*
 * Runs the simulator as a child process and talks to it through two pipes and a log file. start()
 * spawns it, keeps the write end of its stdin and reads the base port from its first line of
 * output; address() is of use only after that has succeeded. The log is read afresh from disk at
 * each call. The destructor closes stdin, waits for the child, kills it if need be and removes the
 * log.
 */
#include "FaxSimProcess.h"
#include "TempFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char **environ;

namespace {

// Waits up to timeoutMs for the child to end; true when it was reaped.
bool reap(pid_t pid, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        // 0 means the child still runs. An error other than EINTR means there is no such child to
        // wait for, which counts as ended.
        if (r == pid || (r < 0 && errno != EINTR))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

} // namespace

FaxSimProcess::~FaxSimProcess()
{
    // Comes before the wait: the closed pipe is the child's signal to end, and without it the full
    // 5 seconds would pass before the kill.
    if (m_stdin >= 0)
        ::close(m_stdin);
    if (m_pid > 0 && !reap(m_pid, 5000)) {
        ::kill(m_pid, SIGKILL);
        // A killed child must still be collected, or it stays as a zombie.
        reap(m_pid, 2000);
    }
    if (!m_logPath.isEmpty())
        QFile::remove(m_logPath);
}

bool FaxSimProcess::start(const QStringList &options)
{
    // One object runs one child. A failed spawn resets m_pid, so start() may then be tried again.
    if (m_pid > 0)
        return false;
    m_logPath
        = QDir::tempPath()
          + QStringLiteral("/faxsim-%1.log").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QStringList arguments = QStringList{BuildBinFolder() + QStringLiteral("orvane-faxsim"),
                                              QStringLiteral("--port"),
                                              QStringLiteral("0"),
                                              QStringLiteral("--log"),
                                              m_logPath}
                                  + options;
    std::vector<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    // These pointers lead into the buffers of bytes, which must stay alive and unchanged until the
    // spawn has returned.
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    int in[2];
    int out[2];
    // Close-on-exec keeps the original descriptors out of the child; the copies made by dup2 do
    // not inherit the flag. Otherwise the child would hold a write end of its own stdin and never
    // see it close.
    if (::pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        // After a failed spawn the pid is not defined, and the destructor must not wait for or
        // kill it.
        m_pid = -1;
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    m_stdin = in[1];

    // The first line on stdout names the base port; the simulator writes nothing after it.
    QDeadlineTimer deadline(10000);
    QByteArray line;
    while (!line.contains('\n') && !deadline.hasExpired()) {
        pollfd p{out[0], POLLIN, 0};
        // The timeout is at least 1 ms. A timeout or an interrupted poll goes back to the loop's
        // own deadline check.
        if (::poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        char chunk[256];
        // The parent has closed its copy of the write end, so a child that dies gives 0 here
        // instead of a wait until the deadline.
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0)
            break; // the simulator ended
        line.append(chunk, n);
    }
    ::close(out[0]);
    // On failure here the child stays in m_pid, so the destructor still ends it.
    if (!line.startsWith("LISTENING "))
        return false;
    // "LISTENING " is 10 characters long, so "LISTENING 40000" leaves 40000. Text that is no
    // number gives 0 and fails the check below.
    m_basePort = line.mid(10).trimmed().toInt();
    return m_basePort > 0;
}

QString FaxSimProcess::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_basePort);
}

QString FaxSimProcess::log() const
{
    QFile f(m_logPath);
    // A log that cannot be opened, such as one not yet created, reads as empty.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool FaxSimProcess::waitForLog(const QString &text, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The log is looked at before the deadline, so even a timeout of 0 checks it once.
    while (!log().contains(text)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}
