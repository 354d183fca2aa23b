// Lintrel: the viewer program. The command line is read whole (arguments joined with a blank):
// nothing, "/scan", a file with an optional " /<mode>", or an option dialog's word.

#include "viewer/core/LintrelApp.h"
#include "viewer/frame/ui/FrameUiHost.h"

#include "contacts/ContactsModule.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/widgets/WidgetUi.h"
#include "signatures/VessikModule.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    qapp.setQuitOnLastWindowClosed(false);
    InstallWidgetUi();

    // Scripted runs: every message box is answered with this value (IDYES 6, IDNO 7), and the
    // program ends this long after its main window shows.
    bool scripted = false;
    const int answer = qEnvironmentVariableIntValue("ORVANE_TEST_ANSWER", &scripted);
    if (scripted)
        SetMessageBoxHandler(
            [answer](HWND, const QString &, const QString &, UINT) { return answer; });

    const QString programFolder = DefaultProgramFolder();
    // The recipient picker and the signature library use the viewer's program folder
    // (ORVANE_HOME included), as the client does, not the folder their libraries lie in.
    SetModuleFolder(programFolder);
    SetVessikModuleFolder(programFolder);
    CFrameUiHost host(programFolder);
    CLintrelApp app(host, programFolder, qapp.arguments().mid(1).join(u' '));
    if (!app.InitInstance()) {
        host.DestroyFrame();
        return app.ExitInstance();
    }

    bool ok = false;
    const int quitAfterMs = qEnvironmentVariableIntValue("ORVANE_QUIT_AFTER_MS", &ok);
    if (ok && quitAfterMs >= 0)
        QTimer::singleShot(quitAfterMs, &qapp, &QApplication::quit);

    qapp.exec();
    host.DestroyFrame();
    return app.ExitInstance();
}
