#include "ClientComposition.h"

#include "client/admin/ui/AdminConsole.h"
#include "client/app/services/ContactLookup.h"
#include "client/app/services/MapiMail.h"
#include "client/core/ClientContext.h"
#include "client/session/RecvFaxStore.h"
#include "contacts/ContactsModule.h"
#include "platform/messages/Messages.h"
#include "signatures/VessikModule.h"

namespace {

CAppCommands::Services CommandServices(CChildLauncher &launcher, CDunmereHost &host)
{
    CAppCommands::Services services;
    services.launcher = &launcher;
    services.closeMainWindow = [&host] {
        if (host.Frame())
            PostMessage(host.Frame()->GetSafeHwnd(), WM_CLOSE, 0, 0);
    };
    return services;
}

// Faxes forwarded by e-mail go to the user's mail program, one message each time.
CFunctionMailSender::Function MailFunction(CChildLauncher &launcher)
{
    return [&launcher](const QString &subject,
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
    };
}

CToolDialogs::Services ToolServices(CDunmereHost &host,
                                    CAppNotifyOptions &notifyOptions,
                                    CFrameNotifications &notifications,
                                    CAppCommands &commands)
{
    CToolDialogs::Services services;
    services.parent = [&host]() -> QWidget * { return host.Frame(); };
    services.notifyOptions = &notifyOptions;
    services.sound = &notifications.Sound();
    services.restart = [&commands] { commands.OnLanguageRestart(); };
    return services;
}

CLiveUpdate::Services UpdateServices(CChildLauncher &launcher, CDunmereApp &app, CDunmereHost &host)
{
    CLiveUpdate::Services services;
    services.launcher = &launcher;
    services.disabled = [&app] { return app.m_bDisableLiveUpdate != FALSE; };
    services.setTimer = [&host](int periodMs) { host.SetLiveUpdateTimer(periodMs); };
    return services;
}

} // namespace

CClient::CClient(const ClientParts &parts)
    : profile(QStringLiteral("Quorin"), QStringLiteral("Dunmere"))
    , host(parts.programFolder, parts.installFolder)
    // The fax printer is probed in the background; what a round finds needs no answer here.
    , printer(parts.printerApi)
    , app(host,
          session,
          printer,
          parts.programFolder,
          parts.installFolder,
          parts.commandLine,
          parts.showCmd)
    // The frame's tray icon and toast, and the administration dialogs of its "Server" menu.
    , notifyOptions(app)
    , notifications(
          notifyOptions,
          [] { return ClientContext::Instance().CurrentUserName(); },
          [this] { return host.Frame() ? host.Frame()->GetSafeHwnd() : HWND(0); },
          [this] { return host.Frame() ? host.Frame()->TemplateId() : 0; })
    , receivers(session)
    , adminDialogs([this]() -> QWidget * { return host.Frame(); }, &receivers)
    // The commands that start the other programs, and the live-update timer's procedure.
    , commands(parts.installFolder, CommandServices(launcher, host))
    , mail(MailFunction(launcher))
    // The automatic export and OCR options that the fax lists open, and the OCR language.
    , toolDialogs(app, ToolServices(host, notifyOptions, notifications, commands))
    , liveUpdate(parts.installFolder, UpdateServices(launcher, app, host))
{
    // The receive and command connections find the two folders through the client's context.
    ClientContext::Instance().SetProgramFolder(parts.programFolder);
    ClientContext::Instance().SetInstallFolder(parts.installFolder);
    SetAppProfile(&profile);

    host.m_pPrinter = &printer;
    host.m_boundServers = [this] { return session.DisconnectedBoundServers(); };
    // The bound servers' ids and addresses, as their receive connections learned them at login.
    host.m_boundServerIds = [this] {
        std::vector<CSessionSendConnections::BoundServer> bound;
        for (const CClientSession::RecvState &state : session.FurtherRecvStates())
            bound.push_back({{uint32_t(state.serverId), state.address}, state.state == 2});
        return bound;
    };
    // One address book for the lists, the toasts and the receive connections' exports; it is
    // read again when its dialog closes.
    const auto contactName = [this](const QString &number) {
        return session.ReadContacts([&number](const CContactList *contacts) {
            return CContactLookup::FindContactNameByNumber(contacts, number);
        });
    };
    host.m_contactName = contactName;
    host.m_reloadContacts = [this] { session.ReloadAddressBook(); };
    CRecvFaxStore::SetContactLookup(contactName);
    // The address book, the recipient picker and the signature library keep the client's two
    // folders: its data folder (ORVANE_HOME included) and its install folder.
    SetModuleFolder(parts.programFolder);
    SetModuleInstallFolder(parts.installFolder);
    SetVessikModuleFolder(parts.programFolder);
    SetVessikInstallFolder(parts.installFolder);

    host.m_pNotifyOptions = &notifyOptions;
    host.m_pNotifier = &notifications;
    host.m_pAdminDialogs = &adminDialogs;
    host.m_appCommand = [this](UINT id) { return commands.OnCommand(id); };
    host.m_pMail = &mail;
    host.m_toolDialog = [this](UINT id) { return toolDialogs.Run(id); };
    // A sent fax is exported and printed as the automatic export settings stand when it is.
    host.m_sentFaxExport = [this] {
        const AutoExportOptions::Side &send = app.m_autoExport.send;
        SentFaxExportOptions sent;
        sent.on = send.autoSaveAs;
        sent.path = send.path;
        sent.type = send.type;
        sent.userFolder = send.saveSubfolder;
        sent.subFolder = send.subFolder;
        return sent;
    };
    host.m_sentFaxPrint = [this] {
        const AutoExportOptions::Side &send = app.m_autoExport.send;
        SentFaxPrintOptions print;
        print.on = send.autoPrint;
        print.printerName = send.printerName;
        print.driverName = send.driverName;
        return print;
    };
    host.m_ocrLanguage = [this] { return app.m_nOcrLanguage; };
    // Received and sent faxes print on the printer the automatic print settings name.
    const auto print = parts.print;
    CRecvFaxStore::SetPrintFunction([print](const QString &path,
                                            const QString &device,
                                            const QString &) { print(path, device); });
    host.m_printSentFax = [print](const QString &path, const QString &printer, const QString &) {
        print(path, printer);
    };
    // The administration console fetches server files through the client's download dialog.
    SetAdminDownloader([this](const ServerDownload &download) {
        return CToolDialogs::Download(download, host.Frame());
    });
    liveUpdate.m_strClientVersion = CDunmereApp::GetFileVersion();
    host.m_onLiveUpdateTick = [this] {
        liveUpdate.CheckLiveUpdate(&app.m_nLiveUpdateCountdown,
                                   &app.m_nLiveUpdatePeriodMs,
                                   app.m_login.serverId,
                                   app.m_login.serverVersion);
    };
}

CClient::~CClient()
{
    // The instance ends first (its window and its connections, which use what they were given
    // until they are gone) when the program did not end it; the window is the instance's to end.
    app.ExitInstance();
    SetAdminDownloader(nullptr);
    CRecvFaxStore::SetPrintFunction(nullptr);
    CRecvFaxStore::SetContactLookup(nullptr);
    SetAppProfile(nullptr);
}

std::unique_ptr<CClient> BuildClient(const ClientParts &parts)
{
    return std::make_unique<CClient>(parts);
}
