#pragma once

#include "client/admin/AdminTransfers.h"

#include <functional>

class QWidget;

// The administration commands of the client's main frame.
enum class AdminCommand {
    ServerInfo,      // "Orvane Server Information"
    PublicSmtp,      // "Orvane Public SMTP Settings"
    SystemUpgrade,   // "Orvane Server System Upgrade"
    UserAccounts,    // "Orvane User Accounts"
    ServerBinding,   // "Orvane Servers Binding"
    ChangePassword,  // "Change your password"
    NetworkSettings, // "Network Settings"
    FaxSettings,     // "Fax Options"
    TimeSettings,    // "Datetime Settings"
    FaxHistory,      // "Fax History"
    SendQueue,       // "Sending Queue"
    AdvancedParams,  // "Advanced Variables"
    BackupRestore,   // "Backup/Restore" (opens offline too)
};

class IReceiveConnections;

// Runs the command's dialog modally over parent and returns its result (IDOK or IDCANCEL).
// While the client is offline it shows "This feature is unavailable in offline state." and
// opens nothing (IDCANCEL). receivers: the client's receive connections (the server list of
// the account dialogs, the connections the binding dialog starts and stops); without them
// those dialogs do not open.
int RunAdminCommand(AdminCommand command, QWidget *parent, IReceiveConnections *receivers = nullptr);

// The client's download dialog, which the console's dialogs fetch server files with; set by the
// client at start-up. Without it every download fails.
void SetAdminDownloader(std::function<IAdminTransfers::Result(const ServerDownload &)> download);
