/*
 * Reads, changes and confirms a server's network settings from a dialog that gets its answers as
 * posted messages. Start sends each request on a fresh connection, and OnMessage handles the
 * outcome later. m_kind tells which request is pending, so that a connection ending without an
 * answer gets the matching text. A change runs from OnApply to ChangeAnswered and, with
 * verification set, through a timer to a second request at the new address. Applied then makes
 * that address the client's current server.
 */
#include "NetworkSetting.h"

#include "client/admin/AdminStrings.h"
#include "client/core/ClientContext.h"
#include "client/session/CmdRequests.h"
#include "client/session/LoginThread.h"
#include "client/session/SendCmdThread.h"
#include "platform/text/CrtInt.h"
#include "platform/ui/StringTable.h"

#include <algorithm>

namespace {

// The main address is left out: under DHCP it stays editable while verification is on, because the
// confirming request goes there.
constexpr INetworkSettingView::Address kFive[] = {INetworkSettingView::Ip2,
                                                  INetworkSettingView::Ip3,
                                                  INetworkSettingView::Mask,
                                                  INetworkSettingView::Gateway,
                                                  INetworkSettingView::Dns};

// Indexed by the Address enum, so the tags must keep its order.
const char *const kReplyTags[INetworkSettingView::AddressCount]
    = {"IP", "IP2", "IP3", "SUBNETMASK", "GATEWAY", "DNS"};

} // namespace

// The two functions may be left empty; the client context then supplies and receives the current
// server address.
CNetworkSetting::CNetworkSetting(INetworkSettingView &view,
                                 CommandConnectionFactory connect,
                                 IAdminMessageSink &boxes,
                                 IAdminTimer &timer,
                                 AdminTimings timings,
                                 std::function<QString()> currentServer,
                                 std::function<void(const QString &)> setServerAddress)
    : m_view(view)
    , m_connect(std::move(connect))
    , m_timer(timer)
    , m_frame(view, boxes, timings)
    , m_currentServer(std::move(currentServer))
    , m_setServerAddress(std::move(setServerAddress))
{
    if (!m_currentServer)
        m_currentServer = [] { return ClientContext::Instance().CurrentServerAddress(); };
    if (!m_setServerAddress) {
        m_setServerAddress = [](const QString &address) {
            ClientContext::Instance().SetCurrentServerAddress(address);
        };
    }
}

// Gives four octets from 0 to 255 whatever the text holds: "1.2.300" becomes 1, 2, 255 and 0, and
// a fifth part is ignored.
Ipv4Octets CNetworkSetting::ParseAddress(const QString &text)
{
    Ipv4Octets octets{0, 0, 0, 0};
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        octets[i] = std::clamp(CrtAtoI(parts[i]), 0, 255);
    return octets;
}

