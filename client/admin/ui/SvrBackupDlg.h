/*
 * Declares a dialog that is the view of the CSvrBackup logic it owns, telling it through IsTicked
 * which groups to handle.
 */
#pragma once

#include "client/admin/SvrBackup.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class QCheckBox;

// "Server backup/restore": chosen groups of the server's configuration saved to and restored
// from "SvrBackup/" of the program folder.
class CSvrBackupDlg : public CAdminDialogBase, public ISvrBackupView
{
public:
    // Only the timings have a default; the caller supplies everything else, and the dialog puts
    // nothing in place of an empty argument.
    CSvrBackupDlg(QWidget *parent,
                  IAdminTransfers &transfers,
                  CommandConnectionFactory connect,
                  QString programFolder,
                  std::function<bool()> offline,
                  AdminTimings timings = AdminTimings());
    ~CSvrBackupDlg() override;

    CSvrBackup &Logic() { return *m_logic; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    bool IsTicked(Option option) const override;

private:
    std::unique_ptr<CSvrBackup> m_logic;
    // Indexed by Option; the boxes belong to their Qt parent.
    QCheckBox *m_options[OptionCount] = {};
};
