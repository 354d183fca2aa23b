#pragma once

#include "client/admin/ServerBinding.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class CReportCtrl;
class QLineEdit;

// "Orvane Servers Binding": the servers bound to the one logged in to, with their identifiers
// and connection states; bindings added and removed. Resizable: the list takes the room, the
// address row and "Refresh" stay at the bottom.
class CServerBindingDlg : public CAdminDialogBase, public IServerBindingView
{
public:
    // connection: null for the command connection of the current login.
    CServerBindingDlg(IReceiveConnections &receivers,
                      QWidget *parent = nullptr,
                      std::unique_ptr<ICommandConnection> connection = nullptr,
                      AdminTimings timings = AdminTimings());
    ~CServerBindingDlg() override;

    CServerBinding &Logic() { return *m_logic; }
    CReportCtrl *List() const { return m_list; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void ShowRows(const QList<BindRow> &rows) override;
    int SelectedRow() const override;
    QString AddressText() const override;

    void done(int result) override;

protected:
    void OnTimerTick(UINT_PTR id) override;
    bool OnPosted(MSG &msg) override;

private:
    std::unique_ptr<ICommandConnection> m_connection;
    std::unique_ptr<CServerBinding> m_logic;
    CReportCtrl *m_list = nullptr;
    QLineEdit *m_address = nullptr;
};
