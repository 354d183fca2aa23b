// The client's administration dialogs in the pseudo language, filled through scripted
// connections as they stand when the server has answered.
#include "PseudoFixture.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/admin/FakeReceiveConnections.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/ui/AdvParamDlg.h"
#include "client/admin/ui/ChangePwdDlg.h"
#include "client/admin/ui/FaxHistoryDlg.h"
#include "client/admin/ui/FaxSettingDlg.h"
#include "client/admin/ui/NetworkSettingDlg.h"
#include "client/admin/ui/PubSmtpDlg.h"
#include "client/admin/ui/SendQueueDlg.h"
#include "client/admin/ui/ServerBindingDlg.h"
#include "client/admin/ui/ServerInfoDlg.h"
#include "client/admin/ui/SvrBackupDlg.h"
#include "client/admin/ui/SysUpgradeDlg.h"
#include "client/admin/ui/TimeSettingDlg.h"
#include "client/admin/ui/UploadFileDlg.h"
#include "client/admin/ui/UserAccountsDlg.h"
#include "client/session/FaxHeaderMessage.h"
#include "client/session/SendCmdThread.h"
#include "client/store/FaxHeader.h"
#include "common/ui/ReportCtrl.h"
#include "platform/messages/Messages.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/StringTable.h"
#include "tests/client/admin/AdminListRecord.h"
#include "tests/client/admin/FakeTransfers.h"
#include "tests/support/GuiTest.h"

#include <QLineEdit>
#include <QListWidget>

namespace {

// Fixture for cases that build dialogs around scripted connections, bring the answers in and hand
// each window to ExpectFits. An answer reaches a dialog in one of three ways: queued on its
// connection, handed to its Logic as a message, or posted to its window. One sink, boxes, collects
// what the dialogs report, and TearDown checks that nothing is left in it.
class PseudoAdminTest : public PseudoLanguageTest
{
protected:
    void SetUp() override
    {
        // The base only checks that the shared folder of tables exists; it loads none, so Load has
        // to come after it.
        PseudoLanguageTest::SetUp();
        Load(QStringLiteral("Dunmere"));
    }
    // A box still in the sink fails the case, so a dialog that reports an error while it is filled
    // does not pass unnoticed.
    void TearDown() override { EXPECT_TRUE(boxes.Boxes().empty()); }

    // Static, so that its address can serve as a connection factory. Callers through the pointer
    // must pass a string, which is ignored; the default argument serves the direct calls, which
    // pass none.
    static std::unique_ptr<ICommandConnection> NoConnection(const QString & = QString())
    {
        return std::make_unique<CFakeCommandConnection>();
    }

    CScriptedMessageSink boxes;
};

} // namespace

TEST_F(PseudoAdminTest, ServerInformationAndPublicMail)
{
    auto info = std::make_unique<CFakeCommandConnection>();
    // The answer is queued before the connection is moved into the dialog, because info is empty
    // afterwards.
    info->QueueText(u"<ACTION>GET_SVR_INFO</ACTION><FEEDBACK>OK</FEEDBACK><SVRID>1A2B3C4D</SVRID>"
                    "<HWVER>HW 1.2</HWVER><SWVER>ver 2.0.1</SWVER><LINE_STAT>LINE1:IDLE</LINE_STAT>"
                    "<SPACE_ALL>7600</SPACE_ALL><SPACE_FREE>5120</SPACE_FREE>"_qs);
    CServerInfoDlg infoDlg(nullptr, std::move(info));
    infoDlg.SetMessageSink(&boxes);
    infoDlg.show();
    auto *svrId = infoDlg.findChild<QLineEdit *>(u"SVRID"_qs);
    // The answer arrives through the event loop after show; reading earlier would check empty
    // fields. The wait ends when SVRID shows the queued 1A2B3C4D.
    ASSERT_TRUE(ProcessEventsUntil([&] { return svrId->text() == u"1A2B3C4D"_qs; }));
    // The values are the server's and carry no marker, so each value field is named as data;
    // controls not named here are still checked.
    ExpectFits(&infoDlg, u"admin_server_info"_qs, [](WindowCheck &audit) {
        for (const char *name : CServerInfoDlg::kValueNames)
            audit.Data(QLatin1String(name));
    });
    // Closes the window before the next dialog is shown; the object itself lives to the end of the
    // case.
    infoDlg.reject();

    auto smtp = std::make_unique<CFakeCommandConnection>();
    smtp->QueueText(u"<ACTION>GET_PUB_SMTP_SETTING</ACTION><FEEDBACK>OK</FEEDBACK><SMTP_ADDR>"
                    "smtp.example.org</SMTP_ADDR><VER>4</VER>"_qs);
    CPubSmtpDlg smtpDlg(nullptr, std::move(smtp));
    smtpDlg.SetMessageSink(&boxes);
    // This dialog is filled by an explicit Load before it is shown, so there is nothing to wait
    // for.
    ASSERT_TRUE(smtpDlg.Load());
    ExpectFits(&smtpDlg, u"admin_public_smtp"_qs);
}

