/*
 * Drives a CSelAllEdit with simulated mouse and key input: a click that brings the focus selects
 * the whole text, and a click on the edit that already has it just places the caret. A second line
 * edit holds the focus beforehand, so the window has to be exposed and activated before the first
 * click means anything.
 */
#include "common/ui/SelAllEdit.h"

#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

TEST(SelAllEdit, FirstClickSelectsAllSecondPlacesCaret)
{
    TestApplication();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    auto *edit = new CSelAllEdit(QStringLiteral("192.168.1.20"), &window);
    layout->addWidget(other);
    layout->addWidget(edit);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    other->setFocus();

    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(10, edit->height() / 2));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), edit->text());
    SaveScreenshot(&window, QStringLiteral("SelAllEdit"));

    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(10, edit->height() / 2));
    EXPECT_FALSE(edit->hasSelectedText());

    // Reaching the edit with the keyboard is not a click: Qt's own focus handling applies.
    other->setFocus();
    // Drops any selection beforehand, so that text still selected after the last click could only
    // come from the Tab or from that click.
    edit->setSelection(0, 0);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(edit->hasFocus());
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(10, edit->height() / 2));
    EXPECT_FALSE(edit->hasSelectedText());
}

} // namespace
