// The owner-drawn menu a library button carries: opened by the button below its lower left
// corner, the chosen command posted, and the items drawn as the menu's look says.
#include "tests/support/GuiTest.h"

#include "signatures/OwnerDrawMenu.h"
#include "signatures/ui/IconButton.h"
#include "signatures/ui/OwnerDrawMenuStyle.h"
#include "signatures/ui/OwnerDrawPopup.h"

#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(OwnerDrawPopup, ButtonOpensTheMenuBelowItAndPostsTheCommand)
{
    TestApplication();
    QWidget window;
    window.resize(200, 120);
    CIconButton button(&window);
    button.setGeometry(20, 20, 60, 24);
    COwnerDrawPopup menu;
    menu.AppendItem(QStringLiteral("First"), 501);
    QAction *second = menu.AppendItem(QStringLiteral("Second"), 502);
    std::vector<UINT> commands;
    int told = 0;
    button.SetMenu(
        &menu, [&](UINT c) { commands.push_back(c); }, [&] { ++told; });
    window.show();

    bool pressedWhileOpen = false;
    QPoint shownAt;
    QTimer::singleShot(0, [&] {
        pressedWhileOpen = button.IsMenuOpen();
        shownAt = menu.pos();
        // The user picks the second item with the keyboard.
        menu.setActiveAction(second);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&menu, &enter);
    });
    button.click();
    EXPECT_TRUE(pressedWhileOpen);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(shownAt, button.mapToGlobal(button.rect().bottomLeft() + QPoint(0, 1)));
    EXPECT_FALSE(button.IsMenuOpen());
    // Posted: not yet run when the click returns.
    EXPECT_TRUE(commands.empty());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !commands.empty(); }));
    EXPECT_EQ(commands, std::vector<UINT>{502});

    // Dismissed without a choice: nothing is posted.
    QTimer::singleShot(0, [&] { menu.close(); });
    button.click();
    QCoreApplication::processEvents();
    EXPECT_EQ(commands.size(), 1u);
}

TEST(OwnerDrawPopup, ItemsDrawMarksSelectionImagesAndAlignedAccelerators)
{
    TestApplication();
    COwnerDrawPopup menu;
    QImage image(16, 15, QImage::Format_RGB32);
    image.fill(COwnerDrawPopup::kBitmapBackground);
    image.setPixel(8, 7, qRgb(0, 0, 200));
    QAction *open = menu.AppendItem(QStringLiteral("Open\tCtrl+O"), 1, image);
    QAction *check = menu.AppendItem(QStringLiteral("Save as...\tF12"), 2);
    check->setCheckable(true);
    check->setChecked(true);
    QAction *off = menu.AppendItem(QStringLiteral("Off"), 3, image);
    off->setEnabled(false);
    menu.AppendSeparator();
    COwnerDrawPopup *sub = menu.AppendSubMenu(QStringLiteral("More"));
    sub->AppendItem(QStringLiteral("Inside"), 4);
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(ProcessEventsUntil([&] { return menu.isVisible(); }));
    menu.setActiveAction(open);
    QCoreApplication::processEvents();

    // The accelerators line up: each text before a tab is padded with spaces to the widest
    // text plus one space (to within a space).
    const QFontMetrics metrics(menu.font());
    const int space = metrics.horizontalAdvance(QStringLiteral(" "));
    const int target = metrics.horizontalAdvance(QStringLiteral("Save as...")) + space;
    for (const QAction *a : {open, check}) {
        const int head = metrics.horizontalAdvance(a->text().section('\t', 0, 0));
        EXPECT_GE(head, target) << a->text().toStdString();
        EXPECT_LT(head, target + space) << a->text().toStdString();
    }
    EXPECT_EQ(off->text(), QStringLiteral("Off"));
    EXPECT_EQ(COwnerDrawPopup::ItemText(open), QStringLiteral("Open\tCtrl+O"));
    EXPECT_EQ(COwnerDrawPopup::Command(open), 1u);

    const QImage drawn = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPalette pal = menu.palette();
    const QSize size = menu.ImageSize();

    // The selected item lies on the lightened selection colour; its image's background colour
    // is masked (the selection shows through), its blue pixel drawn.
    const QRect openRect = menu.actionGeometry(open);
    const QRect openBox = COwnerDrawMenuStyle::MarkBox(openRect, size);
    EXPECT_EQ(QColor(drawn.pixel(openRect.right() - 3, openRect.center().y())),
              COwnerDrawMenuStyle::SelectionColor(pal));
    EXPECT_EQ(QColor(drawn.pixel(openBox.topLeft() + QPoint(1, 1))),
              COwnerDrawMenuStyle::SelectionColor(pal));
    EXPECT_EQ(drawn.pixel(openBox.topLeft() + QPoint(8, 7)), qRgb(0, 0, 200));

    // The checked item: its box on the checked colour and the hand-drawn tick in the text colour.
    const QRect checkBox = COwnerDrawMenuStyle::MarkBox(menu.actionGeometry(check), size);
    const QColor textColour = pal.color(QPalette::Active, QPalette::Text);
    for (const QRect &stroke : COwnerDrawMenuStyle::TickStrokes(checkBox))
        for (int y = stroke.top(); y <= stroke.bottom(); ++y)
            EXPECT_EQ(QColor(drawn.pixel(stroke.left(), y)), textColour)
                << stroke.left() << "," << y;
    EXPECT_EQ(QColor(drawn.pixel(checkBox.left() + 3, checkBox.bottom() - 2)),
              COwnerDrawMenuStyle::CheckedBoxColor(pal));

    // The disabled item's image is faded; the rest of its image column is the shaded colour.
    const QRect offBox = COwnerDrawMenuStyle::MarkBox(menu.actionGeometry(off), size);
    const QColor faded = COwnerDrawMenu::Lighten(QColor(0, 0, 200), 0.3);
    EXPECT_EQ(QColor(drawn.pixel(offBox.topLeft() + QPoint(8, 7))), faded);
    EXPECT_EQ(QColor(drawn.pixel(offBox.topLeft() + QPoint(1, 1))),
              COwnerDrawMenuStyle::ImageColumnColor(pal));
    menu.close();
}

} // namespace
