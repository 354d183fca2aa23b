// The toast window, the tray icon without a notification area and the program options dialog,
// offscreen.
#include "client/app/notify/CallerStrings.h"
#include "client/app/ui/Notifications.h"
#include "client/app/ui/NotifierHost.h"
#include "client/app/ui/OptionsDlg.h"

#include "../notify/NotifyFakes.h"

#include "common/IniFile.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/messages/MessageSpy.h"
#include "platform/settings/Registry.h"
#include "platform/ui/FilePickerSpy.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Records the mode of each reported click and nothing else: OpenContacts answers false and the URL
// and caller strings are dropped. A test that needs the real address book or frame message has to
// use CNotifierHost instead.
struct Host : INotifierHost
{
    std::vector<int> clicks;
    bool OpenContacts(CContactList &) override { return false; }
    void OpenUrl(const QUrl &) override {}
    void SetCallerStrings(const QString &, const QString &) override {}
    void PostClick(int mode) override { clicks.push_back(mode); }
};

// Keeps the settings a test writes out of the user's own profile: XDG_CONFIG_HOME points at
// m_config for the length of each test, and the registry file and autostart entry land below it.
class NotifyUi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033));
        m_options.installFolder = BuildBinFolder(); // res/ and sound/ of the build
        m_options.folder = m_data.path();
        // qgetenv gives an empty array both for an unset and for an empty variable, so the flag is
        // what lets TearDown tell the two apart and put back exactly what was there.
        m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    void TearDown() override
    {
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    FakeOptions m_options;
    FakeSound m_sound;
    Host m_host;
    // The options folder, until OptionsUi replaces it with m_program.
    TempFolder m_data;
    TempFolder m_config;
    QByteArray m_oldConfig;
    bool m_hadConfig = false;
};

TEST_F(NotifyUi, ToastSlidesOutAtTheCornerAndAClickReportsIt)
{
    CNotifications notices(m_options, m_sound, m_host);
    CTaskbarNotifier &toast = notices.Toast();
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect work = screen->availableGeometry();

    notices.ShowToast(u"New Fax(es) \n1 unread fax(es) in your inbox."_qs, 1);
    // The geometry is final only once the slide has ended; measured earlier, the toast would still
    // be on its way to the corner.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return toast.Controller().Animation().state() == CNotifierAnimation::Staying; }));
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(toast.size(), QSize(180, 117)); // the skin's size
    // QRect::right() is left + width - 1 on both sides, so the edges compare directly: in a work
    // area 800 wide starting at 0, the 180 wide toast has left 620 and right 799.
    EXPECT_EQ(toast.geometry().right(), work.right());
    EXPECT_EQ(toast.geometry().bottom(), work.bottom());
    EXPECT_TRUE(SaveScreenshot(&toast, u"toast"_qs));

    // The press and release are delivered before mouseClick returns, so the checks below need no
    // event loop.
    QTest::mouseClick(&toast, Qt::LeftButton);
    EXPECT_FALSE(toast.isVisible());
    // Compares the whole list, so a click reported twice fails as well as a wrong mode. The 1 is
    // the mode given to ShowToast.
    EXPECT_EQ(m_host.clicks, std::vector<int>{1});
}

TEST_F(NotifyUi, ToastHidesByItselfAndTrayWorksWithoutANotificationArea)
{
    CNotifications notices(m_options, m_sound, m_host);
    notices.Toast().Show(u"Connected"_qs, 0, 20, 10, 20, 20);
    // Seeing the toast appear has to come first: waiting only for it to be hidden could succeed
    // before it was ever shown.
    ASSERT_TRUE(ProcessEventsUntil([&] { return notices.Toast().isVisible(); }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !notices.Toast().isVisible(); }));
    EXPECT_EQ(notices.Toast().Controller().Animation().state(), CNotifierAnimation::Hidden);

    // Offscreen there is no notification area: the state runs on, nothing is shown.
    notices.AddTrayIcon();
    EXPECT_TRUE(notices.TrayIcon().Tray().IsAdded());
    notices.StartTrayBlink(CTray::IDI_CONNECTED, CTray::IDI_NEWFAX, 5, 5);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return notices.TrayIcon().Tray().ShownIcon() == CTray::IDI_CONNECTED; }));
    // Setting a plain icon is expected to end a running blink, not just to change the picture.
    notices.SetTrayIcon(CTray::IDI_DISCONNECTED);
    EXPECT_FALSE(notices.TrayIcon().Tray().IsBlinking());
}

