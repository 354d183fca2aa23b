/*
 * Tests the docked folder tree of the fax client and the helpers that map folder numbers to
 * commands and cut the picture strip. A folder's number, kept in the item's Qt::UserRole data,
 * ties an item to its command. Selecting an item sends that command through the target callback,
 * or to the main window when no callback is set, unless the busy check says no. The fixture
 * records the commands in m_commands and answers the busy check from m_busy. MakeBar has to run
 * before a test uses the bar.
 */
#include "client/store/ui/FolderTreeBar.h"
#include "client/store/FolderItems.h"

#include "platform/messages/MessageWindow.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMainWindow>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

TEST(FolderItems, CommandsByFolder)
{
    const std::pair<int, UINT> cases[] = {
        {FOLDER_INBOX, 1101},
        {FOLDER_OUTBOX, 1102},
        {FOLDER_RECYCLE_BIN, 1103},
        {FOLDER_PUBLIC_INBOX, 1105},
        {FOLDER_PUBLIC_RECYCLE_BIN, 1107},
        {FOLDER_MY_FAXES, 0}, // roots have no command
        {FOLDER_PUBLIC_FAXES, 0},
        {0, 0},
        {20, 0},
    };
    for (const auto &[number, command] : cases)
        EXPECT_EQ(FolderCommand(number), command) << number;
}

TEST(FolderItems, PicturesTakeTheBackgroundColour)
{
    // Forty pixels give two pictures of 16 and a rest of 8. Column 17 of the strip is column 1 of
    // the second picture.
    QImage strip(40, 16, QImage::Format_RGB32);
    strip.fill(qRgb(255, 0, 255));
    strip.setPixel(17, 3, qRgb(1, 2, 3));
    const QList<QImage> pictures = FolderPictures(strip, 16, qRgb(10, 20, 30));
    ASSERT_EQ(pictures.size(), 2); // the ragged end is no picture
    EXPECT_EQ(pictures[1].pixel(1, 3), qRgb(1, 2, 3));
    // Magenta pixels take the given colour, while the one set to another colour above stays as it
    // was.
    EXPECT_EQ(pictures[1].pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_TRUE(FolderPictures(QImage(), 16, 0).isEmpty());
}

class FolderTreeBarTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite: widgets need the application object, and the folder names
    // compared below come from the strings loaded here.
    static void SetUpTestSuite()
    {
        TestApplication();
        ASSERT_TRUE(LoadAppStrings(BuildInstallFolder(), QStringLiteral("Dunmere"), 1033));
    }

    // The install folder of the build, where res/tree_folders.png is laid out.
    static QString BuildInstallFolder()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    }

    // Sets the shared box, folder and callbacks before Create. The callbacks look at the fixture
    // on each call, so a test may change m_busy before or after. The frame is the bar's parent and
    // owns it.
    CFolderTreeBar *MakeBar(BOOL sharedBox, const QString &installFolder = BuildInstallFolder())
    {
        m_frame.setCentralWidget(new QTextEdit(&m_frame));
        m_frame.resize(600, 400);
        auto *bar = new CFolderTreeBar();
        bar->SetSharedBox(sharedBox);
        bar->SetInstallFolder(installFolder);
        bar->SetBusyCheck([this] { return m_busy; });
        bar->SetCommandTarget([this](UINT c) { m_commands.push_back(c); });
        EXPECT_TRUE(bar->Create(LoadString(IDS_FAXES_FOLDER),
                                &m_frame,
                                QSize(200, 680),
                                TRUE,
                                CFolderTreeBar::BarId));
        m_frame.addDockWidget(Qt::LeftDockWidgetArea, bar);
        m_frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
        return bar;
    }
    // Visits collapsed items as well, unlike SelectFolderById, and returns null for a number that
    // is not in the tree.
    static QTreeWidgetItem *Find(CFolderTreeBar *bar, int number)
    {
        for (QTreeWidgetItemIterator it(bar->Tree()); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toInt() == number)
                return *it;
        }
        return nullptr;
    }
    // Returns 0 when nothing is current, which is no folder's number.
    static int Selected(CFolderTreeBar *bar)
    {
        QTreeWidgetItem *item = bar->Tree()->currentItem();
        return item ? item->data(0, Qt::UserRole).toInt() : 0;
    }

    QMainWindow m_frame;
    bool m_busy = false;
    std::vector<UINT> m_commands;
};

