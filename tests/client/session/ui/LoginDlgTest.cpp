// The login dialog under the offscreen platform, against the simulator.
#include "client/session/ui/LoginDlg.h"

#include "common/MD5.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace {

// Gives each test its own folder for history and settings, a spy that collects message boxes, and
// the stored form of alice's password. Controls are found by their numeric object names: 1029 is
// the server, 1030 the user, 1031 the password and 1027 a button that is disabled while a login
// runs.
class LoginDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
        // Has to be set before a dialog is made: it keeps the settings inside the test's folder,
        // away from the real user's and from those of other tests.
        qputenv("XDG_CONFIG_HOME", m_folder.file(u"config"_qs).toLocal8Bit());
        m_stored = MD5String4(u"secret"_qs);
    }

    QStringList simOptions() const
    {
        // Name, stored password, permission and extension. The online test finds the 7 and the 801
        // again in the dialog's results.
        return {u"--account"_qs, u"alice:"_qs + m_stored + u":7:801"_qs};
    }

    // A dialog with the given fields filled in, shown.
    std::unique_ptr<CLoginDlg> open(const QString &server,
                                    const QString &user,
                                    const QString &password)
    {
        // The fields are filled after construction, so they replace whatever the history put
        // there. show() is left to the caller; tests that only need the checks in OnOK do without
        // it.
        auto dlg = std::make_unique<CLoginDlg>(m_folder.path(), m_folder.path());
        dlg->findChild<QComboBox *>(u"1029"_qs)->setEditText(server);
        dlg->findChild<QComboBox *>(u"1030"_qs)->setEditText(user);
        dlg->findChild<QLineEdit *>(u"1031"_qs)->setText(password);
        return dlg;
    }

    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto &c : m_boxes.Calls())
            out << c.text;
        return out;
    }

    TempFolder m_folder;
    CMessageBoxSpy m_boxes;
    QString m_stored;
};

} // namespace

// Each OnOK stops at the first empty field and shows one message. Filling that field moves the
// next call on to the following one, so three calls give three different texts.
TEST_F(LoginDlgTest, MissingEntriesAreAskedForInOrder)
{
    auto dlg = open(QString(), QString(), QString());
    dlg->OnOK();
    dlg->findChild<QComboBox *>(u"1029"_qs)->setEditText(u"x"_qs);
    dlg->OnOK();
    dlg->findChild<QComboBox *>(u"1030"_qs)->setEditText(u"u"_qs);
    dlg->OnOK();
    EXPECT_EQ(boxTexts(),
              (QStringList{u"Please enter server's IP address "_qs,
                           u"Please enter user name"_qs,
                           u"Please enter password"_qs}));
}

TEST_F(LoginDlgTest, OnlineLoginTakesTheVerdictAndRemembersIt)
{
    // {SELF} stands for the simulator's own address in the list of bound servers. The dialog has
    // to drop that entry and keep 10.0.0.2.
    FaxSimProcess sim2;
    ASSERT_TRUE(sim2.start(
        simOptions()
        + QStringList{u"--swver"_qs, u"Ver 3.2"_qs, u"--bind"_qs, u"{SELF}||10.0.0.2|"_qs}));
    auto dlg = open(sim2.address(), u"alice"_qs, u"secret"_qs);
    // Ticks "Remember password"; the second half of the test depends on the entry this saves.
    dlg->findChild<QCheckBox *>(u"1025"_qs)->setChecked(true);
    dlg->show();
    dlg->OnOK();
    // OnOK only starts the login. The answer arrives through the event loop, so the result is
    // waited for, not read at once.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg->result() == QDialog::Accepted; }));
    EXPECT_EQ(dlg->m_nPermission, 7);
    EXPECT_EQ(dlg->m_strExtNum, u"801"_qs);
    // The server sends "Ver 3.2"; only the number is kept.
    EXPECT_EQ(dlg->m_strServerVersion, u"3.2"_qs);
    // The typed "secret" has been replaced by its stored form, which is also what the history
    // keeps.
    EXPECT_EQ(dlg->m_strPassword, m_stored);
    // The server as entered is not a further server of the account.
    EXPECT_EQ(dlg->m_listBoundServers, QStringList{u"10.0.0.2"_qs});
    EXPECT_TRUE(sim2.waitForLog(u"ORVANE_LOGIN << <ACTION>LOGIN</ACTION><USERNAME>alice</USERNAME>"
                                "<PASSWORD>"_qs));
    EXPECT_FALSE(sim2.log().contains(u"<SERVICE>"_qs));

    // Loaded afresh from disk, so this checks what the dialog saved and not what it holds in
    // memory.
    CLoginHistory history;
    ASSERT_TRUE(history.Load(CLoginDlg::HistoryFile(m_folder.path())));
    EXPECT_EQ(history.Servers(), QStringList{sim2.address()});
    ASSERT_EQ(history.Logins().size(), 1);
    EXPECT_EQ(history.Logins()[0].m_strPassword, m_stored);

    // Remembered: the next dialog shows "******" and logs in with the stored form unchanged.
    CLoginDlg again(m_folder.path(), m_folder.path());
    EXPECT_EQ(again.findChild<QLineEdit *>(u"1031"_qs)->text(), u"******"_qs);
    again.show();
    again.OnOK();
    ASSERT_TRUE(ProcessEventsUntil([&] { return again.result() == QDialog::Accepted; }));
    // The six stars must not be hashed as if they had been typed: the result has to equal the
    // stored form of "secret", not that of "******".
    EXPECT_EQ(again.m_strPassword, m_stored);
}

