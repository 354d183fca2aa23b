// Kelmark (and Kelmark64, the same program): puts the fax printer onto the machine as a CUPS
// queue or takes it off. "install" or "uninstall" on the command line runs that job at once
// and ends when it is done.

#include "printing/installer/CommandRunner.h"
#include "printing/installer/FaxPrinterInstaller.h"
#include "printing/installer/ui/KelmarkDlg.h"
#include "printing/renderer/DebugLoger.h"

#include "platform/kernel/ProgramFolder.h"
#include "platform/text/CodePage.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/widgets/WidgetUi.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstallWidgetUi();
    const QString folder = DefaultProgramFolder();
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
        MessageBox(0, LoadString(106), LoadString(103), MB_OK | MB_ICONERROR);
        return 1;
    }
    CCommandRunner runner;
    CFaxPrinterInstaller installer(runner, log, folders);
    CKelmarkDlg dialog(installer, job);
    const int result = dialog.exec();
    return job == CFaxPrinterInstaller::None || result == QDialog::Accepted ? 0 : 1;
}
