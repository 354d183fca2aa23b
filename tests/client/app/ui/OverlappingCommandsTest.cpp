// The client as main.cpp builds it, used while a command waits on the server: the user acts
// again, a viewer hands a fax over, a status report comes. What would act on the same faxes
// again is refused or queued, and the reports apply in the order they came.

#include "client/app/MainFrameController.h"
#include "client/app/ui/FaxListCtrl.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/core/ClientContext.h"
#include "client/store/FaxHeader.h"
#include "client/store/FaxList.h"
#include "client/store/FaxRecord.h"
#include "common/HandOverBlock.h"
#include "common/ReportModel.h"
#include "platform/messages/Messages.h"
#include "platform/ui/StringTable.h"
#include "tests/client/app/ui/MainFrameFixture.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

using dunmere::CMainFrame;
using namespace FaxListIds;

// Named: the unity build puts this file beside the other window tests.
namespace overlapping {

const QString kAccount = u"ann"_qs;
const QString kStored = QString(128, QLatin1Char('a'));
constexpr uint32_t kMainId = 0xC0A80101;
constexpr uint32_t kBoundId = 0xC0A80202;
constexpr UINT ID_RETRY = 32861;

class OverlappingCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(m_folder.isValid());
        UseTestHome(m_folder);
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
        ASSERT_TRUE(PrepareMainFrame(m_folder));
    }

    void TearDown() override
    {
        m_client.reset();
        ClientContext &context = ClientContext::Instance();
        context.SetConnected(false);
        context.SetOffline(true);
        context.SetServerId(0);
    }

    static QStringList SimOptions(uint32_t id, const QStringList &extra)
    {
        return QStringList{u"--verify"_qs,
                           u"v1"_qs,
                           u"--account"_qs,
                           kAccount + u":"_qs + kStored + u":7:801"_qs,
                           u"--server-id"_qs,
                           QString::number(id, 16).toUpper()}
               + extra;
    }

    // The account online at the main simulator, and the client built as the program builds it.
    bool Start(const QStringList &extra)
    {
        if (!m_main.start(SimOptions(kMainId, extra)))
            return false;
        ClientContext &context = ClientContext::Instance();
        context.SetCurrentPassword(kStored);
        context.SetCurrentServerAddress(m_main.address());
        context.SetServerId(kMainId);
        context.SetOffline(false);
        context.SetConnected(true);
        m_client = std::make_unique<ComposedClient>(m_folder);
        m_frame = m_client->MakeFrame();
        return m_frame != nullptr;
    }

    FaxList *List(int listId) const { return m_frame->Lists().GetFaxList(listId); }

    // A bound server beside the main one, both slow to say how busy they are, and the receive
    // connections of the login to both.
    bool StartWithBoundServer(FaxSimProcess &bound)
    {
        const QStringList slow{u"--cmd-delay"_qs,
                               u"GET_SERVER_BUSY:1500"_qs,
                               u"--server-busy"_qs,
                               u"1"_qs,
                               u"--send-status"_qs,
                               u"5"_qs};
        if (!bound.start(SimOptions(kBoundId, slow)) || !Start(slow))
            return false;
        m_client->Connect(kAccount, kStored, m_main.address(), {bound.address()});
        return ProcessEventsUntil([&] {
            const auto states = m_client->client->session.FurtherRecvStates();
            return !states.isEmpty() && states[0].state == 2;
        });
    }

    // A viewer (its window number) hands a one-page fax to the recipient over.
    void HandOver(int window, const QString &recipient)
    {
        CFaxRecord record;
        record.m_DialTotal = 3;
        record.m_PageTotal = 1;
        FAX_HEADER header;
        record.ToHeader(&header);
        const QString name = QString::number(window) + u".fax"_qs;
        m_viewer.write(name, QByteArray("II*\0", 4) + QByteArray(5000, 'p'));
        m_viewer.write(name + u".ffd"_qs, MakeFaxSidecar(header, recipient));
        m_blocks.Save(m_viewer.file(name), window);
        PostMessage(m_frame->GetSafeHwnd(), CMainFrameController::WM_VIEWER_SEND_FAX, 0, window);
    }

    CFaxRecord *OutboxFax(const QString &phone) const
    {
        FaxList *outbox = List(IDC_LIST_SEND);
        for (int i = 0; i < outbox->GetCount(); ++i) {
            if (outbox->GetAt(i)->m_Phone == phone)
                return outbox->GetAt(i);
        }
        return nullptr;
    }

    // A fax the server pushes into My Inbox, with its file.
    CFaxRecord *ReceiveFax(int taskId)
    {
        CFaxRecord record;
        record.m_Receiver = kAccount;
        record.m_TaskId = taskId;
        record.m_ServerId = kMainId;
        record.m_Cid = u"5550100"_qs;
        record.m_FileName = u"recv"_qs + QString::number(taskId) + u".fax"_qs;
        auto header = std::make_unique<FAX_HEADER>();
        record.ToHeader(header.get());
        PostMessage(m_frame->GetSafeHwnd(),
                    WM_RECV_THREAD_MSG,
                    RECV_EVENT_FAX,
                    CPayload(std::move(header)));
        CFaxRecord *found = nullptr;
        ProcessEventsUntil(
            [&] { return (found = List(IDC_LIST_RECV)->FindByTaskId(taskId, kMainId)); });
        if (found)
            m_folder.write(u"FaxFiles/ann/Recv/"_qs + found->m_FileName, "encrypted body");
        return found;
    }

    CFaxRecord *AddToOutbox(int taskId, int status)
    {
        auto record = std::make_unique<CFaxRecord>();
        record->m_Sender = kAccount;
        record->m_TaskId = taskId;
        record->m_ServerId = kMainId;
        record->m_Status = status;
        record->m_DialTotal = 3;
        record->m_Phone = u"012"_qs + QString::number(taskId);
        if (!List(IDC_LIST_SEND)->AddSendFax(record.get()))
            return nullptr;
        CFaxRecord *stored = record.release();
        m_frame->Lists().SetListItem(IDC_LIST_SEND, stored);
        return stored;
    }

    void Select(int listId, UINT folderCommand, const std::vector<const CFaxRecord *> &records)
    {
        CFaxListController &lists = m_frame->Lists();
        lists.OnCommand(folderCommand);
        CReportModel *model = lists.Model(listId);
        for (int row = 0; row < model->GetItemCount(); ++row) {
            const CFaxRecord *at = lists.RecordAt(listId, row);
            const bool chosen = std::find(records.begin(), records.end(), at) != records.end();
            model->SetItemStates(row, chosen ? RC_ITEM_SELECTED : 0);
        }
    }

    void PressDelete(int listId)
    {
        auto *list = m_frame->findChild<CFaxListCtrl *>(QString::number(listId));
        ASSERT_TRUE(list);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
    }

    // A column of the fax table, as the next start of the client reads it.
    QString Column(int taskId, const QString &phone, const char *column)
    {
        sqlite3 *db = nullptr;
        QString value = u"<none>"_qs;
        const QByteArray path = QFile::encodeName(m_folder.file(u"Fax.fdb"_qs));
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            const QByteArray sql = "SELECT " + QByteArray(column)
                                   + " FROM FAXLIST WHERE TASK_ID = ? AND IFNULL(PHONE, '') = ?";
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_int(st, 1, taskId);
                const QByteArray number = phone.toUtf8();
                sqlite3_bind_text(st, 2, number.constData(), -1, SQLITE_TRANSIENT);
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
    TempFolder m_viewer;
    CHandOverBlock m_blocks;
    FaxSimProcess m_main;
    std::unique_ptr<ComposedClient> m_client;
    CMainFrame *m_frame = nullptr;
};

