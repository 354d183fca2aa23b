// Pictures of the administration dialogs in their working states (screenshots/admin_*.png),
// filled through the scripted connection.
#include "AdminListRecord.h"
#include "FakeTransfers.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/ui/AdvParamDlg.h"
#include "client/admin/ui/FaxHistoryDlg.h"
#include "client/admin/ui/FaxSettingDlg.h"
#include "client/admin/ui/NetworkSettingDlg.h"
#include "client/admin/ui/PubSmtpDlg.h"
#include "client/admin/ui/SendQueueDlg.h"
#include "client/admin/ui/ServerInfoDlg.h"
#include "client/admin/ui/SvrBackupDlg.h"
#include "client/admin/ui/SysUpgradeDlg.h"
#include "client/admin/ui/TimeSettingDlg.h"
#include "client/admin/ui/UploadFileDlg.h"
#include "client/session/FaxHeaderMessage.h"
#include "client/session/SendCmdThread.h"
#include "client/store/FaxHeader.h"
#include "platform/messages/Messages.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace {

// Fills each dialog from prepared replies, messages or direct setters, so that a picture shows
// fixed values and needs no server. Tests wait for a visible value before the screenshot where the
// data arrives through the event loop, and take it straight away where the call has already filled
// the dialog.
class AdminDialogsPicturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    }
    // Takes the place of real message boxes, which would block an unattended run. As a fixture
    // member it outlives the dialogs local to a test, which hold a pointer to it.
    CScriptedMessageSink boxes;
};

TEST_F(AdminDialogsPicturesTest, ServerInformation)
{
    auto connection = std::make_unique<CFakeCommandConnection>();
    // The reply is queued before the connection is moved into the dialog, since the test has no
    // pointer to it afterwards.
    connection->QueueText(
        u"<ACTION>GET_SVR_INFO</ACTION><FEEDBACK>OK</FEEDBACK><SVRID>1A2B3C4D</SVRID>"
        "<HWVER>HW 1.2</HWVER><BIOSVER>BIOS 3.4</BIOSVER><MDM_VER>MDM 5.6</MDM_VER>"
        "<OSVER>OS 7.8</OSVER><SWVER>ver 2.0.1</SWVER><BUILD_TIME>2026-01-02 03:04:05</BUILD_TIME>"
        "<CID_TYPE>FSK</CID_TYPE><LINE_STAT>LINE1:IDLE,LINE2:RINGING</LINE_STAT>"
        "<SPACE_ALL>7600</SPACE_ALL><SPACE_FREE>5120</SPACE_FREE>"_qs);
    CServerInfoDlg dialog(nullptr, std::move(connection));
    dialog.SetMessageSink(&boxes);
    dialog.show();
    auto *svrId = dialog.findChild<QLineEdit *>(u"SVRID"_qs);
    // The reply is handled through the event loop after show(), so a screenshot taken at once
    // could still have the initial texts.
    ASSERT_TRUE(ProcessEventsUntil([&] { return svrId->text() == u"1A2B3C4D"_qs; }));
    EXPECT_TRUE(SaveScreenshot(&dialog, u"admin_server_info"_qs));
    dialog.reject();
}

TEST_F(AdminDialogsPicturesTest, PublicSmtp)
{
    auto connection = std::make_unique<CFakeCommandConnection>();
    connection->QueueText(
        u"<ACTION>GET_PUB_SMTP_SETTING</ACTION><FEEDBACK>OK</FEEDBACK><SMTP_ADDR>smtp.example.org"
        "</SMTP_ADDR><SMTP_USER>mailer</SMTP_USER><EMAIL_ADDR_FROM>fax@example.org"
        "</EMAIL_ADDR_FROM><VER>4</VER>"_qs);
    CPubSmtpDlg dialog(nullptr, std::move(connection));
    dialog.SetMessageSink(&boxes);
    // Load() has the reply in the fields by the time it returns, so no event processing is needed
    // before the picture.
    ASSERT_TRUE(dialog.Load());
    dialog.show();
    EXPECT_TRUE(SaveScreenshot(&dialog, u"admin_public_smtp"_qs));
}

