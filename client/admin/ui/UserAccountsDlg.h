#pragma once

#include "client/admin/ClientLogin.h"
#include "client/admin/UserAccounts.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

// "Orvane User Accounts": the server's accounts, one account's extension, permissions and
// fax-to-mail forwarding; accounts added, changed and deleted on every server of the client's
// server list.
class CUserAccountsDlg : public CAdminDialogBase, public IUserAccountsView
{
public:
    // further: the further servers' addresses. connection: null for the command connection
    // of the current login; login: null for the client's account; factory: null for the
    // client's per-server command connections.
    CUserAccountsDlg(std::function<QStringList()> further,
                     QWidget *parent = nullptr,
                     std::unique_ptr<ICommandConnection> connection = nullptr,
                     ICurrentLogin *login = nullptr,
                     CServerLoop::Factory factory = nullptr,
                     AdminTimings timings = AdminTimings());
    ~CUserAccountsDlg() override;

    CUserAccounts &Logic() { return *m_logic; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void SetFields(const UserAccountFields &fields) override;
    UserAccountFields GetFields() const override;
    void ShowNames(const QStringList &names, int selected) override;
    void SetLimits(int limitA, int limitB, int limitC) override;
    void SetReadOnly(int id, bool readOnly) override;
    void SetControlText(int id, const QString &text) override;
    void FocusControl(int id) override;
    void ShowSynchronizing(bool show) override;

    void done(int result) override;

protected:
    bool OnPosted(MSG &msg) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *Edit(int id) const;
    // The edit's limit for typing; a longer text that came from the server stays whole, so
    // that Apply sends it back as it was.
    void ApplyLimit(int id);

    std::unique_ptr<ICommandConnection> m_connection;
    CClientLogin m_clientLogin;
    std::unique_ptr<CUserAccounts> m_logic;
    QListWidget *m_list = nullptr;
    std::map<int, QLineEdit *> m_edits;
    std::map<int, QCheckBox *> m_checks; // by permission bit value
    std::map<int, int> m_limits;         // limits A, B and C by edit
    QComboBox *m_forward = nullptr;
    QRadioButton *m_public = nullptr;
    QRadioButton *m_private = nullptr;
    QLabel *m_sync = nullptr;
    // Set while the list is filled from the logic: no selection notice then.
    bool m_filling = false;
};
