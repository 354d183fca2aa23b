/*
 * Exercises CToolBarEx in a shown main window: button order, text and icon options, embedded
 * controls, the context menu, the customize dialog, and state kept in the registry. The fixture
 * redirects XDG_CONFIG_HOME to a temporary folder and restarts the toolbar counter before it makes
 * a bar, because the registry value name depends on that counter. Tests change the bar directly or
 * through the dialog, then compare its Config with the actions and buttons that Qt really holds. A
 * second bar from the same factory plays the part of the next program run.
 */
#include "common/ui/ToolBarEx.h"
#include "common/RegistryProfile.h"
#include "common/ui/CustomizeDialog.h"
#include "platform/settings/Registry.h"

#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace {

constexpr int ID_NEW = 101, ID_OPEN = 102, ID_PRINT = 103, ID_FIND = 104, ID_DELETE = 105;

// Only "New" and "Print" show their text under the selective option.
class SelectiveToolBar : public CToolBarEx
{
public:
    using CToolBarEx::CToolBarEx;
    // Consulted under text option 1: New gets its text and Open does not, a split that TextOptions
    // checks.
    BOOL HasButtonText(int command) const override
    {
        return command == ID_NEW || command == ID_PRINT;
    }
};

QImage Picture()
{
    // One 16 × 15 image per own button, on the light grey that becomes the button face.
    QImage image(48, 15, QImage::Format_RGB32);
    image.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&image);
    const QColor colours[] = {Qt::darkBlue, Qt::darkGreen, Qt::darkRed};
    for (int i = 0; i < 3; ++i) {
        // Cell i starts at x = 16 * i. For i = 1 the fill covers x 19 to 28 of the cell 16 to 31,
        // which leaves a grey margin of three pixels on both sides.
        p.fillRect(i * 16 + 3, 2, 10, 11, colours[i]);
        p.fillRect(i * 16 + 5, 4, 6, 3, Qt::white);
    }
    return image;
}

class ToolBarExTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TestApplication(); }

    void SetUp() override
    {
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Has to come before any bar saves or restores, so that settings kept below this folder do
        // not mix with the user's own.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SetAppProfile(&m_profile);
        // The counter is static and outlives a test. Restarting it makes m_bar the first toolbar
        // again, whatever ran before in this process.
        CToolBarEx::ResetToolbarCounter();
        m_frame.setCentralWidget(new QTextEdit(&m_frame));
        m_frame.resize(700, 300);
        m_bar = MakeBar();
        m_frame.addToolBar(Qt::TopToolBarArea, m_bar);
        m_frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
    }
    void TearDown() override
    {
        SetAppProfile(nullptr);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // Builds the same bar at every call, owned by m_frame. The first list is the initial layout,
    // where command 0 with image -1 is a separator; the second holds commands that are offered but
    // not on the bar. The numbers 0 to 2 pick a cell of Picture().
    SelectiveToolBar *MakeBar()
    {
        auto *bar = new SelectiveToolBar(QStringLiteral("Standard"), &m_frame);
        bar->SnapshotButtons({{ID_NEW, 0, "New"},
                              {ID_OPEN, 1, "Open"},
                              {0, -1, {}},
                              {ID_PRINT, 2, "Print"}},
                             {{ID_FIND, 1, "Find"}, {ID_DELETE, 2, "Delete"}});
        bar->SetSourceBitmap(Picture());
        return bar;
    }
    // Reads the style from the button Qt created for the command. A slot without a tool button
    // gives Qt::ToolButtonFollowStyle, a value the tests do not expect, so a comparison fails
    // instead of following a null pointer.
    Qt::ToolButtonStyle StyleOf(CToolBarEx *bar, int command) const
    {
        auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(bar->CommandAction(command)));
        return b ? b->toolButtonStyle() : Qt::ToolButtonFollowStyle;
    }
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // signal is sent by hand to imitate one.
    static void Choose(QComboBox *combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // Declared before m_frame, as is m_profile, so both outlive the frame and its toolbars during
    // destruction.
    TempFolder m_config;
    QByteArray m_oldConfig;
    CRegistryProfile m_profile{QStringLiteral("Quorin"), QStringLiteral("Dunmere")};
    QMainWindow m_frame;
    SelectiveToolBar *m_bar = nullptr;
};

