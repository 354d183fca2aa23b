/*
 * Checks how the bar sizes survive a save and a load, and how caption colours and the caption font
 * are chosen. A state is filled through SetSize, written to a profile under a section built from a
 * name and a number, and read by a second state, so nothing can pass by staying in memory. Most of
 * this runs on MemoryProfile; one test uses the registry profile and then reads the value back
 * through the registry function itself.
 */
#include "common/SizingBarState.h"
#include "common/RegistryProfile.h"
#include "platform/settings/Registry.h"

#include "common/CaptionStyle.h"
#include "tests/support/TempFolder.h"

#include "MemoryProfile.h"

#include <gtest/gtest.h>

namespace {

TEST(SizingBarState, DefaultsAndRoundTrip)
{
    MemoryProfile profile;
    CSizingBarState state;
    // Nothing stored: the sizes stay 200 × 200.
    state.LoadState(profile, QStringLiteral("Dunmere"), 59425);
    for (auto d : {CSizingBarState::Horz, CSizingBarState::Vert, CSizingBarState::Float})
        EXPECT_EQ(state.Size(d), QSize(200, 200));

    state.SetSize(CSizingBarState::Horz, QSize(640, 90));
    state.SetSize(CSizingBarState::Vert, QSize(180, 500));
    state.SetSize(CSizingBarState::Float, QSize(300, 250));
    state.SaveState(profile, QStringLiteral("Dunmere"), 59425);
    const QString section = QStringLiteral("Dunmere-SCBar-59425");
    // Three orientations with a width and a height each: six values, and nothing else may be
    // written.
    EXPECT_EQ(profile.values.size(), 6);
    EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("sizeHorzCX"), 0), 640);
    EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("sizeHorzCY"), 0), 90);
    EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("sizeVertCX"), 0), 180);
    EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("sizeVertCY"), 0), 500);
    EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("sizeFloatCX"), 0), 300);
    EXPECT_EQ(profile.GetProfileInt(section, QStringLiteral("sizeFloatCY"), 0), 250);

    CSizingBarState loaded;
    loaded.LoadState(profile, QStringLiteral("Dunmere"), 59425);
    EXPECT_EQ(loaded.Size(CSizingBarState::Vert), QSize(180, 500));
    EXPECT_EQ(loaded.Size(CSizingBarState::Float), QSize(300, 250));
}

TEST(SizingBarState, StoredValuesAreKeptInBounds)
{
    MemoryProfile profile;
    const QString section = QStringLiteral("P-SCBar-7");
    profile.WriteProfileInt(section, QStringLiteral("sizeVertCX"), 10);
    profile.WriteProfileInt(section, QStringLiteral("sizeVertCY"), -500);
    profile.WriteProfileInt(section, QStringLiteral("sizeFloatCX"), 1);
    profile.WriteProfileInt(section, QStringLiteral("sizeFloatCY"), 1);
    // Only the width is stored for Horz, so its height has no value to load and stays 200.
    profile.WriteProfileInt(section, QStringLiteral("sizeHorzCX"), 2000000000);
    CSizingBarState state;
    state.LoadState(profile, QStringLiteral("P"), 7);
    // Sizes that are too small are raised to a minimum, not refused: width 10 becomes 33 and
    // height -500 becomes 32. The least width depends on the orientation, as Float gets 37 from a
    // stored 1.
    EXPECT_EQ(state.Size(CSizingBarState::Vert), QSize(33, 32));
    EXPECT_EQ(state.Size(CSizingBarState::Float), QSize(37, 32));
    EXPECT_EQ(state.Size(CSizingBarState::Horz), QSize(200, 200)); // damaged: not taken
}

// The program's profile lives in the per-user registry.
TEST(SizingBarState, KeptInTheRegistryProfile)
{
    TempFolder config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Set before the profile is made, so that the test's values go to the temporary folder.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    CRegistryProfile profile(QStringLiteral("Quorin"), QStringLiteral("Dunmere"));
    CSizingBarState state;
    state.SetSize(CSizingBarState::Vert, QSize(180, 500));
    state.SaveState(profile, QStringLiteral("Dunmere"), 59425);
    DWORD value = 0;
    EXPECT_TRUE(RegReadDword(RegistryHive::CurrentUser,
                             u"Software\\Quorin\\Dunmere\\Dunmere-SCBar-59425",
                             u"sizeVertCX",
                             &value));
    EXPECT_EQ(value, 180u);
    CSizingBarState loaded;
    loaded.LoadState(profile, QStringLiteral("Dunmere"), 59425);
    EXPECT_EQ(loaded.Size(CSizingBarState::Vert), QSize(180, 500));
    // The checks above are EXPECT and not ASSERT, so a failed one still reaches this line and
    // later tests do not inherit the temporary path.
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(CaptionStyle, GradientSteps)
{
    const QColor first(10, 100, 200);
    const QColor second(250, 0, 51);
    // Step 0 is the first colour itself. The last step, 63, stops just short of the second: red
    // ends at 246, not 250.
    EXPECT_EQ(GradientStepColor(first, second, 0), first);
    // (10×32 + 250×32)/64 = 130, (100×32)/64 = 50, (200×32 + 51×32)/64 = 125.5 → 125
    EXPECT_EQ(GradientStepColor(first, second, 32), QColor(130, 50, 125));
    // (10×1 + 250×63)/64 = 246.2 → 246, 100/64 → 1, (200 + 51×63)/64 = 53.3 → 53
    EXPECT_EQ(GradientStepColor(first, second, 63), QColor(246, 1, 53));
}

TEST(CaptionStyle, FontFace)
{
    // Tahoma wins wherever it stands in the list; Arial is the answer without it, even for an
    // empty list.
    EXPECT_EQ(CaptionFontFace({"DejaVu Sans", "Tahoma"}), QStringLiteral("Tahoma"));
    EXPECT_EQ(CaptionFontFace({"DejaVu Sans", "Arial"}), QStringLiteral("Arial"));
    EXPECT_EQ(CaptionFontFace({}), QStringLiteral("Arial"));
}

} // namespace