TEST_F(OverlappingCommandsTest, DeletePressedTwiceMovesTheFaxToTheRecycleBinOnce)
{
    // The server takes its time over each delete: the second press comes while the first waits.
    ASSERT_TRUE(Start({u"--cmd-delay"_qs, u"DELETE_FAX:300"_qs}));
    CFaxRecord *fax = ReceiveFax(81);
    ASSERT_TRUE(fax);
    const QString file = u"FaxFiles/ann/Recv/"_qs + fax->m_FileName;
    Select(IDC_LIST_RECV, ID_MY_INBOX, {fax});

    QTimer::singleShot(100, [&] { PressDelete(IDC_LIST_RECV); });
    PressDelete(IDC_LIST_RECV);
    ProcessEventsUntil([] { return false; }, 800);

    EXPECT_FALSE(List(IDC_LIST_RECV)->FindByTaskId(81, kMainId));
    EXPECT_TRUE(List(IDC_LIST_DELT)->FindByTaskId(81, kMainId));
    EXPECT_TRUE(QFile::exists(m_folder.file(file)));
    EXPECT_EQ(Column(81, QString(), "IS_DEL"), u"1"_qs);
    EXPECT_EQ(m_main.log().count(u"<< <ACTION>DELETE_FAX</ACTION>"_qs), 1);

    // Pressed again in the bin, it is gone for good, with its file.
    Select(IDC_LIST_DELT, ID_MY_RECYCLE, {List(IDC_LIST_DELT)->FindByTaskId(81, kMainId)});
    PressDelete(IDC_LIST_DELT);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !List(IDC_LIST_DELT)->FindByTaskId(81, kMainId); }));
    EXPECT_FALSE(QFile::exists(m_folder.file(file)));
}

