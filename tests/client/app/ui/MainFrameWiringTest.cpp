// The main window as the client builds it, online against the fax-server simulator: the fax
// commands reach the server that holds a fax (a bound one too), Retry asks for the saved dial
// count, Distribute runs to its confirmation, the pop-up choices gate the toasts, and the
// address book opens beside the window and names the rows when it closes.

#include "client/app/ui/MainFrame.h"

#include "client/app/ClientSession.h"
#include "client/app/DunmereApp.h"
#include "client/app/MainFrameController.h"
#include "client/app/export/ui/DownloadDlg.h"
#include "client/app/notify/AppNotifyOptions.h"
#include "client/app/ui/AppDialogs.h"
#include "client/app/ui/DistributeDlg.h"
#include "client/app/ui/DunmereHost.h"
#include "client/app/ui/NotifierHost.h"
#include "client/app/ui/ToolDialogs.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/core/ClientContext.h"
#include "client/session/RecvFaxThread.h"
#include "client/session/ui/WaitProgressDlg.h"
#include "client/store/FaxList.h"
#include "client/store/FaxRecord.h"
#include "client/store/ui/FolderTreeBar.h"
#include "common/ReportModel.h"
#include "contacts/ContactsModule.h"
#include "contacts/ui/ContactsDlg.h"
#include "platform/audio/WavePlayer.h"
#include "platform/messages/Messages.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "signatures/VessikModule.h"
#include "tests/client/app/ui/MainFrameFixture.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <sqlite3.h>

using dunmere::CMainFrame;
using dunmere::IMainFrameUi;
using namespace FaxListIds;

namespace {

const QString kAccount = u"ann"_qs;
const QString kStored = QString(128, QLatin1Char('a'));
constexpr uint32_t kMainId = 0xC0A80101;
constexpr uint32_t kBoundId = 0xC0A80202;
constexpr UINT ID_MARK_READ = 32831;
constexpr UINT ID_DELETE = 1080;
constexpr UINT ID_RETRY = 32861;
constexpr UINT ID_DISTRIBUTE = 32823;
constexpr UINT ID_CONTACTS = 1114;

// Counts the download dialogs that show, each with its own connection.
class CDownloadDlgCounter : public QObject
{
public:
    CDownloadDlgCounter() { qApp->installEventFilter(this); }
    ~CDownloadDlgCounter() override { qApp->removeEventFilter(this); }

    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && dynamic_cast<CDownloadDlg *>(watched))
            ++shown;
        return QObject::eventFilter(watched, event);
    }
};

class MainFrameWiringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(m_folder.isValid());
        UseTestHome(m_folder);
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
        ASSERT_TRUE(PrepareMainFrame(m_folder));
        m_services = m_quiet.Services();
        m_services.notifier = &m_notifier;
        // As the application: the address book and the other commands are the lists'.
        m_services.appCommand = [](UINT) { return false; };
        m_services.boundServerIds = [this] { return m_bound; };
        m_services.popupOptions = [this] { return m_popup; };
    }

    void TearDown() override
    {
        m_frame.reset();
        ClientContext &context = ClientContext::Instance();
        context.SetConnected(false);
        context.SetOffline(true);
        context.SetServerId(0);
    }

    // The account online at the main simulator; a second one is the bound server.
    bool StartServers()
    {
        for (auto [sim, id] : {std::pair{&m_main, kMainId}, std::pair{&m_boundSim, kBoundId}}) {
            if (!sim->start({u"--verify"_qs,
                             u"v1"_qs,
                             u"--account"_qs,
                             kAccount + u":"_qs + kStored + u":7:801"_qs,
                             u"--account"_qs,
                             u"bob:"_qs + kStored + u":1:802"_qs,
                             u"--server-id"_qs,
                             QString::number(id, 16).toUpper()}))
                return false;
        }
        ClientContext &context = ClientContext::Instance();
        context.SetProgramFolder(m_folder.path());
        context.SetCurrentPassword(kStored);
        context.SetCurrentServerAddress(m_main.address());
        context.SetServerId(kMainId);
        context.SetOffline(false);
        context.SetConnected(true);
        m_bound = {{{kBoundId, m_boundSim.address()}, true}};
        return true;
    }

    void MakeFrame()
    {
        m_frame = std::make_unique<CMainFrame>(m_folder.path(), BuildBinFolder(), 1117, m_services);
        ASSERT_TRUE(m_frame->Create());
        m_frame->Show(1);
    }

    // The address book as its menu item opens it beside the window; null when none opened.
    CContactsDlg *OpenAddressBook()
    {
        QAction *contacts = m_frame->findChild<QAction *>(QString::number(ID_CONTACTS));
        if (!contacts)
            return nullptr;
        contacts->trigger();
        return m_frame->findChild<CContactsDlg *>();
    }

    // A fax the server pushes into My Inbox.
    CFaxRecord *ReceiveFax(int taskId, uint32_t serverId, const QString &cid = u"5550100"_qs)
    {
        CFaxRecord record;
        record.m_Receiver = kAccount;
        record.m_TaskId = taskId;
        record.m_ServerId = serverId;
        record.m_Cid = cid;
        auto header = std::make_unique<FAX_HEADER>();
        record.ToHeader(header.get());
        PostMessage(m_frame->GetSafeHwnd(),
                    WM_RECV_THREAD_MSG,
                    RECV_EVENT_FAX,
                    CPayload(std::move(header)));
        FaxList *inbox = m_frame->Lists().GetFaxList(IDC_LIST_RECV);
        CFaxRecord *found = nullptr;
        ProcessEventsUntil([&] { return (found = inbox->FindByTaskId(taskId, serverId)); });
        return found;
    }

    void Select(int listId, UINT folderCommand, const CFaxRecord *record)
    {
        CFaxListController &lists = m_frame->Lists();
        lists.OnCommand(folderCommand);
        CReportModel *model = lists.Model(listId);
        for (int row = 0; row < model->GetItemCount(); ++row)
            model->SetItemStates(row, lists.RecordAt(listId, row) == record ? RC_ITEM_SELECTED : 0);
    }

    // A column of the fax table, as the next start of the client reads it.
    QString Column(int taskId, const char *column)
    {
        sqlite3 *db = nullptr;
        QString value = u"<none>"_qs;
        const QByteArray path = QFile::encodeName(m_folder.file(u"Fax.fdb"_qs));
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            const QByteArray sql = "SELECT " + QByteArray(column)
                                   + " FROM FAXLIST WHERE TASK_ID = ?";
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_int(st, 1, taskId);
                if (sqlite3_step(st) == SQLITE_ROW)
                    value = QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
                sqlite3_finalize(st);
            }
        }
        sqlite3_close(db);
        return value;
    }

    TempFolder m_folder;
    QuietFrameServices m_quiet;
    CQuietFrameNotifier m_notifier;
    CMainFrame::Services m_services;
    std::vector<CSessionSendConnections::BoundServer> m_bound;
    CMainFrameController::Options m_popup;
    FaxSimProcess m_main, m_boundSim;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(MainFrameWiringTest, CommandsReachTheBoundServerThatHoldsTheFax)
{
    ASSERT_TRUE(StartServers());
    MakeFrame();
    CFaxRecord *bound = ReceiveFax(81, kBoundId);
    ASSERT_TRUE(bound);

    Select(IDC_LIST_RECV, ID_MY_INBOX, bound);
    m_frame->Lists().OnCommand(ID_MARK_READ);
    EXPECT_TRUE(m_boundSim.waitForLog(u"<ACTION>MODIFY_FAX</ACTION><TASKID>81</TASKID>"_qs));
    m_frame->Lists().OnCommand(ID_DELETE);
    EXPECT_TRUE(m_boundSim.waitForLog(u"<ACTION>DELETE_FAX</ACTION><TASKID>81</TASKID>"_qs));
    EXPECT_TRUE(m_frame->Lists().GetFaxList(IDC_LIST_DELT)->FindByTaskId(81, kBoundId));
    EXPECT_FALSE(m_main.log().contains(u"<TASKID>81</TASKID>"_qs));

    // A fax of a server the session does not know stays where it is: nothing was deleted.
    CFaxRecord *unknown = ReceiveFax(82, 0xC0A80303);
    ASSERT_TRUE(unknown);
    Select(IDC_LIST_RECV, ID_MY_INBOX, unknown);
    m_frame->Lists().OnCommand(ID_DELETE);
    EXPECT_TRUE(m_frame->Lists().GetFaxList(IDC_LIST_RECV)->FindByTaskId(82, 0xC0A80303));
    EXPECT_EQ(Column(82, "IS_DEL"), u"0"_qs);
}

