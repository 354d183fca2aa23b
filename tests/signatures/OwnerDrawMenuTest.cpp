/*
 * Checks the calculations behind an owner-drawn menu: colour lightening, the version class with
 * the look it selects, and the padding of accelerator texts. Text width comes in as a callback, so
 * the expected padding does not depend on fonts.
 */
#include "signatures/OwnerDrawMenu.h"

#include <gtest/gtest.h>

TEST(OwnerDrawMenu, LightenTruncatesAndIgnoresFactorsOutsideTheRange)
{
    // Each channel moves the given fraction of its distance to 255: 100 gains 0.6 * 155 = 93 and
    // becomes 193, while 255 stays.
    EXPECT_EQ(COwnerDrawMenu::Lighten(QColor(100, 0, 255), 0.6), QColor(193, 153, 255));
    EXPECT_EQ(COwnerDrawMenu::Lighten(QColor(10, 20, 30), 1.0), QColor(255, 255, 255));
    for (double f : {0.0, -0.5, 1.01, 2.0})
        EXPECT_EQ(COwnerDrawMenu::Lighten(QColor(100, 0, 255), f), QColor(100, 0, 255)) << f;
}

TEST(OwnerDrawMenu, VersionClassOfEachFamilyAndVersion)
{
    struct Case
    {
        bool nt;
        int major, minor, cls;
    };
    const Case cases[] = {
        {false, 3, 95, 0},
        {false, 4, 10, 3},
        {false, 4, 90, 4},
        {false, 4, 0, 2},
        {true, 4, 0, 5},
        {true, 5, 0, 6},
        {true, 5, 1, 7},
        {true, 5, 2, 1},
        {true, 6, 1, 1},
        {true, 10, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(COwnerDrawMenu::VersionClass(c.nt, c.major, c.minor), c.cls)
            << c.nt << " " << c.major << "." << c.minor;
    // This platform never gets the XP-like look.
    EXPECT_FALSE(COwnerDrawMenu::XpLook(COwnerDrawMenu::kPlatformVersionClass, false, 1, false));
    EXPECT_TRUE(COwnerDrawMenu::XpLook(7, false, 1, false));
    EXPECT_FALSE(COwnerDrawMenu::XpLook(7, true, 1, false));
}

TEST(OwnerDrawMenu, AcceleratorsAlignAfterTheWidestText)
{
    // A monospace measure: 7 pixels a character.
    const auto width = [](const QString &text) { return int(text.size()) * 7; };
    const QStringList padded = COwnerDrawMenu::PadAccelerators({QStringLiteral("Open\tCtrl+O"),
                                                                QStringLiteral("Save as...\tF12"),
                                                                QStringLiteral("Exit")},
                                                               width);
    // The widest text is 10 characters, 70 pixels. Spaces are added until a text passes that
    // width, so both end at 11 characters, 77 pixels; an entry without a tab gets none.
    EXPECT_EQ(padded,
              (QStringList{QStringLiteral("Open       \tCtrl+O"),
                           QStringLiteral("Save as... \tF12"),
                           QStringLiteral("Exit")}));
    // A measure that gives spaces no width ends.
    const auto noSpace = [](const QString &text) { return int(QString(text).remove(' ').size()); };
    // Spaces add nothing to this measure, so a loop waiting only for the width to grow would never
    // finish.
    EXPECT_EQ(COwnerDrawMenu::PadAccelerators({QStringLiteral("a\tb"), QStringLiteral("abc")},
                                              noSpace)
                  .size(),
              2);
}
