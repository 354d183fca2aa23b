/*
 * Builds one of three account dialogs and runs it modally. Two of them get a callable that reads
 * the further servers' addresses afresh at each call; the binding dialog gets the receive
 * connections themselves.
 */
#include "AccountConsole.h"

#include "ChangePwdDlg.h"
#include "ServerBindingDlg.h"
#include "UserAccountsDlg.h"

namespace {

QStringList FurtherAddresses(const IReceiveConnections &receivers)
{
    QStringList addresses;
    for (const IReceiveConnections::State &s : receivers.Further())
        addresses.append(s.address);
    return addresses;
}

} // namespace

int RunAccountCommand(AdminCommand command, QWidget *parent, IReceiveConnections &receivers)
{
    // Holds receivers by reference, which is enough because the dialog ends before this function
    // returns.
    const auto further = [&receivers] { return FurtherAddresses(receivers); };
    std::unique_ptr<QDialog> dialog;
    if (command == AdminCommand::UserAccounts)
        dialog = std::make_unique<CUserAccountsDlg>(further, parent);
    else if (command == AdminCommand::ServerBinding)
        dialog = std::make_unique<CServerBindingDlg>(receivers, parent);
    else
        dialog = std::make_unique<CChangePwdDlg>(further, parent);
    return dialog->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
