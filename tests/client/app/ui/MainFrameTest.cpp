// The main window itself: what it is made of, the marker the viewer finds it by, reports that
// reach it through the message layer, and its close box.

#include "client/app/ui/MainFrame.h"
#include "client/app/AdminDialogFactory.h"
#include "client/app/MainFrameController.h"
#include "client/app/PrinterWatcher.h"
#include "client/app/commands/MailSender.h"
#include "client/app/doc/FaxDoc.h"
#include "client/app/export/ui/PrintSetupDlg.h"
#include "client/app/export/ui/PrinterChoice.h"
#include "client/app/ui/DunmereHost.h"
#include "client/app/ui/FaxListView.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/core/ClientContext.h"
#include "client/session/RecvFaxThread.h"
#include "client/store/FaxList.h"
#include "client/store/FaxRecord.h"
#include "client/store/ui/FolderTreeBar.h"
#include "common/RegistryProfile.h"
#include "common/ReportModel.h"
#include "common/ui/CustomizeDialog.h"
#include "common/ui/ToolBarEx.h"
#include "platform/kernel/NamedEvent.h"
#include "platform/messages/Messages.h"
#include "platform/settings/Registry.h"
#include "platform/text/CodePage.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/client/app/ui/MainFrameFixture.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScopedRestore.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utime.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

using dunmere::CMainFrame;

namespace {

class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(m_folder.isValid());
        UseTestHome(m_folder);
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
        ASSERT_TRUE(PrepareMainFrame(m_folder));

        CMainFrame::Services services;
        services.notifier = &m_notifier;
        services.printer = &m_printer;
        services.appCommand = [this](UINT id) {
            m_appCommands.push_back(id);
            // As the application: it claims only its own commands.
            return id == 57600 || id == 32828 || id == 32827 || id == 1077;
        };
        services.toolDialog = [this](UINT id) {
            m_toolDialogs.push_back(id);
            return true;
        };
        services.admin = &m_adminRuns;
        m_services = services;
        MakeFrame(1117);
    }

    // The main window of an administrator (1117) or of a normal user (1003).
    void MakeFrame(int templateId)
    {
        m_frame.reset();
        m_frame = std::make_unique<CMainFrame>(m_folder.path(),
                                               BuildBinFolder(),
                                               templateId,
                                               m_services);
        ASSERT_TRUE(m_frame->Create());
        m_frame->Show(1);
    }

    QMenu *Popup(const char16_t *name) const
    {
        return m_frame->menuBar()->findChild<QMenu *>(QString::fromUtf16(name));
    }

    // The command of a menu bar's popup, with the state the popup gives it when it opens.
    QAction *MenuItem(const char16_t *popup, UINT id) const
    {
        QMenu *menu = Popup(popup);
        if (!menu)
            return nullptr;
        emit menu->aboutToShow();
        for (QAction *action : menu->actions()) {
            if (action->objectName() == QString::number(id))
                return action;
        }
        return nullptr;
    }

    // A fax for the account, pushed by the server into My Inbox.
    CFaxRecord *ReceiveFax(int taskId, const QString &fileName = QString())
    {
        CFaxRecord record;
        record.m_Receiver = u"ann"_qs;
        record.m_TaskId = taskId;
        record.m_FileName = fileName;
        record.m_Cid = u"5550100"_qs;
        auto header = std::make_unique<FAX_HEADER>();
        record.ToHeader(header.get());
        PostMessage(m_frame->GetSafeHwnd(),
                    WM_RECV_THREAD_MSG,
                    RECV_EVENT_FAX,
                    CPayload(std::move(header)));
        CFaxListController &lists = m_frame->Lists();
        if (!ProcessEventsUntil(
                [&] { return lists.Model(FaxListIds::IDC_LIST_RECV)->GetItemCount() > 0; }))
            return nullptr;
        return lists.GetFaxList(FaxListIds::IDC_LIST_RECV)->GetAt(0);
    }

    void TearDown() override
    {
        m_frame.reset();
        ClientContext::Instance().SetConnected(false);
    }

    TempFolder m_folder;
    CQuietFrameNotifier m_notifier;
    CNullPrinterWatcher m_printer;
    std::vector<UINT> m_appCommands;
    std::vector<UINT> m_toolDialogs;
    // The administration dialogs asked for.
    struct AdminRuns : IAdminDialogFactory
    {
        bool RunAdminDialog(UINT id) override
        {
            ids.push_back(id);
            return true;
        }
        std::vector<UINT> ids;
    } m_adminRuns;
    CMainFrame::Services m_services;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(MainFrameTest, ItsPartsAndTheMarkerTheViewerLooksFor)
{
    EXPECT_EQ(FindTopLevelWindow(LONG(0xFAFA00FC)), m_frame->GetSafeHwnd());

    auto *tree = m_frame->findChild<QDockWidget *>(u"59425"_qs);
    ASSERT_TRUE(tree);
    EXPECT_EQ(m_frame->dockWidgetArea(tree), Qt::LeftDockWidgetArea);
    EXPECT_EQ(tree->windowTitle(), u"Faxes Folder"_qs);
    auto *toolBar = m_frame->findChild<QToolBar *>();
    ASSERT_TRUE(toolBar);
    EXPECT_EQ(toolBar->windowTitle(), u"Normal"_qs);
    auto *splitter = qobject_cast<QSplitter *>(m_frame->centralWidget());
    ASSERT_TRUE(splitter);
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(splitter->widget(0), m_frame->View());
    // The connection pane is at least its usual width and grows to show its whole text.
    auto *pane = m_frame->findChild<QLabel *>(u"pane2"_qs);
    EXPECT_GE(pane->width(), CMainFrame::PaneWidth);
    EXPECT_GE(pane->width(), pane->sizeHint().width());

    // An offline start: the state pane, the tray and its tooltip say so.
    EXPECT_EQ(m_frame->PaneText(2), u"Disconnected from 10.0.0.5"_qs);
    EXPECT_EQ(m_notifier.m_nIcon, 1016);
    EXPECT_EQ(m_notifier.m_strTip, u"Orvane\nUser: ann\nExt: 801\nPermission: Administrator"_qs);
    SaveScreenshot(m_frame.get(), u"client-main-frame"_qs);
}