TEST_F(OverlappingCommandsTest, AFaxHandedOverWhileTheServersAreAskedWaitsItsTurn)
{
    FaxSimProcess bound;
    ASSERT_TRUE(StartWithBoundServer(bound));

    // Two viewers hand a fax over, the second while the servers are asked about the first.
    qsizetype askedMeanwhile = -1;
    QTimer::singleShot(300, [&] { HandOver(4243, u"Bob <0456>"_qs); });
    QTimer::singleShot(900, [&] {
        askedMeanwhile = m_main.log().count(u"<< <ACTION>GET_SERVER_BUSY"_qs);
    });
    HandOver(4242, u"Anna <0123>"_qs);

    // Each goes to a server once, one after the other.
    FaxList *outbox = List(IDC_LIST_SEND);
    EXPECT_TRUE(ProcessEventsUntil(
        [&] {
            return outbox->GetCount() == 2 && outbox->GetAt(0)->m_TaskId > 0
                   && outbox->GetAt(1)->m_TaskId > 0;
        },
        20000));
    EXPECT_EQ(askedMeanwhile, 1);
    EXPECT_EQ(m_main.log().count(u"<< <ACTION>GET_SERVER_BUSY"_qs), 2);
    const QString upload = u"<< <ACTION>SENDFAX</ACTION>"_qs;
    EXPECT_EQ(m_main.log().count(upload) + bound.log().count(upload), 2);
}

TEST_F(OverlappingCommandsTest, AReportThatComesWhileTheNextUploadWaitsIsAppliedAfterTheOlderOne)
{
    FaxSimProcess bound;
    ASSERT_TRUE(StartWithBoundServer(bound));
    AutoExportOptions::Side &sent = m_client->client->app.m_autoExport.send;
    sent.autoSaveAs = true;
    sent.saveSubfolder = false;
    sent.path = m_folder.file(u"export/"_qs);
    sent.autoPrint = true;
    sent.printerName = u"Hall"_qs;

    // X is on its server, waiting to be sent.
    HandOver(4250, u"Xena <0700>"_qs);
    CFaxRecord *x = nullptr;
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return (x = OutboxFax(u"0700"_qs)) && x->m_Status == FAX_STATUS_WAITING; }, 20000));
    CFaxRecord reported = *x;
    const auto report = [&](int status) {
        reported.m_Status = status;
        auto header = std::make_unique<FAX_HEADER>();
        reported.ToHeader(header.get());
        PostMessage(m_frame->GetSafeHwnd(), WM_FAX_HEADER, 777, CPayload(std::move(header)));
    };

    // A is uploading and B waits for it. A's end and a report that X still waits come
    // together; B's turn asks the servers how busy they are, and meanwhile X is reported sent.
    HandOver(4251, u"Anna <0123>"_qs);
    QTimer::singleShot(300, [&] { HandOver(4252, u"Bob <0456>"_qs); });
    QTimer::singleShot(600, [&] {
        PostMessage(m_frame->GetSafeHwnd(), WM_FAX_HEADER, 0, 0);
        report(FAX_STATUS_WAITING);
    });
    QTimer::singleShot(900, [&] { report(FAX_STATUS_SUCCESS); });
    EXPECT_TRUE(ProcessEventsUntil(
        [&] {
            const CFaxRecord *a = OutboxFax(u"0123"_qs);
            const CFaxRecord *b = OutboxFax(u"0456"_qs);
            return a && b && a->m_TaskId > 0 && b->m_TaskId > 0;
        },
        20000));
    ProcessEventsUntil([] { return false; }, 500);

    // Sent, in the list and the table; exported and printed once.
    EXPECT_EQ(x->m_Status, FAX_STATUS_SUCCESS);
    EXPECT_EQ(Column(x->m_TaskId, u"0700"_qs, "STATUS"), QString::number(FAX_STATUS_SUCCESS));
    EXPECT_EQ(QDir(sent.path).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(m_client->Printed().size(), 1);
}

