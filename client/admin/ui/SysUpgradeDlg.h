#pragma once

#include "client/admin/SysUpgrade.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;

// "Orvane Server System Upgrade": unpacks an update package, uploads its image on the
// administration connection, and can restart the server.
class CSysUpgradeDlg : public CAdminDialogBase, public ISysUpgradeView
{
public:
    // services: the program and temporary folders, the offline flag, the connections; left
    // empty, those of the running client.
    explicit CSysUpgradeDlg(QWidget *parent = nullptr,
                            SysUpgradeServices services = SysUpgradeServices(),
                            AdminTimings timings = AdminTimings());
    ~CSysUpgradeDlg() override;

    CSysUpgrade &Logic() { return *m_logic; }
    int Progress() const;
    QString Label() const;

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    QString PathText() const override;
    void SetPathText(const QString &path) override;
    void SetLabel(const QString &text) override;
    void SetProgress(int percent) override;
    QString BrowseImage(const QString &folder) override;

    void done(int result) override;

protected:
    bool OnPosted(MSG &msg) override { return m_logic->OnMessage(msg); }

private:
    std::unique_ptr<CSysUpgrade> m_logic;
    QLineEdit *m_path = nullptr;
    QLabel *m_label = nullptr;
    QProgressBar *m_bar = nullptr;
};
