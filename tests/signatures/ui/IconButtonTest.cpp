/*
 * Checks the icon button in three layers: the pixel arithmetic of its derived icons, the choice of
 * a themed state from its flags, and the live widget's reaction to pointer events and clicks. The
 * first two call static functions and need no application object; the last needs one before its
 * widget is made.
 */
#include "tests/support/GuiTest.h"

#include "signatures/ui/IconButton.h"
#include "signatures/ui/ThemeHelper.h"

#include <QEnterEvent>

#include <gtest/gtest.h>

namespace {

// Grey is 0.299 red + 0.587 green + 0.114 blue and dark is three quarters of each channel, both
// cut and not rounded: 150 darkens to 112.5 and gives 112, 1 gives 0. Alpha is kept, so
// transparent edges stay as they were.
TEST(IconButton, DerivedIconsTruncateAndKeepBlack)
{
    QImage icon(3, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(0, 0, 0, 255));
    icon.setPixel(1, 0, qRgba(100, 150, 200, 255));
    icon.setPixel(2, 0, qRgba(255, 1, 3, 128));
    const QImage grey = CIconButton::GreyCopy(icon);
    EXPECT_EQ(grey.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(grey.pixel(1, 0), qRgba(140, 140, 140, 255)); // 140.75
    EXPECT_EQ(qAlpha(grey.pixel(2, 0)), 128);
    EXPECT_EQ(qRed(grey.pixel(2, 0)), 77); // 76.245 + 0.587 + 0.342
    const QImage dark = CIconButton::DarkerCopy(icon);
    EXPECT_EQ(dark.pixel(1, 0), qRgba(75, 112, 150, 255));
    EXPECT_EQ(dark.pixel(2, 0), qRgba(191, 0, 2, 128));
}

// The first flag that applies wins: disabled, pressed, hover, then default. A default button in a
// toolbar shows as such only with a border; without one it looks normal.
TEST(IconButton, ThemedStateOrder)
{
    struct Case
    {
        bool disabled, pressed, hover, isDefault, toolbar, border;
        int state;
    };
    const Case cases[] = {
        {true, true, true, true, false, true, CThemeHelper::PBS_DISABLED},
        {false, true, true, true, false, true, CThemeHelper::PBS_PRESSED},
        {false, false, true, true, false, true, CThemeHelper::PBS_HOT},
        {false, false, false, true, false, false, CThemeHelper::PBS_DEFAULTED},
        {false, false, false, true, true, true, CThemeHelper::PBS_DEFAULTED},
        {false, false, false, true, true, false, CThemeHelper::PBS_NORMAL},
        {false, false, false, false, false, true, CThemeHelper::PBS_NORMAL},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CThemeHelper::ButtonState(c.disabled,
                                            c.pressed,
                                            c.hover,
                                            c.isDefault,
                                            c.toolbar,
                                            c.border),
                  c.state);
    }
}

TEST(IconButton, BorderHoverAndSecondIcon)
{
    // Qt requires the application object to exist before any widget is constructed.
    TestApplication();
    // Declared before the button, which is given a pointer to it, so it is destroyed after the
    // button.
    CThemeHelper theme;
    ASSERT_TRUE(theme.IsAppThemed());
    CIconButton button;
    EXPECT_TRUE(button.DrawsBorder());
    button.SetThemeHelper(&theme);
    EXPECT_FALSE(button.DrawsBorder()); // the theme draws the frame
    button.SetThemeHelper(nullptr);
    EXPECT_TRUE(button.DrawsBorder());

    // The colour must not be grey itself, or the grey copy would equal the icon and the
    // comparisons below would tell nothing: this red becomes a grey of 87.
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(qRgb(200, 40, 40));
    button.SetIcon(icon, CIconButton::GreySecondIcon);
    button.show();
    // At rest the second (grey) icon; hovered the first.
    EXPECT_NE(button.CurrentIcon().pixel(0, 0), icon.pixel(0, 0));
    // Events are sent directly and handled before sendEvent returns, so the result does not depend
    // on where the real pointer is.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.IsHover());
    EXPECT_EQ(button.CurrentIcon().pixel(0, 0), icon.pixel(0, 0));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.IsHover());

    // A button that is not flat does not track the pointer.
    button.SetFlat(false);
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_FALSE(button.IsHover());

    // Check-box mode: a click toggles.
    button.SetCheckBox(true);
    button.click();
    EXPECT_TRUE(button.GetCheck());
    button.click();
    EXPECT_FALSE(button.GetCheck());

    // The limit is 260 characters inclusive: 260 are accepted, 261 refused.
    EXPECT_TRUE(button.SetURL(QString(260, 'a')));
    EXPECT_FALSE(button.SetURL(QString(261, 'a')));
}

} // namespace
