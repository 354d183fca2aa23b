// Dunmere: the client program. The command line is read whole: a viewer's window handle,
// "restart", "/odbc" or nothing; the launcher's show command comes in ORVANE_SHOWCMD.

#include "client/app/ClientCommandLine.h"
#include "client/app/ClientSession.h"
#include "client/app/DunmereApp.h"
#include "client/app/MainFrameController.h"
#include "client/app/PrinterWatcher.h"
#include "client/app/commands/FunctionMailSender.h"
#include "client/app/export/ui/FaxFilePrinter.h"
#include "client/app/notify/AppNotifyOptions.h"
#include "client/app/services/AppCommands.h"
#include "client/app/services/ChildLauncher.h"
#include "client/app/services/ContactLookup.h"
#include "client/app/services/CupsPrinterApi.h"
#include "client/app/services/FaxPrinterWatcher.h"
#include "client/app/services/LiveUpdate.h"
#include "client/app/services/MapiMail.h"
#include "client/app/ui/AdminDialogs.h"
#include "client/app/ui/DunmereHost.h"
#include "client/app/ui/FrameNotifications.h"
#include "client/app/ui/MainFrame.h"
#include "client/app/ui/SessionReceivers.h"
#include "client/app/ui/ToolDialogs.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/session/RecvFaxStore.h"
#include "client/store/FaxList.h"
#include "client/store/FaxRecord.h"
#include "common/HandOverBlock.h"
#include "common/RegistryProfile.h"
#include "contacts/ContactsModule.h"
#include "platform/messages/Messages.h"
#include "signatures/VessikModule.h"

#include "client/admin/ui/AdminConsole.h"
#include "client/core/ClientContext.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/ProgramUsage.h"
#include "platform/kernel/QuitOnSignals.h"
#include "platform/kernel/SessionBus.h"
#include "platform/messages/WinThread.h"
#include "platform/ui/widgets/WidgetUi.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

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

    // What the client writes goes to the data folder; what it only reads (string tables,
    // pictures, templates, the other programs) comes from its own install folder.
    const QString programFolder = DataFolder();
    const QString installFolder = InstallFolder();
    // The receive and command connections find the same two through the client's context.
    ClientContext::Instance().SetProgramFolder(programFolder);
    ClientContext::Instance().SetInstallFolder(installFolder);
    // The user's profile, where the panes and the toolbar keep their layout between runs.
    CRegistryProfile profile(QStringLiteral("Quorin"), QStringLiteral("Dunmere"));
    SetAppProfile(&profile);
    const int showCmd = CClientCommandLine::ShowCmdFromEnvironment(qgetenv("ORVANE_SHOWCMD"));
    CDunmereHost host(programFolder, installFolder);
#ifdef ORVANE_SCRIPTED_RUN
    host.m_strScriptedUser = CClientScript::Account();
    // Before any window shows.
    const CStartWatch startWatch;
