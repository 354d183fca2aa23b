// The client's main window with its menus, its largest dialog (the fax history) and the accounts
// dialog in each checked language: every text drawn, none cut, no control over another.

#include "LanguageScope.h"
#include "WindowCheck.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ui/FaxHistoryDlg.h"
#include "client/admin/ui/UserAccountsDlg.h"
#include "client/app/AdminDialogFactory.h"
#include "client/app/PrinterWatcher.h"
#include "client/app/ui/FrameNotifier.h"
#include "client/app/ui/MainFrame.h"
#include "client/core/ClientContext.h"
#include "client/session/SendCmdThread.h"
#include "platform/messages/Messages.h"
#include "tests/client/app/ui/MainFrameFixture.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class DunmereLangTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(m_folder.isValid());
        UseTestHome(m_folder);
        ASSERT_TRUE(m_strings.Loaded());
    }

    TempFolder m_folder;
    LanguageScope m_strings{BuildBinFolder(), u"Dunmere"_qs, GetParam()};
};

TEST_P(DunmereLangTest, MainFrame)
{
    ASSERT_TRUE(PrepareMainFrame(m_folder));
    QuietFrameServices services;
    dunmere::CMainFrame frame(m_folder.path(), BuildBinFolder(), 1117, services.Services());
    ASSERT_TRUE(frame.Create());
    frame.Show(1);
    WindowCheck::Expect(&frame, u"Dunmere"_qs, GetParam(), u"main"_qs);
}

TEST_P(DunmereLangTest, FaxHistoryDialog)
{
    FaxHistoryServices services;
    services.connect = [](const QString &) {
        return std::unique_ptr<ICommandConnection>(std::make_unique<CFakeCommandConnection>());
    };
    CFaxHistoryDlg dialog(nullptr, services, std::make_unique<CFakeCommandConnection>());
    dialog.SetUsers({u"public"_qs, u"alice"_qs});
    dialog.show();
    WindowCheck::Expect(&dialog, u"Dunmere"_qs, GetParam(), u"history"_qs);
    dialog.reject();
}

// The next in size, with the most kinds of control: group boxes, check and radio boxes.
TEST_P(DunmereLangTest, UserAccountsDialog)
{
    auto connection = std::make_unique<CFakeCommandConnection>();
    connection->QueueSilence(); // the account list: posted below
    connection->QueueText(
        u"<ACTION>GET_USER_INFO</ACTION><FEEDBACK>OK</FEEDBACK><USER_NAME>bob</USER_NAME>"
        "<EXT_NUM>201</EXT_NUM><EMAIL_OPT>6</EMAIL_OPT><PERMISSION>46</PERMISSION>"_qs);
    CUserAccountsDlg dialog([] { return QStringList(); }, nullptr, std::move(connection));
    dialog.show();
    PostMessage(dialog.GetSafeHwnd(),
                WM_USER_LIST_READY,
                4,
                MakePayload<QStringList>(QStringList{u"bob"_qs, u"carol"_qs}));
    auto *list = dialog.findChild<QWidget *>(u"1043"_qs);
    ASSERT_TRUE(list);
    // The account's details arrive after the list: the busy line goes away.
    auto *busy = dialog.findChild<QWidget *>(u"1062"_qs);
    ASSERT_TRUE(ProcessEventsUntil([&] { return busy && !busy->isVisible(); }));
    WindowCheck::Expect(&dialog, u"Dunmere"_qs, GetParam(), u"accounts"_qs);
    dialog.reject();
}

INSTANTIATE_TEST_SUITE_P(Languages, DunmereLangTest, ::testing::ValuesIn(kCheckedLanguages));

} // namespace