TEST_F(OverlappingCommandsTest, AFaxStoredWhileTheNextUploadAsksTheServersIsNotHeldBack)
{
    FaxSimProcess bound;
    ASSERT_TRUE(StartWithBoundServer(bound));
    const QString asked = u"<< <ACTION>GET_SERVER_BUSY"_qs;
    const QString answered = u">> <ACTION>GET_SERVER_BUSY"_qs;

    // A is uploading and B waits for it; A's end starts B, whose turn asks the main server,
    // then the bound one, how busy they are.
    HandOver(4261, u"Anna <0123>"_qs);
    QTimer::singleShot(300, [&] { HandOver(4262, u"Bob <0456>"_qs); });
    // Once the main server has B's question, a receive connection stores a fax, as it does
    // before it acknowledges one: how far B's question had got when the row was in.
    std::atomic<bool> stored = false;
    int answersWhenStored = -1;
    std::thread receiver;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (receiver.joinable() || m_main.log().count(asked) < 2)
            return;
        receiver = std::thread([&] {
            FaxList list;
            auto record = std::make_unique<CFaxRecord>();
            record->m_Receiver = kAccount;
            record->m_TaskId = 91;
            record->m_ServerId = kMainId;
            record->m_Status = FAX_STATUS_UNREAD;
            if (list.AddFax(record.get())) {
                answersWhenStored = int(bound.log().count(answered));
                // The window keeps the lists; this one only writes.
                if (!list.Remove(record.get()))
                    record.release();
            }
            stored = true;
        });
    });
    watch.start(20);

    FaxList *outbox = List(IDC_LIST_SEND);
    const bool uploaded = ProcessEventsUntil(
        [&] {
            const CFaxRecord *a = OutboxFax(u"0123"_qs);
            const CFaxRecord *b = OutboxFax(u"0456"_qs);
            return stored && a && b && a->m_TaskId > 0 && b->m_TaskId > 0;
        },
        30000);
    watch.stop();
    if (receiver.joinable())
        receiver.join();
    EXPECT_TRUE(uploaded);
    EXPECT_EQ(outbox->GetCount(), 2);
    ASSERT_TRUE(stored);
    // The row went in while the bound server still had B's question unanswered.
    EXPECT_EQ(answersWhenStored, 1);
    EXPECT_EQ(Column(91, QString(), "STATUS"), QString::number(FAX_STATUS_UNREAD));
}

