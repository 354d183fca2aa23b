#pragma once

#include "client/admin/AdminTransfers.h"

#include <functional>

class QWidget;

// The administration commands of the client's main frame.
enum class AdminCommand {
    ServerInfo,      // "Orvane Server Information"
    PublicSmtp,      // "Orvane Public SMTP Settings"
    SystemUpgrade,   // "Orvane Server System Upgrade"
    NetworkSettings, // "Network Settings"
    FaxSettings,     // "Fax Options"
    TimeSettings,    // "Datetime Settings"
    FaxHistory,      // "Fax History"
    SendQueue,       // "Sending Queue"
    AdvancedParams,  // "Advanced Variables"
    BackupRestore,   // "Backup/Restore" (opens offline too)
};

// Runs the command's dialog modally over parent and returns its result (IDOK or IDCANCEL).
// While the client is offline it shows "This feature is unavailable in offline state." and
// opens nothing (IDCANCEL).
int RunAdminCommand(AdminCommand command, QWidget *parent);

// The client's download dialog, which the console's dialogs fetch server files with; set by the
// client at start-up. Without it every download fails.
void SetAdminDownloader(std::function<IAdminTransfers::Result(const ServerDownload &)> download);
