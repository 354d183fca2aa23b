/*
 * Opens the e-mail forwarding dialog on a scripted waiter and checks how server options fill and
 * enable its controls, and what OK sends back. The waiter plays its script first and then gives
 * the reply in otherwise, while the spy collects message boxes. Most tests call Load directly and
 * then clear the requests, so that what follows counts the saving alone. Controls are reached by
 * their numbers.
 */
#include "../FaxCommandsFixture.h"

#include "client/app/commands/ui/EmailForwardDlg.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// SMTP_ADDR packs three settings into one text: "smtp.x.com:465#ssl" fills the server field 1056,
// the port 1061 and the security box 1200.
const QString kInfo = u"<ACTION>GET_USER_INFO</ACTION><FEEDBACK>OK</FEEDBACK><VER>4</VER>"
                      "<SMTP_ADDR>smtp.x.com:465#ssl</SMTP_ADDR><SMTP_USER>ann</SMTP_USER>"
                      "<EMAIL_FROM>a@x.com</EMAIL_FROM><EMAIL_TO>b@x.com</EMAIL_TO>"
                      "<EMAIL_OPT>6</EMAIL_OPT>"_qs;

class EmailForwardDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, and the message texts
        // compared below come from the string table.
        TestApplication();
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    }
    template<class W>
    W *Get(CEmailForwardDlg &dlg, int id)
    {
        // The cast gives null when the control is of another class, so W has to match the number.
        return qobject_cast<W *>(dlg.Control(id));
    }

    FakeWaiter waiter;
    CMessageBoxSpy boxes;
};

TEST_F(EmailForwardDlgTest, LoadsShortlyAfterOpeningAndEnablesByState)
{
    waiter.script = {{CmdReply::Answered, 0, kInfo}};
    CEmailForwardDlg dlg(waiter, u"alice"_qs, {u"main"_qs});
    dlg.show();
    EXPECT_FALSE(dlg.Control(1047)->isEnabled()) << "nothing to edit before the options are in";
    // Loading starts from the event loop after the dialog has opened, so events must be processed
    // until it is done.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg.IsLoaded(); }));

    EXPECT_EQ(Get<QComboBox>(dlg, 1047)->currentIndex(), 2);
    EXPECT_TRUE(Get<QRadioButton>(dlg, 1049)->isChecked());
    EXPECT_EQ(Get<QLineEdit>(dlg, 1056)->text(), u"smtp.x.com"_qs);
    EXPECT_EQ(Get<QLineEdit>(dlg, 1061)->text(), u"465"_qs);
    EXPECT_EQ(Get<QComboBox>(dlg, 1200)->currentText(), u"SSL"_qs);
    // The reply carries no password. The stars stand for the one stored on the server.
    EXPECT_EQ(Get<QLineEdit>(dlg, 1058)->text(), u"******"_qs);
    EXPECT_EQ(Get<QLineEdit>(dlg, 1060)->maxLength(), 254);
    EXPECT_FALSE(dlg.Control(1062)->isVisible());
    EXPECT_TRUE(dlg.Control(1061)->isEnabled());
    EXPECT_TRUE(SaveScreenshot(&dlg, u"EmailForwardDlg"_qs));

    Get<QRadioButton>(dlg, 1048)->setChecked(true); // the public SMTP server
    EXPECT_FALSE(dlg.Control(1056)->isEnabled());
    EXPECT_FALSE(dlg.Control(1061)->isEnabled());
    EXPECT_TRUE(dlg.Control(1060)->isEnabled());
    // This choice outweighs the server choice: the fields and the radio buttons themselves are
    // switched off.
    Get<QComboBox>(dlg, 1047)->setCurrentIndex(0); // never
    EXPECT_FALSE(dlg.Control(1060)->isEnabled());
    EXPECT_FALSE(dlg.Control(1049)->isEnabled());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(EmailForwardDlgTest, OkStaysOpenOnBadInputAndOnAnyRefusal)
{
    waiter.script = {{CmdReply::Answered, 0, kInfo}};
    CEmailForwardDlg dlg(waiter, u"alice"_qs, {u"s1"_qs, u"s2"_qs, u"s3"_qs});
    dlg.show();
    dlg.Load();
    waiter.requests.clear();

    // ":" and "#" separate the parts of SMTP_ADDR, so a server name containing one could not be
    // split again. It is refused before any request goes out.
    Get<QLineEdit>(dlg, 1056)->setText(u"smtp.x.com:25"_qs);
    dlg.accept();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Invalid char :#"_qs);
    EXPECT_TRUE(waiter.requests.empty());
    EXPECT_EQ(dlg.result(), 0);

    Get<QLineEdit>(dlg, 1056)->setText(u"smtp.x.com"_qs);
    // The first and third servers accept and the second is silent. All three are still asked, and
    // the single failure gives one message and keeps the dialog open.
    waiter.script
        = {{CmdReply::Answered, -1, {}}, {CmdReply::NoReply, 0, {}}, {CmdReply::Answered, -1, {}}};
    dlg.accept();
    EXPECT_EQ(waiter.requests.size(), 3u);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Calls()[1].text, u"Failed to modify user information "_qs);
    EXPECT_TRUE(dlg.isVisible());
    // The placeholder still stands for the stored password.
    EXPECT_TRUE(waiter.requests[0].second.contains(u"<SMTP_PWD></SMTP_PWD>"_qs));

    // The script is used up, so this reply now serves all three servers, and a second OK can
    // succeed.
    waiter.otherwise = {CmdReply::Answered, -1, {}};
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
}

// The security choice is sent by its value, whatever the user's language shows for it.
TEST_F(EmailForwardDlgTest, SecurityIsSentByItsValueNotItsShownText)
{
    waiter.script = {{CmdReply::Answered, 0, kInfo}};
    CEmailForwardDlg dlg(waiter, u"alice"_qs, {u"main"_qs});
    dlg.show();
    dlg.Load();
    waiter.requests.clear();
    auto *security = Get<QComboBox>(dlg, 1200);
    // Only the shown text changes. The request must still say "None", or the server would receive
    // a translated word.
    security->setItemText(0, u"Ninguna"_qs); // as a translated table shows it
    security->setCurrentIndex(0);
    waiter.otherwise = {CmdReply::Answered, -1, {}};
    dlg.accept();
    ASSERT_EQ(waiter.requests.size(), 1u);
    EXPECT_TRUE(waiter.requests[0].second.contains(u"<SMTP_ADDR>smtp.x.com:465#None<"_qs))
        << waiter.requests[0].second.toStdString();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
}

TEST_F(EmailForwardDlgTest, FailedLoadLeavesTheDialogUsable)
{
    CEmailForwardDlg dlg(waiter, u"alice"_qs, {u"main"_qs}); // no reply
    // With no reply the user is told once, and the controls are enabled all the same, so that the
    // options can be entered by hand.
    dlg.Load();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Failed to get user information"_qs);
    EXPECT_TRUE(dlg.Control(1047)->isEnabled());
    EXPECT_EQ(Get<QLineEdit>(dlg, 1059)->maxLength(), 60) << "version 1 limits";
    // A server before version 3 takes no port or security.
    Get<QComboBox>(dlg, 1047)->setCurrentIndex(1);
    Get<QRadioButton>(dlg, 1049)->click();
    EXPECT_TRUE(dlg.Control(1056)->isEnabled());
    EXPECT_FALSE(dlg.Control(1061)->isEnabled());
    EXPECT_FALSE(dlg.Control(1200)->isEnabled());
}

} // namespace
