#pragma once

#include <QStringList>

#include <sys/types.h>

// Runs the fax-server simulator (build/bin/orvane-faxsim) on a free base port for one test.
// The simulator ends when this object goes (its stdin is closed, then it is killed if it lingers).
// Started with posix_spawn, not QProcess: QProcess starts children through a vfork-like clone
// that ThreadSanitizer does not know, and the parent's later locking then goes unseen.
class FaxSimProcess
{
public:
    FaxSimProcess() = default;
    ~FaxSimProcess();
    FaxSimProcess(const FaxSimProcess &) = delete;
    FaxSimProcess &operator=(const FaxSimProcess &) = delete;

    // Starts with the given options (--port 0 is added) and waits up to 10 s for its ports.
    bool start(const QStringList &options);
    // The login port; the other services are at their usual distances from it.
    int basePort() const { return m_basePort; }
    // "127.0.0.1:PORT", the server address a client is given.
    QString address() const;
    // Everything the simulator logged so far.
    QString log() const;
    // Waits up to timeoutMs until the log contains text.
    bool waitForLog(const QString &text, int timeoutMs = 10000) const;

private:
    pid_t m_pid = -1;
    int m_stdin = -1; // the write end of the simulator's stdin
    QString m_logPath;
    int m_basePort = 0;
};
