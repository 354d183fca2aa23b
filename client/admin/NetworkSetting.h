#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/AdminTimer.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

// An IPv4 address as the dialog's four-octet fields hold it.
using Ipv4Octets = std::array<int, 4>;

class INetworkSettingView : public IAdminView
{
public:
    // The six address fields in their order on the dialog (ids = object names).
    enum Address { Main, Ip2, Ip3, Mask, Gateway, Dns, AddressCount };
    static constexpr int kAddressIds[AddressCount] = {1041, 1042, 1043, 1044, 1045, 1047};
    static constexpr int kManual = 1048; // "Manually specify"
    static constexpr int kDhcp = 1049;   // "Assigned by DHCP"
    static constexpr int kVerify = 1050; // "Undo the change if the client can't connect ..."
    static constexpr int kApply = 1046;

    virtual void SetAddress(Address which, const Ipv4Octets &octets) = 0;
    virtual Ipv4Octets GetAddress(Address which) const = 0;
    // 0 "Manually specify", 1 "Assigned by DHCP".
    virtual void SetMode(int mode) = 0;
    virtual int GetMode() const = 0;
    virtual bool GetVerify() const = 0;
    virtual void SetMac(const QString &mac) = 0;
    virtual void SetInternetStatus(const QString &text) = 0;
    // The "Synchronizing, Please wait ......" label.
    virtual void ShowSyncLabel(bool show) = 0;
    // The dialog stays hidden until the settings have arrived.
    virtual void ShowDialog(bool show) = 0;
    virtual void FocusMainAddress() = 0;
};

// The server network settings dialog's logic. Each request goes out on a connection of its
// own that closes after its reply; the replies come back as posted messages (OnMessage):
// 0x6C0 the settings, 0x6BE the change, 0x6BF the confirmation, 0x6BD a connection that ended
// unanswered. A change with "Undo the change ..." set is confirmed on the new main address
// after the server's VERIFY_WAIT (at least AdminTimings::networkVerifyMinMs, 6 s), timed by a window timer so the dialog stays
// responsive; without that confirmation the server goes back to its old settings.
class CNetworkSetting
{
public:
    enum Kind { None = 0, Reading = 1, Changing = 2, Confirming = 3 };
    static constexpr UINT_PTR kVerifyTimerId = 889;

    // setServerAddress: makes an address the client's current server (the default sets the
    // client context's).
    CNetworkSetting(INetworkSettingView &view,
                    CommandConnectionFactory connect,
                    IAdminMessageSink &boxes,
                    IAdminTimer &timer,
                    AdminTimings timings = AdminTimings(),
                    std::function<QString()> currentServer = nullptr,
                    std::function<void(const QString &)> setServerAddress = nullptr);

    void OnInitDialog();
    bool OnMessage(MSG &msg);
    void OnTimer(UINT_PTR id);
    void OnModeChosen(int mode);
    void OnVerifyToggled();
    void OnApply();
    void OnDestroy();

    Kind CurrentKind() const { return m_kind; }
    QString RememberedMainAddress() const { return m_mainAddress; }

    // "a.b.c.d" split at "." into at most four numbers; missing or empty parts are 0.
    static Ipv4Octets ParseAddress(const QString &text);
    static QString FormatAddress(const Ipv4Octets &octets);
    // The new main address as the client reaches it: the current address's port stays.
    static QString AddressWithPort(const QString &ip, const QString &current);

private:
    bool Start(const QString &serverAddr, const QString &request);
    void SettingsArrived(const QString &reply);
    void ChangeAnswered(bool ok, int verifyWaitMs);
    void Applied();
    void EnableFive(bool enable);

    INetworkSettingView &m_view;
    CommandConnectionFactory m_connect;
    IAdminTimer &m_timer;
    CAdminFrame m_frame;
    std::function<QString()> m_currentServer;
    std::function<void(const QString &)> m_setServerAddress;
    std::unique_ptr<ICommandConnection> m_connection;
    Kind m_kind = None;
    QString m_mainAddress;
    bool m_closed = false;
};