TEST_F(MainFrameTest, ToolbarButtonsShowTheirCellsOfThePictureInOrder)
{
    const QImage strip = QImage(BuildBinFolder() + u"res/toolbar_main.png"_qs)
                             .convertToFormat(QImage::Format_ARGB32);
    auto *toolBar = m_frame->findChild<CToolBarEx *>();
    ASSERT_TRUE(toolBar);
    // The picture's black, greys and white take the colours of the buttons; with the classic
    // ones the cells show as they are drawn, their transparency kept.
    QPalette classic = toolBar->palette();
    classic.setColor(QPalette::ButtonText, Qt::black);
    classic.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    classic.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    classic.setColor(QPalette::Light, Qt::white);
    toolBar->setPalette(classic);
    QStringList order;
    int cell = 0;
    for (QAction *action : toolBar->actions()) {
        if (action->isSeparator())
            continue;
        order << action->objectName();
        EXPECT_EQ(action->icon()
                      .pixmap(QSize(16, 15))
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32),
                  strip.copy(cell * 16, 0, 16, 15))
            << cell;
        EXPECT_FALSE(action->toolTip().isEmpty()) << cell;
        ++cell;
    }
    // New fax, the three boxes, the server's share: the picture has a cell for each.
    EXPECT_EQ(order, (QStringList{u"57600"_qs, u"1101"_qs, u"1102"_qs, u"1103"_qs, u"32853"_qs}));
    EXPECT_EQ(strip.size(), QSize(16 * cell, 15));
}

// The main toolbar's customize dialog (1086, as the toolbar's own menu offers it): a button
// taken off the bar is off at once, and stays off at the next start through the profile that
// main installs.
TEST_F(MainFrameTest, ToolbarCustomizedStaysSoAtTheNextStart)
{
    CRegistryProfile profile(u"Quorin"_qs, u"Dunmere"_qs);
    SetAppProfile(&profile);
    const ScopedReset noProfile{[] { SetAppProfile(nullptr); }};
    const auto buttons = [this] {
        QStringList ids;
        for (QAction *action : m_frame->findChild<CToolBarEx *>()->actions()) {
            if (!action->isSeparator())
                ids << action->objectName();
        }
        return ids;
    };
    CToolBarEx::ResetToolbarCounter();
    MakeFrame(1117);
    ASSERT_TRUE(
        PostMessage(m_frame->GetSafeHwnd(), WM_COMMAND, CMainFrame::ID_CUSTOMIZE_TOOLBAR, 0));
    CCustomizeDialog *dialog = nullptr;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        dialog = m_frame->findChild<CCustomizeDialog *>();
        return dialog && dialog->isVisible();
    }));
    QListWidget *current = dialog->CurrentList();
    int recycle = -1;
    for (int i = 0; i < current->count(); ++i) {
        if (current->item(i)->data(Qt::UserRole).toInt() == 1103)
            recycle = i;
    }
    ASSERT_GE(recycle, 0);
    current->setCurrentRow(recycle);
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == u"<- &Remove"_qs)
            button->click();
    }
    EXPECT_FALSE(buttons().contains(u"1103"_qs));
    dialog->accept();

    CToolBarEx::ResetToolbarCounter();
    MakeFrame(1117);
    EXPECT_EQ(buttons(), (QStringList{u"57600"_qs, u"1101"_qs, u"1102"_qs, u"32853"_qs}));
    m_frame.reset();
}

TEST_F(MainFrameTest, ApplicationCommandsReachTheApplication)
{
    // The toolbar's new fax and its menu.
    for (const char16_t *id : {u"57600", u"32828", u"32827"}) {
        auto *action = m_frame->findChild<QAction *>(QString::fromUtf16(id));
        ASSERT_TRUE(action) << QString::fromUtf16(id).toStdString();
        action->trigger();
    }
    // The switch user of the tray menu comes as a command like any other.
    ASSERT_TRUE(PostMessage(m_frame->GetSafeHwnd(), WM_COMMAND, 1077, 0));
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_appCommands.size() == 4; }));
    EXPECT_EQ(m_appCommands, (std::vector<UINT>{57600, 32828, 32827, 1077}));
}

