#pragma once

#include "platform/base/WinTypes.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A program started by the system (the converter, the viewer, the print-through program, the
// client itself). Arguments travel as a vector, never through a shell, so that a path holding
// '"', '$' or blanks reaches the program as it stands. A Linux process has no show command:
// the one the caller gives reaches the program in the environment variable ORVANE_SHOWCMD
// (decimal SW_* value).
//
// Dropping the object neither waits for the program nor kills it; the program is reaped in the
// background when it ends.
class ChildProcess
{
public:
    // The process's exit code while it runs.
    static constexpr DWORD STILL_ACTIVE = 259;

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts `program` (a path; a bare name is looked up in PATH) with `arguments`. An empty
    // `workingFolder` keeps the caller's. False when it cannot start, with Error() the errno.
    bool Start(const QString &program,
               const QStringList &arguments,
               int showCommand = SW_SHOWNORMAL,
               const QString &workingFolder = QString());
    // The next starts write the program's standard output and error into `path` (made anew,
    // the caller's only); empty: they keep the caller's.
    void SetOutputFile(const QString &path) { m_outputFile = path; }
    // The next starts give the program `value` for the environment variable `name` in place of
    // the caller's; the caller's own environment is left as it is.
    void SetEnvironmentValue(const QByteArray &name, const QByteArray &value);
    // The raw-parameter form of Windows starts: the whole parameter text is one argument, and
    // an empty text gives none.
    bool StartRaw(const QString &program,
                  const QString &parameters,
                  int showCommand = SW_SHOWNORMAL,
                  const QString &workingFolder = QString());

    // Waits at most `milliseconds` (INFINITE: no limit) for the program to end: WAIT_OBJECT_0
    // when it ended, WAIT_TIMEOUT, or WAIT_FAILED when nothing was started.
    DWORD Wait(DWORD milliseconds);
    // Kills the program (SIGKILL) and reaps it. True when it is gone.
    bool Kill();

    bool IsStarted() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // STILL_ACTIVE while running; the exit status once ended; 128 + the signal number for a
    // program ended by a signal (as shells report it).
    DWORD ExitCode() const { return m_exitCode; }
    int Error() const { return m_error; }

private:
    void Release();

    pid_t m_pid = 0;
    int m_pidFd = -1;
    bool m_reaped = false;
    DWORD m_exitCode = STILL_ACTIVE;
    int m_error = 0;
    QString m_outputFile;
    QByteArrayList m_environment; // "NAME=value"
};
