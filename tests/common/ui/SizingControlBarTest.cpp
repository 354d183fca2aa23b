/*
 * Tests docked control bars inside a shown QMainWindow: stored sizes, closing, floating, the side
 * they are docked on, the active state and the caption font. The fixture docks one
 * CSizingControlBarG on the left and installs its own profile object, so what LoadState reads and
 * SaveState writes can be set and checked key by key. Layout changes are followed by processEvents
 * before sizes or flags are read, because Qt finishes them through posted events. The last two
 * tests build their own frames and do not use the fixture's profile.
 */
#include "common/ui/SizingBarTitle.h"
#include "common/ui/SizingControlBarCF.h"

#include "tests/common/MemoryProfile.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

namespace {

class SizingControlBarTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TestApplication(); }

    void SetUp() override
    {
        // The frame takes ownership of the central widget and, through addDockWidget, of the bar,
        // so m_bar is a plain pointer that nothing here deletes.
        m_frame.setCentralWidget(new QTextEdit(&m_frame));
        m_frame.resize(700, 500);
        m_bar = new CSizingControlBarG();
        // The width of 200 given here is what LoadStateSizesTheDockedBar later finds under
        // sizeFloatCX.
        m_bar->Create(QStringLiteral("Folders"), &m_frame, QSize(200, 680), TRUE, 59425);
        m_bar->setWidget(new QTextEdit(m_bar));
        m_frame.addDockWidget(Qt::LeftDockWidgetArea, m_bar);
        m_frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
        SetAppProfile(&m_profile);
    }
    // m_profile is declared last and so destroyed first, before the frame and its bar. Withdrawing
    // it here keeps the application from holding a pointer to a dead object.
    void TearDown() override { SetAppProfile(nullptr); }

    QMainWindow m_frame;
    CSizingControlBarG *m_bar = nullptr;
    MemoryProfile m_profile;
};

TEST_F(SizingControlBarTest, LoadStateSizesTheDockedBar)
{
    // The section name is made of the name passed to LoadState, "-SCBar-" and the bar's id:
    // "Dunmere" and 59425 give "Dunmere-SCBar-59425".
    m_profile.WriteProfileInt(QStringLiteral("Dunmere-SCBar-59425"),
                              QStringLiteral("sizeVertCX"),
                              150);
    m_bar->LoadState(QStringLiteral("Dunmere"));
    QTest::qWait(1);
    QApplication::processEvents();
    EXPECT_EQ(m_bar->width(), 150);
    // The id in decimal is also the object name, by which QMainWindow recognises a dock widget
    // when it saves and restores a layout.
    EXPECT_EQ(m_bar->objectName(), QStringLiteral("59425"));

    // The user's width is what is saved.
    m_frame.resizeDocks({m_bar}, {230}, Qt::Horizontal);
    QApplication::processEvents();
    m_bar->SaveState(QStringLiteral("Dunmere"));
    EXPECT_EQ(m_profile.GetProfileInt(QStringLiteral("Dunmere-SCBar-59425"),
                                      QStringLiteral("sizeVertCX"),
                                      0),
              230);
    // Docked and floating sizes are kept apart: dragging the docked width to 230 leaves the
    // floating width at the 200 from Create.
    EXPECT_EQ(m_profile.GetProfileInt(QStringLiteral("Dunmere-SCBar-59425"),
                                      QStringLiteral("sizeFloatCX"),
                                      0),
              200);
}

TEST_F(SizingControlBarTest, CloseRequestIsIgnored)
{
    // QWidget::close returns false when the close event was ignored, and the bar then stays on
    // screen.
    EXPECT_FALSE(m_bar->close());
    EXPECT_TRUE(m_bar->isVisible());
}

// The press just arms the button and the release decides. Letting go at (2, 2), away from the
// button, leaves the bar visible with no signal; letting go over it hides the bar and emits
// closeClicked once.
TEST_F(SizingControlBarTest, CloseButtonHidesOnlyOnReleaseOverIt)
{
    QSignalSpy spy(m_bar, &CSizingControlBarG::closeClicked);
    CSizingBarTitle *title = m_bar->TitleStrip();
    ASSERT_TRUE(title->isVisible());
    const QPoint button = title->CloseButtonRect().center();
    QTest::mousePress(title, Qt::LeftButton, {}, button);
    EXPECT_TRUE(title->IsPushed());
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(m_bar->isVisible());
    EXPECT_EQ(spy.size(), 0);

    QTest::mousePress(title, Qt::LeftButton, {}, button);
    QTest::mouseRelease(title, Qt::LeftButton, {}, button);
    EXPECT_FALSE(m_bar->isVisible());
    EXPECT_EQ(spy.size(), 1);
}

