#pragma once

#include "client/admin/PubSmtp.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class QLineEdit;

// "Orvane Public SMTP Settings": the mail server, account, password and sender address the
// server forwards faxes with. It loads the settings when it is first shown (Load) and closes
// when they cannot be read.
class CPubSmtpDlg : public CAdminDialogBase, public IPubSmtpView
{
public:
    explicit CPubSmtpDlg(QWidget *parent = nullptr,
                         std::unique_ptr<ICommandConnection> connection = nullptr,
                         AdminTimings timings = AdminTimings());
    ~CPubSmtpDlg() override;

    // The load; done once, from the first show unless called before.
    bool Load();
    CPubSmtp &Logic() { return *m_logic; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void SetFields(const PubSmtpFields &fields) override;
    PubSmtpFields GetFields() const override;
    void SetLimits(int limitA, int limitB) override;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<ICommandConnection> m_connection;
    std::unique_ptr<CPubSmtp> m_logic;
    bool m_loaded = false;
    QLineEdit *m_server = nullptr;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_from = nullptr;
};
