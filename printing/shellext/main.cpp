// Tavrek64: the "Send Fax" action of the file manager. The file manager starts it with the
// selected files as its arguments; it hands them to the print-through program in a list file.

#include "printing/shellext/OrvaneContextMenu.h"
#include "printing/shellext/ShellExtHost.h"

#include "platform/kernel/ProgramFolder.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Captions.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/widgets/WidgetProgram.h"

#include <QApplication>
#include <QStringList>

namespace {

constexpr char kUsage[] = "Usage: Tavrek64 FILE...\n"
                          "\n"
                          "The file manager's \"Send Fax\" action: hands the selected files to "
                          "Pemrith, which makes one\n"
                          "fax of them.\n"
                          "\n"
                          "  --help      prints this and ends\n";

} // namespace

int main(int argc, char *argv[])
{
    return RunWidgetProgram(argc, argv, kUsage, [](QApplication &app) {
        SetUserLanguage(SystemLanguage());
        LoadAppStrings(InstallFolder(), QStringLiteral("Tavrek64"), UserLanguage());

        CShellExtHost host;
        COrvaneContextMenu menu(host, InstallFolder());
        if (menu.Initialize(app.arguments().mid(1)) != S_OK)
            return 2;
        // The file manager offers the action by file type; the installation's list decides.
        if (!menu.IsSupport()) {
            MessageBox(0, LoadString(103), MessageCaption(), MB_OK | MB_ICONERROR);
            return 1;
        }
        const HRESULT result = menu.InvokeCommand(false, 0);
        if (result == S_OK)
            return 0;
        QString text;
        if (!menu.RefusedPath().isEmpty()) {
            text = LoadString(104).replace(QStringLiteral("%s"), menu.RefusedPath());
        } else if (result == E_FAIL) {
            text = QStringLiteral("%1 excute failed - %2!")
                       .arg(QString::fromLatin1(COrvaneContextMenu::PrintThroughProgram),
                            InstallFolder()
                                + QString::fromLatin1(COrvaneContextMenu::PrintThroughProgram));
        } else {
            text = LoadString(105);
        }
        MessageBox(0, text, QString(), MB_OK | MB_ICONERROR);
        return 1;
    });
}
