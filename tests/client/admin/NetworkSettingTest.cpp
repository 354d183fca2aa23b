/*
 * Tests the dialog logic that reads a server's network settings, changes them and, if the user
 * wants it, has the change confirmed at the new address. No step is answered within its own call:
 * a test starts it with OnInitDialog, OnApply or OnTimer, then hands in the message a connection
 * would post, and CurrentKind tells which answer is awaited. The variable current plays the
 * client's server address. It may change only after the server has accepted an unconfirmed change
 * or confirmed a verified one, and most apply tests check that moment.
 */
#include "AdminTestViews.h"

#include "client/admin/AdminStrings.h"
#include "client/admin/FakeAdminTimer.h"
#include "client/admin/FakeCommandConnection.h"
#include "client/admin/NetworkSetting.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/session/SendCmdThread.h"

#include <gtest/gtest.h>

namespace {

class NetView : public CRecordingView<INetworkSettingView>
{
public:
    // One slot per address, used both ways: a load fills the slots, and tests overwrite them as if
    // the user had typed.
    void SetAddress(Address which, const Ipv4Octets &octets) override { m_addr[which] = octets; }
    Ipv4Octets GetAddress(Address which) const override { return m_addr[which]; }
    void SetMode(int mode) override { m_mode = mode; }
    int GetMode() const override { return m_mode; }
    bool GetVerify() const override { return m_verify; }
    void SetMac(const QString &mac) override { m_mac = mac; }
    void SetInternetStatus(const QString &text) override { m_internet = text; }
    void ShowSyncLabel(bool show) override { m_sync = show; }
    void ShowDialog(bool show) override { m_shown = show; }
    void FocusMainAddress() override { ++m_focus; }

    Ipv4Octets m_addr[AddressCount] = {};
    int m_mode = 0;
    bool m_verify = false;
    QString m_mac;
    QString m_internet;
    // This and m_shown start as true, the opposite of what opening the dialog has to produce, so
    // the checks prove that the logic made the calls.
    bool m_sync = true;
    bool m_shown = true;
    int m_focus = 0;
};

MSG Posted(UINT message, WPARAM w, LPARAM l = 0)
{
    return MSG(0, message, w, l);
}

// A reply with data has a nonzero wParam and its text as the payload. The same message with wParam
// 0 and no payload serves as a refusal.
MSG SettingsMessage(const QString &reply)
{
    MSG msg(0, WM_CMD_NETWORK_DATA, 20, 0);
    msg.payload = MakePayload<QString>(reply);
    return msg;
}

class NetworkSettingTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadClientStrings(); }

    // Every connection the dialog made, with the address it was made for.
    CommandConnectionFactory Factory()
    {
        return [this](const QString &address) {
            auto connection = std::make_unique<CFakeCommandConnection>();
            if (failNextStart) {
                connection->QueueSendFailure();
                failNextStart = false;
            }
            // The dialog logic owns the connection, and this bare pointer is valid only as long as
            // it keeps it. Tests therefore read the requests while the answer is still
            // outstanding.
            made.push_back({address, connection.get()});
            return std::unique_ptr<ICommandConnection>(std::move(connection));
        };
    }

    // The last two arguments read and replace the client's server address, here the member
    // current. They capture the fixture, so the logic must not outlive it.
    std::unique_ptr<CNetworkSetting> Make()
    {
        return std::make_unique<CNetworkSetting>(
            view,
            Factory(),
            boxes,
            timer,
            AdminTimings(),
            [this] { return current; },
            [this](const QString &address) { current = address; });
    }

    // Gives an empty string when there was no box, so a comparison fails cleanly instead of
    // reading past an empty list.
    QString LastBox() const
    {
        return boxes.Boxes().empty() ? QString() : boxes.Boxes().back().text;
    }

    struct Made
    {
        QString address;
        CFakeCommandConnection *connection;
    };
    NetView view;
    CScriptedMessageSink boxes;
    CFakeAdminTimer timer;
    QString current = QStringLiteral("10.0.0.5:3101");
    bool failNextStart = false;
    std::vector<Made> made;
};