TEST_F(MainFrameWiringTest, RetryAsksForTheSavedDialCount)
{
    ASSERT_TRUE(StartServers());
    ASSERT_TRUE(m_folder.write(u"UserSetting.ini"_qs, "[SendFaxOptions]\nDialTotal=2\n"));
    MakeFrame();
    // A failed fax of the main server that may dial three times.
    CFaxRecord failed;
    failed.m_Sender = kAccount;
    failed.m_TaskId = 71;
    failed.m_ServerId = kMainId;
    failed.m_Status = FAX_STATUS_FAILED;
    failed.m_DialTotal = 3;
    failed.m_Phone = u"0123"_qs;
    CFaxListController &lists = m_frame->Lists();
    FaxList *outbox = lists.GetFaxList(IDC_LIST_SEND);
    auto record = std::make_unique<CFaxRecord>(failed);
    ASSERT_TRUE(outbox->AddSendFax(record.get()));
    CFaxRecord *stored = record.release();
    lists.SetListItem(IDC_LIST_SEND, stored);

    Select(IDC_LIST_SEND, ID_MY_OUTBOX, stored);
    lists.OnCommand(ID_RETRY);
    EXPECT_TRUE(m_main.waitForLog(
        u"<ACTION>SEND_FAX_RETRY</ACTION><TASKID>71</TASKID><RETRY_CNY>2</RETRY_CNY>"_qs));
}

TEST_F(MainFrameWiringTest, DistributeStaysOpenUntilOkAndTheConfirmationMarksTheFax)
{
    ASSERT_TRUE(StartServers());
    MakeFrame();
    CFaxRecord *fax = ReceiveFax(91, kMainId);
    ASSERT_TRUE(fax);
    Select(IDC_LIST_RECV, ID_MY_INBOX, fax);

    // The user waits a while after the accounts appear, then chooses them all and presses OK.
    bool openAfterWait = false;
    QTimer user;
    QElapsedTimer listed;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<CDistributeDlg *>(QApplication::activeModalWidget());
        if (!dialog || dialog->AvailableList()->topLevelItemCount() == 0)
            return;
        if (!listed.isValid())
            listed.start();
        if (listed.elapsed() < 1500)
            return;
        openAfterWait = dialog->isVisible();
        user.stop();
        dialog->Button(1129 /* choose all */)->click();
        dialog->accept();
    });
    user.start(20);
    m_frame->Lists().OnCommand(ID_DISTRIBUTE);
    EXPECT_TRUE(openAfterWait);
    ASSERT_TRUE(m_main.waitForLog(u"<ACTION>DISTRIBUTE_FAX</ACTION>"_qs));

    // The server's confirmation reaches the window: "Distributed" in the list and the table.
    EXPECT_TRUE(ProcessEventsUntil([&] { return fax->m_Status == FAX_STATUS_DISTRIBUTED; }));
    EXPECT_EQ(Column(91, "STATUS"), QString::number(FAX_STATUS_DISTRIBUTED));
}