TEST_F(AdminDialogsPicturesTest, UploadAndUpgradeInProgress)
{
    TempFolder folder;
    // 5000 bytes, the same length as announced in the message below.
    ASSERT_TRUE(folder.write(u"SvrAdvParam.cfg"_qs, QByteArray(5000, 'x')));
    CUploadFileDlg upload({u"Upload"_qs,
                           folder.file(u"SvrAdvParam.cfg"_qs),
                           u"$STG_DIR$SvrAdvParam.cfg"_qs,
                           u"Uploading the server settings..."_qs,
                           false},
                          nullptr,
                          [] { return std::make_unique<CFakeCommandConnection>(); });
    upload.SetMessageSink(&boxes);
    upload.show();
    // The two messages stand in for the upload worker. The length goes first because the
    // percentage is taken from it: 3000 of 5000 bytes sent gives 60.
    PostMessage(upload.GetSafeHwnd(), WM_CMD_UP_FILE_LEN, 5000, 0);
    PostMessage(upload.GetSafeHwnd(), WM_CMD_UP_FILE_SENT, 3000, 0);
    // Posted messages wait in the queue, so the progress changes only once events are processed.
    ASSERT_TRUE(ProcessEventsUntil([&] { return upload.Progress() == 60; }));
    EXPECT_TRUE(SaveScreenshot(&upload, u"admin_upload_file"_qs));
    upload.Logic().OnCancel();

    // No upload runs for this picture: label, progress and disabled buttons are set directly
    // through the view, in the state an upload at 35 percent would show.
    SysUpgradeServices services;
    services.programFolder = u"/opt/orvane/"_qs;
    services.tempFolder = folder.path();
    CSysUpgradeDlg upgrade(nullptr, std::move(services));
    upgrade.show();
    upgrade.SetLabel(u"Uploading......"_qs);
    upgrade.SetProgress(35);
    upgrade.EnableControl(ISysUpgradeView::kStart, false);
    upgrade.EnableControl(ISysUpgradeView::kReboot, false);
    EXPECT_TRUE(SaveScreenshot(&upgrade, u"admin_system_upgrade"_qs));
}