TEST_F(NetworkSettingTest, AddressesParseAndFormat)
{
    const struct
    {
        const char *text;
        Ipv4Octets octets;
    } cases[] = {{"192.168.1.20", {192, 168, 1, 20}},
                 {"", {0, 0, 0, 0}},
                 {"10.1", {10, 1, 0, 0}},
                 {"300.-4.2.3.9", {255, 0, 2, 3}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CNetworkSetting::ParseAddress(QString::fromUtf8(c.text)), c.octets);
    }
    EXPECT_EQ(CNetworkSetting::FormatAddress({192, 168, 1, 20}), u"192.168.1.20"_qs);
    // The port comes from the old address. If that has none, the new address gets none either.
    EXPECT_EQ(CNetworkSetting::AddressWithPort(u"192.168.1.20"_qs, u"10.0.0.5:3101"_qs),
              u"192.168.1.20:3101"_qs);
    EXPECT_EQ(CNetworkSetting::AddressWithPort(u"192.168.1.20"_qs, u"10.0.0.5"_qs),
              u"192.168.1.20"_qs);
}

TEST_F(NetworkSettingTest, OpeningHidesUntilTheSettingsArriveAndFillsThem)
{
    // The tail varies what follows the fixed addresses. With DHCP on, the five fields after the
    // main address are disabled; if the reply does not mention DHCP, the mode is manual and the
    // choice of DHCP itself is disabled. Anything but "connect", even a missing value, shows as
    // "Not connected".
    const struct
    {
        const char *tail;
        int mode;
        bool fiveEnabled;
        bool dhcpChoiceEnabled;
        const char *internet;
    } cases[] = {
        {"<INTERNET>connect</INTERNET><DHCPENABLE>disable</DHCPENABLE>", 0, true, true, "Connected"},
        {"<INTERNET>none</INTERNET><DHCPENABLE>enable</DHCPENABLE>", 1, false, true, "Not connected"},
        {"", 0, true, false, "Not connected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tail);
        NetView v;
        CNetworkSetting logic(v, Factory(), boxes, timer);
        logic.OnInitDialog();
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.back().address, QString());
        EXPECT_EQ(made.back().connection->Requests(),
                  QStringList{u"<ACTION>GET_NETWORK_SETTING</ACTION>"_qs});
        EXPECT_FALSE(made.back().connection->KeepConnect());
        // The dialog is hidden while the read is under way and appears when the settings arrive.
        EXPECT_FALSE(v.m_shown);
        EXPECT_EQ(logic.CurrentKind(), CNetworkSetting::Reading);
        MSG msg = SettingsMessage(
            u"<ACTION>GET_NETWORK_SETTING</ACTION><FEEDBACK>OK</FEEDBACK><IP>192.168.1.20</IP>"
            "<IP2></IP2><SUBNETMASK>255.255.255.0</SUBNETMASK><GATEWAY>192.168.1.1</GATEWAY>"
            "<DNS>8.8.8.8</DNS><MAC>00:11:22:33:44:55</MAC>"_qs
            + QString::fromUtf8(c.tail));
        ASSERT_TRUE(logic.OnMessage(msg));
        EXPECT_TRUE(v.m_shown);
        EXPECT_FALSE(v.m_sync);
        EXPECT_EQ(logic.CurrentKind(), CNetworkSetting::None);
        // The reply has an empty IP2 and no IP3 at all; both must show as 0.0.0.0.
        EXPECT_EQ(v.m_addr[INetworkSettingView::Main], (Ipv4Octets{192, 168, 1, 20}));
        EXPECT_EQ(v.m_addr[INetworkSettingView::Ip2], (Ipv4Octets{0, 0, 0, 0}));
        EXPECT_EQ(v.m_addr[INetworkSettingView::Ip3], (Ipv4Octets{0, 0, 0, 0}));
        EXPECT_EQ(v.m_addr[INetworkSettingView::Dns], (Ipv4Octets{8, 8, 8, 8}));
        EXPECT_EQ(v.m_mac, u"00:11:22:33:44:55"_qs);
        EXPECT_EQ(v.m_internet, QString::fromUtf8(c.internet));
        EXPECT_EQ(v.m_mode, c.mode);
        // An id without an entry was never switched and counts as enabled. The count is checked
        // first because reading a missing entry would give false, which looks like disabled.
        for (int i = INetworkSettingView::Ip2; i < INetworkSettingView::AddressCount; ++i) {
            const int id = INetworkSettingView::kAddressIds[i];
            EXPECT_EQ(v.m_enabled.count(id) == 0 || v.m_enabled[id], c.fiveEnabled) << id;
        }
        EXPECT_EQ(v.m_enabled.count(INetworkSettingView::kDhcp) == 0, c.dhcpChoiceEnabled);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A connection that cannot start posts nothing: the dialog must not stay hidden for good.
TEST_F(NetworkSettingTest, OpeningWithoutAConnectionShowsTheDialog)
{
    // Has to be set before OnInitDialog, which makes its connection at once.
    failNextStart = true;
    auto logic = Make();
    logic->OnInitDialog();
    EXPECT_EQ(LastBox(), u"Failed to get current network settings of server"_qs);
    EXPECT_EQ(boxes.Boxes().back().flags, UINT(MB_ICONERROR));
    EXPECT_TRUE(view.m_shown);
    EXPECT_EQ(logic->CurrentKind(), CNetworkSetting::None);
    // A refused read keeps the dialog open as well.
    MSG refused = Posted(WM_CMD_NETWORK_DATA, 0);
    EXPECT_TRUE(logic->OnMessage(refused));
    EXPECT_EQ(view.m_ends, 0);
}

TEST_F(NetworkSettingTest, ApplyWithoutConfirmationSwitchesTheServerAddress)
{
    auto logic = Make();
    // IP2 and IP3 are left at zero and are still sent, as 0.0.0.0.
    view.m_addr[INetworkSettingView::Main] = {192, 168, 1, 20};
    view.m_addr[INetworkSettingView::Mask] = {255, 255, 255, 0};
    view.m_addr[INetworkSettingView::Gateway] = {192, 168, 1, 1};
    view.m_addr[INetworkSettingView::Dns] = {8, 8, 8, 8};
    view.m_verify = true;
    logic->OnApply();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].connection->Requests(),
              QStringList{u"<ACTION>NETWORK_SETTING</ACTION><DHCPENABLE>disable</DHCPENABLE>"
                          "<IP>192.168.1.20</IP><IP2>0.0.0.0</IP2><IP3>0.0.0.0</IP3>"
                          "<SUBNETMASK>255.255.255.0</SUBNETMASK><GATEWAY>192.168.1.1</GATEWAY>"
                          "<DNS>8.8.8.8</DNS><VERIFY>TRUE</VERIFY>"_qs});
    // Apply stays disabled until the answer is in, so that a second change cannot start meanwhile.
    EXPECT_FALSE(view.m_enabled[INetworkSettingView::kApply]);
    EXPECT_EQ(logic->CurrentKind(), CNetworkSetting::Changing);

    // Refused: the address stays.
    MSG refused = Posted(WM_CMD_NETWORK_SET, 0);
    logic->OnMessage(refused);
    EXPECT_EQ(LastBox(), u"Failed to modify server network settings "_qs);
    EXPECT_EQ(current, u"10.0.0.5:3101"_qs);
    EXPECT_TRUE(view.m_enabled[INetworkSettingView::kApply]);

    // Without confirmation the acceptance is final: the address switches at once, keeping port
    // 3101, and the wait of 30 in the message starts no timer.
    view.m_verify = false;
    logic->OnApply();
    MSG applied = Posted(WM_CMD_NETWORK_SET, 1, 30);
    logic->OnMessage(applied);
    EXPECT_EQ(LastBox(), u"Network settings applied"_qs);
    EXPECT_EQ(boxes.Boxes().back().flags, UINT(MB_OK));
    EXPECT_EQ(current, u"192.168.1.20:3101"_qs);
    EXPECT_EQ(logic->CurrentKind(), CNetworkSetting::None);
    EXPECT_FALSE(timer.Running(CNetworkSetting::kVerifyTimerId));
}

