#pragma once

#include <QString>
#include <QStringList>

// How the client starts the other programs of the system and the desktop's helpers. The
// program gets its arguments as a vector, never through a shell.
class IProgramLauncher
{
public:
    virtual ~IProgramLauncher() = default;

    // Starts `program` with the raw parameter text as its one argument (none when the text is
    // empty) and the show command in ORVANE_SHOWCMD; does not wait. False when it cannot be
    // started, with the system's error number in *error.
    virtual bool Launch(const QString &program, const QString &parameters, int showCmd, int *error)
        = 0;

    // Runs `program` with `arguments` and waits at most waitMs for it. Returns false when it
    // cannot be started (*error the error number). *exitCode is its exit code, or -1 when it
    // was still running at the limit: it is then left to run, never killed.
    virtual bool Run(
        const QString &program, const QStringList &arguments, int waitMs, int *exitCode, int *error)
        = 0;
};
