#pragma once

#include "client/app/ClientSession.h"
#include "client/app/DunmereApp.h"
#include "client/app/commands/FunctionMailSender.h"
#include "client/app/notify/AppNotifyOptions.h"
#include "client/app/services/AppCommands.h"
#include "client/app/services/ChildLauncher.h"
#include "client/app/services/FaxPrinterApi.h"
#include "client/app/services/FaxPrinterWatcher.h"
#include "client/app/services/LiveUpdate.h"
#include "client/app/ui/AdminDialogs.h"
#include "client/app/ui/DunmereHost.h"
#include "client/app/ui/FrameNotifications.h"
#include "client/app/ui/MainFrame.h"
#include "client/app/ui/SessionReceivers.h"
#include "client/app/ui/ToolDialogs.h"
#include "common/RegistryProfile.h"

#include <QString>

#include <functional>
#include <memory>

// What the client is built from that lies outside the process: its two folders, its command
// line, and the print system (the fax printer's queue and the printing of a TIFF file).
struct ClientParts
{
    QString programFolder; // where the client writes
    QString installFolder; // where its string tables, pictures and templates lie
    QString commandLine;
    int showCmd = 1;
    std::shared_ptr<IFaxPrinterApi> printerApi;
    // Prints a TIFF file on the named printer.
    std::function<void(const QString &path, const QString &printer)> print;
};

// The client as the program runs it: the application, its host and session, and every service
// the main window is given, linked to one another. The window goes first when it ends.
class CClient
{
public:
    explicit CClient(const ClientParts &parts);
    ~CClient();
    CClient(const CClient &) = delete;
    CClient &operator=(const CClient &) = delete;

    // The user's profile, where the panes and the toolbar keep their layout between runs.
    CRegistryProfile profile;
    CDunmereHost host;
    CClientSession session;
    CFaxPrinterWatcher printer;
    CDunmereApp app;
    CAppNotifyOptions notifyOptions;
    CFrameNotifications notifications;
    CSessionReceivers receivers;
    CAdminDialogs adminDialogs;
    CChildLauncher launcher;
    CAppCommands commands;
    CFunctionMailSender mail;
    CToolDialogs toolDialogs;
    CLiveUpdate liveUpdate;
};

std::unique_ptr<CClient> BuildClient(const ClientParts &parts);
