#include "AdminConsole.h"

#include "FaxSettingDlg.h"
#include "NetworkSettingDlg.h"
#include "PubSmtpDlg.h"
#include "ServerInfoDlg.h"
#include "SysUpgradeDlg.h"
#include "TimeSettingDlg.h"

#include "client/admin/AdminStrings.h"
#include "client/core/ClientContext.h"
#include "platform/messages/Messages.h"
#include "platform/ui/StringTable.h"

int RunAdminCommand(AdminCommand command, QWidget *parent)
{
    if (ClientContext::Instance().Offline()) {
        MessageBox(0, LoadString(IDS_OFFLINE), LoadString(IDS_ADMIN_CAPTION), MB_OK);
        return IDCANCEL;
    }
    switch (command) {
    case AdminCommand::ServerInfo: {
        CServerInfoDlg dialog(parent);
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::PublicSmtp: {
        CPubSmtpDlg dialog(parent);
        // The settings load before the dialog shows; without them it does not open.
        if (!dialog.Load())
            return IDCANCEL;
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::SystemUpgrade: {
        CSysUpgradeDlg dialog(parent);
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::NetworkSettings: {
        // Hidden until the server's settings are in: meanwhile no second console dialog.
        static bool running = false;
        if (running)
            return IDCANCEL;
        running = true;
        CNetworkSettingDlg dialog(parent);
        const int result = dialog.Run();
        running = false;
        return result;
    }
    case AdminCommand::FaxSettings: {
        CFaxSettingDlg dialog(parent);
        // Line 1 loads before the dialog shows; without it the dialog does not open.
        if (!dialog.Load())
            return IDCANCEL;
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::TimeSettings: {
        CTimeSettingDlg dialog(parent);
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    }
    return IDCANCEL;
}