TEST_F(NotifyUi, ACallToastClickReachesTheFrameAndTheAddressBook)
{
    CMessageSpy frame;
    TempFolder program;
    // The real host, given the account and the target window through callbacks. The second one
    // captures frame by reference, so frame is declared first and outlives the host.
    CNotifierHost host(
        program.path(), [] { return u"alice"_qs; }, [&] { return frame.GetSafeHwnd(); });
    CTaskbarNotifier toast(m_options, m_sound, host);
    // The part before the @ is the number: "0755123456@2" has to come back from CCallerStrings as
    // "0755123456". The separate argument 2 is the mode, which returns as the wParam of the click
    // message.
    toast.Show(u"0755123456@2"_qs, 2);
    // The account's book was opened (made from the template): no failure line.
    EXPECT_FALSE(toast.Controller().Text().contains(u"Failed to get"_qs));
    EXPECT_TRUE(toast.Controller().Text().endsWith(u"Click to save contacts"_qs));
    ASSERT_TRUE(ProcessEventsUntil([&] { return toast.isVisible(); }));
    QTest::mouseClick(&toast, Qt::LeftButton);
    // Fatal on failure, because the next line indexes the first message.
    ASSERT_TRUE(frame.WaitFor(1, CNotifierController::WM_NOTIFIER_CLICKED));
    EXPECT_EQ(frame.Messages(CNotifierController::WM_NOTIFIER_CLICKED)[0]->wParam, 2u);

    QString number, name;
    CCallerStrings::Take(&number, &name);
    EXPECT_EQ(number, u"0755123456"_qs);
    CCallerStrings::Take(&number, &name); // taken once
    EXPECT_EQ(number, u""_qs);
}

