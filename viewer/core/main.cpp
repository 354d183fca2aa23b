// Lintrel: the viewer program. The command line is read whole (arguments joined with a blank):
// nothing, "/scan", a file with an optional " /<mode>", or an option dialog's word.

#include "viewer/core/LintrelApp.h"
#include "viewer/frame/ui/FrameUiHost.h"

#include "contacts/ContactsModule.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/ProgramUsage.h"
#include "platform/kernel/SessionBus.h"
#include "platform/ui/widgets/WidgetUi.h"
#include "signatures/VessikModule.h"

#include <QApplication>

#ifdef ORVANE_SCRIPTED_RUN
#include "tools/scripted/ViewerScript.h"
#endif

namespace {

constexpr char kUsage[]
    = "Usage: Lintrel [FILE [/view | /edit | /send | /fwd | /reply | /print] | /scan]\n"
      "\n"
      "The Orvane fax viewer: shows fax pages and pictures, and makes new faxes of them.\n"
      "\n"
      "  (nothing)   a new, empty fax\n"
      "  FILE        shows the file\n"
      "  FILE /edit  a new fax made of the file's pages (also /send)\n"
      "  FILE /fwd   forwards the fax\n"
      "  FILE /reply replies to the fax\n"
      "  FILE /print adds the pages to the fax being made of printed documents\n"
      "  /scan       a new fax filled from the scanner\n"
      "  --help      prints this and ends\n"
      "\n"
      "The viewer reads its pictures, templates and texts from its own folder, and writes to\n"
      "the data folder: $ORVANE_HOME when set, else its own folder when this account owns it,\n"
      "else $XDG_DATA_HOME/orvane (~/.local/share/orvane).\n";

} // namespace

int main(int argc, char *argv[])
{
    if (CProgramUsage::PrintWhenAsked(argc, argv, kUsage))
        return 0;
    CSessionBus::Settle();
    QApplication qapp(argc, argv);
    qapp.setQuitOnLastWindowClosed(false);
    InstallWidgetUi();

#ifdef ORVANE_SCRIPTED_RUN
    ViewerScript::AnswerMessageBoxes();
#endif

    const QString installFolder = InstallFolder();
    const QString programFolder = DataFolder();
    // The recipient picker and the signature library use the viewer's two folders, as the
    // client does: the data folder (ORVANE_HOME included) and the install folder.
    SetModuleFolder(programFolder);
    SetModuleInstallFolder(installFolder);
    SetVessikModuleFolder(programFolder);
    SetVessikInstallFolder(installFolder);
    CFrameUiHost host(installFolder, programFolder);
    CLintrelApp app(host, installFolder, programFolder, qapp.arguments().mid(1).join(u' '));
    if (!app.InitInstance()) {
        host.DestroyFrame();
        return app.ExitInstance();
    }

#ifdef ORVANE_SCRIPTED_RUN
    ViewerScript::QuitWhenAsked();
    ViewerScript::ReportShownPage(host);
#endif

    qapp.exec();
    host.DestroyFrame();
    return app.ExitInstance();
}
