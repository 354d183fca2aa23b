#pragma once

class QWidget;

// The administration commands of the client's main frame.
enum class AdminCommand {
    ServerInfo,     // "Orvane Server Information"
    PublicSmtp,     // "Orvane Public SMTP Settings"
    SystemUpgrade,  // "Orvane Server System Upgrade"
    UserAccounts,   // "Orvane User Accounts"
    ServerBinding,  // "Orvane Servers Binding"
    ChangePassword, // "Change your password"
};

class IReceiveConnections;

// Runs the command's dialog modally over parent and returns its result (IDOK or IDCANCEL).
// While the client is offline it shows "This feature is unavailable in offline state." and
// opens nothing (IDCANCEL). receivers: the client's receive connections (the server list of
// the account dialogs, the connections the binding dialog starts and stops); without them
// those dialogs do not open.
int RunAdminCommand(AdminCommand command, QWidget *parent, IReceiveConnections *receivers = nullptr);