TEST_F(PseudoAdminTest, UploadAndUpgrade)
{
    // As the advanced variables send theirs: the product's name, a text of the table.
    CUploadFileDlg upload({u"Orvane"_qs,
                           u"/nonexistent/SvrAdvParam.cfg"_qs,
                           u"$STG_DIR$SvrAdvParam.cfg"_qs,
                           LoadString(52483),
                           false},
                          nullptr,
                          [] { return NoConnection(); });
    upload.SetMessageSink(&boxes);
    ExpectFits(&upload, u"admin_upload_file"_qs);
    // Cancelling may put a box in the sink; the Clear that follows drops it, or TearDown would
    // fail the case.
    upload.Logic().OnCancel();
    boxes.Clear();

    SysUpgradeServices services;
    services.programFolder = u"/opt/orvane/"_qs;
    CSysUpgradeDlg upgrade(nullptr, std::move(services));
    ExpectFits(&upgrade, u"admin_system_upgrade"_qs);
}

TEST_F(PseudoAdminTest, NetworkFaxLineAndClockSettings)
{
    CNetworkSettingDlg network(nullptr, &PseudoAdminTest::NoConnection);
    network.SetMessageSink(&boxes);
    network.Start();
    MSG settings(network.GetSafeHwnd(), WM_CMD_NETWORK_DATA, 20, 0);
    settings.payload = MakePayload<QString>(
        u"<FEEDBACK>OK</FEEDBACK><IP>192.168.1.20</IP><SUBNETMASK>255.255.255.0</SUBNETMASK>"
        "<GATEWAY>192.168.1.1</GATEWAY><DNS>192.168.1.1</DNS><INTERNET>connect</INTERNET>"
        "<MAC>00:1B:21:3A:4C:5D</MAC><DHCPENABLE>disable</DHCPENABLE>"_qs);
    // The settings go straight to the controller as a message, so they are taken in during this
    // call and need no wait.
    network.Logic().OnMessage(settings);
    ExpectFits(&network, u"admin_network_settings"_qs);
    network.reject();

    auto lines = std::make_unique<CFakeCommandConnection>();
    // The fax settings travel as a record, not as tagged text; the fields are set before
    // QueueRecord hands the record over.
    CMD_FAX_SETTING line;
    line.strCompany = u"Harbour Freight Ltd"_qs;
    line.nSupportSpeed = 13;
    line.nLineCnt = 4;
    line.bAutoRecv = 1;
    lines->QueueRecord(line);
    CFaxSettingDlg fax(nullptr, std::move(lines));
    fax.SetMessageSink(&boxes);
    ASSERT_TRUE(fax.Load());
    // The line speeds are numbers with their unit.
    ExpectFits(&fax, u"admin_fax_settings"_qs, [](WindowCheck &audit) {
        audit.Data(u"1132"_qs).Data(u"1134"_qs);
    });
    fax.reject();

    auto clock = std::make_unique<CFakeCommandConnection>();
    CMD_TIME_SETTING now;
    now.time.wYear = 2026;
    now.time.wMonth = 6;
    now.time.wDay = 15;
    now.nFskSync = 1;
    clock->QueueRecord(now);
    AdminTimings timings;
    timings.firstRequestMs = 1;
    CTimeSettingDlg time(nullptr, std::move(clock), timings);
    time.SetMessageSink(&boxes);
    time.show();
    // The queued record says 15 June 2026, so the picker showing that date means the answer has
    // arrived.
    ASSERT_TRUE(ProcessEventsUntil([&] { return time.GetDate() == QDate(2026, 6, 15); }));
    time.Logic().OnPickerFocus();
    // The zones are the system's names.
    ExpectFits(&time, u"admin_time_settings"_qs, [](WindowCheck &audit) { audit.Data(u"1066"_qs); });
    time.reject();
}

