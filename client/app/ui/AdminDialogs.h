#pragma once

#include "client/app/AdminDialogFactory.h"

#include <functional>

class IReceiveConnections;
class QWidget;

// The administration dialogs that are built, opened from the main window's "Server" menu.
class CAdminDialogs : public IAdminDialogFactory
{
public:
    // parent: the main window the dialogs open over (null until it exists). receivers: the
    // client's receive connections, for the account and binding dialogs.
    explicit CAdminDialogs(std::function<QWidget *()> parent,
                           IReceiveConnections *receivers = nullptr);
    bool RunAdminDialog(UINT commandId) override;

private:
    std::function<QWidget *()> m_parent;
    IReceiveConnections *m_receivers;
};
