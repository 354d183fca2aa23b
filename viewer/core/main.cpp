// Lintrel: the viewer program. The command line is read whole (arguments joined with a blank):
// nothing, "/scan", a file with an optional " /<mode>", or an option dialog's word.

#include "viewer/core/ScanSourceSearch.h"
#include "viewer/frame/ui/LintrelProgram.h"

#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/QuickEnd.h"
#include "platform/ui/widgets/WidgetProgram.h"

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
    const int code = RunWidgetProgram(argc, argv, kUsage, [](QApplication &qapp) {
        qapp.setQuitOnLastWindowClosed(false);

#ifdef ORVANE_SCRIPTED_RUN
        ViewerScript::AnswerMessageBoxes();
        ViewerScript::CloseDialogWhenAsked();
#endif

        CLintrelProgram viewer(InstallFolder(), DataFolder(), qapp.arguments().mid(1).join(u' '));
        if (!viewer.Start())
            return viewer.End();

#ifdef ORVANE_SCRIPTED_RUN
        ViewerScript::QuitWhenAsked();
        ViewerScript::ReportShownPage(viewer.Host());
#endif

        qapp.exec();
        return viewer.End();
    });
    // The scan settings leave a search for the scanners' sources that a scanner never answered
    // still in SANE's code. The normal end of the process would destroy what that code may
    // reach as it goes on: past a short wait the process ends as it stands, with only its
    // quick-exit handlers run (the message endpoint removes its socket and lock file).
    if (!CScanSourceSearch::ListingsEnded(CScanSourceSearch::kEndWaitMs))
        EndProcessNow(code);
    return code;
}
