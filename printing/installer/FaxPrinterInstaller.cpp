#include "FaxPrinterInstaller.h"

#include "CommandRunner.h"

#include "printing/handoff/FaxPrinter.h"
#include "printing/renderer/DebugLoger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace {

QString Quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// A path for a POSIX shell script: in single quotes, a quote inside written as '\''.
QString ShellQuoted(const QString &path)
{
    QString quoted = path;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

CFaxPrinterInstaller::CFaxPrinterInstaller(ICommandRunner &runner, CDebugLoger &log, Folders folders)
    : m_runner(runner)
    , m_log(log)
    , m_folders(std::move(folders))
{}

void CFaxPrinterInstaller::SetProgress(int position)
{
    if (Progress)
        Progress(position);
}

void CFaxPrinterInstaller::Fail(const QString &text)
{
    if (Error)
        Error(text);
}

int CFaxPrinterInstaller::Run(const QString &program, const QStringList &arguments, QString *message)
{
    QString text;
    const int code = m_runner.Run(program, arguments, CommandMs, &text);
    if (message)
        *message = text;
    return code;
}

CFaxPrinterInstaller::Job CFaxPrinterInstaller::JobFromCommandLine(const QString &commandLine)
{
    for (int at = 0; at < 2; ++at) {
        if (commandLine.mid(at, 9).compare(QLatin1String("uninstall"), Qt::CaseInsensitive) == 0)
            return UninstallJob;
        if (commandLine.mid(at, 7).compare(QLatin1String("install"), Qt::CaseInsensitive) == 0)
            return InstallJob;
    }
    return None;
}

QString CFaxPrinterInstaller::DefaultBackendFolder()
{
    // CUPS_SERVERBIN moves CUPS's program folder for the scheduler and its tools alike.
    const QString serverBin = qEnvironmentVariable("CUPS_SERVERBIN");
    return (QDir::isAbsolutePath(serverBin) ? QDir::cleanPath(serverBin)
                                            : QStringLiteral("/usr/lib/cups"))
           + QStringLiteral("/backend/");
}

bool CFaxPrinterInstaller::SchedulerRunning()
{
    // lpstat asks the scheduler the clients talk to (CUPS_SERVER or the system's).
    return Run(QStringLiteral("lpstat"), {QStringLiteral("-r")}) == 0;
}

bool CFaxPrinterInstaller::QueueExists()
{
    return Run(QStringLiteral("lpstat"), {QStringLiteral("-p"), QLatin1String(FaxPrinterQueue)})
           == 0;
}

bool CFaxPrinterInstaller::ControlService(bool start)
{
    const char *verb = start ? "Start" : "Stop";
    if (SchedulerRunning() == start) {
        m_log.WriteLog(start ? "Start service, Already started.\r\n"
                             : "Stop service, Already stopped.\r\n");
        return true;
    }
    QString message;
    const int code = Run(QStringLiteral("systemctl"),
                         {QLatin1String(start ? "start" : "stop"), QLatin1String(ServiceName)},
                         &message);
    if (code == 0) {
        for (int poll = 1; poll <= ServicePolls; ++poll) {
            if (SchedulerRunning() == start) {
                m_log.WriteLog("%s service done. Time = %d\r\n", verb, poll);
                return true;
            }
            m_runner.Sleep(1000);
        }
        m_log.WriteLog("%s service timeout. State = 0x%x\r\n", verb, start ? 0u : 1u);
    } else {
        m_log.WriteLog("%sService failed, err:%d\r\n", verb, code);
    }

    m_log.WriteLog("%s service failed, call version 2.\r\n", verb);
    const int fallback = Run(QStringLiteral("service"),
                             {QLatin1String(ServiceName), QLatin1String(start ? "start" : "stop")},
                             &message);
    if (fallback < 0) {
        Fail(QStringLiteral("%1 service failed, err: %2").arg(QLatin1String(verb), message));
        return false;
    }
    m_runner.Sleep(start ? 5000 : 3000);
    m_log.WriteLog("%s service version 2 done.\r\n", verb);
    return SchedulerRunning() == start;
}

bool CFaxPrinterInstaller::WriteBackend()
{
    // CUPS runs a backend as root only when no one else may execute it; it must be root's and
    // writable by no one else. The wrapper runs the program folder's backend, so the backend
    // finds its renderer and the client's values there.
    const QString target = m_folders.Backend + QLatin1String(BackendName);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString script
        = QStringLiteral("#!/bin/sh\nexec %1 \"$@\"\n")
              .arg(ShellQuoted(m_folders.Program + QStringLiteral("orvane-backend")));
    file.write(script.toUtf8());
    if (!file.commit())
        return false;
    return QFile::setPermissions(target,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                     | QFileDevice::ExeOwner);
}

bool CFaxPrinterInstaller::Install()
{
    bool ok = true;
    const QString backend = m_folders.Backend + QLatin1String(BackendName);
    // 1. The backend: the port monitor of this printer.
    SetProgress(0);
    const bool backendExisted = QFileInfo::exists(backend);
    const bool copied = WriteBackend();
    m_log.WriteLog("Copy File %s:\"%s\"\r\n", copied ? "Success" : "Failed", qPrintable(backend));
    ok = ok && copied;
    SetProgress(10);
    SetProgress(20);

    // 2. The scheduler must run to take the queue.
    SetProgress(30);
    ControlService(true);
    SetProgress(35);
    SetProgress(42);
    m_log.WriteLog(backendExisted ? "InstallMonitor add port only.\r\n"
                                  : "InstallMonitor done.\r\n");

    // 3. What the queue is made of, in the program folder.
    SetProgress(50);
    const QStringList files = {QLatin1String(PpdName),
                               QStringLiteral("orvane-backend"),
                               QStringLiteral("libBrantis.so")};
    for (int i = 0; i < files.size(); ++i) {
        const QString path = m_folders.Program + files[i];
        const bool found = QFileInfo::exists(path);
        m_log.WriteLog("Check File \"%s\", %s.\r\n",
                       qPrintable(path),
                       found ? "found" : "not found");
        ok = ok && found;
        SetProgress(50 + i);
    }
    for (int position = 60; position <= 68; position += 2)
        SetProgress(position);

    // 4. The queue.
    SetProgress(70);
    const bool existed = QueueExists();
    QString message;
    const QStringList add = {QStringLiteral("-p"),
                             QLatin1String(FaxPrinterQueue),
                             QStringLiteral("-D"),
                             QLatin1String(FaxPrinterName),
                             QStringLiteral("-v"),
                             QLatin1String(DeviceUri),
                             QStringLiteral("-P"),
                             m_folders.Program + QLatin1String(PpdName),
                             QStringLiteral("-E")};
    const int code = Run(QStringLiteral("lpadmin"), add, &message);
    SetProgress(80);
    if (code == 0) {
        m_log.WriteLog("AddPrinterDriver done.\r\n");
        m_log.WriteLog(existed ? "AddPrinter, Already exists.\r\n" : "AddPrinter done.\r\n");
        Run(QStringLiteral("cupsaccept"), {QLatin1String(FaxPrinterQueue)});
        Run(QStringLiteral("cupsenable"), {QLatin1String(FaxPrinterQueue)});
    } else {
        Fail(QStringLiteral("AddPrinter failed, err: %1 %2").arg(code).arg(Quoted(message)));
        SetProgress(90);
        // Version 2: the queue without enabling it in the same call (older schedulers refuse
        // -E together with -P), then accepting and enabling it on its own.
        m_log.WriteLog("InstallPrinter failed, call version 2.\r\n");
        QStringList plain = add;
        plain.removeLast();
        const bool added
            = Run(QStringLiteral("lpadmin"), plain, &message) == 0
              && Run(QStringLiteral("cupsaccept"), {QLatin1String(FaxPrinterQueue)}) == 0
              && Run(QStringLiteral("cupsenable"), {QLatin1String(FaxPrinterQueue)}) == 0;
        m_log.WriteLog("InstallPrinter2 done.\r\n");
        if (!added)
            Fail(QStringLiteral("AddPrinter failed, err: %1 %2").arg(-1).arg(Quoted(message)));
        ok = ok && added;
    }
    SetProgress(100);
    return ok;
}

bool CFaxPrinterInstaller::Uninstall()
{
    bool ok = true;
    SetProgress(0);
    QString message;
    const QString queue = QLatin1String(FaxPrinterQueue);
    if (!QueueExists()) {
        m_log.WriteLog("OpenPrinter failed! error code = %d \"%s\"\r\n", 1, "not found");
    } else {
        const int code = Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}, &message);
        if (code == 0) {
            m_log.WriteLog("DeletePrinter done.\r\n");
        } else {
            m_log.WriteLog("DeletePrinter failed! error code = %d \"%s\"\r\n",
                           code,
                           qPrintable(message));
            Fail(QStringLiteral("DeletePrinter failed! error code = %1 %2")
                     .arg(code)
                     .arg(Quoted(message)));
            // Version 2: a queue with jobs left may be refused; cancel them and try again.
            m_log.WriteLog("UninstallPrinter failed, call version 2.\r\n");
            Run(QStringLiteral("cancel"), {QStringLiteral("-a"), queue});
            const bool removed
                = Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}, &message) == 0;
            m_log.WriteLog("UninstallPrinter2 done.\r\n");
            ok = ok && removed;
        }
    }
    SetProgress(30);
    SetProgress(50);
    const QString backend = m_folders.Backend + QLatin1String(BackendName);
    if (!QFileInfo::exists(backend) || QFile::remove(backend)) {
        m_log.WriteLog("DeleteMonitor done.\r\n");
    } else {
        m_log.WriteLog("DeleteMonitor failed, err:%d\r\n", errno);
        ok = false;
    }
    SetProgress(70);
    SetProgress(100);
    return ok;
}
