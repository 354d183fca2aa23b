#pragma once

#include "platform/base/WinTypes.h"

// Opens the administration dialogs of the main window's "Server" menu, by command id (1109
// network settings, 1111 upgrade, 1112 user accounts, 1113 date and time, 1089 fax options,
// 32829 server information, 32851 binding, 32830 SMTP, 32839 send queue, 32847 history,
// 32848 backup, 32852 advanced variables). Each runs modally; false when there is no dialog
// for the command.
class IAdminDialogFactory
{
public:
    virtual ~IAdminDialogFactory() = default;
    virtual bool RunAdminDialog(UINT commandId) = 0;
};

// Until the administration dialogs are built in: none.
class CNoAdminDialogs : public IAdminDialogFactory
{
public:
    bool RunAdminDialog(UINT) override { return false; }
};
