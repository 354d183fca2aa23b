#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// Runs the test helper program orvane_kernel_child (built beside the tests) with its stdout on
// a pipe, so that a test can wait for its report lines. Started directly with posix_spawn, not
// through the launcher under test. The child inherits the environment, XDG_RUNTIME_DIR included.
class KernelChild
{
public:
    KernelChild() = default;
    ~KernelChild();
    KernelChild(const KernelChild &) = delete;
    KernelChild &operator=(const KernelChild &) = delete;

    static QString Program();

    bool Start(const QStringList &arguments);
    // The next line the child prints, without its newline; empty at the end of its output or
    // when nothing came within the time.
    QString ReadLine(int milliseconds = 10000);
    // SIGKILL, then reaps it.
    void Kill();
    // The exit code, or -1 when it did not end within the time.
    int Wait(int milliseconds = 10000);

private:
    pid_t m_pid = 0;
    int m_out = -1;
    QByteArray m_buffer;
};
