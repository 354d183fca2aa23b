// The administration dialogs as the user runs them, against the fax-server simulator: each
// dialog's requests, replies and results once end to end, and the upgrade dialog closed in the
// middle of its upload. (Their pictures come from AdminDialogsPicturesTest: Qt converts large
// images on pooled threads that the race detector cannot see into.)
#include "client/admin/AdminStrings.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/ui/FaxSettingDlg.h"
#include "client/admin/ui/NetworkSettingDlg.h"
#include "client/admin/ui/PubSmtpDlg.h"
#include "client/admin/ui/ServerInfoDlg.h"
#include "client/admin/ui/SysUpgradeDlg.h"
#include "client/admin/ui/TimeSettingDlg.h"
#include "client/admin/ui/UploadFileDlg.h"
#include "client/core/ClientContext.h"
#include "platform/ui/StringTable.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/GzipPackage.h"
#include "tests/support/SimAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

namespace {

class AdminDialogsSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        LoadAppStrings(BuildBinFolder(), QStringLiteral("Dunmere"), 1033);
    }

    bool Start(QStringList more = {})
    {
        more << QStringLiteral("--account") << QStringLiteral("admin:") + kStored + u":1"_qs
             << QStringLiteral("--files") << files.path() << QStringLiteral("--upload-dir")
             << files.path();
        if (!sim.start(more))
            return false;
        ClientContext &context = ClientContext::Instance();
        context.SetCurrentServerAddress(sim.address());
        context.SetCurrentUserName(QStringLiteral("admin"));
        context.SetCurrentPassword(kStored);
        context.SetOffline(false);
        return true;
    }

    SysUpgradeServices Folders()
    {
        SysUpgradeServices s;
        s.programFolder = program.path();
        s.tempFolder = temp.path();
        return s;
    }

    TempFolder files;
    TempFolder program;
    TempFolder temp;
    FaxSimProcess sim;
    CScriptedMessageSink boxes;
};

template<class T>
T *Find(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

TEST_F(AdminDialogsSimTest, ServerInformationRefreshes)
{
    ASSERT_TRUE(Start());
    CServerInfoDlg dialog;
    dialog.SetMessageSink(&boxes);
    dialog.show();
    auto *svrId = Find<QLineEdit>(&dialog, "SVRID");
    ASSERT_TRUE(svrId);
    EXPECT_EQ(svrId->text(), QStringLiteral("-"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return svrId->text() == u"1A2B3C4D"_qs; }));
    EXPECT_TRUE(svrId->isReadOnly());
    EXPECT_EQ(Find<QLabel>(&dialog, "LINE_STAT")->text(), u"Line1:Idle,Line2:Disconnected"_qs);
    EXPECT_EQ(Find<QLabel>(&dialog, "SPACE")->text(), u"Total:7600MB, Free:5120MB"_qs);
    EXPECT_EQ(Find<QLabel>(&dialog, "HWVER")->text(), u"HW 1.2"_qs);
    // Refreshed while it is open.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return sim.log().count(u"<< <ACTION>GET_SVR_INFO</ACTION>"_qs) >= 2; }));
    dialog.reject();
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AdminDialogsSimTest, PublicMailSettingsApplyAndReload)
{
    ASSERT_TRUE(Start());
    {
        CPubSmtpDlg dialog;
        dialog.SetMessageSink(&boxes);
        ASSERT_TRUE(dialog.Load());
        auto *server = Find<QLineEdit>(&dialog, "1174");
        EXPECT_EQ(server->maxLength(), 128); // the simulator is a VER 4 server
        server->setText(u"smtp.example.org"_qs);
        Find<QLineEdit>(&dialog, "1175")->setText(u"mailer"_qs);
        Find<QLineEdit>(&dialog, "1176")->setText(u"s3cret"_qs);
        Find<QLineEdit>(&dialog, "1177")->setText(u"fax@example.org"_qs);
        dialog.Logic().OnApply();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, u"Public SMTP settings applied"_qs);
    }
    CPubSmtpDlg again;
    again.SetMessageSink(&boxes);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(Find<QLineEdit>(&again, "1174")->text(), u"smtp.example.org"_qs);
    EXPECT_EQ(Find<QLineEdit>(&again, "1176")->text(), u"******"_qs);
    // The placeholder goes back as an empty password: the server keeps "s3cret".
    again.Logic().OnApply();
    EXPECT_TRUE(sim.log().contains(u"<SMTP_PWD></SMTP_PWD>"_qs));
    EXPECT_TRUE(sim.log().contains(u"<SMTP_PWD>s3cret</SMTP_PWD>"_qs));
}

