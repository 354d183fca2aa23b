// Dunmere: the client program. The command line is read whole: a viewer's window handle,
// "restart", "/odbc" or nothing; the launcher's show command comes in ORVANE_SHOWCMD.

#include "client/app/ClientCommandLine.h"
#include "client/app/ClientComposition.h"
#include "client/app/export/ui/FaxFilePrinter.h"
#include "client/app/services/CupsPrinterApi.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/ProgramUsage.h"
#include "platform/kernel/QuitOnSignals.h"
#include "platform/kernel/SessionBus.h"
#include "platform/messages/WinThread.h"
#include "platform/ui/widgets/WidgetUi.h"

#include <QApplication>

#ifdef ORVANE_SCRIPTED_RUN
#include "tools/scripted/ClientScript.h"
#include "tools/scripted/StartWatch.h"
#endif

namespace {

int RunClient(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    const QuitOnSignals quitOnSignals;
    // With the frame hidden to the tray, closing a dialog must not end the client.
    qapp.setQuitOnLastWindowClosed(false);
    InstallWidgetUi();

#ifdef ORVANE_SCRIPTED_RUN
    // Before any window shows.
    const CStartWatch startWatch;
#endif
    // What the client writes goes to the data folder; what it only reads (string tables,
    // pictures, templates, the other programs) comes from its own install folder.
    ClientParts parts;
    parts.programFolder = DataFolder();
    parts.installFolder = InstallFolder();
    parts.commandLine = qapp.arguments().mid(1).join(u' ');
    parts.showCmd = CClientCommandLine::ShowCmdFromEnvironment(qgetenv("ORVANE_SHOWCMD"));
    // The launcher's word to this program only, not to those it starts.
    qunsetenv("ORVANE_SHOWCMD");
    parts.printerApi = std::make_shared<CCupsPrinterApi>();
    parts.print = [](const QString &path, const QString &printer) {
        CFaxFilePrinter::Print(path, printer);
    };
    const std::unique_ptr<CClient> client = BuildClient(parts);
#ifdef ORVANE_SCRIPTED_RUN
    client->host.m_strScriptedUser = CClientScript::Account();
#endif
    if (!client->app.InitInstance()) {
        const int status = client->app.ExitInstance();
        // A main window that could not be made (no fax database) is a failed start.
        return client->host.FrameExitCode() != 0 ? client->host.FrameExitCode() : status;
    }

#ifdef ORVANE_SCRIPTED_RUN
    CClientScript script(client->host);
    script.Start();
#endif

    QuitOnSignals::Exec();
    return client->app.ExitInstance();
}

} // namespace

namespace {

constexpr char kUsage[]
    = "Usage: Dunmere [restart | /odbc | WINDOW]\n"
      "\n"
      "The Orvane fax client: receives, sends and keeps the faxes of an account on an Orvane fax\n"
      "server.\n"
      "\n"
      "  (nothing)  opens the login dialog, or logs in by itself when the account is remembered\n"
      "  restart    waits until the running client has ended, then takes its place\n"
      "  /odbc      reaches the fax database through ODBC\n"
      "  WINDOW     the number of a viewer window whose fax is sent once logged in\n"
      "  --help     prints this and ends\n"
      "\n"
      "The client reads its own files from the folder it lies in and writes into\n"
      "$ORVANE_HOME when set, else into its own folder when this account owns it, else into\n"
      "$XDG_DATA_HOME/orvane (~/.local/share/orvane).\n";

} // namespace

int main(int argc, char *argv[])
{
    if (CProgramUsage::PrintWhenAsked(argc, argv, kUsage))
        return 0;
    CSessionBus::Settle();
    const int status = RunClient(argc, argv);
    // Connections that end by themselves (a command, an upload) or outlived their owner's
    // bound still run: they read the process's statics, so they end before those go. One that
    // will not end is left behind with the statics, never freed under it: the process then ends
    // at once, its message endpoint closed.
    CWinThread::EndUnlessAllStopped(status, CWinThread::kStopBoundMs);
    return status;
}
