/*
 * Declares a dialog that is itself the view of its CAdvParam: the logic calls the overrides here,
 * and the dialog forwards its button clicks to the logic.
 */
#pragma once

#include "client/admin/AdvParam.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class QPlainTextEdit;

// "Advanced Variables Settings": the server's file of advanced variables as plain text.
class CAdvParamDlg : public CAdminDialogBase, public IAdvParamView
{
public:
    CAdvParamDlg(QWidget *parent,
                 IAdminTransfers &transfers,
                 QString programFolder,
                 std::function<bool()> offline,
                 AdminTimings timings = AdminTimings());
    ~CAdvParamDlg() override;

    CAdvParam &Logic() { return *m_logic; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void SetText(const QString &text) override;
    QString GetText() const override;

private:
    // Set on the constructor's last steps and kept until destruction; Logic() dereferences it
    // without a check.
    std::unique_ptr<CAdvParam> m_logic;
    // A child widget that Qt deletes in the base destructor, after m_logic has gone.
    QPlainTextEdit *m_editor = nullptr;
};