// A refusal and a server that never answers both have to end in one message and a usable dialog,
// so that the user can try again.
TEST_F(LoginDlgTest, DenyAndSilenceComeBackToTheUser)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    auto dlg = open(sim.address(), u"alice"_qs, u"wrong"_qs);
    dlg->show();
    dlg->OnOK();
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_boxes.Count() == 1; }));
    EXPECT_EQ(boxTexts(), QStringList{u"Account or password is incorrect."_qs});
    EXPECT_TRUE(dlg->findChild<QPushButton *>(u"1027"_qs)->isEnabled());
    EXPECT_NE(dlg->result(), QDialog::Accepted);

    FaxSimProcess silent;
    ASSERT_TRUE(silent.start(simOptions() + QStringList{u"--silent"_qs}));
    auto quiet = open(silent.address(), u"alice"_qs, u"secret"_qs);
    // Set before OnOK so that it applies to this login; the test then waits 300 ms instead of the
    // normal time.
    quiet->Controller().m_nServerTimeoutMs = 300;
    quiet->show();
    quiet->OnOK();
    // Read right after OnOK, before events are handled: the button is off as soon as the login
    // starts, which prevents a second one alongside it.
    EXPECT_FALSE(quiet->findChild<QPushButton *>(u"1027"_qs)->isEnabled());
    // The fixture's spy also holds the refusal from the first dialog, hence 2.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_boxes.Count() == 2; }, 5000));
    EXPECT_EQ(boxTexts().last(), u"Server not found"_qs);
    EXPECT_TRUE(quiet->findChild<QPushButton *>(u"1027"_qs)->isEnabled());
}

// Account and password are right; only the version option sets this apart from a login that
// succeeds, so the message must come from the version check.
TEST_F(LoginDlgTest, ServerWithoutVersionIsTooOld)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions() + QStringList{u"--swver"_qs, QString()}));
    auto dlg = open(sim.address(), u"alice"_qs, u"secret"_qs);
    dlg->show();
    dlg->OnOK();
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_boxes.Count() == 1; }));
    EXPECT_TRUE(boxTexts()[0].startsWith(u"Software version on the server is too old."_qs));
}

TEST_F(LoginDlgTest, OfflineLoginChecksTheTypedUsersOwnPassword)
{
    CLoginHistory history;
    history.Remember(u"s"_qs, u"bob"_qs, MD5String4(u"bobpw"_qs), true);
    history.Remember(u"s"_qs, u"Admin"_qs, MD5String4(u"adminpw"_qs), true);
    // carol is known but was saved without a password. dave is in no entry at all. Both have
    // nothing to compare with and get the same hint.
    history.Remember(u"s"_qs, u"carol"_qs, QString(), false);
    ASSERT_TRUE(history.Save(CLoginDlg::HistoryFile(m_folder.path())));

    struct Case
    {
        QString user;
        QString password;
        bool accepted;
        QString box;
    };
    const Case cases[] = {
        {u"Admin"_qs, u"adminpw"_qs, true, QString()},
        // Admin's password does not open bob's account.
        {u"bob"_qs, u"adminpw"_qs, false, u"Account or password is incorrect."_qs},
        {u"carol"_qs,
         u"x"_qs,
         false,
         u"Check \"Remember password\" when logging in to enable offline login next time."_qs},
        {u"dave"_qs,
         u"x"_qs,
         false,
         u"Check \"Remember password\" when logging in to enable offline login next time."_qs},
    };
    for (const Case &c : cases) {
        // A new spy for each case, so that the count of one message covers this case alone.
        CMessageBoxSpy boxes;
        // No simulator runs in this test: an offline login is decided from the history, and the
        // result is read as soon as OnOK returns.
        auto dlg = open(u"127.0.0.1:1"_qs, c.user, c.password);
        dlg->findChild<QCheckBox *>(u"1026"_qs)->setChecked(true);
        dlg->OnOK();
        EXPECT_EQ(dlg->result() == QDialog::Accepted, c.accepted) << c.user.toStdString();
        if (c.accepted) {
            EXPECT_TRUE(dlg->m_bOfflineLogin);
            // No server is there to send a permission, so the offline login sets a fixed one with
            // the lower four bits on.
            EXPECT_EQ(dlg->m_nPermission, 0xF);
        } else {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Calls()[0].text, c.box);
        }
    }
}