TEST_F(MainFrameTest, MenuBarOfAnAdministratorAndOfANormalUser)
{
    auto titles = [&] {
        QStringList out;
        for (const QAction *title : m_frame->menuBar()->actions())
            out << title->text();
        return out;
    };
    // Every entry has its command's number and a text without a tooltip.
    auto checkItems = [&] {
        for (const QAction *title : m_frame->menuBar()->actions()) {
            for (const QAction *item : title->menu()->actions()) {
                if (item->isSeparator())
                    continue;
                bool number = false;
                item->objectName().toUInt(&number);
                EXPECT_TRUE(number) << item->text().toStdString();
                EXPECT_FALSE(item->text().isEmpty()) << item->objectName().toStdString();
                EXPECT_FALSE(item->text().contains(u'\n')) << item->text().toStdString();
            }
        }
    };
    EXPECT_EQ(titles(),
              (QStringList{u"&File"_qs,
                           u"&Action"_qs,
                           u"&View"_qs,
                           u"&Options"_qs,
                           u"&Server"_qs,
                           u"&Help"_qs}));
    checkItems();
    QStringList server;
    for (const QAction *item : Popup(u"Server")->actions())
        server << item->objectName();
    EXPECT_EQ(server.join(u' '),
              u"1112 1089 32830 1109 32851 1111 32848 1113 32829 32832 32839 32847 32840 32852"_qs);
    // The texts (without their access keys) come from the string table where the command
    // has one.
    const auto plain = [](QAction *item) { return item->text().remove(u'&'); };
    EXPECT_EQ(plain(MenuItem(u"Server", FaxListIds::ID_START_LISTEN_IN)), u"Start Listen In"_qs);
    EXPECT_EQ(plain(MenuItem(u"File", 57600)), u"New Fax"_qs);
    EXPECT_EQ(plain(MenuItem(u"Action", FaxListIds::ID_UNDELETE)), u"Restore"_qs);
    EXPECT_EQ(MenuItem(u"Help", 57664)->text(), u"&About Orvane"_qs);
    // "&Server" keeps Alt+S; Ctrl+P prints.
    EXPECT_TRUE(MenuItem(u"Action", FaxListIds::ID_FILE_SAVE_AS)->shortcut().isEmpty());
    EXPECT_EQ(MenuItem(u"Action", FaxListIds::ID_FILE_PRINT)->shortcut(),
              QKeySequence(QKeySequence::Print));

    MakeFrame(1003);
    EXPECT_EQ(titles(),
              (QStringList{u"&File"_qs, u"&Action"_qs, u"&View"_qs, u"&Options"_qs, u"&Help"_qs}));
    EXPECT_FALSE(Popup(u"Server"));
    EXPECT_FALSE(m_frame->findChild<QAction *>(u"32832"_qs));
    checkItems();
    EXPECT_EQ(MenuItem(u"Action", FaxListIds::ID_FILE_SAVE_AS)->shortcut(),
              QKeySequence(Qt::ALT | Qt::Key_S));
}

// Alt and a menu's letter open it; a letter then picks an item. Every item has a letter, in
// every language (after the text where the script has no letters); in a short menu each its
// own (the long Action menu shares some, and cycles through them).
TEST_F(MainFrameTest, MenusOpenAndChooseByTheirLetters)
{
    const auto checkLetters = [&](int lcid) {
        SCOPED_TRACE(lcid);
        for (const QAction *title : m_frame->menuBar()->actions()) {
            QSet<int> keys;
            int items = 0;
            for (const QAction *item : title->menu()->actions()) {
                if (item->isSeparator())
                    continue;
                ++items;
                const QKeySequence key = QKeySequence::mnemonic(item->text());
                EXPECT_FALSE(key.isEmpty()) << item->text().toStdString();
                if (!key.isEmpty())
                    keys.insert(key[0].toCombined());
            }
            if (title->menu()->objectName() != u"Action"_qs) {
                EXPECT_EQ(keys.size(), items) << title->text().toStdString();
            }
        }
    };
    checkLetters(1033);

    m_frame->activateWindow();
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == m_frame.get(); }));
    QTest::keyClick(m_frame.get(), Qt::Key_F, Qt::AltModifier);
    QMenu *file = Popup(u"File");
    ASSERT_TRUE(ProcessEventsUntil([&] { return file->isVisible(); }));
    const QKeySequence fromFile = QKeySequence::mnemonic(MenuItem(u"File", 32828)->text());
    ASSERT_FALSE(fromFile.isEmpty());
    QTest::keyClick(file, fromFile[0].key());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_appCommands.empty(); }));
    EXPECT_EQ(m_appCommands, std::vector<UINT>{32828});

    // Chinese: the letters of the English menu, after the text.
    const int language = UserLanguage();
    SetUserLanguage(2052);
    ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 2052));
    MakeFrame(1117);
    SetUserLanguage(language);
    ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033));
    checkLetters(2052);
    EXPECT_TRUE(MenuItem(u"Help", 57664)->text().endsWith(u"(&A)"_qs))
        << MenuItem(u"Help", 57664)->text().toStdString();
}

// A user folder in the folder pane shows its list, as the fixed folders show theirs.
TEST_F(MainFrameTest, AUserFolderOfThePaneShowsItsList)
{
    QTreeWidget *tree = m_frame->FolderTree()->Tree();
    auto *folder = new QTreeWidgetItem(tree->topLevelItem(0));
    folder->setText(0, u"Invoices"_qs);
    folder->setData(0, Qt::UserRole, 25);
    tree->setCurrentItem(folder);
    EXPECT_EQ(m_frame->Lists().CurrentListId(), FaxListIds::IDC_LIST_FOLDER);
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(m_frame->Lists().CurrentListId(), FaxListIds::IDC_LIST_RECV);
}

TEST_F(MainFrameTest, EachPopupReachesItsHandlers)
{
    CMessageBoxSpy boxes;
    CFaxRecord *fax = ReceiveFax(61);
    ASSERT_TRUE(fax);
    ASSERT_EQ(fax->m_Status, FAX_STATUS_UNREAD);
    m_frame->Lists().Model(FaxListIds::IDC_LIST_RECV)->SetItemStates(0, RC_ITEM_SELECTED);

    MenuItem(u"File", 32828)->trigger();
    EXPECT_EQ(m_appCommands, std::vector<UINT>{32828});
    MenuItem(u"Action", FaxListIds::ID_MARK_READ)->trigger();
    EXPECT_EQ(fax->m_Status, FAX_STATUS_READ);
    MenuItem(u"View", CMainFrame::ID_FOLDER_TREE)->trigger();
    EXPECT_TRUE(m_frame->FolderTree()->isHidden());
    MenuItem(u"Options", 32843)->trigger();
    MenuItem(u"Help", 57664)->trigger();
    EXPECT_EQ(m_toolDialogs, (std::vector<UINT>{32843, 57664}));
    // Backup/Restore opens offline too; the listen-in says it cannot.
    MenuItem(u"Server", 32848)->trigger();
    EXPECT_EQ(m_adminRuns.ids, std::vector<UINT>{32848});
    MenuItem(u"Server", FaxListIds::ID_START_LISTEN_IN)->trigger();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, LoadString(51489));
}