TEST_F(MainFrameWiringTest, PopupChoicesGateTheToastsAsTheyAreNow)
{
    MakeFrame();
    const HWND frame = m_frame->GetSafeHwnd();
    m_popup.popupNewFaxPrompt = false;
    m_popup.popupNetworkPrompt = false;
    ASSERT_TRUE(ReceiveFax(41, kMainId));
    PostMessage(frame, WM_RECV_THREAD_MSG, RECV_EVENT_LOGGED_IN, 0);
    ASSERT_TRUE(ProcessEventsUntil([] { return ClientContext::Instance().Connected(); }));
    PostMessage(frame, WM_RECV_THREAD_MSG, RECV_EVENT_DISCONNECTED, 0);
    ASSERT_TRUE(ProcessEventsUntil([] { return !ClientContext::Instance().Connected(); }));
    EXPECT_EQ(m_notifier.m_nToasts, 0);

    // Switched on in Program Options while the client runs: the next reports are toasted.
    m_popup.popupNewFaxPrompt = true;
    m_popup.popupNetworkPrompt = true;
    ASSERT_TRUE(ReceiveFax(42, kMainId));
    EXPECT_EQ(m_notifier.m_nToastMode, 1);
    PostMessage(frame, WM_RECV_THREAD_MSG, RECV_EVENT_LOGGED_IN, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_notifier.m_nToasts == 2; }));
    EXPECT_EQ(m_notifier.m_strToast, LoadString(10010 /* Connected */));
}

// A tray or toast click during a wait on the server would run its command inside the wait: it
// is dropped, and the next click after the wait is taken.
TEST_F(MainFrameWiringTest, TrayAndToastClicksDuringAWaitAreDropped)
{
    using C = CMainFrameController;
    MakeFrame();
    const HWND frame = m_frame->GetSafeHwnd();
    CFaxListController &lists = m_frame->Lists();
    const int listBefore = lists.CurrentListId();
    ASSERT_NE(listBefore, IDC_LIST_SEND);
    m_frame->hide();

    CWaitProgressDlg wait(m_frame.get());
    QElapsedTimer clock;
    clock.start();
    PostMessage(frame, C::WM_TRAY_CALLBACK, 1117, C::WM_LBUTTONDOWN);
    PostMessage(frame, C::WM_TOAST_CLICK, 3 /* the outbox */, 0);
    EXPECT_TRUE(wait.Wait([&] { return clock.elapsed() > 300; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_EQ(lists.CurrentListId(), listBefore);

    PostMessage(frame, C::WM_TOAST_CLICK, 3, 0);
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return m_frame->isVisible() && lists.CurrentListId() == IDC_LIST_SEND; }));
}

TEST_F(MainFrameWiringTest, AddressBookOpensBesideTheWindowAndNamesTheRowsWhenItCloses)
{
    QString name;
    m_services.contactName = [&name](const QString &number) {
        return number == u"5550101"_qs ? name : QString();
    };
    int reloads = 0;
    m_services.reloadContacts = [&] {
        ++reloads;
        name = u"Harbour Office"_qs;
    };
    // The client's program folder holds the account's address book, as it does in the client;
    // its template comes from the library's install folder.
    SetModuleFolder(m_folder.path());
    MakeFrame();
    CFaxRecord *fax = ReceiveFax(51, kMainId, u"5550101"_qs);
    ASSERT_TRUE(fax);
    CReportModel *inbox = m_frame->Lists().Model(IDC_LIST_RECV);
    const int row = m_frame->Lists().FindRow(IDC_LIST_RECV, fax);
    ASSERT_GE(row, 0);
    const auto rowText = [&] {
        QStringList cells;
        for (int column = 0; column < inbox->GetColumnCount(); ++column)
            cells << inbox->GetItemText(row, column);
        return cells.join(u'|');
    };

    // The command returns with the dialog open; the main window takes input meanwhile.
    QAction *contacts = m_frame->findChild<QAction *>(QString::number(ID_CONTACTS));
    ASSERT_TRUE(contacts);
    contacts->trigger();
    auto *dialog = m_frame->findChild<CContactsDlg *>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    // A second request brings the open one up rather than a second book.
    contacts->trigger();
    EXPECT_EQ(m_frame->findChildren<CContactsDlg *>().size(), 1);

    // Closed: the application reads its address book again and the rows show the new name.
    EXPECT_FALSE(rowText().contains(u"Harbour Office"_qs));
    dialog->reject();
    ASSERT_TRUE(ProcessEventsUntil([&] { return reloads == 1; }));
    EXPECT_TRUE(ProcessEventsUntil([&] { return rowText().contains(u"Harbour Office"_qs); }))
        << rowText().toStdString();
    EXPECT_TRUE(ProcessEventsUntil([&] { return !m_frame->findChild<CContactsDlg *>(); }));
}

} // namespace

