#pragma once

#include <QString>

#include <functional>

class CDebugLoger;
class ICommandRunner;

// Puts the fax printer onto the machine as a CUPS queue and takes it off again: the backend
// "orvane" in CUPS's backend folder (a root-only wrapper that runs the program folder's
// orvane-backend, so that CUPS runs it as root and it can take on the printing user), and the
// queue "Orvane_Printer" ("Orvane Printer") on the device "orvane:/ORV2" with the program
// folder's PPD. Each step is attempted even when an earlier one failed; a queue or backend
// that exists already is not an error. No widgets: the dialog shows Progress.
class CFaxPrinterInstaller
{
public:
    struct Folders
    {
        QString Program; // orvane-backend, libBrantis.so and ORV_PRINTER.ppd; ends in '/'
        QString Backend; // CUPS's backend folder; ends in '/'
    };

    static constexpr char DeviceUri[] = "orvane:/ORV2";
    static constexpr char BackendName[] = "orvane";
    static constexpr char PpdName[] = "ORV_PRINTER.ppd";
    // The CUPS service: its name for systemctl, and for the service command.
    static constexpr char ServiceName[] = "cups";
    static constexpr int ServicePolls = 30;
    static constexpr int CommandMs = 30000;

    CFaxPrinterInstaller(ICommandRunner &runner, CDebugLoger &log, Folders folders);

    // Called with each progress position (0-100).
    std::function<void(int)> Progress;
    // Called with each failure the user is told about.
    std::function<void(const QString &)> Error;

    bool Install();
    bool Uninstall();

    // Starts or stops the scheduler; true when it reached that state.
    bool ControlService(bool start);

    // The job named on the command line: "install" or "uninstall" at its first or second
    // character (a leading quote or slash is allowed), in any case.
    enum Job { None, InstallJob, UninstallJob };
    static Job JobFromCommandLine(const QString &commandLine);

    // CUPS's backend folder: $CUPS_SERVERBIN/backend/, else "/usr/lib/cups/backend/".
    static QString DefaultBackendFolder();

private:
    void SetProgress(int position);
    void Fail(const QString &text);
    bool SchedulerRunning();
    bool QueueExists();
    int Run(const QString &program, const QStringList &arguments, QString *message = nullptr);
    bool WriteBackend();

    ICommandRunner &m_runner;
    CDebugLoger &m_log;
    Folders m_folders;
};