TEST_F(MainFrameTest, TrayMenuOffersItsCommandsInOrder)
{
    QStringList texts;
    // The menu runs modally: look at it and choose About from inside its loop.
    QTimer::singleShot(0, m_frame.get(), [&] {
        QWidget *popup = QApplication::activePopupWidget();
        auto *menu = qobject_cast<QMenu *>(popup);
        if (!menu) {
            if (popup)
                popup->close();
            return;
        }
        for (QAction *action : menu->actions())
            texts << action->text();
        menu->setActiveAction(menu->actions().value(1));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
    });
    m_frame->TrackTrayMenu();
    EXPECT_EQ(texts,
              (QStringList{u"Show/Hide"_qs,
                           u"About Orvane"_qs,
                           u"Switch User"_qs,
                           u"Program Options"_qs,
                           u"Language"_qs,
                           u"Exit"_qs}));
    EXPECT_EQ(m_toolDialogs, std::vector<UINT>{57664});
}

TEST_F(MainFrameTest, FaxCommandsAreEnabledAsTheListsSay)
{
    // Nothing selected: the fax commands that need a fax are off, the others stay on.
    for (UINT id : {FaxListIds::ID_DELETE, FaxListIds::ID_REPLY, FaxListIds::ID_FILE_PRINT})
        EXPECT_FALSE(MenuItem(u"Action", id)->isEnabled()) << id;
    EXPECT_TRUE(MenuItem(u"Action", FaxListIds::ID_MARK_READ)->isEnabled());
    EXPECT_TRUE(MenuItem(u"File", 57600)->isEnabled());

    ASSERT_TRUE(ReceiveFax(62));
    m_frame->Lists().Model(FaxListIds::IDC_LIST_RECV)->SetItemStates(0, RC_ITEM_SELECTED);
    for (UINT id : {FaxListIds::ID_DELETE, FaxListIds::ID_REPLY, FaxListIds::ID_FILE_PRINT})
        EXPECT_TRUE(MenuItem(u"Action", id)->isEnabled()) << id;
    // Restoring is for the recycle bins, stopping, retrying and the transmission report for
    // faxes sent.
    for (UINT id : {FaxListIds::ID_UNDELETE,
                    FaxListIds::ID_STOP_SENDING,
                    FaxListIds::ID_RETRY,
                    FaxListIds::ID_TRANSMISSION_REPORT})
        EXPECT_FALSE(MenuItem(u"Action", id)->isEnabled()) << id;

    // The listen-in switch shows as a check mark.
    EXPECT_FALSE(MenuItem(u"Options", FaxListIds::ID_LISTEN_ON_SENDING)->isChecked());
    MenuItem(u"Options", FaxListIds::ID_LISTEN_ON_SENDING)->trigger();
    EXPECT_TRUE(MenuItem(u"Options", FaxListIds::ID_LISTEN_ON_SENDING)->isChecked());

    // A picture of the window with the Action menu open over it.
    QMenu *action = Popup(u"Action");
    action->popup(m_frame->mapToGlobal(
        m_frame->menuBar()->actionGeometry(action->menuAction()).bottomLeft()));
    ASSERT_TRUE(ProcessEventsUntil([&] { return action->isVisible(); }));
    QPixmap shot = m_frame->grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(action->pos() - m_frame->mapToGlobal(QPoint(0, 0)), action->grab());
    }
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_qs;
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + u"/client-main-frame-menu.png"_qs));
    action->hide();
}

// The program folder's status pictures: one per status in order, and a new fax's row shows
// the "Unread" one beside its text.
TEST_F(MainFrameTest, RowsShowTheStatusIconOfTheProgramFolder)
{
    const QList<QIcon> icons = CFaxListView::LoadIcons(BuildBinFolder() + u"res/fax_status.png"_qs,
                                                       Qt::white);
    ASSERT_EQ(icons.size(), 16);
    const auto key = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
    for (int i = 1; i < icons.size(); ++i) {
        const QImage image = key(icons[i]);
        EXPECT_NE(image, key(icons[0])) << i; // status 0 has nothing to show
        EXPECT_NE(image, key(icons[i - 1])) << i;
    }

    CFaxRecord *record = ReceiveFax(64);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->m_Status, 11);
    CReportModel *model = m_frame->Lists().Model(FaxListIds::IDC_LIST_RECV);
    const QVariant icon = model->data(model->index(0, 0), Qt::DecorationRole);
    ASSERT_TRUE(icon.canConvert<QIcon>());
    const QImage shown = key(icon.value<QIcon>());
    EXPECT_FALSE(shown.isNull());
    // The magenta key colour is replaced by the list's background.
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_NE(shown.pixel(x, y) & 0xFFFFFF, 0xFF00FFu) << x << "," << y;
    }

    // The status column's title shows the second picture of the column titles' own, as each
    // list shows it where the header paints it.
    const QList<QIcon> titles
        = CFaxListView::LoadIcons(BuildBinFolder() + u"res/list_title_icons.png"_qs,
                                  m_frame->findChild<CFaxListView *>()->palette().color(
                                      QPalette::Button));
    ASSERT_EQ(titles.size(), 2);
    for (int listId : {FaxListIds::IDC_LIST_RECV, FaxListIds::IDC_LIST_SEND}) {
        CReportModel *list = m_frame->Lists().Model(listId);
        const QVariant title = list->headerData(0, Qt::Horizontal, Qt::DecorationRole);
        ASSERT_TRUE(title.canConvert<QIcon>()) << listId;
        EXPECT_EQ(key(title.value<QIcon>()), key(titles[1])) << listId;
    }
}

