// The main window itself: what it is made of, the marker the viewer finds it by, reports that
// reach it through the message layer, and its close box.

#include "client/app/ui/MainFrame.h"
#include "client/app/AdminDialogFactory.h"
#include "client/app/MainFrameController.h"
#include "client/app/PrinterWatcher.h"
#include "client/app/ui/FaxListView.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/core/ClientContext.h"
#include "client/session/RecvFaxThread.h"
#include "client/store/FaxList.h"
#include "client/store/FaxRecord.h"
#include "client/store/ui/FolderTreeBar.h"
#include "platform/kernel/NamedEvent.h"
#include "platform/messages/Messages.h"
#include "platform/settings/Registry.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/client/app/ui/MainFrameFixture.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>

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
        QDir().mkpath(m_folder.file(u"res"_qs));
        ASSERT_TRUE(QFile::copy(BuildBinFolder() + u"res/toolbar_main.png"_qs,
                                m_folder.file(u"res/toolbar_main.png"_qs)));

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
        m_frame = std::make_unique<CMainFrame>(m_folder.path(), templateId, m_services);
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
    CFaxRecord *ReceiveFax(int taskId)
    {
        CFaxRecord record;
        record.m_Receiver = u"ann"_qs;
        record.m_TaskId = taskId;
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
    const QImage strip
        = QImage(m_folder.file(u"res/toolbar_main.png"_qs)).convertToFormat(QImage::Format_ARGB32);
    auto *toolBar = m_frame->findChild<QToolBar *>();
    EXPECT_EQ(toolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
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
    EXPECT_EQ(MenuItem(u"Server", FaxListIds::ID_START_LISTEN_IN)->text(), u"Start Listen In"_qs);
    // The texts come from the string table where the command has one.
    EXPECT_EQ(MenuItem(u"File", 57600)->text(), u"New Fax"_qs);
    EXPECT_EQ(MenuItem(u"Action", FaxListIds::ID_UNDELETE)->text(), u"Restore"_qs);
    EXPECT_EQ(MenuItem(u"Help", 57664)->text(), u"About Orvane"_qs);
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
    // Restoring is for the recycle bins, stopping for faxes on their way.
    EXPECT_FALSE(MenuItem(u"Action", FaxListIds::ID_UNDELETE)->isEnabled());
    EXPECT_FALSE(MenuItem(u"Action", FaxListIds::ID_STOP_SENDING)->isEnabled());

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