TEST_F(FolderTreeBarTest, TreeShapeWithAndWithoutSharedBox)
{
    // A parent of 0 marks a root, and image is an index into the bar's Images().
    struct Row
    {
        int number;
        const char *text;
        int parent;
        int image;
    };
    const Row own[]
        = {{1, "My Faxes", 0, 0}, {2, "Inbox", 1, 1}, {3, "Outbox", 1, 2}, {4, "Recycle Bin", 1, 4}};
    const Row shared[]
        = {{11, "Public Faxes", 0, 5}, {12, "Inbox", 11, 1}, {13, "Recycle Bin", 11, 4}};

    for (BOOL sharedBox : {FALSE, TRUE}) {
        CFolderTreeBar *bar = MakeBar(sharedBox);
        EXPECT_EQ(bar->Tree()->objectName(), QStringLiteral("1116"));
        EXPECT_EQ(bar->objectName(), QStringLiteral("59425"));
        EXPECT_EQ(bar->Tree()->topLevelItemCount(), sharedBox ? 2 : 1);
        std::vector<Row> rows(std::begin(own), std::end(own));
        if (sharedBox)
            rows.insert(rows.end(), std::begin(shared), std::end(shared));
        for (const Row &r : rows) {
            QTreeWidgetItem *item = Find(bar, r.number);
            ASSERT_NE(item, nullptr) << r.number;
            EXPECT_EQ(item->text(0), QString::fromLatin1(r.text));
            const int parent = item->parent() ? item->parent()->data(0, Qt::UserRole).toInt() : 0;
            EXPECT_EQ(parent, r.parent);
            ASSERT_GT(bar->Images().size(), r.image);
            // Equal cache keys mean that the item uses the very icon from the list, not one that
            // merely looks the same.
            EXPECT_EQ(item->icon(0).cacheKey(), bar->Images()[r.image].cacheKey()) << r.number;
            if (r.parent == 0) {
                EXPECT_TRUE(item->isExpanded());
            }
        }
        EXPECT_EQ(Find(bar, 11) != nullptr, sharedBox != FALSE);
        EXPECT_EQ(Selected(bar), FOLDER_INBOX);
        EXPECT_EQ(bar->Images().size(), 6);
        // The bar starts on the inbox without sending its command.
        EXPECT_TRUE(m_commands.empty());
        // The next pass builds a second bar in the same frame, so this one has to go first.
        delete bar;
    }
}

TEST_F(FolderTreeBarTest, SelectionSendsFolderCommandsUnlessBusy)
{
    CFolderTreeBar *bar = MakeBar(TRUE);
    // The bar starts on 2, so 2 is chosen only after others, when it is a real change. Seven
    // selections give five commands because the roots 1 and 11 send none.
    for (int number : {3, 4, 12, 13, 2, 1, 11})
        bar->Tree()->setCurrentItem(Find(bar, number));
    EXPECT_EQ(m_commands, std::vector<UINT>({1102, 1103, 1105, 1107, 1101}));
    m_busy = true;
    bar->Tree()->setCurrentItem(Find(bar, 3));
    EXPECT_EQ(m_commands.size(), 5u);
}

TEST_F(FolderTreeBarTest, SelectFolderByIdVisitsShownItemsOnly)
{
    CFolderTreeBar *bar = MakeBar(TRUE);
    EXPECT_TRUE(bar->SelectFolderById(12));
    EXPECT_EQ(Selected(bar), 12);
    Find(bar, 11)->setExpanded(false);
    // Folder 13 exists but lies under the collapsed root, so the search, which visits shown items,
    // does not reach it.
    EXPECT_FALSE(bar->SelectFolderById(13));
    EXPECT_EQ(Selected(bar), 11); // collapsing moved the selection to the root
    EXPECT_FALSE(bar->SelectFolderById(99));
}

TEST_F(FolderTreeBarTest, SaveAndRestoreSelection)
{
    CFolderTreeBar *bar = MakeBar(FALSE);
    bar->SelectFolderById(3);
    EXPECT_EQ(bar->SaveSelection(), 3);
    bar->SelectFolderById(4);
    EXPECT_TRUE(bar->RestoreSelectedFolder());
    EXPECT_EQ(Selected(bar), 3);
    // Restoring uses up the remembered number: it returns to 0, and a second restore has nothing
    // to select.
    EXPECT_EQ(bar->RememberedFolder(), 0);
    EXPECT_FALSE(bar->RestoreSelectedFolder());

    // Without a selection the remembered number stays.
    bar->SaveSelection();
    bar->Tree()->setCurrentItem(nullptr);
    bar->Tree()->clearSelection();
    // The return value reports that nothing is selected, but the 3 saved before is not
    // overwritten.
    EXPECT_EQ(bar->SaveSelection(), 0);
    EXPECT_EQ(bar->RememberedFolder(), 3);
}

