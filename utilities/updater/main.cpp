// Hollit: checks for a newer client, downloads and verifies it, and starts its package.
// Started by the client with the update query as its only argument.

#include "utilities/updater/HollitApp.h"
#include "utilities/updater/ui/HollitDlg.h"

#include "platform/kernel/ProgramFolder.h"
#include "platform/text/CodePage.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/widgets/WidgetProgram.h"

#include <QApplication>
#include <QStringList>

namespace {

constexpr char kUsage[]
    = "Usage: Hollit QUERY\n"
      "\n"
      "Checks for a newer Orvane client, downloads and verifies it and starts its package. The\n"
      "client starts it with its update query.\n"
      "\n"
      "  --help      prints this and ends\n";

} // namespace

int main(int argc, char *argv[])
{
    return RunWidgetProgram(argc, argv, kUsage, [](QApplication &app) {
        // The window starts hidden and the question box may be the only window for a while.
        app.setQuitOnLastWindowClosed(false);

        // What Hollit only reads, and what tells a packaged installation from the user's copy.
        const QString installFolder = InstallFolder();
        CHollitApp hollit;
        hollit.m_programFolder = DataFolder();
        // The window speaks the language of the user's session.
        SetUserLanguage(SystemLanguage());
        LoadAppStrings(installFolder, QStringLiteral("Hollit"), UserLanguage());
        if (!hollit.ClaimInstance([] { QApplication::beep(); }))
            return 0;
        const QStringList args = app.arguments();
        hollit.m_query = args.size() > 1 ? args.mid(1).join(u' ') : QString();

        CHollitDlg dialog(installFolder, hollit.m_programFolder, hollit.m_query);
        QObject::connect(&dialog, &QDialog::finished, &app, &QApplication::quit);
        if (!dialog.Start())
            return 1;
        return app.exec();
    });
}
