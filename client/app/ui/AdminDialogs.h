#pragma once

#include "client/app/AdminDialogFactory.h"

#include <functional>

class QWidget;

// The administration dialogs that are built, opened from the main window's "Server" menu.
class CAdminDialogs : public IAdminDialogFactory
{
public:
    // parent: the main window the dialogs open over (null until it exists).
    explicit CAdminDialogs(std::function<QWidget *()> parent);
    bool RunAdminDialog(UINT commandId) override;

private:
    std::function<QWidget *()> m_parent;
};