// The stars stand for alice's saved password. If they stayed after the name changed, her password
// would be used for another user.
TEST_F(LoginDlgTest, EditingTheUserForgetsTheShownPassword)
{
    CLoginHistory history;
    history.Remember(u"s"_qs, u"alice"_qs, m_stored, true);
    ASSERT_TRUE(history.Save(CLoginDlg::HistoryFile(m_folder.path())));
    // Nothing is typed here; the saved entry alone fills in the user and the stars.
    CLoginDlg dlg(m_folder.path(), m_folder.path());
    auto *password = dlg.findChild<QLineEdit *>(u"1031"_qs);
    EXPECT_EQ(password->text(), u"******"_qs);
    dlg.findChild<QComboBox *>(u"1030"_qs)->setEditText(u"alicex"_qs);
    EXPECT_TRUE(password->text().isEmpty());
}

// An automatic login needs a remembered password, the ticked box 1192 and m_bFirstShow. The first
// two hold for both dialogs below; the third is switched off in one of them.
TEST_F(LoginDlgTest, AutomaticLoginOnlyWhenAllThreeAgree)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    CLoginHistory history;
    history.Remember(sim.address(), u"alice"_qs, m_stored, true);
    ASSERT_TRUE(history.Save(CLoginDlg::HistoryFile(m_folder.path())));
    {
        // Never shown and never logged in: ticking the box is enough to store the setting, which
        // the later dialogs read when they are made.
        CLoginDlg first(m_folder.path(), m_folder.path());
        first.findChild<QCheckBox *>(u"1192"_qs)->setChecked(true); // written to the settings
    }
    CLoginDlg restarted(m_folder.path(), m_folder.path());
    // Has to be cleared before show(), where the automatic login would start.
    restarted.m_bFirstShow = false;
    restarted.show();
    // Nothing may happen here, so this wait uses up its full 500 ms.
    EXPECT_FALSE(ProcessEventsUntil([&] { return restarted.result() == QDialog::Accepted; }, 500));

    CLoginDlg dlg(m_folder.path(), m_folder.path());
    EXPECT_TRUE(dlg.findChild<QCheckBox *>(u"1192"_qs)->isChecked());
    dlg.show();
    // The same folder and settings, with m_bFirstShow left as it is: the login runs without a call
    // to OnOK.
    EXPECT_TRUE(ProcessEventsUntil([&] { return dlg.result() == QDialog::Accepted; }));
}

namespace {

TEST_F(LoginDlgTest, PictureBehindTheDialogWithItsBannerAboveTheControls)
{
    // Its picture folder is the empty test folder, so this dialog shows where the server field
    // lies without a banner. adjustSize lays the controls out without showing the window.
    CLoginDlg plain(m_folder.path(), m_folder.path());
    plain.adjustSize();
    const int plainTop = plain.findChild<QComboBox *>(u"1029"_qs)->geometry().top();

    // The build's picture, where it lies among the programs.
    CLoginDlg dlg(m_folder.path(), BuildBinFolder());
    dlg.adjustSize();
    const QRect server = dlg.findChild<QComboBox *>(u"1029"_qs)->geometry();
    EXPECT_GE(server.top(), plainTop + CLoginDlg::LogoBannerHeight / 2);
    // The field has to clear the whole banner, and by the check above also lie well below its
    // place in the plain dialog.
    EXPECT_GE(server.top(), CLoginDlg::LogoBannerHeight);
    const QImage shot = dlg.grab().toImage();
    // The dark banner at the top, the light body where the controls begin.
    EXPECT_LT(qGray(shot.pixel(4, 8)), 100);
    // Column 4 lies near the left edge and the row just above the server field, so the picture is
    // sampled there and not a control.
    EXPECT_GT(qGray(shot.pixel(4, server.top() - 2)), 200);
    EXPECT_TRUE(SaveScreenshot(&dlg, u"client_login"_qs));
}

} // namespace

TEST_F(LoginDlgTest, AServerPreparedForTheFolderFillsTheServerField)
{
    // scripts/run --server HOST:PORT prepares the throwaway folder this way.
    QProcess prepare;
    // The helper program gets the same configuration folder that SetUp gave this process, so both
    // look for settings in one place.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_qs, m_folder.file(u"config"_qs));
    prepare.setProcessEnvironment(env);
    prepare.start(BuildBinFolder() + u"orvane-demo-login"_qs,
                  {m_folder.path(), u"fax.example:4500"_qs});
    // The program must have ended before the dialog is made, since the dialog reads the prepared
    // data when it is constructed.
    ASSERT_TRUE(prepare.waitForFinished(30000));
    ASSERT_EQ(prepare.exitCode(), 0);

    CLoginDlg dlg(m_folder.path(), m_folder.path());
    EXPECT_EQ(dlg.findChild<QComboBox *>(u"1029"_qs)->currentText(), u"fax.example:4500"_qs);
    EXPECT_TRUE(dlg.findChild<QComboBox *>(u"1030"_qs)->currentText().isEmpty());
}
