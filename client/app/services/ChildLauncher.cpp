#include "ChildLauncher.h"

#include "platform/kernel/ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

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
    if (exitCode)
        *exitCode = -1;
    if (!started)
        return false;
    // On the window's thread the wait must not freeze it: it keeps painting, and its timers
    // and the connections' reports go on, while what the user types or clicks waits until the
    // helper is done.
    const bool guiThread = QCoreApplication::instance()
                           && QThread::currentThread() == QCoreApplication::instance()->thread();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const qint64 left = qMax<qint64>(0, waitMs - waited.elapsed());
        const DWORD slice = DWORD(guiThread ? qMin<qint64>(left, kWaitSliceMs) : left);
        if (child.Wait(slice) == WAIT_OBJECT_0) {
            if (exitCode)
                *exitCode = int(child.ExitCode());
            break;
        }
        if (left == 0 || waited.elapsed() >= waitMs)
            break;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}