#endif
    CClientSession session;
    // The fax printer is probed in the background; what a round finds needs no answer here.
    CFaxPrinterWatcher printer(std::make_shared<CCupsPrinterApi>());
    host.m_pPrinter = &printer;
    host.m_boundServers = [&session] { return session.DisconnectedBoundServers(); };
    // The bound servers' ids and addresses, as their receive connections learned them at login.
    host.m_boundServerIds = [&session] {
        std::vector<CSessionSendConnections::BoundServer> bound;
        for (const CClientSession::RecvState &state : session.FurtherRecvStates())
            bound.push_back({{uint32_t(state.serverId), state.address}, state.state == 2});
        return bound;
    };
    // One address book for the lists, the toasts and the receive connections' exports; it is
    // read again when its dialog closes.
    const auto contactName = [&session](const QString &number) {
        return session.ReadContacts([&number](const CContactList *contacts) {
            return CContactLookup::FindContactNameByNumber(contacts, number);
        });
    };
    host.m_contactName = contactName;
    host.m_reloadContacts = [&session] { session.ReloadAddressBook(); };
    CRecvFaxStore::SetContactLookup(contactName);
    // The address book, the recipient picker and the signature library keep the client's two
    // folders: its data folder (ORVANE_HOME included) and its install folder.
    SetModuleFolder(programFolder);
    SetModuleInstallFolder(installFolder);
    SetVessikModuleFolder(programFolder);
    SetVessikInstallFolder(installFolder);
    CDunmereApp app(host,
                    session,
                    printer,
                    programFolder,
                    installFolder,
                    qapp.arguments().mid(1).join(u' '),
                    showCmd);
    // The frame's tray icon and toast, and the administration dialogs of its "Server" menu.
    CAppNotifyOptions notifyOptions(app);
    host.m_pNotifyOptions = &notifyOptions;
    CFrameNotifications notifications(
        notifyOptions,
        [] { return ClientContext::Instance().CurrentUserName(); },
        [&host] { return host.Frame() ? host.Frame()->GetSafeHwnd() : HWND(0); },
        [&host] { return host.Frame() ? host.Frame()->TemplateId() : 0; });
    host.m_pNotifier = &notifications;
    CSessionReceivers receivers(session);
    CAdminDialogs adminDialogs([&host]() -> QWidget * { return host.Frame(); }, &receivers);
    host.m_pAdminDialogs = &adminDialogs;
    // The commands that start the other programs, and the live-update timer's procedure.
    CChildLauncher launcher;
    CAppCommands::Services commandServices;
    commandServices.launcher = &launcher;
    commandServices.closeMainWindow = [&host] {
        if (host.Frame())
            PostMessage(host.Frame()->GetSafeHwnd(), WM_CLOSE, 0, 0);
    };
    CAppCommands commands(installFolder, commandServices);
    host.m_appCommand = [&commands](UINT id) { return commands.OnCommand(id); };
    // Faxes forwarded by e-mail go to the user's mail program, one message each time.
    CFunctionMailSender mail([&launcher](const QString &subject,
                                         const QString &note,
                                         const std::vector<std::pair<QString, QString>> &files) {
        CMapiMail message(launcher);
        if (message.m_nError != 0)
            return message.m_nError;
        message.SetSubject(subject);
        message.m_strNoteText = note;
        for (const auto &[path, name] : files)
            message.AddAttachment(path, name);
        message.Send();
        return message.m_nError;
    });
    host.m_pMail = &mail;
    // The automatic export and OCR options that the fax lists open, and the OCR language.
    CToolDialogs::Services toolServices;
    toolServices.parent = [&host]() -> QWidget * { return host.Frame(); };
    toolServices.notifyOptions = &notifyOptions;
    toolServices.sound = &notifications.Sound();
    toolServices.restart = [&commands] { commands.OnRestart(); };
    CToolDialogs toolDialogs(app, toolServices);
    host.m_toolDialog = [&toolDialogs](UINT id) { return toolDialogs.Run(id); };
    host.m_sentFaxExport = [&app] {
        SentFaxExportOptions sent;
        sent.on = app.m_bSendFaxAutoSaveAs != FALSE;
        sent.path = app.m_strSendFaxAutoSaveAsPath;
        sent.type = app.m_nSendFaxAutoSaveAsType;
        sent.userFolder = app.m_bSendFaxSaveSubfolder != FALSE;
        sent.subFolder = app.m_nSendFaxAutoSaveAsSubFolder;
        return sent;
    };
    host.m_sentFaxPrint = [&app] {
        SentFaxPrintOptions print;
        print.on = app.m_bSendFaxAutoPrint != FALSE;
        print.printerName = app.m_strSendFaxAutoPrintPrinterName;
        print.driverName = app.m_strSendFaxAutoPrintDriverName;
        return print;
    };
    host.m_ocrLanguage = [&app] { return app.m_nOcrLanguage; };
    // Received and sent faxes print on the printer the automatic print settings name.
    CRecvFaxStore::SetPrintFunction([](const QString &path, const QString &device, const QString &) {
        CFaxFilePrinter::Print(path, device);
    });
    host.m_printSentFax = [](const QString &path, const QString &printer, const QString &) {
        CFaxFilePrinter::Print(path, printer);
    };
    // The administration console fetches server files through the client's download dialog.
    SetAdminDownloader([&host](const ServerDownload &download) {
        return CToolDialogs::Download(download, host.Frame());
    });
    CLiveUpdate::Services updateServices;
    updateServices.launcher = &launcher;
    updateServices.disabled = [&app] { return app.m_bDisableLiveUpdate != FALSE; };
    updateServices.setTimer = [&host](int periodMs) { host.SetLiveUpdateTimer(periodMs); };
    CLiveUpdate liveUpdate(installFolder, updateServices);
    liveUpdate.m_strClientVersion = CDunmereApp::GetFileVersion();
    host.m_onLiveUpdateTick = [&app, &liveUpdate] {
        liveUpdate.CheckLiveUpdate(&app.m_nLiveUpdateCountdown,
                                   &app.m_nLiveUpdatePeriodMs,
                                   app.m_login.serverId,
                                   app.m_login.serverVersion);
    };
    // The window goes first when main ends: it uses the two above until it is gone.
    struct FrameGoesFirst
    {
        CDunmereHost &host;
        ~FrameGoesFirst()
        {
            SetAdminDownloader(nullptr);
            CRecvFaxStore::SetPrintFunction(nullptr);
            CRecvFaxStore::SetContactLookup(nullptr);
            host.DestroyMainFrame();
        }
    } frameGoesFirst{host};
    if (!app.InitInstance()) {
        const int status = app.ExitInstance();
        // A main window that could not be made (no fax database) is a failed start.
        return host.FrameExitCode() != 0 ? host.FrameExitCode() : status;
    }

#ifdef ORVANE_SCRIPTED_RUN
    CClientScript script(host);
    script.Start();
#endif

    QuitOnSignals::Exec();
    return app.ExitInstance();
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
    // will not end is left behind with the statics, never freed under it.
    if (!CWinThread::StopAll(CWinThread::kStopBoundMs)) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
