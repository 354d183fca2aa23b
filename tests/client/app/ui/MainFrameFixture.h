#pragma once

#include "client/app/AdminDialogFactory.h"
#include "client/app/ClientComposition.h"
#include "client/app/PrinterWatcher.h"
#include "client/app/ui/FrameNotifier.h"
#include "client/app/ui/MainFrame.h"
#include "client/core/ClientContext.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>

// The runtime and settings folders the window writes to, inside the test's folder, so that
// tests running side by side do not meet there.
inline void UseTestHome(const TempFolder &folder)
{
    QDir().mkpath(folder.file(QStringLiteral("run")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.file(QStringLiteral("run"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.file(QStringLiteral("config"))));
}

// What the client's main window reads when it is made: the fax database template of the
// install folder (the build's, BuildBinFolder(), which the tests give the window as its install
// folder; the test's folder is its program folder), and the signed-in user (ann at extension
// 801, every permission, offline, server 10.0.0.5). False when the build has no template.
inline bool PrepareMainFrame(const TempFolder &folder)
{
    if (!folder.isValid() || !QFile::exists(BuildBinFolder() + QStringLiteral("Templates/Fax.fdb")))
        return false;
    ClientContext &context = ClientContext::Instance();
    context.SetCurrentUserName(QStringLiteral("ann"));
    context.SetExtensionNumber(QStringLiteral("801"));
    context.SetPermission(7);
    context.SetOffline(true);
    context.SetConnected(false);
    context.SetCurrentServerAddress(QStringLiteral("10.0.0.5"));
    return true;
}

// Main window services that show nothing and claim every command.
struct QuietFrameServices
{
    CQuietFrameNotifier notifier;
    CNoAdminDialogs admin;
    CNullPrinterWatcher printer;

    dunmere::CMainFrame::Services Services()
    {
        dunmere::CMainFrame::Services services;
        services.notifier = &notifier;
        services.admin = &admin;
        services.printer = &printer;
        services.appCommand = [](UINT) { return true; };
        services.toolDialog = [](UINT) { return true; };
        return services;
    }
};

// A print system whose fax printer is always there and ready.
class ReadyFaxPrinterApi : public IFaxPrinterApi
{
public:
    bool GetState(const QString &, State *state) override
    {
        state->exists = true;
        state->offline = false;
        return true;
    }
    bool Resume(const QString &) override { return true; }
};

// The client as the program builds it (BuildClient), with the test's folder as its data
// folder and the build's as its install folder. Only the outside is the test's: the print
// system (always ready; what would be printed is listed in `printed`, "path|printer") and
// the network (the simulators the test points the client at). MakeFrame makes the main window
// as the start-up does once the user has logged in.
class ComposedClient
{
public:
    explicit ComposedClient(const TempFolder &folder)
        : m_printed(std::make_shared<QStringList>())
    {
        ClientParts parts;
        parts.programFolder = folder.path();
        parts.installFolder = BuildBinFolder();
        parts.printerApi = std::make_shared<ReadyFaxPrinterApi>();
        parts.print = [printed = m_printed](const QString &path, const QString &printer) {
            printed->append(path + u'|' + printer);
        };
        client = BuildClient(parts);
    }
    // The window made here, not by the client's start, goes before what it was given.
    ~ComposedClient() { client->host.DestroyMainFrame(); }
    ComposedClient(const ComposedClient &) = delete;
    ComposedClient &operator=(const ComposedClient &) = delete;

    // The main window for the template (1117: an administrator's), shown; null when it could
    // not be made.
    dunmere::CMainFrame *MakeFrame(int templateId = 1117)
    {
        if (!client->host.CreateMainFrame(templateId))
            return nullptr;
        client->host.Frame()->Show(1);
        return client->host.Frame();
    }

    // The receive connections of the login, to the main server and the bound ones, reporting
    // to the window.
    void Connect(const QString &user,
                 const QString &password,
                 const QString &server,
                 const QStringList &bound)
    {
        client->session.CreateRecvThreads(user, password, server, bound, Frame()->GetSafeHwnd());
        client->session.StartRecvThreads();
    }

    dunmere::CMainFrame *Frame() const { return client->host.Frame(); }
    const QStringList &Printed() const { return *m_printed; }

    std::unique_ptr<CClient> client;

private:
    std::shared_ptr<QStringList> m_printed;
};