TEST_F(NetworkSettingTest, ConfirmedChangeWaitsAtLeastSixSecondsThenAsksTheNewAddress)
{
    // The wait the server sends, in milliseconds, is raised to 6000 if it is shorter: 2000 and 0
    // both become 6000, while 9000 stays.
    const struct
    {
        LPARAM verifyWait;
        UINT period;
    } waits[] = {{2000, 6000}, {9000, 9000}, {0, 6000}};
    for (const auto &w : waits) {
        SCOPED_TRACE(w.verifyWait);
        // The fixture is shared by the passes, so the address and the connection list start
        // afresh; otherwise made[1] would belong to an earlier pass.
        current = u"10.0.0.5:3101"_qs;
        made.clear();
        auto logic = Make();
        view.m_verify = true;
        view.m_addr[INetworkSettingView::Main] = {192, 168, 1, 20};
        logic->OnApply();
        MSG applied = Posted(WM_CMD_NETWORK_SET, 1, w.verifyWait);
        logic->OnMessage(applied);
        EXPECT_EQ(logic->CurrentKind(), CNetworkSetting::Confirming);
        EXPECT_EQ(timer.Period(CNetworkSetting::kVerifyTimerId), w.period);
        // The fake timer does not fire by itself. This call makes the second connection, to the
        // new address with the old port, and asks for the confirmation there.
        logic->OnTimer(CNetworkSetting::kVerifyTimerId);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[1].address, u"192.168.1.20:3101"_qs);
        EXPECT_EQ(made[1].connection->Requests(),
                  QStringList{u"<ACTION>NETWORK_SETTING_VERIFY</ACTION>"_qs});
        EXPECT_EQ(current, u"10.0.0.5:3101"_qs); // not before the confirmation
    }
    // Confirmed: the client follows the server.
    MSG confirmed = Posted(WM_CMD_NETWORK_VERIFIED, 1);
    auto logic = Make();
    view.m_verify = true;
    view.m_addr[INetworkSettingView::Main] = {192, 168, 1, 21};
    logic->OnApply();
    MSG applied = Posted(WM_CMD_NETWORK_SET, 1, 10);
    logic->OnMessage(applied);
    logic->OnTimer(CNetworkSetting::kVerifyTimerId);
    // The switch comes with this message and not with the acceptance before it.
    logic->OnMessage(confirmed);
    EXPECT_EQ(current, u"192.168.1.21:3101"_qs);
    EXPECT_EQ(LastBox(), u"Network settings applied"_qs);
    // Not confirmed: the server restores its settings and the client keeps its address.
    logic->OnApply();
    // Apply has already gone out with .21, which is also the client's address since the last
    // confirmation. The refusal must leave current there and keep the dialog open.
    view.m_addr[INetworkSettingView::Main] = {192, 168, 1, 99};
    logic->OnMessage(applied);
    logic->OnTimer(CNetworkSetting::kVerifyTimerId);
    MSG failed = Posted(WM_CMD_NETWORK_VERIFIED, 0);
    logic->OnMessage(failed);
    EXPECT_TRUE(LastBox().startsWith(u"Failed to modify server network settings. You may"_qs));
    EXPECT_EQ(current, u"192.168.1.21:3101"_qs);
    EXPECT_EQ(view.m_ends, 0);
}

