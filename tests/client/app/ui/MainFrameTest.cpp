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
#include "client/store/FaxRecord.h"
#include "platform/kernel/NamedEvent.h"
#include "platform/messages/Messages.h"
#include "platform/settings/Registry.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>

namespace {

class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(m_folder.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder.file(u"run"_qs)));
        QDir().mkpath(m_folder.file(u"run"_qs));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder.file(u"config"_qs)));
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
        QDir().mkpath(m_folder.file(u"Templates"_qs));
        ASSERT_TRUE(QFile::copy(BuildBinFolder() + u"Templates/Fax.fdb"_qs,
                                m_folder.file(u"Templates/Fax.fdb"_qs)));
        QDir().mkpath(m_folder.file(u"res"_qs));
        ASSERT_TRUE(QFile::copy(BuildBinFolder() + u"res/toolbar_main.png"_qs,
                                m_folder.file(u"res/toolbar_main.png"_qs)));
        ClientContext &context = ClientContext::Instance();
        context.SetCurrentUserName(u"ann"_qs);
        context.SetExtensionNumber(u"801"_qs);
        context.SetPermission(7);
        context.SetOffline(true);
        context.SetConnected(false);
        context.SetCurrentServerAddress(u"10.0.0.5"_qs);

        CMainFrame::Services services;
        services.notifier = &m_notifier;
        services.admin = &m_admin;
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
        m_frame = std::make_unique<CMainFrame>(m_folder.path(), 1117, services);
        ASSERT_TRUE(m_frame->Create());
        m_frame->Show(1);
    }

    void TearDown() override
    {
        m_frame.reset();
        ClientContext::Instance().SetConnected(false);
    }

    TempFolder m_folder;
    CQuietFrameNotifier m_notifier;
    CNoAdminDialogs m_admin;
    CNullPrinterWatcher m_printer;
    std::vector<UINT> m_appCommands;
    std::vector<UINT> m_toolDialogs;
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