TEST_F(FolderTreeBarTest, FolderAtPoint)
{
    m_busy = true; // as during a drag of faxes
    CFolderTreeBar *bar = MakeBar(FALSE);
    QTreeWidget *tree = bar->Tree();
    // FolderAtPoint takes screen coordinates, so the centre of the item is mapped from the
    // viewport first.
    const QPoint outbox = tree->viewport()->mapToGlobal(tree->visualItemRect(Find(bar, 3)).center());
    // With FALSE the folder is only reported and the inbox stays selected. With TRUE it is
    // selected too, and being busy keeps its command from being sent.
    EXPECT_EQ(bar->FolderAtPoint(outbox, FALSE), 3);
    EXPECT_EQ(Selected(bar), 2);
    EXPECT_EQ(bar->FolderAtPoint(outbox, TRUE), 3);
    EXPECT_EQ(Selected(bar), 3);
    EXPECT_TRUE(m_commands.empty());
    // Two pixels above the viewport's lower edge lies below the last of the four items. Empty
    // space gives -1, not 0.
    EXPECT_EQ(bar->FolderAtPoint(tree->viewport()->mapToGlobal(
                                     QPoint(5, tree->viewport()->height() - 2)),
                                 TRUE),
              -1);
}

TEST_F(FolderTreeBarTest, CloseBoxSendsShowHideCommand)
{
    CFolderTreeBar *bar = MakeBar(FALSE);
    bar->OnCloseButton();
    EXPECT_EQ(m_commands, std::vector<UINT>({ID_VIEW_FOLDER_TREE}));
}

// A main window with a handle, as the client's main frame is.
class HandleFrame : public QMainWindow, public CMessageWindow
{
public:
    // The handle is created and destroyed by this class itself, so it exists exactly while the
    // frame can record messages.
    HandleFrame() { CreateHandle(true, this); }
    ~HandleFrame() override { DestroyHandle(); }
    std::vector<std::pair<UINT, WPARAM>> received;

protected:
    // Records the message and goes no further. Returning 0 marks it as handled.
    LRESULT WindowProc(MSG &msg) override
    {
        received.emplace_back(msg.message, msg.wParam);
        return 0;
    }
};

TEST_F(FolderTreeBarTest, CommandsReachTheMainWindow)
{
    TempFolder runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    {
        // The inner block destroys the frame and its handle while XDG_RUNTIME_DIR still names the
        // temporary folder. The variable is put back only afterwards.
        HandleFrame frame;
        // No command target is set here, so commands arrive at the parent window as WM_COMMAND
        // with the command number in wParam.
        auto *bar = new CFolderTreeBar();
        bar->SetInstallFolder(BuildInstallFolder());
        ASSERT_TRUE(bar->Create(LoadString(IDS_FAXES_FOLDER),
                                &frame,
                                QSize(200, 680),
                                TRUE,
                                CFolderTreeBar::BarId));
        frame.addDockWidget(Qt::LeftDockWidgetArea, bar);
        bar->SelectFolderById(FOLDER_OUTBOX);
        bar->OnCloseButton();
        const std::vector<std::pair<UINT, WPARAM>> expected{{WM_COMMAND, 1102}, {WM_COMMAND, 1084}};
        EXPECT_EQ(frame.received, expected);
    }
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

TEST_F(FolderTreeBarTest, PicturesFollowTheWindowColour)
{
    CFolderTreeBar *bar = MakeBar(FALSE);
    QPalette pal = bar->palette();
    // Changing the base colour must rebuild the pictures, not just repaint the tree.
    pal.setColor(QPalette::Base, QColor(0, 128, 0));
    bar->setPalette(pal);
    const QImage image = bar->Images()[1].pixmap(16, 16).toImage();
    // The mask drops the alpha byte, so only red, green and blue are compared.
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0x008000u); // a former magenta corner
}

TEST_F(FolderTreeBarTest, Screenshot)
{
    MakeBar(TRUE);
    QApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(&m_frame, QStringLiteral("FolderTreeBar")));
}

TEST_F(FolderTreeBarTest, MissingPictureLeavesTextOnly)
{
    TempFolder empty;
    // The folder holds no picture strip: creation must still succeed, with no icons but the usual
    // texts.
    CFolderTreeBar *bar = MakeBar(FALSE, empty.path());
    EXPECT_TRUE(bar->Images().isEmpty());
    EXPECT_TRUE(Find(bar, 2)->icon(0).isNull());
    EXPECT_EQ(Find(bar, 2)->text(0), QStringLiteral("Inbox"));
}

} // namespace