QString CNetworkSetting::FormatAddress(const Ipv4Octets &o)
{
    return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

// With current as "host:8080" the result is ip followed by ":8080". A current address that
// resolves as remote, has no colon or starts with one adds nothing.
QString CNetworkSetting::AddressWithPort(const QString &ip, const QString &current)
{
    const CLoginThread::Target target = CLoginThread::ResolveServerAddress(current, 0);
    const qsizetype colon = current.indexOf(QLatin1Char(':'));
    if (target.remote || colon <= 0)
        return ip;
    return ip + current.mid(colon);
}

// A connection of its own for each request; the one before it has answered (or ended) and
// goes now, within the closing bound.
bool CNetworkSetting::Start(const QString &serverAddr, const QString &request)
{
    // Stopped here because the assignment below destroys the old connection.
    if (m_connection)
        m_connection->Stop(m_frame.Timings().stopBoundMs);
    m_connection = m_connect(serverAddr);
    // The owner has to be set before sending, since the reply is posted to it.
    m_connection->SetOwner(m_view.Handle());
    m_connection->SetKeepConnect(false);
    if (m_connection->SendCmd(request))
        return true;
    // A connection that could not send is dropped, so OnDestroy finds nothing left to close.
    m_connection->Stop(m_frame.Timings().stopBoundMs);
    m_connection.reset();
    return false;
}

void CNetworkSetting::OnInitDialog()
{
    // Set before Start, so that whatever comes back finds the pending request named.
    m_kind = Reading;
    if (Start(QString(), CmdRequest(QStringLiteral("GET_NETWORK_SETTING")))) {
        m_view.ShowDialog(false);
        return;
    }
    // No connection, so no answer will ever come: a dialog kept hidden would hold the client
    // in its modal loop for good. Say so and show it.
    m_frame.Box(IDS_NET_GET_FAILED, MB_ICONERROR);
    m_kind = None;
    m_view.ShowDialog(true);
}

void CNetworkSetting::SettingsArrived(const QString &reply)
{
    const auto value = [&reply](const char *tag) {
        return CLoginThread::GetValue(reply, QLatin1String(tag));
    };
    for (int i = 0; i < INetworkSettingView::AddressCount; ++i) {
        const auto which = INetworkSettingView::Address(i);
        m_view.SetAddress(which, ParseAddress(value(kReplyTags[i])));
    }
    m_view.SetInternetStatus(LoadString(value("INTERNET") == QLatin1String("connect")
                                            ? IDS_INTERNET_CONNECTED
                                            : IDS_INTERNET_NOT_CONNECTED));
    m_view.SetMac(value("MAC"));
    const QString dhcp = value("DHCPENABLE");
    // "enable" selects DHCP and locks the five fields. An empty value takes the DHCP choice away,
    // and other values leave the mode as it stands.
    if (dhcp == QLatin1String("enable")) {
        m_view.SetMode(1);
        EnableFive(false);
    } else if (dhcp.isEmpty()) {
        m_view.EnableControl(INetworkSettingView::kDhcp, false);
    }
    m_view.ShowSyncLabel(false);
    m_view.ShowDialog(true);
}

bool CNetworkSetting::OnMessage(MSG &msg)
{
    // Messages still queued when the dialog closed are left unhandled, as the view is no longer to
    // be touched.
    if (m_closed)
        return false;
    switch (msg.message) {
    case WM_CMD_NETWORK_DATA: {
        // The reply text is owned here from now on and freed when this case ends, also when wParam
        // reports a failure.
        const std::unique_ptr<QString> reply = msg.payload.Take<QString>();
        if (msg.wParam != 0 && reply) {
            SettingsArrived(*reply);
        } else {
            m_frame.Box(IDS_NET_GET_FAILED, MB_ICONERROR);
            m_view.ShowDialog(true);
        }
        m_kind = None;
        return true;
    }
    case WM_CMD_NETWORK_SET:
        ChangeAnswered(msg.wParam != 0, int(msg.lParam));
        return true;
    case WM_CMD_NETWORK_VERIFIED:
        // Apply has been disabled since OnApply and comes back with either outcome.
        m_view.EnableControl(INetworkSettingView::kApply, true);
        if (msg.wParam != 0)
            Applied();
        else
            m_frame.Box(IDS_NET_RESTORED, MB_ICONERROR);
        m_kind = None;
        return true;
    case WM_CMD_NO_REPLY: {
        m_view.EnableControl(INetworkSettingView::kApply, true);
        // While the settings are being read the dialog is hidden, so it is shown before the box
        // appears.
        m_view.ShowDialog(true);
        // The text depends on the pending request, so it is picked before m_kind is reset.
        const UINT text = m_kind == Reading      ? IDS_NET_GET_FAILED
                          : m_kind == Confirming ? IDS_NET_RESTORED
                                                 : IDS_NET_MODIFY_FAILED;
        m_timer.KillTimer(kVerifyTimerId);
        m_frame.Box(text, MB_ICONERROR);
        m_kind = None;
        m_closed = true;
        m_view.EndDialog(IDCANCEL);
        return true;
    }
    default:
        return false;
    }
}

// Without verification the change counts as applied at once. With it, Apply stays disabled and
// m_kind moves to Confirming until the second request has ended.
void CNetworkSetting::ChangeAnswered(bool ok, int verifyWaitMs)
{
    if (!ok) {
        m_view.EnableControl(INetworkSettingView::kApply, true);
        m_frame.Box(IDS_NET_MODIFY_FAILED, MB_ICONERROR);
        m_kind = None;
        return;
    }
    if (!m_view.GetVerify()) {
        m_view.EnableControl(INetworkSettingView::kApply, true);
        Applied();
        m_kind = None;
        return;
    }
    m_kind = Confirming;
    // The inner max comes before the cast, because a negative wait would turn into a huge unsigned
    // one. With a minimum of 6000 ms, a wait of -1 or 2000 gives 6000, and 10000 stays 10000.
    m_timer.StartTimer(kVerifyTimerId,
                       std::max<UINT>(UINT(std::max(verifyWaitMs, 0)),
                                      m_frame.Timings().networkVerifyMinMs));
}

void CNetworkSetting::OnTimer(UINT_PTR id)
{
    if (id != kVerifyTimerId)
        return;
    // Killed first, so that one StartTimer leads to one confirming request.
    m_timer.KillTimer(kVerifyTimerId);
    if (m_closed || m_kind != Confirming)
        return;
    const QString target = AddressWithPort(m_mainAddress, m_currentServer());
    if (Start(target, CmdRequest(QStringLiteral("NETWORK_SETTING_VERIFY"))))
        return;
    // Nothing confirms the change: the server goes back to its old settings.
    m_view.EnableControl(INetworkSettingView::kApply, true);
    m_frame.Box(IDS_NET_RESTORED, MB_ICONERROR);
    m_kind = None;
}

// m_mainAddress still holds what OnApply sent. The address is stored before the box opens, so it
// is already in force while the user reads the message.
void CNetworkSetting::Applied()
{
    m_setServerAddress(AddressWithPort(m_mainAddress, m_currentServer()));
    m_frame.Box(IDS_NET_APPLIED, MB_OK);
}

void CNetworkSetting::EnableFive(bool enable)
{
    for (const auto which : kFive)
        m_view.EnableControl(INetworkSettingView::kAddressIds[which], enable);
}

void CNetworkSetting::OnModeChosen(int mode)
{
    const int mainId = INetworkSettingView::kAddressIds[INetworkSettingView::Main];
    if (mode == 0) {
        m_view.EnableControl(mainId, true);
        EnableFive(true);
        return;
    }
    // Cancel is the default button. The question comes before any field is locked, so declining
    // needs nothing but the mode set back.
    if (m_frame.Box(IDS_NET_DHCP_WARNING, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
        m_view.SetMode(0);
        return;
    }
    EnableFive(false);
    const bool verify = m_view.GetVerify();
    // The other five fields are locked under DHCP, but verification needs a main address to reach
    // the server on, so this one follows the check box.
    m_view.EnableControl(mainId, verify);
    if (verify)
        m_view.FocusMainAddress();
}

// Turning verification on opens the main address in both modes. Turning it off locks the field
// under DHCP alone, since manual mode needs it as a setting.
void CNetworkSetting::OnVerifyToggled()
{
    const int mainId = INetworkSettingView::kAddressIds[INetworkSettingView::Main];
    if (m_view.GetVerify())
        m_view.EnableControl(mainId, true);
    else if (m_view.GetMode() == 1)
        m_view.EnableControl(mainId, false);
}

void CNetworkSetting::OnApply()
{
    // Disabled until an answer arrives or the request fails to go out, so that a second change
    // cannot overlap the first.
    m_view.EnableControl(INetworkSettingView::kApply, false);
    QString a[INetworkSettingView::AddressCount];
    for (int i = 0; i < INetworkSettingView::AddressCount; ++i)
        a[i] = FormatAddress(m_view.GetAddress(INetworkSettingView::Address(i)));
    m_kind = Changing;
    const std::optional<QString> request
        = CmdNetworkSettingRequest(m_view.GetMode() == 1 ? QStringLiteral("enable")
                                                         : QStringLiteral("disable"),
                                   a[0],
                                   a[1],
                                   a[2],
                                   a[3],
                                   a[4],
                                   a[5],
                                   m_view.GetVerify() ? QStringLiteral("TRUE")
                                                      : QStringLiteral("FALSE"));
    // The address is remembered once the request is under way, for OnTimer and Applied to use. If
    // the request could not be built or sent, it is cleared and Apply is enabled again.
    if (request && Start(QString(), *request)) {
        m_mainAddress = a[0];
        return;
    }
    m_mainAddress.clear();
    m_kind = None;
    m_view.EnableControl(INetworkSettingView::kApply, true);
}

void CNetworkSetting::OnDestroy()
{
    // Set first, so that OnMessage and OnTimer refuse whatever still arrives. The connection is
    // null before the first Start and after one that failed.
    m_closed = true;
    m_timer.KillTimer(kVerifyTimerId);
    if (m_connection)
        m_frame.Close(m_connection.get());
}
