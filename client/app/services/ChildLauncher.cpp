/*
 * Starts programs, each call through a ChildProcess of its own. One way hands over a raw parameter
 * string and does not wait; the other passes separate arguments and waits a limited time for the
 * exit code.
 */
#include "ChildLauncher.h"

#include "platform/kernel/ChildProcess.h"

bool CChildLauncher::Launch(const QString &program,
                            const QString &parameters,
                            int showCmd,
                            int *error)
{
    ChildProcess child;
    const bool started = child.StartRaw(program, parameters, showCmd);
    if (error)
        *error = started ? 0 : child.Error();
    return started;
}

bool CChildLauncher::Run(
    const QString &program, const QStringList &arguments, int waitMs, int *exitCode, int *error)
{
    ChildProcess child;
    const bool started = child.Start(program, arguments);
    if (error)
        *error = started ? 0 : child.Error();
    // The -1 stays when the start fails or the wait runs out; the return value tells only whether
    // the program started.
    if (exitCode)
        *exitCode = -1;
    if (!started)
        return false;
    // A plain wait: the mail sender runs it off the window's thread (CBackgroundMailSender).
    if (child.Wait(DWORD(qMax(0, waitMs))) == WAIT_OBJECT_0 && exitCode)
        *exitCode = int(child.ExitCode());
    return true;
}