TEST_F(AdminDialogsSimTest, FileUploadEndsWithOk)
{
    ASSERT_TRUE(Start());
    QByteArray content(3000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    ASSERT_TRUE(program.write(u"SvrAdvParam.cfg"_qs, content));
    UploadFileParams params{u"Upload"_qs,
                            program.file(u"SvrAdvParam.cfg"_qs),
                            u"$STG_DIR$SvrAdvParam.cfg"_qs,
                            u"Uploading the settings"_qs,
                            false};
    CUploadFileDlg dialog(params);
    dialog.SetMessageSink(&boxes);
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&] { finished = true; });
    // Left hidden: Qt paints a progress bar with pooled threads of its own that the race
    // detector cannot see into. The dialog works the same.
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Progress(), 100);
    // The last block is out when the dialog ends; the server stores the file after it.
    ASSERT_TRUE(sim.waitForLog(u"stored 3000 bytes"_qs));
    // The server keeps "$STG_DIR$" files in its storage folder.
    EXPECT_EQ(files.read(u"SvrAdvParam.cfg"_qs), content);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AdminDialogsSimTest, SystemUpgradeUploadsTheImage)
{
    ASSERT_TRUE(Start());
    // An image with a 2500-byte system part and a 1300-byte software part, as stored.
    QByteArray image(4, '\0');
    image[0] = char(2500 & 0xFF);
    image[1] = char(2500 >> 8);
    for (int i = 0; i < 3800; ++i)
        image.append(char(i * 13));
    ASSERT_TRUE(program.write(u"Update/SvrUpdate.img"_qs, GzipPackage(image)));
    CSysUpgradeDlg dialog(nullptr, Folders());
    dialog.SetMessageSink(&boxes);
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&] { finished = true; });
    // Left hidden: Qt paints a progress bar with pooled threads of its own that the race
    // detector cannot see into. The dialog works the same.
    EXPECT_EQ(Find<QLineEdit>(&dialog, "1015")->text(), program.file(u"Update/SvrUpdate.img"_qs));
    dialog.Logic().OnStart();
    EXPECT_EQ(dialog.Label(), u"Uploading......"_qs);
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(u"The upload has completed."_qs));
    EXPECT_EQ(dialog.Progress(), 100);
    EXPECT_EQ(files.read(u"SvrUpdate.img"_qs), image);
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

// Closed while the server still takes the image (it asked for one block and then waits for
// more than will ever come): the upload stops within its bound, the unpacked image goes, and
// nothing reaches the closed dialog.
TEST_F(AdminDialogsSimTest, SystemUpgradeClosedMidUpload)
{
    ASSERT_TRUE(program.write(u"script.txt"_qs,
                              "[ORVANE_ADMIN]\nexpect UPDATE_OS\nsend R\nrecvraw 1200\n"
                              "recvraw 1000000\n"));
    ASSERT_TRUE(Start({u"--script"_qs, program.file(u"script.txt"_qs)}));
    QByteArray image(4, '\0');
    image[1] = char(0x20); // an 8192-byte system part
    image.append(QByteArray(8192, 'x'));
    ASSERT_TRUE(program.write(u"Update/SvrUpdate.img"_qs, GzipPackage(image)));
    auto dialog = std::make_unique<CSysUpgradeDlg>(nullptr, Folders());
    dialog->SetMessageSink(&boxes);
    dialog->Logic().OnStart();
    ASSERT_TRUE(dialog->Logic().Uploading());
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->Progress() > 0; }));
    dialog->reject();
    EXPECT_FALSE(dialog->Logic().Uploading());
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    dialog.reset();
    // Whatever the worker still posted has nowhere to go.
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AdminDialogsSimTest, RebootTheServer)
{
    ASSERT_TRUE(Start());
    CSysUpgradeDlg dialog(nullptr, Folders());
    dialog.SetMessageSink(&boxes);
    boxes.QueueAnswer(IDYES);
    dialog.Logic().OnReboot();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, u"Command success. The server will reboot now."_qs);
    EXPECT_TRUE(sim.log().contains(
        u"<ACTION>RESET_SYSTEM</ACTION><REASON>Manual reset system</REASON>"_qs));
}

