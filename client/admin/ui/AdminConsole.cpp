#include "AdminConsole.h"

#include "AccountConsole.h"
#include "PubSmtpDlg.h"
#include "ServerInfoDlg.h"
#include "SysUpgradeDlg.h"

#include "client/admin/AdminStrings.h"
#include "client/core/ClientContext.h"
#include "platform/messages/Messages.h"
#include "platform/ui/StringTable.h"

int RunAdminCommand(AdminCommand command, QWidget *parent, IReceiveConnections *receivers)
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
    case AdminCommand::UserAccounts:
    case AdminCommand::ServerBinding:
    case AdminCommand::ChangePassword:
        return receivers ? RunAccountCommand(command, parent, *receivers) : IDCANCEL;
    }
    return IDCANCEL;
}