// Puts UserSetting.ini and the machine registry in one folder of its own, so a test can read back
// what the dialog stored.
class OptionsUi : public NotifyUi
{
protected:
    // The base goes first, since it sets m_options.folder to m_data and would otherwise undo the
    // change made here.
    void SetUp() override
    {
        NotifyUi::SetUp();
        m_options.folder = m_program.path();
        SetMachineRegistryFolder(m_program.path());
    }
    // The registry folder is set for the whole process, not for this fixture, so it is cleared
    // before m_program goes away.
    void TearDown() override
    {
        SetMachineRegistryFolder({});
        NotifyUi::TearDown();
    }
    // Looks a control up by its number, kept as the object name, and by type: a check box asked
    // for as a QLineEdit is not found. The check is EXPECT because a fatal assertion cannot be
    // used in a function that returns a value.
    template<class W>
    W *Find(QWidget &dlg, const char *name)
    {
        W *w = dlg.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TempFolder m_program;
};

TEST_F(OptionsUi, SoundControlsFollowTheirBoxes)
{
    COptionsDlg dlg(m_options, m_sound, u"/opt/Dunmere"_qs);
    // Box 1133 governs this group and box 1134 the next one. Each is ticked in turn, to show that
    // the first leaves the second group disabled.
    const char *newFax[] = {"1135", "1136", "1140"};
    const char *unread[] = {"1137", "1138", "1141", "1139", "1142"};
    auto enabled = [&](const char *name) { return Find<QWidget>(dlg, name)->isEnabled(); };
    for (const char *n : newFax)
        EXPECT_FALSE(enabled(n)) << n;
    for (const char *n : unread)
        EXPECT_FALSE(enabled(n)) << n;
    Find<QCheckBox>(dlg, "1133")->setChecked(true);
    for (const char *n : newFax)
        EXPECT_TRUE(enabled(n)) << n;
    for (const char *n : unread)
        EXPECT_FALSE(enabled(n)) << n;
    Find<QCheckBox>(dlg, "1134")->setChecked(true);
    for (const char *n : unread)
        EXPECT_TRUE(enabled(n)) << n;
    EXPECT_TRUE(Find<QCheckBox>(dlg, "1143")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(dlg, "1144")->isChecked());

    // Play: the new-fax sound cuts one off, the reminder's does not start over one.
    Find<QPushButton>(dlg, "1140")->click();
    Find<QPushButton>(dlg, "1141")->click();
    EXPECT_EQ(m_sound.played,
              (QStringList{BuildBinFolder() + u"sound/new.wav"_qs,
                           BuildBinFolder() + u"sound/unread.wav"_qs}));
    // Runs parallel to played: false belongs to new.wav, true to unread.wav.
    EXPECT_EQ(m_sound.noStop, (std::vector<bool>{false, true}));

    // Browse starts in the install folder's sound/ and takes the chosen file.
    CFilePickerSpy picker;
    // The answer is queued before the click, because the handler asks for the file while click()
    // is still running.
    picker.QueueFiles({u"/x/ring.wav"_qs});
    Find<QPushButton>(dlg, "1136")->click();
    ASSERT_EQ(picker.FileRequests().size(), 1u);
    EXPECT_EQ(picker.FileRequests()[0].folder, BuildBinFolder() + u"sound/"_qs);
    EXPECT_EQ(Find<QLineEdit>(dlg, "1135")->text(), u"/x/ring.wav"_qs);
    dlg.adjustSize();
    EXPECT_TRUE(SaveScreenshot(&dlg, u"options"_qs));
}

TEST_F(OptionsUi, OkStoresAndAppliesCancelChangesNothing)
{
    // A stored 5 has to open box 1195 at index 0, while the 1 saved through OK below comes back as
    // index 1 in the second dialog.
    ASSERT_TRUE(
        RegWriteDword(RegistryHive::CurrentUser, CProgramOptions::kSettingsKey, u"OnCloseBtn", 5));
    {
        COptionsDlg dlg(m_options, m_sound, u"/opt/Dunmere"_qs);
        EXPECT_EQ(Find<QComboBox>(dlg, "1195")->currentIndex(), 0);
        Find<QCheckBox>(dlg, "1194")->setChecked(true);
        Find<QCheckBox>(dlg, "1134")->setChecked(true);
        Find<QComboBox>(dlg, "1139")->setCurrentIndex(2);
        Find<QCheckBox>(dlg, "1144")->setChecked(false);
        Find<QComboBox>(dlg, "1195")->setCurrentIndex(1);
        Find<QPushButton>(dlg, "1")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(m_options.v.unreadFaxPrompt);
    EXPECT_EQ(m_options.v.unreadFaxPromptType, 2);
    EXPECT_FALSE(m_options.v.popupNetworkPrompt);
    EXPECT_TRUE(QFile::exists(m_config.file(u"autostart/Orvane.desktop"_qs)));

    const QByteArray ini = m_program.read(u"UserSetting.ini"_qs);
    const QByteArray registry = m_config.read(u"orvane/registry.ini"_qs);
    // Two missing files would also compare equal after the cancel, so the snapshot must hold
    // something.
    ASSERT_FALSE(registry.isEmpty());
    // A copy, so that changes made through the second dialog cannot reach the values compared
    // against.
    const INotifyOptions::Values before = m_options.v;
    {
        COptionsDlg dlg(m_options, m_sound, u"/opt/Dunmere"_qs);
        EXPECT_EQ(Find<QComboBox>(dlg, "1195")->currentIndex(), 1);
        // Each box is set against its stored state, so a write on cancel would show: clearing
        // 1194, for one, concerns the autostart entry checked below.
        Find<QCheckBox>(dlg, "1194")->setChecked(false);
        Find<QCheckBox>(dlg, "1133")->setChecked(true);
        Find<QCheckBox>(dlg, "1192")->setChecked(true);
        Find<QPushButton>(dlg, "2")->click();
    }
    EXPECT_EQ(m_program.read(u"UserSetting.ini"_qs), ini);
    EXPECT_EQ(m_config.read(u"orvane/registry.ini"_qs), registry);
    EXPECT_TRUE(QFile::exists(m_config.file(u"autostart/Orvane.desktop"_qs)));
    EXPECT_EQ(m_options.v.newFaxPrompt, before.newFaxPrompt);
    EXPECT_EQ(m_options.v.unreadFaxPromptType, before.unreadFaxPromptType);
}

TEST_F(OptionsUi, AFailedSaveIsReportedAndTheDialogStays)
{
    // Nothing creates this subfolder, so UserSetting.ini cannot be written there.
    m_options.folder = m_program.path() + u"gone/"_qs;
    CMessageBoxSpy boxes;
    COptionsDlg dlg(m_options, m_sound, u"/opt/Dunmere"_qs);
    // Shown first, because a dialog that was never visible could not prove that it stayed open.
    dlg.show();
    Find<QPushButton>(dlg, "1")->click();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Calls()[0].text.contains(u"UserSetting.ini"_qs));
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
