// Pictures of the account, password and binding dialogs in their working states
// (screenshots/admin_*.png), filled through scripted connections.
#include "client/admin/FakeCommandConnection.h"
#include "client/admin/FakeReceiveConnections.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/ui/ChangePwdDlg.h"
#include "client/admin/ui/ServerBindingDlg.h"
#include "client/admin/ui/UserAccountsDlg.h"
#include "client/session/SendCmdThread.h"
#include "common/ui/ReportCtrl.h"
#include "platform/messages/Messages.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>

namespace {

// Sets up the application and its strings for tests that fill a dialog from queued replies and
// posted messages. The boxes member collects the messages a dialog raises, so a test can check
// that there were none.
class AccountDialogsPicturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object must exist before a test creates its first widget.
        TestApplication();
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    }
    CScriptedMessageSink boxes;
};

// A server below VER 4 has the short limits, yet may hold longer values (set by a newer
// client): they are shown whole and a plain Apply sends them back as they were.
TEST_F(AccountDialogsPicturesTest, LoadedValuesLongerThanTheLimitsStayWhole)
{
    // With the 12 characters of the domain part this makes 82, so a cut to 60 would show.
    const QString to = QString(70, u'x') + u"@example.org"_qs; // limit A here: 60
    const QString user = QString(40, u'u');                    // limit C here: 30
    // Replies are queued in the order of the dialog's requests: the first entry belongs to the
    // list request, the second to the account's details.
    auto connection = std::make_unique<CFakeCommandConnection>();
    connection->QueueSilence(); // GET_USER_LIST: its answer is posted below
    connection->QueueText(u"<ACTION>GET_USER_INFO</ACTION><FEEDBACK>OK</FEEDBACK><USER_NAME>bob"
                          "</USER_NAME><EXT_NUM>201</EXT_NUM><SMTP_ADDR>smtp.example.org"
                          "</SMTP_ADDR><SMTP_USER>"_qs
                          + user + u"</SMTP_USER><EMAIL_TO>"_qs + to
                          + u"</EMAIL_TO><EMAIL_OPT>6</EMAIL_OPT><PERMISSION>46</PERMISSION>"_qs);
    // The account change goes to the one server of the list on a connection of its own.
    struct Recording : CFakeCommandConnection
    {
        BOOL SendCmd(const QString &request) override
        {
            // The request is noted before the fake handles it, so it is recorded whatever the
            // reply.
            sent->append(request);
            return CFakeCommandConnection::SendCmd(request);
        }
        QStringList *sent = nullptr;
    };
    // The requests are kept outside the connections, which the dialog owns and may drop before the
    // checks. Declared before the dialog, the list also outlives it.
    QStringList sent;
    auto factory = [&sent](const QString &) {
        auto c = std::make_unique<Recording>();
        // The pointer starts as null and SendCmd uses it unchecked, so it must be set before the
        // connection is handed over.
        c->sent = &sent;
        c->QueueCode(-1);
        return std::unique_ptr<ICommandConnection>(std::move(c));
    };
    // The first argument gives no further servers, so an Apply reaches one server and the
    // factory's connections record a single request.
    CUserAccountsDlg dialog([] { return QStringList(); },
                            nullptr,
                            std::move(connection),
                            nullptr,
                            factory);
    dialog.SetMessageSink(&boxes);
    dialog.show();
    PostMessage(dialog.GetSafeHwnd(),
                WM_USER_LIST_READY,
                3,
                MakePayload<QStringList>(QStringList{u"bob"_qs, u"admin"_qs}));
    auto *emailTo = dialog.findChild<QLineEdit *>(u"1060"_qs);
    // The posted message is handled only when events run. The address field fills after the list
    // has arrived and the account's details have been read, so waiting for it covers both steps.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !emailTo->text().isEmpty(); }));
    // A QLineEdit cuts text to its maximum length, so comparing the whole strings shows that the
    // limits did not shorten the loaded values.
    EXPECT_EQ(emailTo->text(), to);
    EXPECT_EQ(dialog.findChild<QLineEdit *>(u"1057"_qs)->text(), user);

    // Nothing is edited before this, so the request must carry exactly what was loaded.
    dialog.Logic().OnApply();
    // This has to stop the test on failure, because the checks below read sent[0].
    ASSERT_EQ(sent.size(), 1);
    // The tags on both sides make the match exact: an address cut to 60 characters would not be
    // found.
    EXPECT_TRUE(sent[0].contains(u"<EMAIL_TO>"_qs + to + u"</EMAIL_TO>"_qs))
        << sent[0].toStdString();
    EXPECT_TRUE(sent[0].contains(u"<SMTP_USER>"_qs + user + u"</SMTP_USER>"_qs))
        << sent[0].toStdString();
    dialog.reject();
}

