// The account, password and binding dialogs against the fax-server simulator: two servers at
// once (the one logged in to and a bound one), each its own simulator, and a server that
// stops answering in the middle of the per-server loop.
#include "client/admin/AccountStrings.h"
#include "client/admin/FakeReceiveConnections.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/ui/ChangePwdDlg.h"
#include "client/admin/ui/ServerBindingDlg.h"
#include "client/admin/ui/UserAccountsDlg.h"
#include "client/core/ClientContext.h"
#include "client/session/LoginHistory.h"
#include "common/MD5.h"
#include "common/ui/ReportCtrl.h"
#include "platform/ui/StringTable.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>

namespace {

const QString kAdminStored = MD5String4(u"admin-pass");

class AccountDialogsSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        LoadAppStrings(BuildBinFolder(), QStringLiteral("Dunmere"), 1033);
    }

    // The server logged in to (main) and a bound one (bound), with "admin" and "bob" on both.
    bool Start(const QStringList &mainOptions = {}, const QStringList &boundOptions = {})
    {
        const QStringList accounts{u"--account"_qs,
                                   u"admin:"_qs + kAdminStored + u":31:200"_qs,
                                   u"--account"_qs,
                                   u"bob:"_qs + kAdminStored + u":4:201"_qs};
        if (!main.start(accounts + mainOptions) || !bound.start(accounts + boundOptions))
            return false;
        ClientContext &context = ClientContext::Instance();
        context.SetCurrentServerAddress(main.address());
        context.SetCurrentUserName(u"admin"_qs);
        context.SetCurrentPassword(kAdminStored);
        context.SetPermission(31);
        context.SetOffline(false);
        return true;
    }
    std::function<QStringList()> Further()
    {
        return [this] { return QStringList{bound.address()}; };
    }
    AdminTimings Timings(DWORD syncMs = 10000)
    {
        AdminTimings t;
        t.syncWaitMs = syncMs;
        t.stopBoundMs = 5000;
        return t;
    }

    TempFolder program;
    FaxSimProcess main;
    FaxSimProcess bound;
    CScriptedMessageSink boxes;
};

template<class T>
T *Find(QWidget *dialog, int id)
{
    return dialog->findChild<T *>(QString::number(id));
}

TEST_F(AccountDialogsSimTest, AccountChangesReachBothServers)
{
    ASSERT_TRUE(Start());
    CUserAccountsDlg dialog(Further(), nullptr, nullptr, nullptr, nullptr, Timings());
    dialog.SetMessageSink(&boxes);
    auto *list = Find<QListWidget>(&dialog, IUserAccountsView::kList);
    auto *ext = Find<QLineEdit>(&dialog, IUserAccountsView::kExtension);
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->count() == 2 && ext->text() == u"200"_qs; }));
    EXPECT_FALSE(Find<QWidget>(&dialog, IUserAccountsView::kSynchronizing)->isVisible());
    // No VER from this server: the short limits.
    EXPECT_EQ(Find<QLineEdit>(&dialog, IUserAccountsView::kEmailTo)->maxLength(), 60);

    // A new account on both servers.
    dialog.Logic().OnAdd();
    Find<QLineEdit>(&dialog, IUserAccountsView::kName)->setText(u"dave"_qs);
    ext->setText(u"203"_qs);
    Find<QLineEdit>(&dialog, IUserAccountsView::kPassword)->setText(u"pw"_qs);
    dialog.Logic().OnApply();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(dialog.Logic().Names(), (QStringList{u"admin"_qs, u"bob"_qs, u"dave"_qs}));
    for (FaxSimProcess *sim : {&main, &bound})
        EXPECT_TRUE(sim->waitForLog(u"<ACTION>ADD_USER</ACTION><USER_NAME>dave</USER_NAME>"_qs));

    // Bob forwards his faxes with his own mail server, on both.
    dialog.Logic().OnSelChange(1);
    EXPECT_EQ(ext->text(), u"201"_qs);
    UserAccountFields f = dialog.GetFields();
    f.permission |= 32;
    f.forwardIndex = 2;
    f.smtpChoice = 1;
    f.smtpServer = u"smtp.example.org"_qs;
    f.emailTo = u"bob@example.org"_qs;
    dialog.SetFields(f);
    dialog.Logic().OnApply();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadString(IDS_USER_MODIFIED));
    for (FaxSimProcess *sim : {&main, &bound}) {
        EXPECT_TRUE(sim->waitForLog(u"<EMAIL_OPT>6</EMAIL_OPT><SMTP_ADDR>smtp.example.org"_qs));
    }
    // Read back from the server.
    dialog.Logic().OnSelChange(0);
    dialog.Logic().OnSelChange(1);
    EXPECT_EQ(Find<QLineEdit>(&dialog, IUserAccountsView::kEmailTo)->text(), u"bob@example.org"_qs);
    EXPECT_TRUE(Find<QWidget>(&dialog, IUserAccountsView::kSmtpServer)->isEnabled());

    // Deleted from both.
    boxes.QueueAnswer(IDYES);
    dialog.Logic().OnDelete();
    EXPECT_EQ(dialog.Logic().Names(), (QStringList{u"admin"_qs, u"dave"_qs}));
    for (FaxSimProcess *sim : {&main, &bound})
        EXPECT_TRUE(sim->waitForLog(u"<ACTION>DELETE_USER</ACTION><USER_NAME>bob</USER_NAME>"_qs));
    // The per-server connections reported nothing to the dialog: it is still open.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.result(), 0);
    dialog.reject();
}

