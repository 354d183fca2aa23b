#pragma once

#include "client/admin/ServerInfo.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class QLabel;
class QLineEdit;

// "Orvane Server Information": the server's identity, versions, storage and line states,
// refreshed once a second while it is open.
class CServerInfoDlg : public CAdminDialogBase, public IServerInfoView
{
public:
    // connection: null for the command connection of the current login.
    explicit CServerInfoDlg(QWidget *parent = nullptr,
                            std::unique_ptr<ICommandConnection> connection = nullptr,
                            AdminTimings timings = AdminTimings());
    ~CServerInfoDlg() override;

    // The object names of the value labels, row by row.
    static constexpr const char *kValueNames[9] = {"HWVER",
                                                   "BIOSVER",
                                                   "MDM_VER",
                                                   "OSVER",
                                                   "SWVER",
                                                   "BUILD_TIME",
                                                   "CID_TYPE",
                                                   "LINE_STAT",
                                                   "SPACE"};

    CServerInfo &Logic() { return *m_logic; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void ShowInfo(const ServerInfoFields &fields) override;

    void done(int result) override;

protected:
    void OnTimerTick(UINT_PTR id) override;

private:
    std::unique_ptr<ICommandConnection> m_connection;
    std::unique_ptr<CServerInfo> m_logic;
    QLineEdit *m_svrId = nullptr;
    QLabel *m_values[9] = {};
};
