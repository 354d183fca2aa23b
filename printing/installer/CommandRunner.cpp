/*
 * Runs command-line tools and talks to the CUPS scheduler, blocking the caller throughout.
 * Commands go through QProcess, while the scheduler calls each open their own HTTP connection and
 * close it before returning. The configuration travels through a temporary file, because the CUPS
 * transfer functions work on a file descriptor.
 */
#include "CommandRunner.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>

#include <cups/cups.h>

namespace {
// How long to wait for the scheduler to answer.
constexpr int CommandMsDefault = 30000;
} // namespace

// The timeout applies to starting and to finishing separately, so a call can last longer than
// timeoutMs.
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
    // A program that reads standard input sees its end at once instead of waiting until the
    // timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Lets the killed process be reaped, with a bound of its own.
        process.waitForFinished(5000);
        if (message)
            *message = QCoreApplication::translate("CCommandRunner", "timed out");
        return -1;
    }
    if (message)
        *message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // After a crash the exit code means nothing, hence -1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void CCommandRunner::Sleep(int milliseconds)
{
    QThread::msleep(milliseconds);
}

namespace {

// The scheduler's administration connection, bounded as every command; null with the reason.
http_t *ConnectToScheduler(QString *message)
{
    http_t *http = httpConnect2(cupsServer(),
                                ippPort(),
                                nullptr,
                                AF_UNSPEC,
                                cupsEncryption(),
                                1,
                                CommandMsDefault,
                                nullptr);
    // Written without a null check, so callers must pass a real string; SchedulerRunning passes
    // one it then ignores.
    if (!http)
        *message = QString::fromLocal8Bit(cupsLastErrorString());
    return http;
}

} // namespace

bool CCommandRunner::SchedulerRunning()
{
    QString message;
    http_t *http = ConnectToScheduler(&message);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

bool CCommandRunner::GetSchedulerConfig(QByteArray *config, QString *message)
{
    QTemporaryFile file;
    if (!file.open()) {
        *message = file.errorString();
        return false;
    }
    http_t *http = ConnectToScheduler(message);
    if (!http)
        return false;
    const http_status_t status = cupsGetFd(http, "/admin/conf/cupsd.conf", file.handle());
    httpClose(http);
    if (status != HTTP_STATUS_OK) {
        *message = QString::fromLocal8Bit(httpStatus(status));
        return false;
    }
    // The download moved the descriptor's offset to the end; without the rewind nothing would be
    // read.
    file.seek(0);
    *config = file.readAll();
    return true;
}

bool CCommandRunner::PutSchedulerConfig(const QByteArray &config, QString *message)
{
    QTemporaryFile file;
    // The flush matters: cupsPutFd reads the descriptor and would miss bytes still in QFile's
    // buffer.
    if (!file.open() || file.write(config) != config.size() || !file.flush()) {
        *message = file.errorString();
        return false;
    }
    file.seek(0);
    http_t *http = ConnectToScheduler(message);
    if (!http)
        return false;
    const http_status_t status = cupsPutFd(http, "/admin/conf/cupsd.conf", file.handle());
    httpClose(http);
    // A successful PUT is normally answered with "created", so OK alone would not do.
    if (status != HTTP_STATUS_CREATED && status != HTTP_STATUS_OK) {
        *message = QString::fromLocal8Bit(httpStatus(status));
        return false;
    }
    return true;
}
