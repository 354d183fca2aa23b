/*
 * Checks that a held named mutex makes a second instance beep and give up, and how speed and build
 * texts are formatted.
 */
#include "utilities/updater/HollitApp.h"

#include <gtest/gtest.h>

TEST(HollitAppTest, SecondInstanceOnlyBeeps)
{
    NamedMutex first{QString::fromLatin1(CHollitApp::MutexName)};
    ASSERT_TRUE(first.TryLock());
    int beeps = 0;
    CHollitApp second;
    EXPECT_FALSE(second.ClaimInstance([&] { ++beeps; }));
    EXPECT_EQ(beeps, 1);
    // A failed claim is not final: the same object succeeds once the name is free.
    first.Unlock();
    EXPECT_TRUE(second.ClaimInstance([&] { ++beeps; }));
    EXPECT_EQ(beeps, 1);
}

TEST(HollitAppTest, SpeedAndAboutTexts)
{
    const QString format = QStringLiteral("Speed: %.01f KB/sec");
    // 2560 / 1024 = 2.5, so a KB counts 1024 here.
    EXPECT_EQ(SpeedText(format, 2560), QStringLiteral("Speed: 2.5 KB/sec"));
    EXPECT_EQ(SpeedText(format, 0), QStringLiteral("Speed: 0.0 KB/sec"));
    EXPECT_EQ(AboutBuildText(QStringLiteral("1, 0, 3, 7")), QStringLiteral("build 1.0.3.7"));
}
