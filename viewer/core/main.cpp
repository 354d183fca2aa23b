// Lintrel: the viewer program. The command line is read whole (arguments joined with a blank):
// nothing, "/scan", a file with an optional " /<mode>", or an option dialog's word.

#include "viewer/core/LintrelApp.h"
#include "viewer/frame/ui/FrameUiHost.h"

#include "contacts/ContactsModule.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/ui/widgets/WidgetUi.h"
#include "signatures/VessikModule.h"

#include <QApplication>

#ifdef ORVANE_SCRIPTED_RUN
#include "tools/scripted/ViewerScript.h"
#endif

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    qapp.setQuitOnLastWindowClosed(false);
    InstallWidgetUi();

#ifdef ORVANE_SCRIPTED_RUN
    ViewerScript::AnswerMessageBoxes();
#endif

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

#ifdef ORVANE_SCRIPTED_RUN
    ViewerScript::QuitWhenAsked();
#endif

    qapp.exec();
    host.DestroyFrame();
    return app.ExitInstance();
}