// Forward thru email as the list's menu runs it: the mail program is given a decrypted copy
// that only the owner may read, nothing is written beside the encrypted fax, and the next start
// of the window removes the copies.
TEST_F(MainFrameTest, ForwardByEmailLeavesNoDecryptedCopyForGood)
{
    struct Mail : IMailSender
    {
        int Send(const QString &,
                 const QString &note,
                 const std::vector<std::pair<QString, QString>> &files) override
        {
            for (const auto &[path, name] : files) {
                copies << path;
                owned << (QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser));
                readable << !QImage(path).isNull();
            }
            notes << note;
            return 0;
        }
        QStringList copies, notes;
        QList<QFile::Permissions> owned;
        QList<bool> readable;
    } mail;
    m_services.mail = &mail;
    MakeFrame(1117);

    CFaxRecord *record = ReceiveFax(65, u"20261213.fax"_qs);
    ASSERT_TRUE(record);
    const QString fax = record->GetFilePath(m_folder.path(), u"ann"_qs);
    QImage page(64, 32, QImage::Format_Mono);
    page.fill(0);
    ASSERT_TRUE(page.save(m_folder.file(u"page.png"_qs)));
    CFaxDoc doc(m_folder.path());
    ASSERT_TRUE(doc.OnOpenDocument(m_folder.file(u"page.png"_qs)));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fax).path()));
    ASSERT_TRUE(doc.SaveFax(fax));

    m_frame->Lists().Model(FaxListIds::IDC_LIST_RECV)->SetItemStates(0, RC_ITEM_SELECTED);
    m_frame->Lists().OnCommand(FaxListIds::ID_FORWARD_EMAIL);
    ASSERT_EQ(mail.copies.size(), 1);
    EXPECT_EQ(mail.copies[0], m_folder.file(u"FaxFiles/ann/Mail/20261213.tif"_qs));
    EXPECT_EQ(mail.owned[0], QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(mail.readable[0]);
    EXPECT_TRUE(mail.notes[0].contains(u"20261213.tif"_qs)) << mail.notes[0].toStdString();
    EXPECT_EQ(QDir(QFileInfo(fax).path()).entryList(QDir::Files), QStringList{u"20261213.fax"_qs});

    // The copy waits for the mail program while this run lasts; the next start clears it.
    EXPECT_TRUE(QFile::exists(mail.copies[0]));
    m_frame.reset();
    MakeFrame(1117);
    EXPECT_FALSE(QFileInfo::exists(m_folder.file(u"FaxFiles/ann/Mail"_qs)));
    EXPECT_TRUE(QFile::exists(fax));
}

// The mail program's helper is waited for off the window's thread: the window's timers go on,
// the busy box offers Cancel, and a second forward asked for meanwhile starts no second message.
TEST_F(MainFrameTest, ForwardByEmailWaitsWithTheBusyBoxAndOnce)
{
    struct Mail : IMailSender
    {
        int Send(const QString &,
                 const QString &,
                 const std::vector<std::pair<QString, QString>> &) override
        {
            onGuiThread = onGuiThread || QThread::currentThread() == qApp->thread();
            ++sends;
            // As a helper that is slow to find the mail program, within a bound.
            QElapsedTimer waited;
            waited.start();
            while (!released && waited.elapsed() < 5000)
                QThread::msleep(5);
            return 0;
        }
        std::atomic<int> sends{0};
        std::atomic<bool> released{false};
        std::atomic<bool> onGuiThread{false};
    } mail;
    m_services.mail = &mail;
    MakeFrame(1117);
    CFaxRecord *record = ReceiveFax(66, u"20261214.fax"_qs);
    ASSERT_TRUE(record);
    QImage page(64, 32, QImage::Format_Mono);
    page.fill(0);
    ASSERT_TRUE(page.save(m_folder.file(u"page.png"_qs)));
    CFaxDoc doc(m_folder.path());
    ASSERT_TRUE(doc.OnOpenDocument(m_folder.file(u"page.png"_qs)));
    const QString fax = record->GetFilePath(m_folder.path(), u"ann"_qs);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fax).path()));
    ASSERT_TRUE(doc.SaveFax(fax));
    CFaxListController &lists = m_frame->Lists();
    lists.Model(FaxListIds::IDC_LIST_RECV)->SetItemStates(0, RC_ITEM_SELECTED);

    for (const bool cancel : {false, true}) {
        mail.released = false;
        mail.sends = 0;
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(20);
        bool boxShown = false;
        // The second forward comes while the first waits, as a click before the box shows would.
        QTimer::singleShot(50, [&] { lists.OnCommand(FaxListIds::ID_FORWARD_EMAIL); });
        QTimer::singleShot(150, [&] {
            ProcessEventsUntil(
                [&] {
                    auto *box = m_frame->findChild<QProgressDialog *>(u"WaitForServer"_qs);
                    boxShown = box && box->isVisible();
                    return boxShown;
                },
                3000);
            if (cancel) {
                if (auto *box = m_frame->findChild<QProgressDialog *>(u"WaitForServer"_qs))
                    box->findChild<QPushButton *>()->click();
            } else {
                mail.released = true;
            }
        });
        QElapsedTimer clock;
        clock.start();
        lists.OnCommand(FaxListIds::ID_FORWARD_EMAIL);
        // Given up, the wait ends at once, long before the helper would.
        if (cancel) {
            EXPECT_LT(clock.elapsed(), 4000);
        }
        EXPECT_TRUE(boxShown) << cancel;
        EXPECT_GE(ticks, 5) << cancel;
        EXPECT_EQ(mail.sends, 1) << cancel;
        EXPECT_FALSE(mail.onGuiThread) << cancel;
        // Given up, the helper is left to its own end; forwarding works again after it.
        mail.released = true;
    }
}