TEST_F(ToolBarExTest, ValueNamesCountTheToolbarsOfTheProcess)
{
    // The value name is "ToolBarEx" and the running number of the toolbar, so the order in which a
    // program creates its bars decides which stored state belongs to which bar.
    EXPECT_EQ(m_bar->RegistryValueName(), QStringLiteral("ToolBarEx1"));
    EXPECT_EQ(m_bar->RegistryKey(), QStringLiteral("Software\\Quorin\\Dunmere\\Settings"));
    CToolBarEx second(QStringLiteral("Second"));
    EXPECT_EQ(second.RegistryValueName(), QStringLiteral("ToolBarEx2"));
}

// Option 0 puts the text under every icon, option 1 puts it beside the icon where HasButtonText
// agrees, and option 2 shows icons alone.
TEST_F(ToolBarExTest, TextOptions)
{
    m_bar->RebuildButtons(0, TRUE);
    for (int c : {ID_NEW, ID_OPEN, ID_PRINT})
        EXPECT_EQ(StyleOf(m_bar, c), Qt::ToolButtonTextUnderIcon);
    m_bar->RebuildButtons(1, TRUE);
    EXPECT_EQ(StyleOf(m_bar, ID_NEW), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(StyleOf(m_bar, ID_OPEN), Qt::ToolButtonIconOnly);
    m_bar->RebuildButtons(2, TRUE);
    for (int c : {ID_NEW, ID_OPEN, ID_PRINT})
        EXPECT_EQ(StyleOf(m_bar, c), Qt::ToolButtonIconOnly);
}

TEST_F(ToolBarExTest, StateRoundTripsThroughTheRegistry)
{
    // The bar starts as New, Open, separator, Print. Moving slot 3 to 0 gives Print, New, Open,
    // separator; inserting Find at 1 gives Print, Find, New, Open, separator, which is why five
    // actions are expected below with the separator at index 4.
    m_bar->MoveButton(3, 0);
    m_bar->InsertButton(1, ID_FIND);
    m_bar->RebuildButtons(2, TRUE);
    m_bar->ApplyIconOptions(1, TRUE);
    ASSERT_TRUE(m_bar->SaveState());
    const QVector<CToolBarConfig::Button> saved = m_bar->Config().Buttons();

    // The same toolbar in the next run of the program.
    CToolBarEx::ResetToolbarCounter();
    // With the counter restarted this bar is ToolBarEx1, the name m_bar saved under. Without the
    // restart it would be ToolBarEx2 and find nothing to restore.
    SelectiveToolBar *next = MakeBar();
    m_frame.addToolBar(next);
    // Still the small size before RestoreState, so the 24 x 24 seen afterwards must come from the
    // stored state.
    EXPECT_EQ(next->iconSize(), QSize(16, 15));
    ASSERT_TRUE(next->RestoreState());
    EXPECT_EQ(next->Config().Buttons(), saved);
    EXPECT_EQ(next->Config().TextOption(), 2);
    EXPECT_EQ(next->iconSize(), QSize(24, 24));
    EXPECT_EQ(StyleOf(next, ID_NEW), Qt::ToolButtonIconOnly);
    ASSERT_EQ(next->actions().size(), 5);
    EXPECT_EQ(next->actions()[0], next->CommandAction(ID_PRINT));
    EXPECT_EQ(next->actions()[1], next->CommandAction(ID_FIND));
    EXPECT_TRUE(next->actions()[2 + 2]->isSeparator());
}

TEST_F(ToolBarExTest, DamagedStoredStateIsIgnored)
{
    // The state is cut off after three bytes. RestoreState has to refuse it as a whole: the icon
    // size and the four slots stay as they were.
    RegWriteBinary(RegistryHive::CurrentUser,
                   m_bar->RegistryKey(),
                   m_bar->RegistryValueName(),
                   QByteArray("\x01\x00\x00", 3));
    EXPECT_FALSE(m_bar->RestoreState());
    EXPECT_EQ(m_bar->iconSize(), QSize(16, 15));
    EXPECT_EQ(m_bar->Config().Buttons().size(), 4);
    // Without a registry key nothing is saved or restored.
    m_bar->SetRegistryKey(QString());
    EXPECT_FALSE(m_bar->SaveState());
    EXPECT_FALSE(m_bar->RestoreState());
}

TEST_F(ToolBarExTest, ControlsHideWhileDockedVertically)
{
    auto *combo = new QComboBox;
    combo->addItems({"Inbox", "Outbox"});
    // The combo takes over slot 1, the one that held Open, with a width of 120.
    m_bar->AddControl(combo, ID_OPEN, 120);
    QApplication::processEvents();
    EXPECT_TRUE(combo->isVisible());
    // Adding a toolbar that the frame already has moves it to the new area.
    m_frame.addToolBar(Qt::LeftToolBarArea, m_bar);
    QApplication::processEvents();
    EXPECT_FALSE(combo->isVisible());
    EXPECT_FALSE(m_bar->QueryDelete(1)); // the hidden slot cannot be removed
    m_frame.addToolBar(Qt::TopToolBarArea, m_bar);
    QApplication::processEvents();
    EXPECT_TRUE(combo->isVisible());
    EXPECT_TRUE(m_bar->QueryDelete(1));
}

TEST_F(ToolBarExTest, ContextMenuListsToolbarsAndCustomize)
{
    auto *other = new CToolBarEx(QStringLiteral("Viewer"), &m_frame);
    m_frame.addToolBar(other);
    other->hide();
    // The test owns the returned menu; the actions read below live no longer than it does.
    std::unique_ptr<QMenu> menu(m_bar->BuildContextMenu(nullptr));
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Standard"));
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Viewer"));
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("&Customize..."));
    EXPECT_EQ(actions[3]->data().toInt(), 255);
    // Triggering an unchecked entry shows its toolbar, the one hidden above to tell the two
    // entries apart.
    actions[1]->trigger();
    EXPECT_TRUE(other->isVisible());
}

