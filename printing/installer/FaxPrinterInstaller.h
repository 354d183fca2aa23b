#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

class CDebugLoger;
class ICommandRunner;

// Puts the fax printer onto the machine as a CUPS queue and takes it off again:
// - the backend "orvane" in CUPS's backend folder: a root-only copy of the program folder's
//   orvane-backend, so that CUPS runs it as root and it can take on the printing user;
// - the renderer libBrantis.so, with the product values the renderer reads, in a library folder
//   only root may change (CUPS's program folder's sibling "orvane", /usr/lib/orvane/): root
//   never runs or loads anything of the program folder, which its user may change;
// - the queue "Orvane_Printer" ("Orvane Printer") on the device "orvane:/ORV2" with the program
//   folder's PPD; a job the backend fails ends alone (error policy abort-job), and jobs are
//   taken only from accounts the scheduler authenticated (the policy "orvane-fax": by peer
//   credentials over the local socket, by password otherwise), so that a job's user name is
//   the account that really sent it;
// - the file manager's "Send Fax" action (orvane-sendfax.desktop in the first system data
//   folder's applications) and the product values APP_PATH and SupportList;
// - the scheduler enabled at boot where systemd runs.
// Uninstall takes all of it off again. Nothing is installed from a program folder that an
// account other than root owns or may change, and no file is written through a link. Each step
// is attempted even when an earlier one failed; what exists already is not an error. No
// widgets: the dialog shows Progress.
//
// A package install (the program folder is the library folder, /usr/lib/orvane/) brings the
// backend, the renderer, the product values and the action as files of its own: install then
// adds only the queue and the policy and starts the scheduler, and uninstall takes off only the
// queue and the policy, leaving the files to the package manager.
class CFaxPrinterInstaller
{
    Q_DECLARE_TR_FUNCTIONS(CFaxPrinterInstaller)

public:
    struct Folders
    {
        QString Program; // orvane-backend, libBrantis.so and ORV_PRINTER.ppd; ends in '/'
        QString Backend; // CUPS's backend folder; ends in '/'
        QString Library; // the renderer's root-only folder; ends in '/'
        QString Applications; // where desktop entries go; ends in '/'
        // Present when systemd runs the machine: the scheduler is enabled at boot.
        bool Systemd = false;
    };
    // The folders of this machine for the program folder `program`.
    static Folders DefaultFolders(const QString &program);

    static constexpr char DeviceUri[] = "orvane:/ORV2";
    static constexpr char BackendName[] = "orvane";
    static constexpr char PpdName[] = "ORV_PRINTER.ppd";
    static constexpr char LibraryName[] = "libBrantis.so";
    static constexpr char DesktopName[] = "orvane-sendfax.desktop";
    static constexpr char PolicyName[] = "orvane-fax";
    // The extensions the file-manager action serves, as SupportList holds them.
    static constexpr char SupportList[]
        = "|pdf|doc|docx|rtf|txt|htm|html|xls|xlsx|csv|ppt|pptx|pps|bmp|jpg|jpeg|gif|png|tif|tiff|"
          "tga|pcx|";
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
    // What the last job did, one line each, for its caller to tell the user: the queue, the
    // backend and where the file manager's action went (or that it could not).
    QStringList Done() const { return m_done; }

    // Whether the program folder is the renderer's folder: the package's own files in place.
    static bool PackageInstall(const Folders &folders);
    // Where the installer logs its steps: "Install.log" in the program folder; a package's
    // installer logs below /var/log (its folder is the package manager's); none when root would
    // write into a folder that others may change.
    static QString LogFile(const Folders &folders);

    // The first of the program folder, the folders above it and the files every account runs
    // or root takes from it that is a link or that an account other than root owns or may
    // change; empty when there is none.
    static QString UnsafePath(const QString &program);

    // Starts or stops the scheduler; true when it reached that state.
    bool ControlService(bool start);

    // The job named on the command line: "install" or "uninstall" at its first or second
    // character (a leading quote or slash is allowed), in any case.
    enum Job { None, InstallJob, UninstallJob };
    static Job JobFromCommandLine(const QString &commandLine);

    // CUPS's backend folder: $CUPS_SERVERBIN/backend/, else "/usr/lib/cups/backend/".
    static QString DefaultBackendFolder();

    // The scheduler's configuration with the policy "orvane-fax" added (unchanged when it is
    // there), and without it.
    static QByteArray WithFaxPolicy(const QByteArray &config);
    static QByteArray WithoutFaxPolicy(const QByteArray &config);
    // A desktop entry's Exec lines made to run `program` with the selected files.
    static QByteArray DesktopEntryFor(const QByteArray &entry, const QString &program);

private:
    void SetProgress(int position);
    void Fail(const QString &text);
    bool SchedulerRunning();
    bool QueueExists();
    int Run(const QString &program, const QStringList &arguments, QString *message = nullptr);
    bool ProgramFolderIsSafe();
    bool CopyRootOnly(const QString &from, const QString &to, int mode);
    bool InstallRenderer();
    bool InstallPolicy(bool add);
    bool InstallAction();
    bool WriteProductValues(bool add);

    ICommandRunner &m_runner;
    CDebugLoger &m_log;
    Folders m_folders;
    QStringList m_done;
};
