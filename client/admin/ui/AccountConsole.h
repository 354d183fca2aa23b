#pragma once

#include "client/admin/ui/AdminConsole.h"

// The account dialogs of the console (user accounts, server binding, change of the own
// password) over the client's receive connections: their further servers make the server
// list the account changes go to. Runs the dialog modally; IDOK or IDCANCEL.
int RunAccountCommand(AdminCommand command, QWidget *parent, IReceiveConnections &receivers);
