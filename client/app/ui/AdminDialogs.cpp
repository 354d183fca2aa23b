/*
 * Turns a menu command id into an AdminCommand and hands it to RunAdminCommand, over the parent
 * window known at that moment.
 */
#include "AdminDialogs.h"

#include "client/admin/ui/AdminConsole.h"

CAdminDialogs::CAdminDialogs(std::function<QWidget *()> parent)
    : m_parent(std::move(parent))
{}

// True means that the id is listed here, not that the dialog achieved anything. For example, 32839
// runs SendQueue and returns true, while an unlisted id runs nothing and returns false.
bool CAdminDialogs::RunAdminDialog(UINT commandId)
{
    AdminCommand command;
    switch (commandId) {
    case 32829:
        command = AdminCommand::ServerInfo;
        break;
    case 32830:
        command = AdminCommand::PublicSmtp;
        break;
    case 1111:
        command = AdminCommand::SystemUpgrade;
        break;
    case 1109:
        command = AdminCommand::NetworkSettings;
        break;
    case 1089:
        command = AdminCommand::FaxSettings;
        break;
    case 1113:
        command = AdminCommand::TimeSettings;
        break;
    case 32847:
        command = AdminCommand::FaxHistory;
        break;
    case 32839:
        command = AdminCommand::SendQueue;
        break;
    case 32852:
        command = AdminCommand::AdvancedParams;
        break;
    case 32848:
        command = AdminCommand::BackupRestore;
        break;
    default:
        return false;
    }
    // The parent is asked for at each command because the main window may be made later than this
    // object.
    RunAdminCommand(command, m_parent ? m_parent() : nullptr);
    return true;
}