TEST_F(ToolBarExTest, CustomizeDialogOptions)
{
    CCustomizeDialog *dialog = m_bar->Customize();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Customize Toolbar - Standard"));
    // The two combo boxes are found by object name: "1000" is the text option and "1001" the icon
    // option.
    auto *text = dialog->findChild<QComboBox *>(QStringLiteral("1000"));
    auto *icon = dialog->findChild<QComboBox *>(QStringLiteral("1001"));
    ASSERT_TRUE(text && icon);
    EXPECT_EQ(text->itemText(0), QStringLiteral("Show Text Labels"));
    EXPECT_EQ(text->itemText(1), QStringLiteral("Selective Text on Right"));
    EXPECT_EQ(text->itemText(2), QStringLiteral("No Text Labels"));
    EXPECT_EQ(icon->itemText(0), QStringLiteral("Small Icons"));
    EXPECT_EQ(icon->itemText(1), QStringLiteral("Large Icons"));
    EXPECT_EQ(text->currentIndex(), 1);

    // Text options apply while the dialog is open; icon options when it closes.
    Choose(text, 2);
    EXPECT_EQ(StyleOf(m_bar, ID_NEW), Qt::ToolButtonIconOnly);
    Choose(icon, 1);
    EXPECT_EQ(m_bar->iconSize(), QSize(16, 15));
    SaveScreenshot(dialog, QStringLiteral("CustomizeDialog"));
    dialog->accept();
    EXPECT_EQ(m_bar->iconSize(), QSize(24, 24));
    // Closing saved the state.
    QByteArray state;
    EXPECT_TRUE(RegReadBinary(RegistryHive::CurrentUser,
                              m_bar->RegistryKey(),
                              m_bar->RegistryValueName(),
                              &state));
    // The length is passed explicitly because the literal contains zero bytes and would otherwise
    // end at the first one.
    EXPECT_EQ(state.left(8), QByteArray("\x01\0\0\0\x02\0\0\0", 8));
}

