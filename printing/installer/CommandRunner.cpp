#include "CommandRunner.h"

#include <QProcess>
#include <QThread>

int CCommandRunner::Run(const QString &program,
                        const QStringList &arguments,
                        int timeoutMs,
                        QString *message)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        if (message)
            *message = process.errorString();
        return -1;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        if (message)
            *message = QStringLiteral("timed out");
        return -1;
    }
    if (message)
        *message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void CCommandRunner::Sleep(int milliseconds)
{
    QThread::msleep(milliseconds);
}
