/*
 * Checks the password rules on their own and then the two dialogs that apply them. A rule returns
 * a verdict made of a message id and the control to focus, with message 0 meaning accepted. On a
 * refusal the dialog shows that message, moves the focus and stays open; on acceptance it stores
 * the typed text in its public members and closes. The message box spy keeps counting through a
 * whole test, so expected counts are totals.
 */
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include "platform/ui/MessageBoxSpy.h"
#include "signatures/SignPwdCheck.h"
#include "signatures/VessikModule.h"
#include "signatures/ui/SignChangePwdDlg.h"
#include "signatures/ui/SignPwdDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class SignPwdDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { TestApplication(); }

    template<typename T>
    static T *Child(QWidget *dlg, int id)
    {
        // A missing child is reported with its id, but null is still returned to the caller.
        T *child = dlg->findChild<T *>(QString::number(id));
        EXPECT_NE(child, nullptr) << id;
        return child;
    }

    // The boxes shown so far, and the last one's text and caption.
    static void ExpectBox(const CMessageBoxSpy &spy, UINT id, size_t count = 1)
    {
        // Must be fatal: with no box recorded, back() below would have nothing to return.
        ASSERT_EQ(spy.Count(), count);
        const auto call = spy.Calls().back();
        // Without this, a missing string would compare equal to an empty box text.
        EXPECT_FALSE(LoadVessikString(id).isEmpty());
        EXPECT_EQ(call.text, LoadVessikString(id));
        EXPECT_EQ(call.caption, u"Orvane Message");
        // The mask keeps the icon bits and leaves out the button choice in the low four bits.
        EXPECT_EQ(call.flags & 0xF0, MB_ICONWARNING);
    }

    CMessageBoxSpy m_spy;
};

} // namespace

TEST(SignPwdCheck, Rules)
{
    struct Case
    {
        QString password, confirm;
        UINT message;
        int focus;
    };
    // Emptiness is checked before equality: "" and "a" differ, yet give 60005 and not 60006. The
    // focus goes to the first empty field, or is 0 for a mismatch. Letter case counts, and 300
    // non-ASCII characters are accepted.
    const Case cases[] = {
        {"", "", 60005, 6006},
        {"a", "", 60005, 6007},
        {"", "a", 60005, 6006},
        {"a", "b", 60006, 0},
        {"a", "A", 60006, 0},
        {"a", "a", 0, 0},
        {QString(300, u'é'), QString(300, u'é'), 0, 0},
    };
    for (const Case &c : cases) {
        // Five characters are enough to name the case and keep the 300 character one readable.
        SCOPED_TRACE((c.password.left(5) + "/" + c.confirm.left(5)).toStdString());
        const SignPwdVerdict v = CSignPwdCheck::ChangePassword(c.password, c.confirm);
        EXPECT_EQ(v.message, c.message);
        EXPECT_EQ(v.focus, c.focus);
        EXPECT_EQ(v.Accepted(), c.message == 0);
    }
    EXPECT_EQ(CSignPwdCheck::Password("").message, 60003u);
    EXPECT_EQ(CSignPwdCheck::Password("").focus, 6006);
    // A lone space is a password; the text is not trimmed before the check.
    EXPECT_TRUE(CSignPwdCheck::Password(" ").Accepted());
}

TEST_F(SignPwdDlgTest, PasswordDialogRefusesEmptyAndKeepsWhatWasTyped)
{
    CSignPwdDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    // isHidden reports the box's own hidden flag, so it can tell a box left out on purpose.
    EXPECT_TRUE(Child<QCheckBox>(&dlg, 1002)->isHidden());

    Child<QPushButton>(&dlg, IDOK)->click();
    ExpectBox(m_spy, 60003);
    EXPECT_TRUE(dlg.isVisible());
    // Asked of the dialog and not of the application, so the answer does not need an active
    // window.
    EXPECT_EQ(dlg.focusWidget(), Child<QLineEdit>(&dlg, 6006));

    Child<QLineEdit>(&dlg, 6006)->setText("s3cret");
    Child<QPushButton>(&dlg, IDOK)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strPassword, u"s3cret");
    EXPECT_FALSE(dlg.m_bSavePassword);

    // Run again for an existing library: the box shows, unchecked, and the text is kept.
    dlg.m_bShowSave = true;
    // The same object is set up again, which is when m_bShowSave takes effect and the stored
    // password goes back into the field.
    dlg.OnInitDialog();
    dlg.show();
    auto *save = Child<QCheckBox>(&dlg, 1002);
    EXPECT_FALSE(save->isHidden());
    EXPECT_FALSE(save->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&dlg, 6006)->text(), u"s3cret");
    EXPECT_EQ(Child<QLineEdit>(&dlg, 6006)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(SaveScreenshot(&dlg, QStringLiteral("SignPwdDlg")));
    save->setChecked(true);
    Child<QPushButton>(&dlg, IDOK)->click();
    // The tick is copied to the member on OK.
    EXPECT_TRUE(dlg.m_bSavePassword);
}

TEST_F(SignPwdDlgTest, ChangePasswordDialogFlows)
{
    CSignChangePwdDlg dlg;
    dlg.show();
    auto *first = Child<QLineEdit>(&dlg, 6006);
    auto *second = Child<QLineEdit>(&dlg, 6007);
    EXPECT_EQ(second->echoMode(), QLineEdit::Password);

    // Only the first field is filled, so the refusal must send the focus to the second.
    first->setText("abc");
    Child<QPushButton>(&dlg, IDOK)->click();
    ExpectBox(m_spy, 60005);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), second);

    second->setText("abd");
    // The refusal before left the focus on the second field. Moving it away first shows that a
    // mismatch does not touch it.
    first->setFocus();
    Child<QPushButton>(&dlg, IDOK)->click();
    ExpectBox(m_spy, 60006, 2);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), first); // left where it was

    second->setText("abc");
    EXPECT_TRUE(SaveScreenshot(&dlg, QStringLiteral("SignChangePwdDlg")));
    Child<QPushButton>(&dlg, IDOK)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strNewPassword, u"abc");
}