TEST_F(PseudoAdminTest, HistoryQueueVariablesAndBackup)
{
    FaxHistoryServices history;
    history.connect = &PseudoAdminTest::NoConnection;
    CFaxHistoryDlg historyDlg(nullptr, history, NoConnection());
    historyDlg.SetMessageSink(&boxes);
    historyDlg.SetUsers({u"public"_qs, u"alice"_qs});
    for (const uint32_t task : {101u, 102u}) {
        // One message per record, given to the controller directly with a window handle of 0;
        // tasks 101 and 102 make two.
        MSG msg(0, WM_FAX_HEADER, CFaxHistory::kRecord, 0);
        msg.payload = MakePayload<FAX_HEADER>(ListRecord(task, 2));
        historyDlg.Logic().OnMessage(msg);
    }
    ExpectFits(&historyDlg, u"admin_fax_history"_qs, [](WindowCheck &audit) {
        audit.Data(u"1125"_qs); // the users
    });
    historyDlg.reject();

    SendQueueServices queue;
    queue.connect = &PseudoAdminTest::NoConnection;
    queue.loggedInServers = [] { return QStringList(); };
    CSendQueueDlg queueDlg(nullptr, queue);
    queueDlg.SetMessageSink(&boxes);
    queueDlg.Start();
    ExpectFits(&queueDlg, u"admin_send_queue"_qs);
    queueDlg.reject();

    // Both dialogs below get the same transfers object; declared first, it is destroyed after
    // them.
    CFakeTransfers transfers;
    CAdvParamDlg variables(nullptr, transfers, u"/nonexistent/"_qs, [] { return false; });
    variables.SetMessageSink(&boxes);
    ExpectFits(&variables, u"admin_advanced_variables"_qs);
    variables.reject();

    CSvrBackupDlg backup(nullptr, transfers, &PseudoAdminTest::NoConnection, u"/nonexistent/"_qs, [] {
        return false;
    });
    backup.SetMessageSink(&boxes);
    ExpectFits(&backup, u"admin_backup_restore"_qs);
    backup.reject();
}

TEST_F(PseudoAdminTest, AccountsPasswordAndBinding)
{
    auto connection = std::make_unique<CFakeCommandConnection>();
    // The script is taken in order: silence comes first and the account text second. The user list
    // does not come from this connection but from the message posted below.
    connection->QueueSilence();
    connection->QueueText(
        u"<ACTION>GET_USER_INFO</ACTION><FEEDBACK>OK</FEEDBACK><USER_NAME>bob</USER_NAME>"
        "<EXT_NUM>201</EXT_NUM><EMAIL_OPT>6</EMAIL_OPT><PERMISSION>46</PERMISSION>"_qs);
    CUserAccountsDlg accounts([] { return QStringList(); }, nullptr, std::move(connection));
    accounts.SetMessageSink(&boxes);
    accounts.show();
    // Posted, not sent: the list is filled only when the event loop runs, which the wait below
    // does. Two names, bob and admin, give the count of 2.
    PostMessage(accounts.GetSafeHwnd(),
                WM_USER_LIST_READY,
                4,
                MakePayload<QStringList>(QStringList{u"bob"_qs, u"admin"_qs}));
    auto *list = accounts.findChild<QListWidget *>(u"1043"_qs);
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->count() == 2; }));
    ExpectFits(&accounts, u"admin_user_accounts"_qs);
    accounts.reject();

    CChangePwdDlg password([] { return QStringList(); });
    password.SetMessageSink(&boxes);
    ExpectFits(&password, u"admin_change_password"_qs);

    CFakeReceiveConnections receivers;
    receivers.m_further = {{u"192.168.1.20"_qs, 2, 0x2B3C4D5E}};
    auto binding = std::make_unique<CFakeCommandConnection>();
    binding->QueueText(u"<ACTION>GET_SERVER_BIND</ACTION><FEEDBACK>OK</FEEDBACK>"
                       "<BIND>|192.168.1.20</BIND>"_qs);
    CServerBindingDlg bindingDlg(receivers, nullptr, std::move(binding));
    bindingDlg.SetMessageSink(&boxes);
    bindingDlg.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return bindingDlg.List()->GetItemCount() == 1; }));
    ExpectFits(&bindingDlg, u"admin_server_binding"_qs);
    bindingDlg.reject();
}
