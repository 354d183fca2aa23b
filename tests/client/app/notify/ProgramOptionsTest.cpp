// The program options through their three stores: UserSetting.ini, the per-user registry file
// and the autostart entry, in a temporary XDG_CONFIG_HOME.
#include "client/app/notify/ProgramOptions.h"

#include "common/IniFile.h"
#include "platform/settings/Registry.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// One temporary folder serves as program folder and machine registry, the other as
// XDG_CONFIG_HOME, so that no test reads or changes the settings of the user who runs it.
class ProgramOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset variable and an empty one both read as empty bytes, so this flag tells TearDown
        // whether to restore the variable or to unset it.
        m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        SetMachineRegistryFolder(m_program.path());
    }
    void TearDown() override
    {
        // The registry folder is set for the whole process: left alone, it would point later tests
        // at a folder that is removed with this fixture.
        SetMachineRegistryFolder({});
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString Ini(const char16_t *section, const char16_t *key)
    {
        CIniFile ini;
        ini.SetPathName(m_program.file(u"UserSetting.ini"_qs));
        return ini.GetString(section, key, u"<none>");
    }

    // The default sounds come with the programs, never from the data folder.
    const QString kInstall = u"/usr/lib/orvane/"_qs;
    TempFolder m_program;
    TempFolder m_config;
    QByteArray m_oldConfig;
    bool m_hadConfig = false;
};

// With empty stores each value comes from Load itself: both popups are on, the other switches off,
// and the sound paths are built from kInstall, not from the program folder.
TEST_F(ProgramOptionsTest, DefaultsWithNothingStored)
{
    CProgramOptions o;
    o.Load(m_program.path(), kInstall);
    EXPECT_FALSE(o.m_bStartup);
    EXPECT_FALSE(o.m_bAutoLogin);
    EXPECT_EQ(o.m_nOnCloseBtn, 0);
    EXPECT_FALSE(o.m_bNewFaxPrompt);
    EXPECT_FALSE(o.m_bUnreadFaxPrompt);
    EXPECT_FALSE(o.m_bDisableLiveUpdate);
    EXPECT_TRUE(o.m_bPopupNewFaxPrompt);
    EXPECT_TRUE(o.m_bPopupNetworkPrompt);
    EXPECT_EQ(o.m_nUnreadFaxPromptType, 0);
    EXPECT_EQ(o.m_strNewFaxPromptFile, u"/usr/lib/orvane/sound/new.wav"_qs);
    EXPECT_EQ(o.m_strUnreadFaxPromptFile, u"/usr/lib/orvane/sound/unread.wav"_qs);
}

// The values set here differ from the defaults, so one that Save or Load dropped would show.
// PopupNetworkPrompt keeps its default, to check that it is written out all the same.
TEST_F(ProgramOptionsTest, RoundTripThroughTheStoresAndTheAutostartEntry)
{
    CProgramOptions o;
    o.Load(m_program.path(), kInstall);
    o.m_bStartup = true;
    o.m_bAutoLogin = true;
    o.m_nOnCloseBtn = 2;
    o.m_bNewFaxPrompt = true;
    o.m_strNewFaxPromptFile = u"/a b/new.wav"_qs;
    o.m_bUnreadFaxPrompt = true;
    o.m_nUnreadFaxPromptType = 1;
    o.m_bDisableLiveUpdate = true;
    o.m_bPopupNewFaxPrompt = false;
    QString error;
    ASSERT_TRUE(o.Save(m_program.path(), u"/opt/orvane dir/Dunmere"_qs, &error))
        << error.toStdString();

    EXPECT_EQ(Ini(u"SoundOptions", u"NewFaxPrompt"), u"1"_qs);
    EXPECT_EQ(Ini(u"SoundOptions", u"NewFaxPromptFile"), u"/a b/new.wav"_qs);
    EXPECT_EQ(Ini(u"SoundOptions", u"UnreadFaxPrompt"), u"1"_qs);
    EXPECT_EQ(Ini(u"SoundOptions", u"UnreadFaxPromptType"), u"1"_qs);
    EXPECT_EQ(Ini(u"UpdateOptions", u"DisableLiveUpdate"), u"1"_qs);
    EXPECT_EQ(Ini(u"UIOptions", u"PopupNewFaxPrompt"), u"0"_qs);
    EXPECT_EQ(Ini(u"UIOptions", u"PopupNetworkPrompt"), u"1"_qs);

    const QString entry = m_config.file(u"autostart/Orvane.desktop"_qs);
    ASSERT_TRUE(QFile::exists(entry));
    // The path has a blank: the entry must run it as one program.
    EXPECT_TRUE(
        m_config.read(u"autostart/Orvane.desktop"_qs).contains("\"/opt/orvane dir/Dunmere\""));
    // The close action goes to the registry file, not to the ini. Starting from 0 makes sure that
    // the 2 below was really read.
    DWORD value = 0;
    EXPECT_TRUE(RegReadDword(RegistryHive::CurrentUser,
                             CProgramOptions::kSettingsKey,
                             u"OnCloseBtn",
                             &value));
    EXPECT_EQ(value, 2u);

    // A new object shares nothing with the first, so its values can only have come through the
    // stores.
    CProgramOptions back;
    back.Load(m_program.path(), kInstall);
    EXPECT_TRUE(back.m_bStartup);
    EXPECT_TRUE(back.m_bAutoLogin);
    EXPECT_EQ(back.m_nOnCloseBtn, 2);
    EXPECT_EQ(back.m_nUnreadFaxPromptType, 1);
    EXPECT_FALSE(back.m_bPopupNewFaxPrompt);
    const INotifyOptions::Values live = back.LiveValues();
    EXPECT_TRUE(live.newFaxPrompt && live.unreadFaxPrompt && live.disableLiveUpdate);
    EXPECT_EQ(live.unreadFaxPromptType, 1);

    // Clearing the switch has to delete the entry, or the desktop would go on starting the program
    // at login.
    back.m_bStartup = false;
    ASSERT_TRUE(back.Save(m_program.path(), u"/x"_qs, &error));
    EXPECT_FALSE(QFile::exists(entry));
    // Unticked again with no entry: no failure.
    EXPECT_TRUE(back.Save(m_program.path(), u"/x"_qs, &error));
}

// Load turns the out-of-range 5 into 0; a clamp to the nearest valid value would give 2 instead.
TEST_F(ProgramOptionsTest, StoredCloseActionAboveTwoReadsAsPrompt)
{
    ASSERT_TRUE(
        RegWriteDword(RegistryHive::CurrentUser, CProgramOptions::kSettingsKey, u"OnCloseBtn", 5));
    CProgramOptions o;
    o.Load(m_program.path(), kInstall);
    EXPECT_EQ(o.m_nOnCloseBtn, 0);
}

TEST_F(ProgramOptionsTest, AFailedWriteIsReported)
{
    // The program folder is gone: UserSetting.ini cannot be written.
    CProgramOptions o;
    o.Load(m_program.path(), kInstall);
    QString error;
    // The subfolder was never made, so the ini write fails. Save must name that file in its error
    // and still write the other store, so one failure does not cost the user the remaining
    // options.
    EXPECT_FALSE(o.Save(m_program.path() + u"missing/"_qs, u"/x"_qs, &error));
    EXPECT_TRUE(error.contains(u"UserSetting.ini"_qs));
    // The registry file was still written.
    EXPECT_TRUE(QFile::exists(RegistryFile(RegistryHive::CurrentUser)));
}

} // namespace
