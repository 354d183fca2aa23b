#pragma once

#include "client/admin/ChangePwd.h"
#include "client/admin/ClientLogin.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class QLineEdit;

// "Change your password": the current password and the new one twice; OK sends the new one
// to every server of the client's server list.
class CChangePwdDlg : public CAdminDialogBase, public IChangePwdView
{
public:
    // login: null for the client's logged-in account. factory: null for the client's command
    // connections.
    CChangePwdDlg(std::function<QStringList()> further,
                  QWidget *parent = nullptr,
                  ICurrentLogin *login = nullptr,
                  CServerLoop::Factory factory = nullptr,
                  AdminTimings timings = AdminTimings());

    CChangePwd &Logic() { return *m_logic; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    ChangePwdFields GetFields() const override;
    void SetFields(const ChangePwdFields &fields) override;

private:
    CClientLogin m_clientLogin;
    std::unique_ptr<CChangePwd> m_logic;
    QLineEdit *m_current = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_repeat = nullptr;
};
