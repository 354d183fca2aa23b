// Pemrith: prints documents to the fax printer through their own programs and hands pictures
// to the viewer. Started by the client and by the file manager's "Send Fax" with a list file
// (or one document path) as its command line.

#include "printing/printthrough/PrintThrough.h"
#include "printing/printthrough/PrintThroughHost.h"
#include "printing/printthrough/ui/PemrithDlg.h"

#include "platform/base/DebugTrace.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/settings/PrivateProfile.h"
#include "platform/text/CodePage.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/widgets/WidgetProgram.h"

#include <QApplication>
#include <QStringList>

namespace {

constexpr char kUsage[]
    = "Usage: Pemrith LIST-FILE | DOCUMENT\n"
      "\n"
      "Makes one fax of documents: prints each to the Orvane fax printer through the program it\n"
      "belongs to, and hands pictures to the fax viewer. LIST-FILE names the documents, separated\n"
      "by \"|\" (the file manager's \"Send Fax\" action writes it).\n"
      "\n"
      "  --help      prints this and ends\n";

} // namespace

int main(int argc, char *argv[])
{
    return RunWidgetProgram(argc, argv, kUsage, [](QApplication &app) {
        DebugTrace("CPemrithApp::InitInstance()++\n");
        // A path split by a shell comes back whole.
        const QString commandLine = app.arguments().mid(1).join(u' ');
        if (commandLine.isEmpty())
            return 0;
        // The language the client keeps in the account's options.
        const std::optional<QString> language
            = ReadProfileValue(DataFolder() + QStringLiteral("UserSetting.ini"),
                               u"ProgramOptions",
                               u"UserLanguage");
        bool ok = false;
        const int lcid = language ? language->trimmed().toInt(&ok) : 0;
        if (ok && lcid > 0)
            SetUserLanguage(lcid);
        LoadAppStrings(InstallFolder(), QStringLiteral("Pemrith"), UserLanguage());

        CPrintThroughHost host;
        CPrintThrough core(host, InstallFolder());
        if (!core.Init(commandLine))
            return 0;
        CPemrithDlg dialog(core);
        dialog.OnInitDialog();
        dialog.exec();
        DebugTrace("CPemrithApp::InitInstance()--\r\n");
        return 0;
    });
}