TEST_F(AdminDialogsPicturesTest, NetworkFaxLineAndClockSettings)
{
    CNetworkSettingDlg network(nullptr, [](const QString &) {
        return std::unique_ptr<ICommandConnection>(std::make_unique<CFakeCommandConnection>());
    });
    network.SetMessageSink(&boxes);
    // Start() does not show the dialog by itself; it appears once the settings have arrived.
    network.Start();
    MSG settings(network.GetSafeHwnd(), WM_CMD_NETWORK_DATA, 20, 0);
    settings.payload = MakePayload<QString>(
        u"<FEEDBACK>OK</FEEDBACK><IP>192.168.1.20</IP><SUBNETMASK>255.255.255.0</SUBNETMASK>"
        "<GATEWAY>192.168.1.1</GATEWAY><DNS>192.168.1.1</DNS><INTERNET>connect</INTERNET>"
        "<MAC>00:1B:21:3A:4C:5D</MAC><DHCPENABLE>disable</DHCPENABLE>"_qs);
    // Hands the settings straight to the logic, bypassing the message queue, so the result can be
    // checked on the next line without waiting.
    network.Logic().OnMessage(settings);
    // The test never calls show(), so being visible proves that the reply was accepted.
    ASSERT_TRUE(network.isVisible());
    EXPECT_TRUE(SaveScreenshot(&network, u"admin_network_settings"_qs));
    network.reject();

    auto lines = std::make_unique<CFakeCommandConnection>();
    // The fax settings travel as a binary record instead of tagged text, so the fields are set one
    // by one and queued with QueueRecord before the connection is moved away.
    CMD_FAX_SETTING line;
    line.strCompany = u"Harbour Freight Ltd"_qs;
    line.strFaxNum = u"+44 20 7946 0000"_qs;
    line.strCsid = u"HARBOUR FREIGHT"_qs;
    line.strTagFormat = u"%d %t From %c"_qs;
    line.strMRecvCode = u"*#"_qs;
    line.nEcm = 3;
    line.nMaxSpeed = 5;
    line.nRecvSpeed = 5;
    line.nRingCnt = 2;
    line.strOutPrf = u"9"_qs;
    line.nSupportSpeed = 13;
    line.nSendPriority = 1;
    line.nLineCnt = 4;
    line.bAutoRecv = 1;
    lines->QueueRecord(line);
    CFaxSettingDlg fax(nullptr, std::move(lines));
    fax.SetMessageSink(&boxes);
    ASSERT_TRUE(fax.Load());
    fax.show();
    EXPECT_TRUE(SaveScreenshot(&fax, u"admin_fax_settings"_qs));
    fax.reject();

    auto clock = std::make_unique<CFakeCommandConnection>();
    CMD_TIME_SETTING now;
    now.time.wYear = 2026;
    now.time.wMonth = 6;
    now.time.wDay = 15;
    now.time.wHour = 14;
    now.time.wMinute = 5;
    now.time.wSecond = 9;
    now.nFskSync = 1;
    // The offset is in minutes with the sign reversed: one hour ahead of UTC is -60, just as
    // UTC+08:00 is -480.
    now.nFskTimeZone = -60;
    // The record carries the zone's name as a 32-bit fingerprint, not as text. The cast is needed
    // because the field is signed.
    now.nFskTimeZoneName = int32_t(CTimeZoneList::Fingerprint(u"W. Europe Standard Time"_qs));
    clock->QueueRecord(now);
    AdminTimings timings;
    // Shortens the delay before the first request to 1 ms, so the test need not sit through the
    // normal one.
    timings.firstRequestMs = 1;
    CTimeSettingDlg time(nullptr, std::move(clock), timings);
    time.SetMessageSink(&boxes);
    time.show();
    // The date is enough to wait for, because it comes in the same record as the time and zone.
    ASSERT_TRUE(ProcessEventsUntil([&] { return time.GetDate() == QDate(2026, 6, 15); }));
    time.Logic().OnPickerFocus(); // no further refresh: the script has no more answers
    EXPECT_TRUE(SaveScreenshot(&time, u"admin_time_settings"_qs));
    time.reject();
    // One check covers the three dialogs, since they share the sink; an error box from any of them
    // would fail here.
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace

TEST_F(AdminDialogsPicturesTest, HistoryQueueVariablesAndBackup)
{
    // Connections from this factory have no replies queued. The rows and texts below are supplied
    // by the test itself.
    const auto noConnection = [](const QString &) {
        return std::unique_ptr<ICommandConnection>(std::make_unique<CFakeCommandConnection>());
    };
    // Pairs of task id and status. The history uses both values, the queue only the task id.
    const std::pair<uint32_t, int> rows[] = {{101, 2}, {102, 11}, {103, 1}};
    FaxHistoryServices history;
    history.connect = noConnection;
    CFaxHistoryDlg historyDlg(nullptr, history, std::make_unique<CFakeCommandConnection>());
    historyDlg.SetMessageSink(&boxes);
    historyDlg.SetUsers({u"All Users"_qs, u"public"_qs, u"alice"_qs});
    for (const auto &[task, status] : rows) {
        // Records reach the dialog as messages with the record in the payload, one row per
        // message, so the loop adds three rows.
        MSG msg(0, WM_FAX_HEADER, CFaxHistory::kRecord, 0);
        msg.payload = MakePayload<FAX_HEADER>(ListRecord(task, status, u"+44 20 7946 0000", u"Bob"));
        historyDlg.Logic().OnMessage(msg);
    }
    historyDlg.show();
    EXPECT_EQ(historyDlg.RowCount(), 3);
    EXPECT_TRUE(SaveScreenshot(&historyDlg, u"admin_fax_history"_qs));
    historyDlg.reject();

    SendQueueServices queue;
    queue.connect = noConnection;
    // No further logged-in servers, which leaves the list to the records delivered below.
    queue.loggedInServers = [] { return QStringList(); };
    CSendQueueDlg queueDlg(nullptr, queue);
    queueDlg.SetMessageSink(&boxes);
    queueDlg.Start();
    for (const auto &[task, status] : rows) {
        MSG msg(0, WM_FAX_HEADER, CSendQueue::kRecord, 0);
        // Status 5 is given to each queue row, because the statuses in the table are those of
        // finished or received faxes. The unused binding is silenced with the void cast.
        msg.payload = MakePayload<FAX_HEADER>(ListRecord(task, 5, u"5550100", u"Carol"));
        queueDlg.Logic().OnMessage(msg);
        (void) status;
    }
    queueDlg.show();
    EXPECT_TRUE(SaveScreenshot(&queueDlg, u"admin_send_queue"_qs));
    queueDlg.reject();

    // Declared before the two dialogs that work on it, so it is destroyed after them.
    CFakeTransfers transfers;
    CAdvParamDlg variables(nullptr, transfers, u"/nonexistent/"_qs, [] { return false; });
    variables.SetMessageSink(&boxes);
    // Sets the text directly in place of loading a file, so neither the transfers nor the folder
    // are needed for the picture.
    variables.SetText(
        u"[Dial]\r\nPauseMs=2000\r\nRedialCount=3\r\n[Mail]\r\nRetryMinutes=10\r\n"_qs);
    variables.show();
    EXPECT_TRUE(SaveScreenshot(&variables, u"admin_advanced_variables"_qs));
    variables.reject();

    CSvrBackupDlg backup(nullptr, transfers, noConnection, u"/nonexistent/"_qs, [] {
        return false;
    });
    backup.SetMessageSink(&boxes);
    backup.show();
    EXPECT_TRUE(SaveScreenshot(&backup, u"admin_backup_restore"_qs));
    backup.reject();
    // Covers the four dialogs of this test at once, as they report to the same sink.
    EXPECT_TRUE(boxes.Boxes().empty());
}