// A fax database that cannot be opened, as the start-up makes the window: the splash is gone
// before the error box shows, and the start ends with status 1, which main returns.
TEST_F(MainFrameTest, AnUnopenableFaxDatabaseHidesTheSplashAndFailsTheStart)
{
    m_frame.reset();
    TempFolder program;
    ASSERT_TRUE(PrepareMainFrame(program));
    ASSERT_TRUE(QDir().mkpath(program.file(u"Fax.fdb"_qs)));
    CDunmereHost host(program.path(), BuildBinFolder());
    host.m_pNotifier = &m_notifier;
    host.m_pPrinter = &m_printer;
    host.ShowSplash(u"Starting"_qs, true);
    ASSERT_TRUE(host.Splash() && host.Splash()->isVisible());
    QStringList boxes;
    bool splashAtBox = true;
    SetMessageBoxHandler([&](HWND, const QString &text, const QString &, UINT) {
        boxes << text;
        splashAtBox = host.Splash() && host.Splash()->isVisible();
        return IDOK;
    });
    EXPECT_EQ(host.CreateMainFrame(1117), nullptr);
    SetMessageBoxHandler(nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_FALSE(splashAtBox);
    EXPECT_EQ(host.FrameExitCode(), 1);
}

// The folder pane where the user left it: moved to the right and widened, it comes back there
// in that width at the next start, through the profile that main installs.
TEST_F(MainFrameTest, TheFolderPaneKeepsItsSideAndWidthBetweenRuns)
{
    CRegistryProfile profile(u"Quorin"_qs, u"Dunmere"_qs);
    SetAppProfile(&profile);
    const ScopedReset noProfile{[] { SetAppProfile(nullptr); }};
    MakeFrame(1117);
    CFolderTreeBar *tree = m_frame->FolderTree();
    m_frame->addDockWidget(Qt::RightDockWidgetArea, tree);
    m_frame->resizeDocks({tree}, {320}, Qt::Horizontal);
    ASSERT_TRUE(ProcessEventsUntil([&] { return tree->width() > 280; })) << tree->width();
    const int width = tree->width();

    MakeFrame(1117);
    tree = m_frame->FolderTree();
    EXPECT_EQ(m_frame->dockWidgetArea(tree), Qt::RightDockWidgetArea);
    EXPECT_TRUE(ProcessEventsUntil([&] { return tree->width() == width; })) << tree->width();

    // Floating, it comes back floating where it was.
    tree->setFloating(true);
    ProcessEventsUntil([] { return false; }, 300);
    tree->move(140, 90);
    ASSERT_TRUE(ProcessEventsUntil([&] { return tree->pos() == QPoint(140, 90); }))
        << tree->pos().x() << "," << tree->pos().y();
    MakeFrame(1117);
    tree = m_frame->FolderTree();
    EXPECT_TRUE(tree->isFloating());
    EXPECT_EQ(tree->pos(), QPoint(140, 90));
    m_frame.reset();
}

// Print Setup (57606) from the File menu; the printer chosen there is the client's choice, which
// the lists' Print starts from, and the dialog opens on it again.
TEST_F(MainFrameTest, PrintSetupKeepsTheChosenPrinter)
{
    CPrintSetupDlg *shown = nullptr;
    QTimer::singleShot(0, m_frame.get(), [&] {
        shown = m_frame->findChild<CPrintSetupDlg *>();
        if (shown) {
            EXPECT_TRUE(shown->isVisible());
            EXPECT_EQ(shown->windowTitle(), u"Print Setup"_qs);
            shown->reject();
        }
    });
    QAction *item = MenuItem(u"File", 57606);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), u"&Print Setup..."_qs);
    item->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(CPrinterChoice::Current().IsSet());

    // No printer is set up on a test machine: the dialog is given two.
    {
        CPrintSetupDlg setup(m_frame.get(), {u"Office"_qs, u"Lab"_qs});
        EXPECT_EQ(setup.Printers()->currentText(), u"Office"_qs);
        setup.Printers()->setCurrentText(u"Lab"_qs);
        setup.accept();
    }
    EXPECT_EQ(CPrinterChoice::Current().PrinterName(), u"Lab"_qs);
    {
        CPrintSetupDlg again(m_frame.get(), {u"Office"_qs, u"Lab"_qs});
        EXPECT_EQ(again.Printers()->currentText(), u"Lab"_qs);
        again.reject();
    }
    EXPECT_EQ(CPrinterChoice::Current().PrinterName(), u"Lab"_qs);
    CPrinterChoice::Current().Clear();
}

TEST_F(MainFrameTest, ReportsArriveThroughTheMessageLayer)
{
    const HWND frame = m_frame->GetSafeHwnd();
    ASSERT_TRUE(PostMessage(frame, WM_RECV_THREAD_MSG, RECV_EVENT_LOGGED_IN, 0));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return m_frame->PaneText(2) == u"Connected to 10.0.0.5"_qs; }));
    EXPECT_TRUE(ClientContext::Instance().Connected());

    // A fax for the account goes into My Inbox, is announced to outside listeners and toasted.
    NamedEvent listener;
    ASSERT_TRUE(listener.OpenExisting(u"ORVANE_UI_GOT_RECV_NEW_FAX"_qs));
    CFaxRecord record;
    record.m_Receiver = u"ann"_qs;
    record.m_TaskId = 41;
    record.m_Cid = u"5550100"_qs;
    auto header = std::make_unique<FAX_HEADER>();
    record.ToHeader(header.get());
    ASSERT_TRUE(PostMessage(frame, WM_RECV_THREAD_MSG, RECV_EVENT_FAX, CPayload(std::move(header))));
    CReportModel *inbox = m_frame->Lists().Model(FaxListIds::IDC_LIST_RECV);
    ASSERT_TRUE(ProcessEventsUntil([&] { return inbox->GetItemCount() == 1; }));
    EXPECT_EQ(listener.Wait(0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(m_notifier.m_strToast, u"New Fax(es) \n1 unread fax(es) in your inbox."_qs);
    EXPECT_EQ(m_notifier.m_nBlinks, 1);

    ASSERT_TRUE(PostMessage(frame, WM_RECV_PROGRESS, 40, 2));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return m_frame->PaneText(1) == u"Receiving 40% (Remain 2)"_qs; }));
}

