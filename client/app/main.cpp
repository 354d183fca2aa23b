// Dunmere: the client program. The command line is read whole: a viewer's window handle,
// "restart", "/odbc" or nothing; the launcher's show command comes in ORVANE_SHOWCMD.

#include "client/app/ClientCommandLine.h"
#include "client/app/ClientSession.h"
#include "client/app/DunmereApp.h"
#include "client/app/PrinterWatcher.h"
#include "client/app/ui/DunmereHost.h"

#include "platform/kernel/ProgramFolder.h"
#include "platform/ui/widgets/WidgetUi.h"

#include <QApplication>
#include <QTimer>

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
    CDunmereApp app(host,
                    session,
                    printer,
                    programFolder,
                    qapp.arguments().mid(1).join(u' '),
                    showCmd);
    if (!app.InitInstance())
        return app.ExitInstance();

    // Scripted runs end the program this long after its main window shows.
    bool ok = false;
    const int quitAfterMs = qEnvironmentVariableIntValue("ORVANE_QUIT_AFTER_MS", &ok);
    if (ok && quitAfterMs >= 0)
        QTimer::singleShot(quitAfterMs, &qapp, &QApplication::quit);

    qapp.exec();
    return app.ExitInstance();
}
