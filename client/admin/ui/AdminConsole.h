#pragma once

class QWidget;

// The administration commands of the client's main frame.
enum class AdminCommand {
    ServerInfo,      // "Orvane Server Information"
    PublicSmtp,      // "Orvane Public SMTP Settings"
    SystemUpgrade,   // "Orvane Server System Upgrade"
    NetworkSettings, // "Network Settings"
    FaxSettings,     // "Fax Options"
    TimeSettings,    // "Datetime Settings"
};

// Runs the command's dialog modally over parent and returns its result (IDOK or IDCANCEL).
// While the client is offline it shows "This feature is unavailable in offline state." and
// opens nothing (IDCANCEL).
int RunAdminCommand(AdminCommand command, QWidget *parent);