TEST_F(MainFrameTest, FaxWhoseRowTheReceiveStoredIsListedOnce)
{
    // The receive connection stores the row before it acknowledges the fax, and says so with
    // the row's ID in the header; the report may come twice (a window that restarts its list).
    CFaxRecord record;
    record.m_Receiver = u"ann"_qs;
    record.m_TaskId = 77;
    record.m_FileName = u"20261213040000000.fax"_qs;
    int rowId = 0;
    {
        FaxList writer;
        ASSERT_TRUE(writer.Connect(m_folder.file(u"Fax.fdb"_qs)));
        auto *row = new CFaxRecord(record);
        ASSERT_TRUE(writer.AddFax(row));
        rowId = row->m_Id;
    }
    record.m_Id = rowId;
    const HWND frame = m_frame->GetSafeHwnd();
    for (int i = 0; i < 2; ++i) {
        auto header = std::make_unique<FAX_HEADER>();
        record.ToHeader(header.get());
        ASSERT_TRUE(
            PostMessage(frame, WM_RECV_THREAD_MSG, RECV_EVENT_FAX, CPayload(std::move(header))));
    }
    ASSERT_TRUE(PostMessage(frame, WM_RECV_PROGRESS, 40, 2));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return m_frame->PaneText(1) == u"Receiving 40% (Remain 2)"_qs; }));
    FaxList *inbox = m_frame->Lists().GetFaxList(FaxListIds::IDC_LIST_RECV);
    ASSERT_EQ(inbox->GetCount(), 1);
    EXPECT_EQ(inbox->GetAt(0)->m_Id, rowId);
    FaxList stored;
    ASSERT_TRUE(stored.Connect(m_folder.file(u"Fax.fdb"_qs)));
    ASSERT_TRUE(stored.GetRecvList(u"ann"_qs));
    EXPECT_EQ(stored.GetCount(), 1);
}

TEST_F(MainFrameTest, ABurstOfStatusReportsReachesTheListAndTheDatabaseInOrder)
{
    // Ten received faxes, then three hundred reports on them in one burst, as a server pushes
    // them faster than the window handles them: each fax ends as its last report says.
    const HWND frame = m_frame->GetSafeHwnd();
    const auto header = [](int task, int status, const QString &remark) {
        CFaxRecord record;
        record.m_Receiver = u"ann"_qs;
        record.m_TaskId = task;
        record.m_ServerId = 0x1A2B3C4D;
        record.m_Status = status;
        record.m_Remark = remark;
        record.m_FileName = QString::number(task) + u".fax"_qs;
        auto h = std::make_unique<FAX_HEADER>();
        record.ToHeader(h.get());
        return CPayload(std::move(h));
    };
    for (int task = 1; task <= 10; ++task)
        ASSERT_TRUE(PostMessage(frame,
                                WM_RECV_THREAD_MSG,
                                RECV_EVENT_FAX,
                                header(task, FAX_STATUS_UNREAD, QString())));
    for (int i = 0; i < 300; ++i) {
        const int status = i % 20 < 10 ? FAX_STATUS_READ : FAX_STATUS_PRINTED;
        ASSERT_TRUE(
            PostMessage(frame, WM_FAX_HEADER, 0, header(i % 10 + 1, status, QString::number(i))));
    }
    ASSERT_TRUE(PostMessage(frame, WM_RECV_PROGRESS, 40, 2));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return m_frame->PaneText(1) == u"Receiving 40% (Remain 2)"_qs; }));

    const auto expectLast = [](const FaxList &list) {
        ASSERT_EQ(list.GetCount(), 10);
        for (int task = 1; task <= 10; ++task) {
            const CFaxRecord *record = list.FindByTaskId(task, 0x1A2B3C4D);
            ASSERT_TRUE(record) << task;
            EXPECT_EQ(record->m_Remark, QString::number(289 + task));
            EXPECT_EQ(record->m_Status, int(FAX_STATUS_PRINTED));
        }
    };
    expectLast(*m_frame->Lists().GetFaxList(FaxListIds::IDC_LIST_RECV));
    FaxList stored;
    ASSERT_TRUE(stored.Connect(m_folder.file(u"Fax.fdb"_qs)));
    ASSERT_TRUE(stored.GetRecvList(u"ann"_qs));
    expectLast(stored);
}

TEST_F(MainFrameTest, AFaxACrashLeftWithoutARowIsListedAtTheNextStart)
{
    m_frame.reset();
    // Stored whole, but the process ended before its row was written; and the temporary file
    // of a sidecar save that was cut off.
    const QString name = u"20261201080000001.fax"_qs;
    CFaxRecord record;
    record.m_Receiver = u"ann"_qs;
    record.m_TaskId = 91;
    record.m_Cid = u"5550100"_qs;
    record.m_FileName = name;
    FAX_HEADER header;
    record.ToHeader(&header);
    ASSERT_TRUE(m_folder.write(u"FaxFiles/ann/Recv/"_qs + name, "encrypted body"));
    ASSERT_TRUE(
        WriteFaxSidecar(m_folder.file(u"FaxFiles/ann/Recv/"_qs + name + u".ffd"_qs), header));
    const QString litter = m_folder.file(u"FaxFiles/ann/Recv/."_qs + name + u".ffd.5eed.tmp"_qs);
    ASSERT_TRUE(m_folder.write(u"FaxFiles/ann/Recv/."_qs + name + u".ffd.5eed.tmp"_qs, "part"));
    const time_t then = ::time(nullptr) - 3600;
    const utimbuf times{then, then};
    ASSERT_EQ(::utime(QFile::encodeName(litter).constData(), &times), 0);

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        MakeFrame(1117);
        FaxList *inbox = m_frame->Lists().GetFaxList(FaxListIds::IDC_LIST_RECV);
        ASSERT_EQ(inbox->GetCount(), 1);
        EXPECT_EQ(inbox->GetAt(0)->m_TaskId, 91);
        EXPECT_EQ(inbox->GetAt(0)->m_FileName, name);
        EXPECT_EQ(inbox->GetAt(0)->m_Status, int(FAX_STATUS_UNREAD));
        EXPECT_FALSE(QFile::exists(litter));
    }
}

