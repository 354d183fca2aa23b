// Kelmark (and Kelmark64, the same program): puts the fax printer onto the machine as a CUPS
// queue or takes it off. "install" or "uninstall" on the command line runs that job at once,
// without a window (in a terminal, over ssh, from a package's scripts), says what it did and
// ends when it is done; without either, a window asks which.

#include "printing/handoff/ProductConfig.h"
#include "printing/installer/CommandRunner.h"
#include "printing/installer/FaxPrinterInstaller.h"
#include "printing/installer/ui/KelmarkDlg.h"
#include "printing/renderer/DebugLoger.h"

#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/ProgramUsage.h"
#include "platform/text/CodePage.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/widgets/WidgetProgram.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace {

constexpr char kUsage[]
    = "Usage: Kelmark [install | uninstall]\n"
      "\n"
      "Puts the Orvane fax printer (the CUPS queue \"Orvane_Printer\") and the file manager's\n"
      "\"Send Fax\" action onto this machine, or takes them off. Needs root. Kelmark64 is the\n"
      "same program.\n"
      "\n"
      "  (nothing)   a window asks which\n"
      "  install     installs, says what it did and ends (0 when done); needs no display\n"
      "  uninstall   uninstalls, says what it did and ends (0 when done); needs no display\n"
      "  --help      prints this and ends\n";

// The installer's folders and its log, as both ways of running it start.
struct Setup
{
    CFaxPrinterInstaller::Folders folders;
    QString logFile;
};

// Called once the application object exists, by both ways of running.
Setup Prepare()
{
    // What it says follows the user's language.
    SetUserLanguage(SystemLanguage());
    LoadAppStrings(InstallFolder(), QStringLiteral("Kelmark"), UserLanguage());
    // The program folder is the installer's own: what it installs lies beside it.
    Setup setup;
    setup.folders = CFaxPrinterInstaller::DefaultFolders(InstallFolder());
    setup.logFile = CFaxPrinterInstaller::LogFile(setup.folders);
    if (!setup.logFile.isEmpty() && ::geteuid() == 0)
        QDir().mkpath(QFileInfo(setup.logFile).path());
    return setup;
}

void LogFolders(CDebugLoger &log, const CFaxPrinterInstaller::Folders &folders)
{
    log.WriteLog("Working Path: \"%s\"\r\n", qPrintable(folders.Program));
    log.WriteLog("Setup Driver Path: \"%s\"\r\n", qPrintable(folders.Program));
    log.WriteLog("System Driver Path: \"%s\"\r\n", qPrintable(folders.Backend));
    log.WriteLog("Renderer Path: \"%s\"\r\n", qPrintable(folders.Library));
    // The client's folder as the installation left it before this run.
    QString application;
    if (CProductConfig::ReadAppPath(&application))
        log.WriteLog("Application Path = \"%s\"\r\n", qPrintable(application));
    else
        log.WriteLog("Orvane client software not found.\r\n");
}

// A job of the command line: no widgets and no display; what it did goes to standard output,
// its failures to standard error, as a terminal's programs do; the log holds the details.
int RunCommandLineJob(int argc, char *argv[], CFaxPrinterInstaller::Job job)
{
    QCoreApplication app(argc, argv);
    const Setup setup = Prepare();
    CDebugLoger log(setup.logFile);
    LogFolders(log, setup.folders);
    // The queue and CUPS's backend folder are the machine's: only root changes them.
    if (::geteuid() != 0) {
        log.WriteLog("Need administrator permission.\r\n");
        std::fprintf(stderr,
                     "Kelmark: %s\n",
                     qPrintable(QCoreApplication::translate(
                         "Kelmark", "only root installs or removes the fax printer")));
        return 1;
    }
    CCommandRunner runner;
    CFaxPrinterInstaller installer(runner, log, setup.folders);
    installer.Error = [](const QString &text) {
        std::fprintf(stderr, "Kelmark: %s\n", qPrintable(text));
    };
    const bool done = job == CFaxPrinterInstaller::InstallJob ? installer.Install()
                                                              : installer.Uninstall();
    for (const QString &line : installer.Done())
        std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    if (done)
        return 0;
    const bool install = job == CFaxPrinterInstaller::InstallJob;
    const QString text
        = setup.logFile.isEmpty()
              ? (install
                     ? QCoreApplication::translate("Kelmark", "the installation was not completed")
                     : QCoreApplication::translate("Kelmark", "the removal was not completed"))
              : (install ? QCoreApplication::translate("Kelmark",
                                                       "the installation was not completed; see %1")
                         : QCoreApplication::translate("Kelmark",
                                                       "the removal was not completed; see %1"))
                    .arg(setup.logFile);
    std::fprintf(stderr, "Kelmark: %s\n", qPrintable(text));
    return 1;
}

int RunWindow(QApplication &)
{
    const Setup setup = Prepare();
    CDebugLoger log(setup.logFile);
    LogFolders(log, setup.folders);
    if (::geteuid() != 0) {
        log.WriteLog("Need administrator permission.\r\n");
        MessageBox(0, LoadString(106), LoadString(103), MB_OK | MB_ICONERROR);
        return 1;
    }
    CCommandRunner runner;
    CFaxPrinterInstaller installer(runner, log, setup.folders);
    CKelmarkDlg dialog(installer, CFaxPrinterInstaller::None);
    dialog.exec();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (CProgramUsage::PrintWhenAsked(argc, argv, kUsage))
        return 0;
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const auto job = CFaxPrinterInstaller::JobFromCommandLine(words.join(u' '));
    if (job != CFaxPrinterInstaller::None)
        return RunCommandLineJob(argc, argv, job);
    return RunWidgetProgram(argc, argv, kUsage, RunWindow);
}
