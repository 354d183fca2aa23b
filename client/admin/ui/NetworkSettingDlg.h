#pragma once

#include "client/admin/NetworkSetting.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// "Server network settings": the server's addresses, mask, gateway, DNS and DHCP use. It stays
// hidden until the server's settings have arrived (Run).
class CNetworkSettingDlg : public CAdminDialogBase, public INetworkSettingView
{
public:
    // connect: null for connections to the current login's server (or the given address).
    explicit CNetworkSettingDlg(QWidget *parent = nullptr,
                                CommandConnectionFactory connect = nullptr,
                                AdminTimings timings = AdminTimings());
    ~CNetworkSettingDlg() override;

    // Asks for the settings and runs the dialog modally, shown once they are in; IDOK or
    // IDCANCEL.
    int Run();
    // Asks for the settings; the dialog shows itself once they are in.
    void Start();
    CNetworkSetting &Logic() { return *m_logic; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void SetAddress(Address which, const Ipv4Octets &octets) override;
    Ipv4Octets GetAddress(Address which) const override;
    void SetMode(int mode) override;
    int GetMode() const override;
    bool GetVerify() const override;
    void SetMac(const QString &mac) override;
    void SetInternetStatus(const QString &text) override;
    void ShowSyncLabel(bool show) override;
    void ShowDialog(bool show) override;
    void FocusMainAddress() override;

    void done(int result) override;

protected:
    void OnTimerTick(UINT_PTR id) override;
    bool OnPosted(MSG &msg) override;

private:
    std::unique_ptr<CNetworkSetting> m_logic;
    QLineEdit *m_addresses[AddressCount] = {};
    QRadioButton *m_manual = nullptr;
    QRadioButton *m_dhcp = nullptr;
    QCheckBox *m_verify = nullptr;
    QLineEdit *m_mac = nullptr;
    QLabel *m_internet = nullptr;
    QLabel *m_sync = nullptr;
    bool m_destroyed = false;
};