TEST_F(MainFrameTest, PushStreamOfPhoneRecordsOpensOneBoxAtATime)
{
    // Each box runs a loop of its own, as a modal box does, for as long as a quick reader
    // keeps it open: the next pushes arrive inside it.
    int depth = 0;
    int deepest = 0;
    int boxes = 0;
    SetMessageBoxHandler([&](HWND, const QString &, const QString &, UINT) {
        ++boxes;
        deepest = std::max(deepest, ++depth);
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
        --depth;
        return IDOK;
    });
    // How long the window leaves a timer of its own waiting while the stream is handled.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    tick.start(5);
    sinceTick.start();

    const HWND frame = m_frame->GetSafeHwnd();
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(PostMessage(frame,
                                WM_RECV_THREAD_MSG,
                                RECV_EVENT_PHONE_REC,
                                MakePayload<QString>(QString::number(i))));
    }
    ASSERT_TRUE(PostMessage(frame, WM_RECV_PROGRESS, 40, 2));
    const bool handled = ProcessEventsUntil(
        [&] { return m_frame->PaneText(1) == u"Receiving 40% (Remain 2)"_qs && depth == 0; }, 60000);
    tick.stop();
    SetMessageBoxHandler({});
    ASSERT_TRUE(handled);
    std::printf("longest wait of the window's timer: %lld ms, %d box(es)\n",
                static_cast<long long>(longestGap),
                boxes);
    EXPECT_EQ(deepest, 1);
    EXPECT_LE(boxes, 10);
    // A bound for a loaded machine; the figure above is what to watch.
    EXPECT_LT(longestGap, 5000);
}

TEST_F(MainFrameTest, ToolsMenuReachesTheApplicationsDialogsThroughTheFaxCommands)
{
    // The application's own commands pass the frame by; these go through the lists.
    for (const char16_t *id : {u"32843", u"32846", u"32834"}) {
        auto *action = m_frame->findChild<QAction *>(QString::fromUtf16(id));
        ASSERT_TRUE(action) << QString::fromUtf16(id).toStdString();
        EXPECT_FALSE(action->text().isEmpty());
        action->trigger();
    }
    EXPECT_EQ(m_toolDialogs, (std::vector<UINT>{32843, 32846, 32834}));
}

TEST_F(MainFrameTest, ViewerNoticesAndInboxHeadersReachTheFaxCommands)
{
    const HWND frame = m_frame->GetSafeHwnd();
    CFaxRecord incoming;
    incoming.m_Receiver = u"ann"_qs;
    incoming.m_TaskId = 52;
    incoming.m_Cid = u"5550111"_qs;
    auto header = std::make_unique<FAX_HEADER>();
    incoming.ToHeader(header.get());
    ASSERT_TRUE(PostMessage(frame, WM_RECV_THREAD_MSG, RECV_EVENT_FAX, CPayload(std::move(header))));
    CFaxListController &lists = m_frame->Lists();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return lists.Model(FaxListIds::IDC_LIST_RECV)->GetItemCount() == 1; }));
    CFaxRecord *record = lists.GetFaxList(FaxListIds::IDC_LIST_RECV)->GetAt(0);
    const LPARAM server = LPARAM(ServerIdWord(record->m_ServerId));

    // The viewer's reply and print notices leave their own marks.
    ASSERT_TRUE(PostMessage(frame, CMainFrameController::WM_VIEWER_REPLY_FAX, 52, server));
    ASSERT_TRUE(ProcessEventsUntil([&] { return record->m_Status == FAX_STATUS_REPLIED; }));
    ASSERT_TRUE(PostMessage(frame, CMainFrameController::WM_VIEWER_PRINT_FAX, 52, server));
    ASSERT_TRUE(ProcessEventsUntil([&] { return record->m_Status == FAX_STATUS_PRINTED; }));
    EXPECT_TRUE(record->m_Remark.startsWith(u"ann "_qs)) << record->m_Remark.toStdString();

    // A header that names no outbox record but an inbox one: deleted on the server, the fax
    // goes to the recycle bin.
    CFaxRecord deleted = *record;
    deleted.m_IsDel = 1;
    auto gone = std::make_unique<FAX_HEADER>();
    deleted.ToHeader(gone.get());
    ASSERT_TRUE(PostMessage(frame, WM_FAX_HEADER, 0, CPayload(std::move(gone))));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return lists.Model(FaxListIds::IDC_LIST_DELT)->GetItemCount() == 1; }));
    EXPECT_EQ(lists.Model(FaxListIds::IDC_LIST_RECV)->GetItemCount(), 0);
}

TEST_F(MainFrameTest, CloseBoxHidesByChoiceButAProgramCloseCloses)
{
    ASSERT_TRUE(RegWriteDword(RegistryHive::CurrentUser,
                              CMainFrameController::SettingsKey(),
                              u"OnCloseBtn",
                              2));
    ASSERT_TRUE(m_frame->isVisible());
    m_notifier.m_bTrayIcon = true;
    EXPECT_FALSE(m_frame->close());
    EXPECT_FALSE(m_frame->isVisible());

    // Without a tray icon to come back by, the window goes to the taskbar instead.
    m_frame->show();
    m_notifier.m_bTrayIcon = false;
    EXPECT_FALSE(m_frame->close());
    EXPECT_TRUE(m_frame->isMinimized());

    // WM_CLOSE (a restart) closes without looking at the choice.
    m_frame->show();
    ASSERT_TRUE(PostMessage(m_frame->GetSafeHwnd(), WM_CLOSE, 0, 0));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_frame->isVisible(); }));
}

} // namespace