TEST_F(ToolBarExTest, CustomizeDialogEditsAndResets)
{
    CCustomizeDialog *dialog = m_bar->Customize();
    auto *text = dialog->findChild<QComboBox *>(QStringLiteral("1000"));
    auto *icon = dialog->findChild<QComboBox *>(QStringLiteral("1001"));
    QListWidget *available = dialog->AvailableList();
    QListWidget *current = dialog->CurrentList();
    ASSERT_EQ(available->count(), 3); // separator, Find, Delete
    ASSERT_EQ(current->count(), 4);

    // Row 2 of the available list is Delete. The row selected in the current list says where it
    // goes: before row 0, so Delete becomes the first button.
    available->setCurrentRow(2);
    current->setCurrentRow(0);
    // The button is found by its label. If the label changed, nothing would be clicked and the
    // expectations after the loop would fail.
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == QStringLiteral("&Add ->"))
            b->click();
    }
    EXPECT_EQ(m_bar->Config().Buttons()[0].command, ID_DELETE);
    EXPECT_EQ(m_bar->actions()[0], m_bar->CommandAction(ID_DELETE));
    EXPECT_EQ(available->count(), 2);

    Choose(text, 0);
    Choose(icon, 1);
    // Reset has to undo three things: the added Delete, the text option and the icon choice that
    // is still waiting for the dialog to close.
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == QStringLiteral("R&eset"))
            b->click();
    }
    EXPECT_EQ(text->currentText(), QStringLiteral("Selective Text on Right"));
    EXPECT_EQ(icon->currentText(), QStringLiteral("Small Icons"));
    EXPECT_EQ(m_bar->Config().Buttons().size(), 4);
    EXPECT_EQ(m_bar->Config().Buttons()[0].command, ID_NEW);
    EXPECT_EQ(StyleOf(m_bar, ID_NEW), Qt::ToolButtonTextBesideIcon);
    dialog->reject();
    // The large icons chosen earlier were withdrawn by Reset, so closing the dialog must not apply
    // them.
    EXPECT_EQ(m_bar->iconSize(), QSize(16, 15));
}

TEST_F(ToolBarExTest, ToolbarGoesWithItsOpenDialog)
{
    // A QPointer turns null when its object is destroyed, which lets the test see that deleting
    // the toolbar took the open dialog along. m_bar dangles from here on; neither TearDown nor the
    // frame's destructor uses it.
    QPointer<CCustomizeDialog> dialog = m_bar->Customize();
    ASSERT_TRUE(dialog);
    delete m_bar;
    EXPECT_FALSE(dialog);
}

TEST_F(ToolBarExTest, Screenshot)
{
    auto *combo = new QComboBox;
    combo->addItems({"Inbox", "Outbox"});
    // Appends a separator after the four initial slots, then Find at slot 5, which the combo box
    // takes over with a width of 100.
    m_bar->InsertButton(4, 0);
    m_bar->InsertButton(5, ID_FIND);
    m_bar->AddControl(combo, ID_FIND, 100);
    auto *menu = new QMenu(m_bar);
    menu->addAction(QStringLiteral("Print all"));
    m_bar->SetDropDownMenu(ID_PRINT, menu);
    QApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(&m_frame, QStringLiteral("ToolBarEx")));
}

} // namespace