// The strip is the dock's title bar widget while docked and is taken out while floating, where a
// null title bar widget makes Qt fall back to its own title. Docking again must put the same strip
// back.
TEST_F(SizingControlBarTest, FloatingBarHasNoGripper)
{
    EXPECT_TRUE(m_bar->HasGripper());
    EXPECT_EQ(m_bar->titleBarWidget(), m_bar->TitleStrip());
    m_bar->setFloating(true);
    QApplication::processEvents();
    EXPECT_FALSE(m_bar->HasGripper());
    EXPECT_EQ(m_bar->titleBarWidget(), nullptr);
    EXPECT_EQ(m_bar->minimumSize(), QSize(37, 32));
    m_bar->setFloating(false);
    QApplication::processEvents();
    EXPECT_EQ(m_bar->titleBarWidget(), m_bar->TitleStrip());
}

// DockWidgetVerticalTitleBar makes Qt lay the title along the side instead of the top. A bar
// docked at the top needs it, and moving the bar to the right must clear it again.
TEST_F(SizingControlBarTest, StripFollowsTheDockingSide)
{
    m_frame.addDockWidget(Qt::TopDockWidgetArea, m_bar);
    QApplication::processEvents();
    EXPECT_TRUE(m_bar->IsHorzDocked());
    EXPECT_TRUE(m_bar->features() & QDockWidget::DockWidgetVerticalTitleBar);
    m_frame.addDockWidget(Qt::RightDockWidgetArea, m_bar);
    QApplication::processEvents();
    EXPECT_TRUE(m_bar->IsVertDocked());
    EXPECT_FALSE(m_bar->features() & QDockWidget::DockWidgetVerticalTitleBar);
}

TEST(SizingControlBarCF, ActiveWhileFocusInsideAndFontFallback)
{
    TestApplication();
    QMainWindow frame;
    auto *outside = new QLineEdit(&frame);
    frame.setCentralWidget(outside);
    auto *bar = new CSizingControlBarCF();
    bar->Create(QStringLiteral("Server Information"), &frame, 59426);
    auto *inside = new QLineEdit(bar);
    bar->setWidget(inside);
    frame.addDockWidget(Qt::LeftDockWidgetArea, bar);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.activateWindow();
    outside->setFocus();
    // IsActive is read straight after setFocus, with no events processed between, so the state has
    // to follow the focus change at once.
    EXPECT_FALSE(bar->IsActive());
    inside->setFocus();
    EXPECT_TRUE(bar->IsActive());
    outside->setFocus();
    EXPECT_FALSE(bar->IsActive());

    // The list names the families to choose from: without Tahoma in it the caption falls back to
    // Arial, although Arial is not listed either.
    bar->SetFontFamilies({QStringLiteral("DejaVu Sans")});
    EXPECT_EQ(bar->CaptionFontFace(), QStringLiteral("Arial"));
    bar->SetFontFamilies({QStringLiteral("Tahoma")});
    EXPECT_EQ(bar->CaptionFontFace(), QStringLiteral("Tahoma"));
}

TEST(SizingControlBarScreenshot, GripperAndCaption)
{
    TestApplication();
    QMainWindow frame;
    frame.setCentralWidget(new QTextEdit(QStringLiteral("Fax list"), &frame));
    frame.resize(640, 420);
    auto *g = new CSizingControlBarG();
    g->Create(QStringLiteral("Folders"), &frame, 59425);
    g->setWidget(new QTextEdit(QStringLiteral("gripper bar"), g));
    frame.addDockWidget(Qt::LeftDockWidgetArea, g);
    auto *cf = new CSizingControlBarCF();
    cf->Create(QStringLiteral("Server Information"), &frame, 59426);
    auto *inside = new QLineEdit(QStringLiteral("caption bar (active)"), cf);
    cf->setWidget(inside);
    frame.addDockWidget(Qt::RightDockWidgetArea, cf);
    auto *bottom = new CSizingControlBarCF();
    bottom->Create(QStringLiteral("Log"), &frame, 59427);
    bottom->setWidget(new QTextEdit(QStringLiteral("caption bar docked at the bottom"), bottom));
    frame.addDockWidget(Qt::BottomDockWidgetArea, bottom);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.activateWindow();
    // Focus goes inside the right bar so that the picture shows one active caption beside the
    // inactive one at the bottom.
    inside->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(&frame, QStringLiteral("SizingControlBars")));
}

} // namespace