// A change confirmed on the new main address: the simulator keeps its address, so the client
// reaches it again and follows it.
TEST_F(AdminDialogsSimTest, NetworkSettingsChangeIsConfirmed)
{
    ASSERT_TRUE(Start());
    AdminTimings timings;
    timings.networkVerifyMinMs = 200;
    CNetworkSettingDlg dialog(nullptr, nullptr, timings);
    dialog.SetMessageSink(&boxes);
    dialog.Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.isVisible(); }));
    auto *main = Find<QLineEdit>(&dialog, "1041");
    EXPECT_EQ(main->text(), u"127.0.0.1"_qs);
    EXPECT_EQ(Find<QLineEdit>(&dialog, "1044")->text(), u"255.0.0.0"_qs);
    Find<QLineEdit>(&dialog, "1047")->setText(u"9.9.9.9"_qs);
    Find<QCheckBox>(&dialog, "1050")->setChecked(true);
    dialog.Logic().OnApply();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.Boxes().empty(); }));
    EXPECT_EQ(boxes.Boxes()[0].text, u"Network settings applied"_qs);
    EXPECT_TRUE(sim.log().contains(u"<DNS>9.9.9.9</DNS><VERIFY>TRUE</VERIFY>"_qs));
    EXPECT_TRUE(sim.log().contains(u"<ACTION>NETWORK_SETTING_VERIFY</ACTION>"_qs));
    EXPECT_EQ(ClientContext::Instance().CurrentServerAddress(), sim.address());
    EXPECT_EQ(dialog.Logic().CurrentKind(), CNetworkSetting::None);
    dialog.reject();
}

TEST_F(AdminDialogsSimTest, FaxLineSettingsApplyPerLine)
{
    ASSERT_TRUE(Start());
    {
        CFaxSettingDlg dialog;
        dialog.SetMessageSink(&boxes);
        ASSERT_TRUE(dialog.Load());
        EXPECT_EQ(dialog.Tabs()->count(), 2);
        EXPECT_EQ(Find<QComboBox>(&dialog, "1132")->count(), 14);
        EXPECT_EQ(Find<QComboBox>(&dialog, "1132")->currentText(), u"14400 bps"_qs);
        EXPECT_EQ(Find<QComboBox>(&dialog, "1134")->currentText(), u"14400 bps"_qs);
        dialog.Tabs()->setCurrentIndex(1);
        EXPECT_TRUE(
            sim.log().contains(u"<ACTION>GET_FAX_SETTING</ACTION><LINE_NUM>2</LINE_NUM>"_qs));
        Find<QLineEdit>(&dialog, "1161")->setText(u"Second Line Ltd"_qs);
        Find<QComboBox>(&dialog, "1134")->setCurrentIndex(2);
        dialog.Logic().OnApply();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, u"Fax settings applied"_qs);
        EXPECT_TRUE(sim.log().contains(u"<RECV_SPEED>3</RECV_SPEED>"_qs));
    }
    CFaxSettingDlg again;
    again.SetMessageSink(&boxes);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(Find<QLineEdit>(&again, "1161")->text(), u"FaxSim Ltd"_qs); // line 1 kept
    again.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(Find<QLineEdit>(&again, "1161")->text(), u"Second Line Ltd"_qs);
    EXPECT_EQ(Find<QComboBox>(&again, "1134")->currentText(), u"9600 bps"_qs);
}

TEST_F(AdminDialogsSimTest, ServerClockShownAndSet)
{
    ASSERT_TRUE(Start());
    CTimeSettingDlg dialog;
    dialog.SetMessageSink(&boxes);
    dialog.show();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return sim.log().count(u"<< <ACTION>GET_TIME_SETTING</ACTION>"_qs) >= 2; }));
    EXPECT_TRUE(Find<QCheckBox>(&dialog, "1131")->isChecked());
    auto *zone = Find<QComboBox>(&dialog, "1066");
    const int china = zone->findText(u"(UTC+08:00) China Standard Time"_qs);
    ASSERT_GE(china, 0);
    zone->setCurrentIndex(china);
    Find<QCheckBox>(&dialog, "1063")->setChecked(true);
    Find<QDateEdit>(&dialog, "1064")->setDate(QDate(2030, 5, 6));
    dialog.Logic().OnApply();
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, u"Time settings modified"_qs);
    EXPECT_TRUE(sim.log().contains(u"<FSK_SYNC>TRUE</FSK_SYNC><FSK_TIME_ZONE>-480</FSK_TIME_ZONE>"
                                   "<FSK_TIME_ZONE_NAME>389818429</FSK_TIME_ZONE_NAME>"_qs));
    // The reload after Apply shows the server's new date.
    EXPECT_EQ(Find<QDateEdit>(&dialog, "1064")->date().year(), 2030);
    dialog.reject();
}

} // namespace
