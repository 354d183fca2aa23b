// orvane-demo-login: prepares a data folder for a client that logs in by itself.
//
//   orvane-demo-login FOLDER SERVER USER PASSWORD
//   orvane-demo-login FOLDER SERVER
//
// Makes FOLDER (owner-only, as the programs make a data folder) when it is missing and writes
// FOLDER/login.dat with the remembered login (the password in the stored form the
// client sends) and switches the automatic login on in the user's settings
// ($XDG_CONFIG_HOME). Without an account it remembers the server only, which the login dialog
// then shows. For scripts/run and trying the client; not part of the product.

#include "client/session/LoginHistory.h"
#include "client/session/LoginThread.h"
#include "client/session/ui/LoginDlg.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/settings/Registry.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 3) {
        std::fprintf(stderr, "usage: orvane-demo-login FOLDER SERVER [USER PASSWORD]\n");
        return 2;
    }
    const bool account = args.size() == 5;
    QString folder = args[1];
    if (!folder.endsWith(u'/'))
        folder += u'/';
    CLoginHistory history;
    if (account)
        history.Remember(args[2], args[3], CLoginThread::MD5String4(args[4]), true);
    else
        history.Remember(args[2], QString(), QString(), false);
    if (!MakeOwnerOnlyFolder(folder) || !history.Save(folder + QStringLiteral("login.dat"))) {
        std::fprintf(stderr, "orvane-demo-login: cannot write %slogin.dat\n", qPrintable(folder));
        return 1;
    }
    if (account
        && !RegWriteDword(RegistryHive::CurrentUser, CLoginDlg::SettingsKey(), u"AutoLogin", 1)) {
        std::fprintf(stderr, "orvane-demo-login: cannot switch the automatic login on\n");
        return 1;
    }
    return 0;
}