TEST_F(OverlappingCommandsTest, AFaxStoredWhileASentFaxIsExportedIsNotHeldBack)
{
    ASSERT_TRUE(Start({}));
    // The program's converter takes its time: it marks when it starts and when the PDF is in.
    TempFolder install;
    const QString started = install.file(u"started"_qs);
    const QString converted = install.file(u"converted"_qs);
    ASSERT_TRUE(install.write(u"tools/tiff2pdf"_qs,
                              "#!/bin/sh\n: > '" + started.toUtf8()
                                  + "'\nsleep 2\ncp \"$3\" \"$2\"\n: > '" + converted.toUtf8()
                                  + "'\n"));
    ASSERT_TRUE(QFile::setPermissions(install.file(u"tools/tiff2pdf"_qs),
                                      QFile::ReadOwner | QFile::ExeOwner));
    ClientContext &context = ClientContext::Instance();
    const auto restore = qScopeGuard(
        [&context, folder = context.InstallFolder()] { context.SetInstallFolder(folder); });
    context.SetInstallFolder(install.path());
    AutoExportOptions::Side &sent = m_client->client->app.m_autoExport.send;
    sent.autoSaveAs = true;
    sent.saveSubfolder = false;
    sent.path = m_folder.file(u"export/"_qs);
    sent.type = 1;
    sent.autoPrint = true;
    sent.printerName = u"Hall"_qs;

    // X is on its server; then it is reported sent.
    HandOver(4260, u"Xena <0700>"_qs);
    CFaxRecord *x = nullptr;
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return (x = OutboxFax(u"0700"_qs)) && x->m_TaskId > 0; }, 20000));
    CFaxRecord reported = *x;
    reported.m_Status = FAX_STATUS_SUCCESS;
    auto header = std::make_unique<FAX_HEADER>();
    reported.ToHeader(header.get());

    // Once the converter runs, a receive connection stores a fax, as it does before it
    // acknowledges one: whether the PDF was in by the time the row was.
    std::atomic<bool> stored = false;
    bool convertingSeen = false;
    bool convertedWhenStored = true;
    std::thread receiver([&] {
        for (int n = 0; n < 2000 && !convertingSeen; ++n) {
            convertingSeen = QFile::exists(started);
            if (!convertingSeen)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (convertingSeen) {
            FaxList list;
            auto record = std::make_unique<CFaxRecord>();
            record->m_Receiver = kAccount;
            record->m_TaskId = 92;
            record->m_ServerId = kMainId;
            record->m_Status = FAX_STATUS_UNREAD;
            if (list.AddFax(record.get())) {
                convertedWhenStored = QFile::exists(converted);
                if (!list.Remove(record.get()))
                    record.release();
            }
        }
        stored = true;
    });
    PostMessage(m_frame->GetSafeHwnd(), WM_FAX_HEADER, 777, CPayload(std::move(header)));
    const bool done = ProcessEventsUntil(
        [&] {
            return stored && m_client->Printed().size() == 1
                   && !QDir(sent.path).entryList(QDir::Files).isEmpty();
        },
        30000);
    receiver.join();
    EXPECT_TRUE(done);
    ASSERT_TRUE(convertingSeen);
    EXPECT_FALSE(convertedWhenStored);
    EXPECT_EQ(Column(92, QString(), "STATUS"), QString::number(FAX_STATUS_UNREAD));

    // The fax was exported and printed once each, the PDF under the fax's name.
    ProcessEventsUntil([] { return false; }, 300);
    const QStringList exported = QDir(sent.path).entryList(QDir::Files);
    ASSERT_EQ(exported.size(), 1);
    EXPECT_TRUE(exported[0].endsWith(u"_From_ann_To_0700(Xena).pdf"_qs))
        << exported[0].toStdString();
    ASSERT_EQ(m_client->Printed().size(), 1);
    EXPECT_TRUE(m_client->Printed()[0].endsWith(u"|Hall"_qs));
    EXPECT_EQ(Column(x->m_TaskId, u"0700"_qs, "STATUS"), QString::number(FAX_STATUS_SUCCESS));
}

TEST_F(OverlappingCommandsTest, RetryOnAFaxTheServerNeverConfirmedMakesItSendableAgain)
{
    ASSERT_TRUE(Start({}));
    CFaxRecord *unconfirmed = AddToOutbox(0, FAX_STATUS_FAILED);
    CFaxRecord *failed = AddToOutbox(71, FAX_STATUS_FAILED);
    ASSERT_TRUE(unconfirmed && failed);
    Select(IDC_LIST_SEND, ID_MY_OUTBOX, {unconfirmed, failed});
    m_frame->Lists().OnCommand(ID_RETRY);

    // The fax the server knows is retried there; the other waits to be submitted again.
    ASSERT_TRUE(m_main.waitForLog(u"<ACTION>SEND_FAX_RETRY</ACTION><TASKID>71</TASKID>"_qs));
    EXPECT_FALSE(m_main.log().contains(u"<TASKID>0</TASKID>"_qs));
    EXPECT_EQ(unconfirmed->m_Status, FAX_STATUS_UNSUBMIT);
    EXPECT_EQ(Column(0, unconfirmed->m_Phone, "STATUS"), QString::number(FAX_STATUS_UNSUBMIT));
    EXPECT_EQ(failed->m_Status, FAX_STATUS_FAILED);
}

} // namespace overlapping
