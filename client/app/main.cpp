// Dunmere: the client program. The command line is read whole: a viewer's window handle,
// "restart", "/odbc" or nothing; the launcher's show command comes in ORVANE_SHOWCMD.

#include "client/app/ClientCommandLine.h"
#include "client/app/ClientSession.h"
#include "client/app/DunmereApp.h"
#include "client/app/PrinterWatcher.h"
#include "client/app/notify/AppNotifyOptions.h"
#include "client/app/ui/AdminDialogs.h"
#include "client/app/ui/DunmereHost.h"
#include "client/app/ui/FrameNotifications.h"
#include "client/app/ui/MainFrame.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"

#include "client/core/ClientContext.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/ui/widgets/WidgetUi.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    // With the frame hidden to the tray, closing a dialog must not end the client.
    qapp.setQuitOnLastWindowClosed(false);
    InstallWidgetUi();

    const QString programFolder = DefaultProgramFolder();
    const int showCmd = CClientCommandLine::ShowCmdFromEnvironment(qgetenv("ORVANE_SHOWCMD"));
    CDunmereHost host(programFolder);
    host.m_strScriptedUser = qEnvironmentVariable("ORVANE_TEST_LOGIN");
    CClientSession session;
    CNullPrinterWatcher printer;
    host.m_pPrinter = &printer;
    host.m_boundServers = [&session] { return session.DisconnectedBoundServers(); };
    CDunmereApp app(host,
                    session,
                    printer,
                    programFolder,
                    qapp.arguments().mid(1).join(u' '),
                    showCmd);
    // The frame's tray icon and toast, and the administration dialogs of its "Server" menu.
    CAppNotifyOptions notifyOptions(app);
    CFrameNotifications notifications(
        notifyOptions,
        [] { return ClientContext::Instance().CurrentUserName(); },
        [&host] { return host.Frame() ? host.Frame()->GetSafeHwnd() : HWND(0); });
    host.m_pNotifier = &notifications;
    CAdminDialogs adminDialogs([&host]() -> QWidget * { return host.Frame(); });
    host.m_pAdminDialogs = &adminDialogs;
    // The window goes first when main ends: it uses the two above until it is gone.
    struct FrameGoesFirst
    {
        CDunmereHost &host;
        ~FrameGoesFirst() { host.DestroyMainFrame(); }
    } frameGoesFirst{host};
    if (!app.InitInstance())
        return app.ExitInstance();

    // Scripted runs end the program this long after its main window shows.
    bool ok = false;
    const int quitAfterMs = qEnvironmentVariableIntValue("ORVANE_QUIT_AFTER_MS", &ok);
    // exit(), not quit(): quit() would offer the main window a close, which asks the user.
    if (ok && quitAfterMs >= 0)
        QTimer::singleShot(quitAfterMs, &qapp, [] { QCoreApplication::exit(0); });

    // Scripted runs (scripts/run --offscreen) take a picture of the main window once its inbox
    // shows the faxes the server pushes (at most 30 s later), and end.
    const QString screenshot = qEnvironmentVariable("ORVANE_SCREENSHOT");
    QTimer shooter;
    if (!screenshot.isEmpty()) {
        const int wanted = qEnvironmentVariableIntValue("ORVANE_SCREENSHOT_FAXES");
        const QDeadlineTimer deadline(30000);
        QObject::connect(&shooter, &QTimer::timeout, &qapp, [&, wanted, deadline] {
            CMainFrame *frame = host.Frame();
            const int rows = frame ? frame->Lists().Model(FaxListIds::IDC_LIST_RECV)->GetItemCount()
                                   : 0;
            if (frame && rows < wanted && !deadline.hasExpired())
                return;
            shooter.stop();
            const bool saved = frame && frame->grab().save(screenshot, "PNG");
            std::printf("SCREENSHOT %s inbox=%d\n", saved ? "saved" : "failed", rows);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        shooter.start(100);
    }

    qapp.exec();
    return app.ExitInstance();
}