namespace {

// Program Options as the client wires them: the application, its notice options, the tool
// dialogs and the main window the host makes.
// A server log the server does not have ends the window's download quietly: the caller
// names every missing day in one message instead of a box per day. A server that is gone is
// a failed transfer, not a missing day.
TEST_F(MainFrameWiringTest, AMissingServerLogShowsNoBoxOfItsOwn)
{
    TempFolder logs;
    ASSERT_TRUE(logs.write(u"log/2026-12-13.log"_qs, "the server's day\n"));
    ASSERT_TRUE(m_main.start(
        {u"--account"_qs, kAccount + u":"_qs + kStored + u":7:801"_qs, u"--files"_qs, logs.path()}));
    ClientContext &context = ClientContext::Instance();
    context.SetCurrentUserName(kAccount);
    context.SetCurrentPassword(kStored);
    context.SetCurrentServerAddress(m_main.address());
    MakeFrame();
    CMessageBoxSpy boxes;
    const QString local = m_folder.file(u"SvrLog.tmp"_qs);
    EXPECT_EQ(m_frame->RunDownload(u"Orvane"_qs,
                                   u"Synchronizing server logs 2026-12-12"_qs,
                                   local,
                                   u"$STG_DIR$log\\2026-12-12.log"_qs),
              IMainFrameUi::DownloadMissing);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(m_frame->RunDownload(u"Orvane"_qs,
                                   u"Synchronizing server logs 2026-12-13"_qs,
                                   local,
                                   u"$STG_DIR$log\\2026-12-13.log"_qs),
              IMainFrameUi::DownloadOk);
    EXPECT_EQ(m_folder.read(u"SvrLog.tmp"_qs), QByteArray("the server's day\n"));
    EXPECT_EQ(boxes.Count(), 0u);

    QString goneAddress;
    {
        FaxSimProcess gone;
        ASSERT_TRUE(gone.start({u"--account"_qs,
                                kAccount + u":"_qs + kStored + u":7:801"_qs,
                                u"--files"_qs,
                                logs.path()}));
        goneAddress = gone.address();
    }
    context.SetCurrentServerAddress(goneAddress);
    // A download that never ends is closed after a while, and then reads as given up.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        if (auto *dialog = m_frame->findChild<CDownloadDlg *>()) {
            if (auto *cancel = dialog->findChild<QPushButton *>(u"1108"_qs))
                cancel->click();
        }
    });
    bound.start(20000);
    EXPECT_EQ(m_frame->RunDownload(u"Orvane"_qs,
                                   u"Synchronizing server logs 2026-12-13"_qs,
                                   local,
                                   u"$STG_DIR$log\\2026-12-13.log"_qs),
              IMainFrameUi::DownloadUnreached);
    EXPECT_EQ(boxes.Count(), 0u);

    // The week's logs from a server that cannot be reached: one connection is tried, not one
    // a day, and every day is named failed.
    CDownloadDlgCounter dialogs;
    bound.start(20000);
    m_frame->Controller().DownloadServerLogs(QDate(2026, 12, 13));
    EXPECT_EQ(dialogs.shown, 1);
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text,
              u"Failed to download the server logs of these days:\r\n2026-12-07\r\n2026-12-08\r\n"
              u"2026-12-09\r\n2026-12-10\r\n2026-12-11\r\n2026-12-12\r\n2026-12-13"_qs);
}

