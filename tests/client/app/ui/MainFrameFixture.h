#pragma once

#include "client/app/AdminDialogFactory.h"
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

    CMainFrame::Services Services()
    {
        CMainFrame::Services services;
        services.notifier = &notifier;
        services.admin = &admin;
        services.printer = &printer;
        services.appCommand = [](UINT) { return true; };
        services.toolDialog = [](UINT) { return true; };
        return services;
    }
};