// The server logged in to takes the request and stops answering: its reply would come only
// after the wait has run out (the delay starts when the request arrives, after the wait began).
// Its connection is stopped within the bound, and the loop goes on to the bound server, whose
// success is the one that counts.
TEST_F(AccountDialogsSimTest, ServerThatStopsAnsweringMidLoop)
{
    ASSERT_TRUE(Start({u"--cmd-delay"_qs, u"ADD_USER:3000"_qs}));
    CUserAccountsDlg dialog(Further(), nullptr, nullptr, nullptr, nullptr, Timings(2000));
    dialog.SetMessageSink(&boxes);
    auto *list = Find<QListWidget>(&dialog, IUserAccountsView::kList);
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->count() == 2; }));
    dialog.Logic().OnAdd();
    Find<QLineEdit>(&dialog, IUserAccountsView::kName)->setText(u"erin"_qs);
    Find<QLineEdit>(&dialog, IUserAccountsView::kExtension)->setText(u"204"_qs);
    dialog.Logic().OnApply();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadString(IDS_ADD_USER_FAILED));
    EXPECT_FALSE(dialog.Logic().Adding());
    EXPECT_EQ(dialog.Logic().Names().value(2), u"erin"_qs);
    EXPECT_TRUE(main.log().contains(u"<ACTION>ADD_USER</ACTION><USER_NAME>erin"_qs));
    EXPECT_TRUE(bound.waitForLog(u"<ACTION>ADD_USER</ACTION><USER_NAME>erin"_qs));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.result(), 0);
    dialog.reject();
}

// An account the server does not answer for: its values stay, the dialog stays open although
// its connection dropped itself after the wait, and the next account loads on a new one.
TEST_F(AccountDialogsSimTest, UnansweredAccountLeavesTheDialogOpen)
{
    ASSERT_TRUE(Start({u"--cmd-delay"_qs, u"<USER_NAME>bob</USER_NAME>:3000"_qs}));
    CUserAccountsDlg dialog(Further(), nullptr, nullptr, nullptr, nullptr, Timings(2000));
    dialog.SetMessageSink(&boxes);
    auto *list = Find<QListWidget>(&dialog, IUserAccountsView::kList);
    auto *ext = Find<QLineEdit>(&dialog, IUserAccountsView::kExtension);
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->count() == 2 && ext->text() == u"200"_qs; }));
    dialog.Logic().OnSelChange(1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadString(IDS_USER_INFO_FAILED));
    EXPECT_EQ(ext->text(), u"200"_qs);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    dialog.Logic().OnSelChange(0);
    EXPECT_EQ(ext->text(), u"200"_qs);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    dialog.reject();
}