TEST(ProgramOptionsWiring, OkWritesTheProgramsOwnPathAndThePopupChoicesReachTheFrame)
{
    TestApplication();
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    UseTestHome(folder);
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    ASSERT_TRUE(PrepareMainFrame(folder));
    CDunmereHost host(folder.path(), BuildBinFolder());
    CClientSession session;
    CNullPrinterWatcher printer;
    CDunmereApp app(host, session, printer, folder.path(), BuildBinFolder(), QString(), 1);
    CAppNotifyOptions notifyOptions(app);
    CQuietFrameNotifier notifier;
    host.m_pNotifier = &notifier;
    host.m_pNotifyOptions = &notifyOptions;
    CWavePlayer sound;
    CToolDialogs::Services services;
    services.notifyOptions = &notifyOptions;
    services.sound = &sound;
    CToolDialogs tools(app, services);
    ASSERT_TRUE(host.CreateMainFrame(1117));

    // The user ticks "Startup with the system", unticks both pop-ups and presses OK.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        user.stop();
        dialog->findChild<QCheckBox *>(u"1194"_qs)->setChecked(true);
        dialog->findChild<QCheckBox *>(u"1143"_qs)->setChecked(false);
        dialog->findChild<QCheckBox *>(u"1144"_qs)->setChecked(false);
        dialog->findChild<QPushButton *>(u"1"_qs)->click();
    });
    user.start(20);
    ASSERT_TRUE(tools.Run(32834));

    // The autostart entry starts this very program.
    QFile entry(folder.file(u"config/autostart/Orvane.desktop"_qs));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(u"Exec=\""_qs + QCoreApplication::applicationFilePath() + u'"'))
        << text.toStdString();

    // A fax and a lost connection: no toast for either.
    CFaxRecord record;
    record.m_Receiver = u"ann"_qs;
    record.m_TaskId = 61;
    auto header = std::make_unique<FAX_HEADER>();
    record.ToHeader(header.get());
    const HWND frame = host.Frame()->GetSafeHwnd();
    PostMessage(frame, WM_RECV_THREAD_MSG, RECV_EVENT_LOGGED_IN, 0);
    PostMessage(frame, WM_RECV_THREAD_MSG, RECV_EVENT_FAX, CPayload(std::move(header)));
    PostMessage(frame, WM_RECV_THREAD_MSG, RECV_EVENT_DISCONNECTED, 0);
    CReportModel *inbox = host.Frame()->Lists().Model(IDC_LIST_RECV);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return inbox->GetItemCount() == 1 && !ClientContext::Instance().Connected(); }));
    EXPECT_EQ(notifier.m_nToasts, 0) << notifier.m_strToast.toStdString();
    host.DestroyMainFrame();
}

} // namespace

namespace {

// The contact details form the address book opens over itself (dialog 5013), with the texts
// of its fields; empty when none opened within the bound. The form is closed with Cancel.
QStringList DetailsFormFields(int boundMs = 5000)
{
    QStringList fields;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != u"5013"_qs)
            return;
        user.stop();
        for (const QLineEdit *edit : modal->findChildren<QLineEdit *>())
            fields << edit->text();
        static_cast<QDialog *>(modal)->reject();
    });
    user.start(20);
    QElapsedTimer waited;
    waited.start();
    while (user.isActive() && waited.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    user.stop();
    return fields;
}

} // namespace

// With the address book open beside the window, "Save to Contacts" and a click on an
// incoming-call toast open its details form with the number; a later plain opening of the book
// finds no caller left over.
TEST_F(MainFrameWiringTest, AnOpenAddressBookTakesTheNumbersItIsHanded)
{
    SetModuleFolder(m_folder.path());
    MakeFrame();
    CFaxRecord *fax = ReceiveFax(71, kMainId, u"5550101"_qs);
    ASSERT_TRUE(fax);
    QPointer<CContactsDlg> book = OpenAddressBook();
    ASSERT_TRUE(book);
    // The book has opened its file (nothing to ask: no number was handed to it).
    EXPECT_TRUE(DetailsFormFields(500).isEmpty());

    Select(IDC_LIST_RECV, ID_MY_INBOX, fax);
    m_frame->Lists().OnCommand(32862 /* Save to Contacts */);
    EXPECT_TRUE(DetailsFormFields().contains(u"5550101"_qs));
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->isVisible()); // a cancelled form leaves the book open

    // The toast of a call from 5550177, clicked: the toast leaves the caller for the book and
    // tells the window.
    CNotifierHost toastHost(
        m_folder.path(), [] { return kAccount; }, [this] { return m_frame->GetSafeHwnd(); });
    toastHost.SetCallerStrings(u"5550177"_qs, QString());
    toastHost.PostClick(2);
    EXPECT_TRUE(DetailsFormFields().contains(u"5550177"_qs));
    EXPECT_EQ(m_frame->findChildren<CContactsDlg *>().size(), 1);

    // Closed and opened again as the user opens it: a plain book.
    book->reject();
    ASSERT_TRUE(ProcessEventsUntil([&] { return book.isNull(); }));
    ASSERT_TRUE(OpenAddressBook());
    EXPECT_TRUE(DetailsFormFields(1000).isEmpty());
    m_frame->findChild<CContactsDlg *>()->reject();
}