TEST_F(AccountDialogsPicturesTest, UserAccounts)
{
    auto connection = std::make_unique<CFakeCommandConnection>();
    connection->QueueSilence(); // GET_USER_LIST: its answer is posted below
    connection->QueueText(
        u"<ACTION>GET_USER_INFO</ACTION><FEEDBACK>OK</FEEDBACK><USER_NAME>bob</USER_NAME>"
        "<EXT_NUM>201</EXT_NUM><SMTP_ADDR>smtp.example.org</SMTP_ADDR><SMTP_USER>bob"
        "</SMTP_USER><EMAIL_FROM>fax@example.org</EMAIL_FROM><EMAIL_TO>bob@example.org"
        "</EMAIL_TO><EMAIL_OPT>6</EMAIL_OPT><PERMISSION>46</PERMISSION>"_qs);
    CUserAccountsDlg dialog([] { return QStringList(); }, nullptr, std::move(connection));
    dialog.SetMessageSink(&boxes);
    dialog.show();
    // No events have been processed since the dialog was shown, so the list is still awaited and
    // 1062 is visible. It must be hidden once the names are in.
    EXPECT_TRUE(dialog.findChild<QWidget *>(u"1062"_qs)->isVisible());
    PostMessage(dialog.GetSafeHwnd(),
                WM_USER_LIST_READY,
                4,
                MakePayload<QStringList>(QStringList{u"bob"_qs, u"admin"_qs, u"carol"_qs}));
    auto *list = dialog.findChild<QListWidget *>(u"1043"_qs);
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->count() == 3; }));
    // There is no second wait: the first account's details are expected to be in place by the time
    // the list has its three rows.
    EXPECT_EQ(dialog.findChild<QLineEdit *>(u"1055"_qs)->text(), u"201"_qs);
    EXPECT_FALSE(dialog.findChild<QWidget *>(u"1062"_qs)->isVisible());
    EXPECT_TRUE(dialog.findChild<QWidget *>(u"1056"_qs)->isEnabled());
    EXPECT_TRUE(SaveScreenshot(&dialog, u"admin_user_accounts"_qs));
    EXPECT_TRUE(boxes.Boxes().empty());
    dialog.reject();
}

// OK is never pressed, so no password change is requested; the fields are filled only for the
// picture.
TEST_F(AccountDialogsPicturesTest, ChangePassword)
{
    CChangePwdDlg dialog([] { return QStringList(); });
    dialog.SetMessageSink(&boxes);
    dialog.findChild<QLineEdit *>(u"1139"_qs)->setText(u"old"_qs);
    dialog.findChild<QLineEdit *>(u"1168"_qs)->setText(u"new-pass"_qs);
    dialog.show();
    EXPECT_TRUE(SaveScreenshot(&dialog, u"admin_change_password"_qs));
}

TEST_F(AccountDialogsPicturesTest, ServerBinding)
{
    // Declared before the dialog, which is given a reference to it, so it is destroyed after the
    // dialog.
    CFakeReceiveConnections receivers;
    receivers.m_further = {{u"192.168.1.20"_qs, 2, 0x2B3C4D5E}, {u"fax2.example.org"_qs, 1, 0}};
    // The bind list begins with a separator. Split at the bars it gives an empty piece and two
    // addresses, and the empty one must not become a row, hence the count of 2 below.
    auto connection = std::make_unique<CFakeCommandConnection>();
    connection->QueueText(u"<ACTION>GET_SERVER_BIND</ACTION><FEEDBACK>OK</FEEDBACK>"
                          "<BIND>|192.168.1.20|fax2.example.org</BIND>"_qs);
    CServerBindingDlg dialog(receivers, nullptr, std::move(connection));
    dialog.SetMessageSink(&boxes);
    dialog.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.List()->GetItemCount() == 2; }));
    EXPECT_EQ(dialog.List()->GetItemText(0, 2), u"Connected"_qs);
    dialog.resize(560, 340); // the list takes the room, the buttons follow the edges
    EXPECT_TRUE(SaveScreenshot(&dialog, u"admin_server_binding"_qs));
    EXPECT_TRUE(boxes.Boxes().empty());
    dialog.reject();
}

} // namespace