TEST_F(NetworkSettingTest, AConnectionEndingUnansweredReportsByKindAndCloses)
{
    // The texts are beginnings and overlap: the space at the end of the second tells it from the
    // third, which goes on with a full stop.
    const struct
    {
        CNetworkSetting::Kind kind;
        const char *text;
    } cases[] = {{CNetworkSetting::Reading, "Failed to get current network settings of server"},
                 {CNetworkSetting::Changing, "Failed to modify server network settings "},
                 {CNetworkSetting::Confirming, "Failed to modify server network settings. You"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        NetView v;
        CScriptedMessageSink sink;
        CNetworkSetting logic(v, Factory(), sink, timer);
        logic.OnInitDialog();
        // Leads the dialog to the wanted step. A reply with nothing but its feedback ends the
        // reading, and OnApply then starts the change.
        if (c.kind != CNetworkSetting::Reading) {
            MSG data = SettingsMessage(u"<FEEDBACK>OK</FEEDBACK>"_qs);
            logic.OnMessage(data);
            // Without this the acceptance below would finish the change, and Confirming would
            // never be reached.
            v.m_verify = true;
            logic.OnApply();
        }
        if (c.kind == CNetworkSetting::Confirming) {
            MSG applied = Posted(WM_CMD_NETWORK_SET, 1, 10);
            logic.OnMessage(applied);
        }
        ASSERT_EQ(logic.CurrentKind(), c.kind);
        MSG lost = Posted(WM_CMD_NO_REPLY, 0);
        EXPECT_TRUE(logic.OnMessage(lost));
        ASSERT_EQ(sink.Boxes().size(), 1u);
        EXPECT_TRUE(sink.Boxes()[0].text.startsWith(QString::fromUtf8(c.text)));
        EXPECT_EQ(sink.Boxes()[0].flags, UINT(MB_ICONERROR));
        EXPECT_EQ(v.m_result, IDCANCEL);
        EXPECT_TRUE(v.m_shown);
        // In the Confirming case the timer was running. It must be stopped, or it would still fire
        // for a dialog that has ended.
        EXPECT_FALSE(timer.Running(CNetworkSetting::kVerifyTimerId));
        // Whatever else still arrives is ignored.
        MSG late = Posted(WM_CMD_NETWORK_SET, 1, 10);
        EXPECT_FALSE(logic.OnMessage(late));
    }
}

TEST_F(NetworkSettingTest, ChoosingDhcpAsksFirstAndSetsTheFields)
{
    auto logic = Make();
    const int mainId = INetworkSettingView::kAddressIds[INetworkSettingView::Main];
    const int dnsId = INetworkSettingView::kAddressIds[INetworkSettingView::Dns];
    view.m_mode = 1;
    // Cancelling puts the mode back to manual and must not switch a single field, hence the empty
    // map.
    boxes.QueueAnswer(IDCANCEL);
    logic->OnModeChosen(1);
    EXPECT_EQ(view.m_mode, 0);
    EXPECT_EQ(boxes.Boxes().back().flags, UINT(MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2));
    EXPECT_TRUE(view.m_enabled.empty());

    // In DHCP mode the main address is needed only for the confirmation, so it is enabled and
    // focused just when that is ticked. The order of the passes matters, as m_focus keeps
    // counting: 0 after the first and 1 after the second.
    for (const bool verify : {false, true}) {
        view.m_mode = 1;
        view.m_verify = verify;
        boxes.QueueAnswer(IDOK);
        logic->OnModeChosen(1);
        EXPECT_EQ(view.m_mode, 1);
        EXPECT_FALSE(view.m_enabled[dnsId]);
        EXPECT_EQ(view.m_enabled[mainId], verify);
        EXPECT_EQ(view.m_focus, verify ? 1 : 0);
    }
    // Clearing the confirmation in DHCP mode disables the main address again.
    view.m_verify = false;
    logic->OnVerifyToggled();
    EXPECT_FALSE(view.m_enabled[mainId]);
    // Manual mode needs all the addresses, so the main one is enabled even though the confirmation
    // is off.
    logic->OnModeChosen(0);
    EXPECT_TRUE(view.m_enabled[mainId]);
    EXPECT_TRUE(view.m_enabled[dnsId]);
}

TEST_F(NetworkSettingTest, ApplyWhoseConnectionCannotStartSaysNothing)
{
    auto logic = Make();
    failNextStart = true;
    logic->OnApply();
    // Unlike the first read, a failed start raises no box here. Apply is enabled again at once, as
    // no answer will come to do it, and no new address is left over for a later switch.
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(view.m_enabled[INetworkSettingView::kApply]);
    EXPECT_TRUE(logic->RememberedMainAddress().isEmpty());
}

} // namespace