// A second caller's toast clicked while the details form of the first is open: that form
// stays the one form over the book, and the second number leaves nothing to come up later.
TEST_F(MainFrameWiringTest, ASecondCallersClickStacksNoSecondDetailsForm)
{
    SetModuleFolder(m_folder.path());
    MakeFrame();
    QPointer<CContactsDlg> book = OpenAddressBook();
    ASSERT_TRUE(book);
    EXPECT_TRUE(DetailsFormFields(500).isEmpty());

    const auto openForms = [] {
        QList<QDialog *> forms;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == u"5013"_qs && window->isVisible())
                forms << static_cast<QDialog *>(window);
        }
        return forms;
    };
    CNotifierHost toastHost(
        m_folder.path(), [] { return kAccount; }, [this] { return m_frame->GetSafeHwnd(); });
    toastHost.SetCallerStrings(u"5550177"_qs, QString());
    toastHost.PostClick(2);
    qsizetype most = 0;
    bool clickedAgain = false;
    int ticksSince = 0;
    QStringList fields;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        const QList<QDialog *> forms = openForms();
        most = std::max(most, forms.size());
        if (forms.isEmpty())
            return;
        if (!clickedAgain) {
            clickedAgain = true;
            toastHost.SetCallerStrings(u"5550188"_qs, QString());
            toastHost.PostClick(2);
            return;
        }
        // Time for the second click to reach the book.
        if (++ticksSince < 25)
            return;
        user.stop();
        for (const QLineEdit *edit : QApplication::activeModalWidget()->findChildren<QLineEdit *>())
            fields << edit->text();
        for (QDialog *form : forms)
            form->reject();
    });
    user.start(20);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !user.isActive(); }));
    user.stop();
    EXPECT_EQ(most, 1);
    EXPECT_TRUE(fields.contains(u"5550177"_qs)) << fields.join(u',').toStdString();
    EXPECT_TRUE(DetailsFormFields(500).isEmpty());
    ASSERT_TRUE(book);
    book->reject();
}

// The signature library of an account that has none: its first question ("create one?")
// stands over the library's own window, and the main window takes the user's clicks meanwhile.
TEST_F(MainFrameWiringTest, TheSignatureLibrarysFirstQuestionLeavesTheWindowUsable)
{
    SetVessikModuleFolder(m_folder.path());
    MakeFrame();
    CFaxListController &lists = m_frame->Lists();
    QAction *library = m_frame->findChild<QAction *>(u"1115"_qs);
    ASSERT_TRUE(library);

    bool asked = false;
    QWidget *questionParent = nullptr;
    int listDuringQuestion = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        user.stop();
        asked = true;
        questionParent = box->parentWidget();
        // A click on the main window's Outbox folder while the question is up.
        QTreeWidget *tree = m_frame->FolderTree()->Tree();
        QTreeWidgetItem *outboxItem = tree->topLevelItem(0)->child(1);
        const QRect place = tree->visualItemRect(outboxItem);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
        listDuringQuestion = lists.CurrentListId();
        box->button(QMessageBox::No)->click();
    });
    user.start(20);
    library->trigger();
    // The command returned at once; the question comes once the library shows.
    ASSERT_TRUE(ProcessEventsUntil([&] { return asked; }, 10000));
    EXPECT_EQ(listDuringQuestion, IDC_LIST_SEND);
    ASSERT_TRUE(questionParent);
    EXPECT_EQ(questionParent->objectName(), u"6010"_qs); // the library's window
    // "No": the library closes, nothing was written.
    EXPECT_TRUE(ProcessEventsUntil([] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == u"6010"_qs && w->isVisible())
                return false;
        }
        return true;
    }));
    EXPECT_TRUE(QDir(m_folder.file(u"FaxFiles/ann"_qs)).entryList({u"*.SIG"_qs}).isEmpty());
}
