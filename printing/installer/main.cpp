// Kelmark (and Kelmark64, the same program): puts the fax printer onto the machine as a CUPS
// queue or takes it off. "install" or "uninstall" on the command line runs that job at once
// and ends when it is done.

#include "printing/installer/CommandRunner.h"
#include "printing/installer/FaxPrinterInstaller.h"
#include "printing/installer/ui/KelmarkDlg.h"
#include "printing/renderer/DebugLoger.h"

#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/ProgramUsage.h"
#include "platform/kernel/SessionBus.h"
#include "platform/text/CodePage.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/widgets/WidgetUi.h"

#include <QApplication>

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
      "  install     installs, says what it did and ends (0 when done)\n"
      "  uninstall   uninstalls, says what it did and ends (0 when done)\n"
      "  --help      prints this and ends\n";

} // namespace

int main(int argc, char *argv[])
{
    if (CProgramUsage::PrintWhenAsked(argc, argv, kUsage))
        return 0;
    CSessionBus::Settle();
    QApplication app(argc, argv);
    InstallWidgetUi();
    const QString folder = DataFolder();
    SetUserLanguage(SystemLanguage());
    LoadAppStrings(folder, QStringLiteral("Kelmark"), UserLanguage());
    const auto job = CFaxPrinterInstaller::JobFromCommandLine(app.arguments().mid(1).join(u' '));

    CDebugLoger log(folder + QStringLiteral("Install.log"));
    const CFaxPrinterInstaller::Folders folders = CFaxPrinterInstaller::DefaultFolders(folder);
    log.WriteLog("Working Path: \"%s\"\r\n", qPrintable(folders.Program));
    log.WriteLog("Setup Driver Path: \"%s\"\r\n", qPrintable(folders.Program));
    log.WriteLog("System Driver Path: \"%s\"\r\n", qPrintable(folders.Backend));
    log.WriteLog("Renderer Path: \"%s\"\r\n", qPrintable(folders.Library));

    // The queue and CUPS's backend folder are the machine's: only root changes them.
    if (geteuid() != 0) {
        log.WriteLog("Need administrator permission.\r\n");
        if (job != CFaxPrinterInstaller::None)
            std::fprintf(stderr, "Kelmark: only root installs or removes the fax printer\n");
        MessageBox(0, LoadString(106), LoadString(103), MB_OK | MB_ICONERROR);
        return 1;
    }
    CCommandRunner runner;
    CFaxPrinterInstaller installer(runner, log, folders);
    CKelmarkDlg dialog(installer, job);
    const int result = dialog.exec();
    if (job == CFaxPrinterInstaller::None)
        return 0;
    // A job of the command line says what it did where it was asked, as a terminal's
    // programs do; the log holds the details.
    for (const QString &line : installer.Done())
        std::printf("%s\n", qPrintable(line));
    if (result == QDialog::Accepted)
        return 0;
    std::fprintf(stderr,
                 "Kelmark: the %s was not completed; see %s\n",
                 job == CFaxPrinterInstaller::InstallJob ? "installation" : "removal",
                 qPrintable(folder + QStringLiteral("Install.log")));
    return 1;
}