TEST_F(AccountDialogsSimTest, OwnPasswordChangesOnBothServersAndInTheLoginFile)
{
    ASSERT_TRUE(Start());
    ClientContext &context = ClientContext::Instance();
    const QString folderBefore = context.ProgramFolder();
    context.SetProgramFolder(program.path() + u'/');
    const QString loginFile = program.file(u"login.dat"_qs);
    CLoginHistory history;
    history.Remember(main.address(), u"admin"_qs, kAdminStored, true);
    ASSERT_TRUE(history.Save(loginFile));

    CChangePwdDlg dialog(Further(), nullptr, nullptr, nullptr, Timings());
    dialog.SetMessageSink(&boxes);
    Find<QLineEdit>(&dialog, IChangePwdView::kCurrent)->setText(u"admin-pass"_qs);
    Find<QLineEdit>(&dialog, IChangePwdView::kNew)->setText(u"N3w-pass!"_qs);
    Find<QLineEdit>(&dialog, IChangePwdView::kRepeat)->setText(u"N3w-pass!"_qs);
    dialog.Logic().OnOK();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadString(IDS_PWD_CHANGED));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QString stored = MD5String4(u"N3w-pass!");
    const QString request
        = u"<ACTION>USER_PWD_MODIFY</ACTION><USER_NAME>admin</USER_NAME><USER_PWD>"_qs + stored
          + u"</USER_PWD>"_qs;
    for (FaxSimProcess *sim : {&main, &bound})
        EXPECT_TRUE(sim->waitForLog(request));
    EXPECT_EQ(ClientContext::Instance().CurrentPassword(), stored);
    CLoginHistory after;
    ASSERT_TRUE(after.Load(loginFile));
    CLoginInfo info;
    ASSERT_TRUE(after.FindSavedLogin(u"admin"_qs, &info));
    EXPECT_EQ(info.m_strPassword, stored);
    context.SetProgramFolder(folderBefore);
}

TEST_F(AccountDialogsSimTest, BindingListAddAndRemove)
{
    ASSERT_TRUE(Start({u"--bind"_qs, u"|10.9.9.9"_qs}));
    // The list the login gave: the account changes go to these servers.
    ClientContext::Instance().SetBoundServerAddresses({u"10.9.9.9"_qs});
    CFakeReceiveConnections receivers;
    receivers.m_main.address = main.address();
    receivers.m_further = {{u"10.9.9.9"_qs, 2, 0x55AA}};
    CServerBindingDlg dialog(receivers, nullptr, nullptr, Timings());
    dialog.SetMessageSink(&boxes);
    CReportCtrl *list = dialog.List();
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->GetItemCount() == 1; }));
    EXPECT_EQ(list->GetItemText(0, 0), u"10.9.9.9"_qs);
    EXPECT_EQ(list->GetItemText(0, 1), u"000055AA"_qs);
    EXPECT_EQ(list->GetItemText(0, 2), u"Connected"_qs);

    Find<QLineEdit>(&dialog, IServerBindingView::kAddress)->setText(bound.address());
    dialog.Logic().OnAdd();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadString(IDS_BIND_DONE));
    EXPECT_TRUE(main.waitForLog(u"<ACTION>SET_SERVER_BIND</ACTION><BIND>10.9.9.9|"_qs
                                + bound.address() + u"</BIND>"_qs));
    EXPECT_EQ(receivers.m_added, QStringList{bound.address()});
    EXPECT_EQ(ClientContext::Instance().BoundServerAddresses(),
              (QStringList{u"10.9.9.9"_qs, bound.address()}));

    dialog.Logic().OnRefresh();
    ASSERT_EQ(list->GetItemCount(), 2);
    list->selectionModel()->select(list->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dialog.Logic().OnRemove();
    EXPECT_EQ(receivers.m_stopped, QStringList{u"10.9.9.9"_qs});
    EXPECT_TRUE(main.waitForLog(u"<BIND>"_qs + bound.address() + u"</BIND>"_qs));
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(ClientContext::Instance().BoundServerAddresses(), QStringList{bound.address()});
    dialog.reject();
    ClientContext::Instance().SetBoundServerAddresses({});
}

} // namespace
