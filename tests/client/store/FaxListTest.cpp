#include "client/store/FaxList.h"
#include "common/LogFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

QString TemplatePath()
{
    return BuildBinFolder() + u"Templates/Fax.fdb"_qs;
}

// A fresh copy of the template database per case, reached through the ADO-shaped layer
// (false) or through ODBC (true).
class FaxListTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        m_path = m_folder.file(u"Fax.fdb"_qs);
        ASSERT_TRUE(QFile::copy(TemplatePath(), m_path)) << TemplatePath().toStdString();
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        FaxList::SetOdbcSwitch(GetParam());
        m_list = std::make_unique<FaxList>();
        ASSERT_TRUE(m_list->Connect(m_path));
        ASSERT_EQ(FaxList::GetConnectionKind(), GetParam() ? u"ODBC"_qs : u"JET"_qs);
    }
    void TearDown() override
    {
        m_list.reset();
        FaxList::SetOdbcSwitch(false);
    }

    // Adds a received fax with the given values; returns its ID.
    int Recv(const char *receiver,
             int taskId,
             double serverId,
             int status,
             const COleDateTime &when,
             const char *sender = "x",
             int isDel = 0)
    {
        auto *r = new CFaxRecord;
        r->m_Receiver = QString::fromLatin1(receiver);
        r->m_Sender = QString::fromLatin1(sender);
        r->m_TaskId = taskId;
        r->m_ServerId = serverId;
        r->m_Status = status;
        r->m_DateTime = when;
        r->m_IsDel = isDel;
        r->m_FileName = QString::number(taskId) + u".fax"_qs;
        FaxList owner;
        if (!owner.AddFax(r)) {
            delete r;
            return 0;
        }
        const int id = r->m_Id;
        return id;
    }

    // Sorted values of one field of a list.
    template<typename F>
    std::vector<int> Ids(const FaxList &list, F field)
    {
        std::vector<int> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(field(*list.GetAt(i)));
        return out;
    }

    TempFolder m_folder;
    QString m_path;
    std::unique_ptr<FaxList> m_list;
};

INSTANTIATE_TEST_SUITE_P(Paths, FaxListTest, ::testing::Values(false, true), [](const auto &info) {
    return info.param ? "Odbc" : "Ado";
});

TEST_P(FaxListTest, SendListKeepsOutgoingStatusesInTaskOrder)
{
    const COleDateTime t(2024, 1, 1, 0, 0, 0);
    for (auto [status, task] : {std::pair{0, 1}, {3, 2}, {10, 3}, {11, 4}, {15, 5}, {1, 6}})
        ASSERT_NE(Recv("bob", task, 1, status, t, "alice"), 0);
    ASSERT_NE(Recv("bob", 7, 1, 3, t, "alice", 1), 0); // deleted
    ASSERT_NE(Recv("bob", 8, 1, 3, t, "carol"), 0);    // another sender

    FaxList list;
    EXPECT_TRUE(list.GetSendList(u"alice"_qs));
    EXPECT_EQ(Ids(list, [](const CFaxRecord &r) { return r.m_TaskId; }), (std::vector{6, 3, 2}));
    EXPECT_EQ(Ids(list, [](const CFaxRecord &r) { return r.m_Status; }), (std::vector{1, 10, 3}));

    FaxList recv;
    EXPECT_TRUE(recv.GetRecvList(u"bob"_qs));
    EXPECT_EQ(recv.GetCount(), 7); // any status, not the deleted row
}

TEST_P(FaxListTest, ReceiveAndDeletedListsNewestFirstAndAppend)
{
    ASSERT_NE(Recv("alice", 1, 1, 11, COleDateTime(2024, 1, 1, 0, 0, 0)), 0);
    ASSERT_NE(Recv("alice", 2, 1, 12, COleDateTime(2024, 3, 1, 0, 0, 0)), 0);
    ASSERT_NE(Recv("public", 3, 1, 11, COleDateTime(2024, 2, 1, 0, 0, 0)), 0);
    ASSERT_NE(Recv("alice", 4, 1, 12, COleDateTime(2024, 2, 1, 0, 0, 0), "x", 1), 0);
    ASSERT_NE(Recv("bob", 5, 1, 3, COleDateTime(2024, 4, 1, 0, 0, 0), "alice", 1), 0);
    ASSERT_NE(Recv("bob", 6, 1, 3, COleDateTime(2024, 5, 1, 0, 0, 0), "bob", 1), 0);

    FaxList list;
    EXPECT_TRUE(list.GetRecvList(u"alice"_qs));
    EXPECT_EQ(Ids(list, [](const CFaxRecord &r) { return r.m_TaskId; }), (std::vector{2, 1}));
    EXPECT_EQ(list.FindById(list.GetAt(1)->m_Id), list.GetAt(1));
    EXPECT_TRUE(list.GetRecvList(u"public"_qs)); // appended behind
    EXPECT_EQ(Ids(list, [](const CFaxRecord &r) { return r.m_TaskId; }), (std::vector{2, 1, 3}));
    EXPECT_EQ(list.FindById(list.GetAt(2)->m_Id), list.GetAt(2)); // found after a second load

    FaxList deleted;
    EXPECT_TRUE(deleted.GetDeletedList(u"alice"_qs));
    EXPECT_EQ(Ids(deleted, [](const CFaxRecord &r) { return r.m_TaskId; }), (std::vector{5, 4}));
    EXPECT_EQ(deleted.GetAt(0)->m_IsDel, 1);

    // An empty result gives 0 and leaves the list as it was.
    EXPECT_FALSE(list.GetRecvList(u"nobody"_qs));
    EXPECT_FALSE(list.GetSendList(u"nobody"_qs));
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_P(FaxListTest, ReceiveListOfChosenRowsReadsOnlyThoseInTheListsOrder)
{
    const int older = Recv("public", 1, 1, 11, COleDateTime(2024, 1, 1, 0, 0, 0));
    const int newer = Recv("public", 2, 1, 11, COleDateTime(2024, 3, 1, 0, 0, 0));
    const int unchosen = Recv("public", 3, 1, 11, COleDateTime(2024, 2, 1, 0, 0, 0));
    const int deleted = Recv("public", 4, 1, 11, COleDateTime(2024, 2, 1, 0, 0, 0), "x", 1);
    const int otherBox = Recv("alice", 5, 1, 11, COleDateTime(2024, 2, 1, 0, 0, 0));
    ASSERT_TRUE(older && newer && unchosen && deleted && otherBox);

    FaxList list;
    EXPECT_TRUE(list.GetRecvListOf(u"public"_qs, {older, deleted, otherBox, newer, 0, -1}));
    EXPECT_EQ(Ids(list, [](const CFaxRecord &r) { return r.m_Id; }), (std::vector{newer, older}));
    EXPECT_EQ(list.FindById(older), list.GetAt(1));
    // None named, or none of the box's: nothing read, and nothing failed.
    FaxList none;
    EXPECT_TRUE(none.GetRecvListOf(u"public"_qs, {}));
    EXPECT_TRUE(none.GetRecvListOf(u"public"_qs, {otherBox}));
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_P(FaxListTest, AccountNamesWithQuotesAndMarkersLoadOnlyTheirRows)
{
    // Names a server may hand out; the ODBC way writes the name into the statement's text.
    const char *const names[] = {"O'Brien", "a?b", "{fn UCASE('x')}", "x' OR '1'='1", "\\'"};
    int task = 1;
    for (const char *name : names) {
        ASSERT_NE(Recv(name, task, 1, 11, COleDateTime(2024, 1, 1, 0, 0, task)), 0) << name;
        ASSERT_NE(Recv("bob", 100 + task, 1, 3, COleDateTime(2024, 1, 1, 0, 0, task), name), 0);
        ASSERT_NE(Recv(name, 200 + task, 1, 12, COleDateTime(2024, 1, 1, 0, 0, task), "x", 1), 0);
        ++task;
    }
    task = 1;
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const QString account = QString::fromLatin1(name);
        FaxList recv, send, deleted;
        ASSERT_TRUE(recv.GetRecvList(account));
        ASSERT_TRUE(send.GetSendList(account));
        ASSERT_TRUE(deleted.GetDeletedList(account));
        EXPECT_EQ(Ids(recv, [](const CFaxRecord &r) { return r.m_TaskId; }), (std::vector{task}));
        EXPECT_EQ(Ids(send, [](const CFaxRecord &r) { return r.m_TaskId; }),
                  (std::vector{100 + task}));
        EXPECT_EQ(Ids(deleted, [](const CFaxRecord &r) { return r.m_TaskId; }),
                  (std::vector{200 + task}));
        EXPECT_EQ(recv.GetAt(0)->m_Receiver, account);
        ++task;
    }
}

TEST_P(FaxListTest, AddSendFaxStoresEveryValueAndTakesDefaults)
{
    ASSERT_NE(Recv("bob", 1, 1, 11, COleDateTime()), 0);
    auto *r = new CFaxRecord;
    r->m_Status = FAX_STATUS_UNSUBMIT;
    r->m_Priority = 4;
    r->m_Phone = u"5551234"_qs;
    r->m_PageTotal = 40000;
    r->m_DialTotal = 3;
    r->m_DateTime = COleDateTime(2024, 3, 5, 7, 8, 9);
    r->m_DateTimePlan = COleDateTime::Null();
    r->m_Remark = u"O'Neil'); DROP TABLE FAXLIST;-- \u00e9"_qs;
    r->m_FileName = u"a.fax"_qs;
    r->m_Receiver = u"bob"_qs;
    r->m_Sender = u"alice"_qs;
    r->m_Reviewer = QString(); // empty text: stored as null, read back empty
    r->m_DialRetryTime = 1;
    r->m_FaxQuality = 2;
    r->m_SpendTime = 70000;
    r->m_DisableSvrHeader = 1;
    r->m_TaskId = 99; // not part of an outgoing insert
    ASSERT_TRUE(m_list->AddSendFax(r));
    EXPECT_EQ(m_list->GetTail(), r);
    EXPECT_GT(r->m_Id, 1);

    FaxList list;
    ASSERT_TRUE(list.GetSendList(u"alice"_qs)); // IS_DEL took its default: false
    ASSERT_EQ(list.GetCount(), 1);
    const CFaxRecord &b = *list.GetAt(0);
    EXPECT_EQ(b.m_Id, r->m_Id);
    EXPECT_EQ(b.m_TaskId, 0);
    EXPECT_EQ(b.m_Priority, 4);
    EXPECT_EQ(b.m_Phone, r->m_Phone);
    EXPECT_EQ(b.m_PageTotal, 40000);
    EXPECT_EQ(b.m_SpendTime, 70000);
    EXPECT_EQ(b.m_DisableSvrHeader, 1);
    EXPECT_EQ(b.m_IsDel, 0);
    EXPECT_EQ(b.m_DateTime, r->m_DateTime);
    EXPECT_EQ(b.m_Remark, r->m_Remark);
    EXPECT_EQ(b.m_Reviewer, QString());
    EXPECT_EQ(b.m_FaxQuality, 2);
    EXPECT_EQ(b.m_DialRetryTime, 1);
    if (GetParam()) // the literal form stores the zero date for a date that is not valid
        EXPECT_EQ(b.m_DateTimePlan, COleDateTime());
    else
        EXPECT_EQ(b.m_DateTimePlan.GetStatus(), COleDateTime::null);
}

TEST_P(FaxListTest, AddFaxAndUpdateFaxWriteEveryColumn)
{
    auto *r = new CFaxRecord;
    r->m_TaskId = 123456;
    r->m_ServerId = 4294967295.0;
    r->m_Status = FAX_STATUS_UNREAD;
    r->m_Cid = u"cid"_qs;
    r->m_Receiver = u"alice"_qs;
    r->m_DateTime = COleDateTime(2024, 1, 2, 3, 4, 5);
    r->m_DateTimePlan = COleDateTime(2024, 1, 2, 3, 4, 6);
    r->m_IsDel = 0;
    ASSERT_TRUE(m_list->AddFax(r));

    r->m_Status = FAX_STATUS_READ;
    r->m_PageSended = 33000;
    r->m_DialAlready = 40000;
    r->m_Issue = u"FAXLIST.DATE_TIME='', x"_qs;
    r->m_Remark = u"FAXLIST.DATE_TIME_PLAN='', "_qs;
    r->m_DateTimePlan = COleDateTime::Invalid();
    r->m_DateTimeStop = COleDateTime(2024, 6, 1, 0, 0, 0);
    r->m_DisableSvrHeader = 1;
    r->m_Sender = u"bob"_qs;
    ASSERT_TRUE(m_list->UpdateFax(r));

    FaxList list;
    ASSERT_TRUE(list.GetRecvList(u"alice"_qs));
    ASSERT_EQ(list.GetCount(), 1);
    const CFaxRecord &b = *list.GetAt(0);
    EXPECT_EQ(b.m_TaskId, 123456);
    EXPECT_EQ(b.m_ServerId, 4294967295.0);
    EXPECT_EQ(b.m_Status, FAX_STATUS_READ);
    EXPECT_EQ(b.m_Cid, u"cid"_qs);
    EXPECT_EQ(b.m_PageSended, 33000);
    EXPECT_EQ(b.m_DialAlready, 40000);
    EXPECT_EQ(b.m_Issue, r->m_Issue);
    EXPECT_EQ(b.m_Remark, r->m_Remark);
    EXPECT_EQ(b.m_DateTimeStop, r->m_DateTimeStop);
    EXPECT_EQ(b.m_DisableSvrHeader, 1);
    EXPECT_EQ(b.m_Sender, u"bob"_qs);
    if (GetParam()) // the literal form leaves the column of a date that is not valid alone
        EXPECT_EQ(b.m_DateTimePlan, COleDateTime(2024, 1, 2, 3, 4, 6));
    else // the stored-query form writes the record's date as it is
        EXPECT_EQ(b.m_DateTimePlan.GetStatus(), COleDateTime::null);
}

TEST_P(FaxListTest, TextsOfAnyLengthLoadWhole)
{
    // Lengths in UTF-8 bytes about those a field is first read in and beyond the pieces a long
    // text is read in, three-byte characters astride them, and rows that follow each other
    // with the same text and with another text of the same length.
    const QString euro(QChar(0x20AC));
    const QStringList remarks{QString(),
                              u"x"_qs,
                              QString(254, u'a'),
                              QString(255, u'b'),
                              QString(256, u'c'),
                              QString(257, u'd'),
                              euro.repeated(85),
                              u"x"_qs + euro.repeated(85),
                              u"x"_qs + euro.repeated(85),
                              u"y"_qs + euro.repeated(85),
                              QString(1023, u'e') + euro.repeated(2),
                              QString(3000, u'f'),
                              QString(3000, u'f'),
                              QString(2999, u'f') + u'g',
                              u"z"_qs + euro.repeated(1000)};
    for (int i = 0; i < remarks.size(); ++i) {
        auto *r = new CFaxRecord;
        r->m_Receiver = u"alice"_qs;
        r->m_TaskId = i + 1;
        r->m_DateTime = COleDateTime(2024, 1, 1, 0, 0, i);
        r->m_Remark = remarks[i];
        r->m_Phone = remarks[remarks.size() - 1 - i];
        ASSERT_TRUE(m_list->AddFax(r)) << i;
    }
    FaxList list;
    ASSERT_TRUE(list.GetRecvList(u"alice"_qs));
    ASSERT_EQ(list.GetCount(), remarks.size());
    for (int i = 0; i < remarks.size(); ++i) {
        const CFaxRecord &r = *list.GetAt(remarks.size() - 1 - i); // newest first
        EXPECT_EQ(r.m_Remark, remarks[i]) << i;
        EXPECT_EQ(r.m_Phone, remarks[remarks.size() - 1 - i]) << i;
    }
}

TEST_P(FaxListTest, DeleteUndeleteAndFileUse)
{
    const int id = Recv("alice", 1, 1, 11, COleDateTime());
    ASSERT_NE(id, 0);
    FaxList list;
    ASSERT_TRUE(list.GetRecvList(u"alice"_qs));
    CFaxRecord *inList = list.GetHead();

    // A record that is not in this list still changes its row.
    CFaxRecord outside;
    outside.m_Id = id;
    EXPECT_TRUE(m_list->DeleteFax(&outside));
    FaxList deleted;
    EXPECT_TRUE(deleted.GetDeletedList(u"alice"_qs));
    EXPECT_EQ(deleted.GetCount(), 1);
    EXPECT_TRUE(m_list->GetFileUsingList(u"1.fax"_qs)); // a deleted row still names it
    EXPECT_FALSE(m_list->GetFileUsingList(u"2.fax"_qs));

    // Restoring takes the record out of the deleted list; the caller owns it then.
    CFaxRecord *restored = deleted.GetHead();
    EXPECT_TRUE(deleted.UndeleteFax(restored));
    EXPECT_TRUE(deleted.IsEmpty());
    std::unique_ptr<CFaxRecord> owned(restored);

    // Deleting a record of the list takes it out of the list as well.
    EXPECT_TRUE(list.DeleteFax(inList, 1));
    EXPECT_TRUE(list.IsEmpty());
    delete inList;
    EXPECT_FALSE(m_list->GetFileUsingList(u"1.fax"_qs));
    FaxList none;
    EXPECT_FALSE(none.GetDeletedList(u"alice"_qs));
}

TEST_P(FaxListTest, MaxTaskIdCountsDeletedRowsPerReceiverAndServer)
{
    int task = -1;
    EXPECT_TRUE(m_list->GetMaxTaskId(4294967295u, u"alice"_qs, &task));
    EXPECT_EQ(task, 0);
    ASSERT_NE(Recv("alice", 40000, 4294967295.0, 11, COleDateTime()), 0);
    ASSERT_NE(Recv("alice", 50000, 4294967295.0, 11, COleDateTime(), "x", 1), 0);
    ASSERT_NE(Recv("alice", 60000, 7, 11, COleDateTime()), 0);
    ASSERT_NE(Recv("bob", 70000, 4294967295.0, 11, COleDateTime()), 0);
    EXPECT_TRUE(m_list->GetMaxTaskId(4294967295u, u"alice"_qs, &task));
    EXPECT_EQ(task, 50000);
    EXPECT_TRUE(m_list->GetMaxTaskId(7, u"alice"_qs, &task));
    EXPECT_EQ(task, 60000);
}

TEST_P(FaxListTest, ReceiveThreadsReadWhileTheListWrites)
{
    constexpr int kFaxes = 40;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            FaxList own; // each receive connection has its own list on the shared connection
            int last = 0;
            while (!done) {
                int task = -1;
                if (!own.GetMaxTaskId(9, u"alice"_qs, &task) || task < last)
                    ++failures;
                last = task;
            }
        });
    }
    int stored = 0;
    for (int i = 1; i <= kFaxes; ++i)
        stored += Recv("alice", i, 9, 11, COleDateTime()) != 0;
    done = true;
    for (auto &t : readers)
        t.join();
    ASSERT_EQ(stored, kFaxes);
    EXPECT_EQ(failures, 0);
    int task = 0;
    EXPECT_TRUE(m_list->GetMaxTaskId(9, u"alice"_qs, &task));
    EXPECT_EQ(task, kFaxes);
}

// Rows as another connection to the file sees them: only what has been committed.
std::vector<std::pair<int, QString>> CommittedRows(const QString &path)
{
    std::vector<std::pair<int, QString>> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT TASK_ID, REMARK FROM FAXLIST ORDER BY ID", -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW)
            rows.emplace_back(sqlite3_column_int(s, 0),
                              QString::fromUtf8(
                                  reinterpret_cast<const char *>(sqlite3_column_text(s, 1))));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

bool Exec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
                        == SQLITE_OK
                    && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

std::vector<CFaxRecord *> Batch(std::initializer_list<int> taskIds)
{
    std::vector<CFaxRecord *> batch;
    for (int task : taskIds) {
        auto *r = new CFaxRecord;
        r->m_TaskId = task;
        r->m_Receiver = u"alice"_qs;
        r->m_Status = FAX_STATUS_UNREAD;
        r->m_DateTime = COleDateTime(2024, 1, 1, 0, 0, task % 60);
        r->m_Remark = u"Zo\u00eb's fax "_qs + QString::number(task);
        batch.push_back(r);
    }
    return batch;
}

TEST_P(FaxListTest, AddFaxesStoresABatchInOneCommit)
{
    std::vector<CFaxRecord *> batch = Batch({1, 2, 3});
    ASSERT_TRUE(m_list->AddFaxes(batch));
    ASSERT_EQ(m_list->GetCount(), 3);
    for (size_t i = 0; i < batch.size(); ++i) {
        EXPECT_EQ(m_list->GetAt(int(i)), batch[i]); // the list owns them, in order
        if (i > 0) {
            EXPECT_GT(batch[i]->m_Id, batch[i - 1]->m_Id);
        }
    }
    // On disk for any other reader once reported, text as UTF-8.
    const auto rows = CommittedRows(m_path);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::pair{2, u"Zo\u00eb's fax 2"_qs}));

    FaxList list;
    ASSERT_TRUE(list.GetRecvList(u"alice"_qs));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0)->m_Id, batch[2]->m_Id);
    EXPECT_EQ(list.GetAt(0)->m_Remark, batch[2]->m_Remark);

    EXPECT_TRUE(m_list->AddFaxes({})); // nothing to store
    std::vector<CFaxRecord *> withNull{nullptr};
    EXPECT_FALSE(m_list->AddFaxes(withNull));
    CFaxRecord twice;
    std::vector<CFaxRecord *> repeated{&twice, &twice}; // would be owned twice
    EXPECT_FALSE(m_list->AddFaxes(repeated));
    EXPECT_EQ(CommittedRows(m_path).size(), 3u);
}

TEST_P(FaxListTest, AddFaxesFailingMidwayStoresNothing)
{
    // The file refuses one row of the batch.
    ASSERT_TRUE(Exec(m_path,
                     "CREATE TRIGGER refuse BEFORE INSERT ON FAXLIST WHEN NEW.TASK_ID = 666 "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    std::vector<CFaxRecord *> batch = Batch({1, 666, 3});
    EXPECT_FALSE(m_list->AddFaxes(batch));
    EXPECT_TRUE(m_list->IsEmpty());
    EXPECT_TRUE(CommittedRows(m_path).empty()); // the first row went back with the rest
    for (CFaxRecord *r : batch) {
        EXPECT_EQ(r->m_Id, 0);
        delete r; // still the caller's
    }

    // The connection is back to one commit per statement: a single add is on disk at once.
    std::vector<CFaxRecord *> one = Batch({7});
    ASSERT_TRUE(m_list->AddFax(one[0]));
    EXPECT_EQ(CommittedRows(m_path).size(), 1u);
}

TEST_P(FaxListTest, WriteBatchCommitsItsWritesTogetherAndHoldsOtherThreadsMeanwhile)
{
    std::vector<CFaxRecord *> stored = Batch({1, 2});
    ASSERT_TRUE(m_list->AddFaxes(stored));
    ASSERT_TRUE(Exec(m_path,
                     "CREATE TRIGGER refuse BEFORE INSERT ON FAXLIST WHEN NEW.TASK_ID = 666 "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    std::atomic<bool> otherDone{false};
    std::thread other;
    {
        FaxList::WriteBatch batch;
        FaxList::WriteBatch inner; // nested: part of the outer one
        stored[0]->m_Remark = u"updated"_qs;
        EXPECT_TRUE(m_list->UpdateFax(stored[0]));
        EXPECT_TRUE(m_list->AddFaxes(Batch({3})));
        // A batch of AddFaxes that fails takes back its own rows only.
        std::vector<CFaxRecord *> refused = Batch({4, 666});
        EXPECT_FALSE(m_list->AddFaxes(refused));
        for (CFaxRecord *r : refused)
            delete r;
        // The receive connection's thread stores a row meanwhile: it waits for the batch.
        other = std::thread([&] {
            FaxList list;
            std::vector<CFaxRecord *> row = Batch({9});
            if (!list.AddFax(row[0]))
                delete row[0];
            otherDone = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(otherDone);
        // Nothing of the batch is on disk before its end.
        const auto before = CommittedRows(m_path);
        ASSERT_EQ(before.size(), 2u);
        EXPECT_EQ(before[0].second, u"Zo\u00eb's fax 1"_qs);
    }
    other.join();
    EXPECT_EQ(CommittedRows(m_path),
              (std::vector<std::pair<int, QString>>{{1, u"updated"_qs},
                                                    {2, u"Zo\u00eb's fax 2"_qs},
                                                    {3, u"Zo\u00eb's fax 3"_qs},
                                                    {9, u"Zo\u00eb's fax 9"_qs}}));
}

TEST_P(FaxListTest, NoConnectionFailsEverything)
{
    m_list.reset(); // the last list closes the connection
    FaxList list;
    EXPECT_FALSE(FaxList::IsConnected());
    CFaxRecord r;
    int task = 5;
    EXPECT_FALSE(list.GetSendList(u"a"_qs));
    EXPECT_FALSE(list.GetRecvList(u"a"_qs));
    EXPECT_FALSE(list.GetDeletedList(u"a"_qs));
    EXPECT_FALSE(list.AddSendFax(&r)); // the caller keeps the record
    EXPECT_FALSE(list.AddFax(&r));
    std::vector<CFaxRecord *> batch{&r};
    EXPECT_FALSE(list.AddFaxes(batch));
    EXPECT_FALSE(list.UpdateFax(&r));
    EXPECT_FALSE(list.DeleteFax(&r));
    EXPECT_FALSE(list.UndeleteFax(&r));
    EXPECT_FALSE(list.GetMaxTaskId(1, u"a"_qs, &task));
    EXPECT_FALSE(list.GetFileUsingList(u"a"_qs));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(task, 5);
}

// The log of one case, in a file of its own.
class LogCapture
{
public:
    LogCapture()
        : m_log(m_folder.file(u"Dunmere.log"_qs))
    {}
    QString Text() const { return QString::fromUtf8(m_folder.read(u"Dunmere.log"_qs)); }

private:
    TempFolder m_folder;
    CLogFile m_log;
};

class FaxListConnect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_folder.file(u"Fax.fdb"_qs);
        ASSERT_TRUE(QFile::copy(TemplatePath(), m_path));
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }
    void TearDown() override { FaxList::SetOdbcSwitch(false); }
    TempFolder m_folder;
    QString m_path;
};

// Every provider reaches the file through SQLite: a file that is no database is refused by
// Jet, its error logged, then in the same way by ACE, and the chain goes on to ODBC. A good
// file opens through Jet at once.
TEST_F(FaxListConnect, ProviderChainAndItsLog)
{
    const QByteArray database = m_folder.read(u"Fax.fdb"_qs);
    ASSERT_TRUE(m_folder.write(u"Fax.fdb"_qs, QByteArray(4096, 'x')));
    const auto refusal = [this](const char16_t *provider) {
        return u"Connection String = Provider="_qs + QString::fromUtf16(provider)
               + u"; Data Source=\""_qs + m_path
               + u"\";\nCADODataBase Error\n\tCode = 80004005\n\tCode meaning = Unspecified error\n"_qs;
    };
    {
        LogCapture log;
        FaxList list;
        EXPECT_TRUE(list.Connect(m_path)); // ODBC opens the file at its first statement
        EXPECT_EQ(FaxList::GetConnectionKind(), u"ODBC"_qs);
        const QString text = log.Text();
        EXPECT_TRUE(text.startsWith(u"FaxList::Connect Jet Open\r\n"_qs
                                    + refusal(u"Microsoft.Jet.OLEDB.4.0")))
            << text.toStdString();
        const qsizetype ace = text.indexOf(u"\r\nFaxList::Connect ACE Open\r\n"_qs
                                           + refusal(u"Microsoft.ACE.OLEDB.12.0"));
        EXPECT_GT(ace, 0) << text.toStdString();
        EXPECT_GT(text.indexOf(u"\r\nFaxList::Connect ODBC Open\r\n"_qs), ace)
            << text.toStdString();
        EXPECT_FALSE(text.contains(u"Provider cannot be found"_qs)) << text.toStdString();
    }
    EXPECT_FALSE(FaxList::IsConnected());

    ASSERT_TRUE(m_folder.write(u"Fax.fdb"_qs, database));
    LogCapture log;
    FaxList list;
    ASSERT_TRUE(list.Connect(m_path));
    EXPECT_EQ(FaxList::GetConnectionKind(), u"JET"_qs);
    EXPECT_EQ(log.Text(),
              u"FaxList::Connect Jet Open\r\nFaxList::Connect Jet Opened success\r\n"_qs);

    // A second list finds the connection open: nonzero, nothing logged.
    FaxList second;
    const qsizetype before = log.Text().size();
    EXPECT_TRUE(second.Connect(m_path));
    EXPECT_EQ(log.Text().size(), before);
}

TEST_F(FaxListConnect, OdbcSwitchSkipsTheProviders)
{
    FaxList::SetOdbcSwitch(true);
    LogCapture log;
    FaxList list;
    ASSERT_TRUE(list.Connect(m_path));
    EXPECT_EQ(FaxList::GetConnectionKind(), u"ODBC"_qs);
    EXPECT_EQ(log.Text(),
              u"FaxList::Connect ODBC Open\r\nFaxList::Connect ODBC Opened success\r\n"_qs);
}

TEST_F(FaxListConnect, EveryWayFailingCreatesNoFile)
{
    const QString missing = m_folder.file(u"none.fdb"_qs);
    {
        LogCapture log;
        FaxList list;
        EXPECT_FALSE(list.Connect(missing)); // the providers and ODBC all refuse a missing file
        const QString text = log.Text();
        EXPECT_TRUE(text.startsWith(u"FaxList::Connect Jet Open\r\n"_qs)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"\r\nFaxList::Connect ACE Open\r\n"_qs)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(
            u"FaxList::Connect ODBC Open\r\nFaxList::Connect ODBC Open failed.\r\n"_qs))
            << text.toStdString();
    }
    EXPECT_FALSE(FaxList::IsConnected());
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(FaxListConnect, AFileThatIsNoDatabaseFailsCleanly)
{
    ASSERT_TRUE(m_folder.write(u"Fax.fdb"_qs, QByteArray(4096, 'x')));
    LogCapture log;
    FaxList list;
    list.Connect(m_path); // the providers refuse it; the ODBC driver opens lazily
    EXPECT_NE(FaxList::GetConnectionKind(), u"JET"_qs);
    EXPECT_TRUE(log.Text().contains(u"FaxList::Connect ACE Open\r\n"_qs));
    auto *r = new CFaxRecord;
    EXPECT_FALSE(list.AddSendFax(r));
    delete r;
    EXPECT_FALSE(list.GetSendList(u"alice"_qs));
    int task = 3;
    EXPECT_FALSE(list.GetMaxTaskId(1, u"alice"_qs, &task));
    EXPECT_EQ(task, 3);
    EXPECT_EQ(m_folder.read(u"Fax.fdb"_qs), QByteArray(4096, 'x')); // nothing written into it
}

TEST_F(FaxListConnect, SharedConnectionLivesWithTheLastList)
{
    auto first = std::make_unique<FaxList>();
    EXPECT_FALSE(FaxList::IsConnected());
    ASSERT_TRUE(first->Connect(m_path));
    {
        FaxList second;
        EXPECT_TRUE(FaxList::IsConnected());
    }
    EXPECT_TRUE(FaxList::IsConnected());
    first->AddTail(new CFaxRecord); // freed with the list (ASan)
    first.reset();
    EXPECT_FALSE(FaxList::IsConnected());
    FaxList again;
    EXPECT_FALSE(FaxList::IsConnected());
}

// Each received fax commits into a log already as long as a checkpoint lets it grow, so the
// commit overwrites and does not wait for the file's new length too. The room is zeros: faxes
// committed into it are all there for whoever opens the files next (as after a crash, the
// files copied while the store is open), and nothing else.
TEST_F(FaxListConnect, FaxesCommittedIntoTheLogsRoomAreThereAfterACrash)
{
    FaxList list;
    ASSERT_TRUE(list.Connect(m_path));
    const QString wal = m_path + u"-wal"_qs;
    constexpr qint64 kRoom = 32 + 1000 * (24 + 4096); // header, a checkpoint's frames
    const qint64 before = QFileInfo(wal).size();
    EXPECT_GE(before, kRoom);
    for (int i = 0; i < 3; ++i) {
        auto *r = new CFaxRecord;
        r->m_TaskId = 500 + i;
        r->m_Receiver = u"alice"_qs;
        r->m_FileName = QString::asprintf("2026121403000000%d.fax", i);
        ASSERT_TRUE(list.AddFax(r));
    }
    EXPECT_EQ(QFileInfo(wal).size(), before) << "the commits overwrote the room";

    TempFolder crash;
    ASSERT_TRUE(QFile::copy(m_path, crash.file(u"Fax.fdb"_qs)));
    ASSERT_TRUE(QFile::copy(wal, crash.file(u"Fax.fdb-wal"_qs)));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(crash.file(u"Fax.fdb"_qs).toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT group_concat(TASK_ID) FROM FAXLIST WHERE RECEIVER='alice'",
                                 -1,
                                 &st,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "500,501,502");
    sqlite3_finalize(st);
    sqlite3_stmt *check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

// The log and its room stay when the store closes, so the next open neither writes nor syncs
// the room again; a program that removes the log at its close (an older client) still opens the
// store, and the open after it makes the room anew.
TEST_F(FaxListConnect, TheLogsRoomIsMadeOnceAndKeptBetweenOpens)
{
    const QString wal = m_path + u"-wal"_qs;
    constexpr qint64 kRoom = 32 + 1000 * (24 + 4096);
    const auto stamp = [&wal] {
        struct stat st = {};
        EXPECT_EQ(::stat(QFile::encodeName(wal).constData(), &st), 0);
        return std::pair<qint64, qint64>(st.st_size,
                                         qint64(st.st_mtim.tv_sec) * 1000000000
                                             + st.st_mtim.tv_nsec);
    };
    {
        FaxList list;
        ASSERT_TRUE(list.Connect(m_path));
        auto *r = new CFaxRecord;
        r->m_Receiver = u"alice"_qs;
        ASSERT_TRUE(list.AddFax(r));
    }
    ASSERT_FALSE(FaxList::IsConnected());
    ASSERT_TRUE(QFile::exists(wal));
    const auto closed = stamp();
    EXPECT_GE(closed.first, kRoom);
    {
        FaxList list;
        ASSERT_TRUE(list.Connect(m_path));
        EXPECT_EQ(stamp(), closed) << "the open wrote into the log";
        EXPECT_TRUE(list.GetRecvList(u"alice"_qs));
        EXPECT_EQ(list.GetCount(), 1);
    }

    // A connection that does not keep the log, as an older client's, reads and writes the
    // store with the room in it, and removes the log when it closes.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE FAXLIST SET REMARK='older' WHERE RECEIVER='alice'",
                           nullptr,
                           nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(QFile::exists(wal));
    FaxList list;
    ASSERT_TRUE(list.Connect(m_path));
    EXPECT_GE(stamp().first, kRoom);
    ASSERT_TRUE(list.GetRecvList(u"alice"_qs));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead()->m_Remark, u"older"_qs);
}

// A batch whose commit fails is written again: another program reads the file past the busy
// timeout (a reader at the open keeps the file on its rollback journal, whose commit waits for
// readers) and goes only after the first commit gave up. The rows in the file are then the
// records of the list, with the IDs the list gave them.
TEST_F(FaxListConnect, ABatchWhoseCommitFailsIsWrittenAgain)
{
    sqlite3 *reader = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &reader), SQLITE_OK);
    const auto read = [reader] {
        return sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM FAXLIST", nullptr, nullptr, nullptr);
    };
    const auto done = [reader] { return sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr); };
    ASSERT_EQ(read(), SQLITE_OK);
    LogCapture log;
    FaxList list;
    ASSERT_TRUE(list.Connect(m_path));
    ASSERT_EQ(done(), SQLITE_OK);
    std::vector<CFaxRecord *> before = Batch({1, 2});
    ASSERT_TRUE(list.AddFaxes(before)) << log.Text().toStdString();

    ASSERT_EQ(read(), SQLITE_OK);
    std::thread leave;
    {
        FaxList::WriteBatch batch;
        std::vector<CFaxRecord *> added = Batch({3});
        ASSERT_TRUE(list.AddFax(added[0]));
        before[0]->m_Remark = u"updated"_qs;
        ASSERT_TRUE(list.UpdateFax(before[0]));
        ASSERT_TRUE(list.DeleteFax(before[1], 1));
        delete before[1];
        // After the first commit has waited out the busy timeout (5 s), within the second's.
        leave = std::thread([&done] {
            std::this_thread::sleep_for(std::chrono::milliseconds(7500));
            done();
        });
    }
    leave.join();
    sqlite3_close(reader);
    EXPECT_TRUE(log.Text().contains(u"FaxList write batch stored when written again"_qs))
        << log.Text().toStdString();

    std::vector<std::tuple<int, int, QString>> inList;
    for (int i = 0; i < list.GetCount(); ++i)
        inList.emplace_back(list.GetAt(i)->m_Id, list.GetAt(i)->m_TaskId, list.GetAt(i)->m_Remark);
    std::vector<std::tuple<int, int, QString>> inFile;
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT ID, TASK_ID, REMARK FROM FAXLIST ORDER BY ID",
                                 -1,
                                 &st,
                                 nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        inFile.emplace_back(sqlite3_column_int(st, 0),
                            sqlite3_column_int(st, 1),
                            QString::fromUtf8(
                                reinterpret_cast<const char *>(sqlite3_column_text(st, 2))));
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_EQ(inFile.size(), 2u);
    EXPECT_EQ(std::get<2>(inFile[0]), u"updated"_qs);
    EXPECT_EQ(std::get<1>(inFile[1]), 3);
    EXPECT_EQ(inFile, inList);
}

// ---- paged loading ----

// Every value a record takes from its row, as one text: two loads compare field by field.
QString Dump(const CFaxRecord &r)
{
    auto date = [](const COleDateTime &d) {
        return QString::number(int(d.GetStatus()))
               + (d.GetStatus() == COleDateTime::valid ? d.Format() : QString());
    };
    return QStringList{QString::number(r.m_Id),
                       QString::number(r.m_TaskId),
                       QString::number(r.m_ServerId, 'g', 17),
                       QString::number(r.m_Status),
                       QString::number(r.m_Priority),
                       r.m_Cid,
                       r.m_Phone,
                       QString::number(r.m_PageTotal),
                       QString::number(r.m_PageSended),
                       QString::number(r.m_DialTotal),
                       QString::number(r.m_DialAlready),
                       date(r.m_DateTime),
                       date(r.m_DateTimePlan),
                       r.m_Remark,
                       r.m_Issue,
                       r.m_FileName,
                       r.m_Receiver,
                       r.m_Sender,
                       r.m_Reviewer,
                       QString::number(r.m_IsDel),
                       date(r.m_DateTimeStop),
                       date(r.m_TimeLimitStart),
                       date(r.m_TimeLimitEnd),
                       QString::number(r.m_DialRetryTime),
                       QString::number(r.m_FaxQuality),
                       QString::number(r.m_SpendTime),
                       QString::number(r.m_DisableSvrHeader),
                       QString::number(r.m_Working)}
        .join(u'|');
}

// The task IDs, in list order.
std::vector<int> Ids(const FaxList &list)
{
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list.GetAt(i)->m_TaskId);
    return ids;
}

// One line per record.
std::string Dumps(const FaxList &list)
{
    QStringList out;
    for (int i = 0; i < list.GetCount(); ++i)
        out << Dump(*list.GetAt(i));
    return out.join(u'\n').toStdString();
}

// A template database with rows written by plain SQL, values the client would never write
// among them; the list connects afterwards, through the ADO-shaped layer (false) or through
// ODBC (true).
class FaxListPaged : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        m_path = m_folder.file(u"Fax.fdb"_qs);
        ASSERT_TRUE(QFile::copy(TemplatePath(), m_path));
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        FaxList::SetOdbcSwitch(GetParam());
    }
    void TearDown() override { FaxList::SetOdbcSwitch(false); }
    void Sql(const char *sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
        sqlite3_free(error);
        sqlite3_close_v2(db);
    }
    // The whole list read in pages of the given size.
    void LoadPaged(FaxList &list, FaxList::PagedList which, const QString &account, int page)
    {
        ASSERT_TRUE(list.BeginPagedLoad(which, account));
        for (int guard = 0; list.IsPagedLoading() && guard < 1000; ++guard)
            list.LoadPage(page);
        EXPECT_FALSE(list.IsPagedLoading());
    }

    TempFolder m_folder;
    QString m_path;
};

INSTANTIATE_TEST_SUITE_P(Paths, FaxListPaged, ::testing::Values(false, true), [](const auto &info) {
    return info.param ? "Odbc" : "Ado";
});

TEST_P(FaxListPaged, PagesGiveTheLoadersRecordsInTheirOrder)
{
    // Ties of the key, dates missing or not readable as dates, numbers stored as text and
    // text as numbers, wide and real numbers, a blob: the pages read every value as the
    // loaders do, and every page size gives the same list.
    Sql("INSERT INTO FAXLIST (TASK_ID, STATUS, DATE_TIME, REMARK, RECEIVER, SENDER) VALUES "
        "(1, 11, '2026-01-02 03:04:05', 'tie a', 'alice', 'bob'),"
        "(1, 12, '2026-01-02 03:04:05', 'tie b', 'alice', 'bob'),"
        "(2, 11, NULL, 'no date a', 'alice', 'bob'),"
        "(3, 11, '2025-12-31 00:00:00', 'older', 'alice', 'bob'),"
        "(3, 11, NULL, 'no date b', 'alice', 'bob'),"
        "(4, 11, 'not a date', 'text date', 'alice', 'bob'),"
        "(5, 11, 45000.5, 'real date', 'alice', 'bob'),"
        "(6, 11, '2027-01-01 00:00:00', 'deleted', 'alice', 'bob'),"
        "(7, 11, '2027-01-01 00:00:00', 'other account', 'carol', 'bob'),"
        "(8, 3, '2024-01-01 00:00:00', 'sent a', 'bob', 'alice'),"
        "(8, 11, '2024-01-01 00:00:00', 'sent, status not kept', 'bob', 'alice'),"
        "(8, 5, '2024-01-02 00:00:00', 'sent b', 'bob', 'alice'),"
        "(9, 0, NULL, 'sent, status 0', 'bob', 'alice');"
        "UPDATE FAXLIST SET IS_DEL = 1 WHERE REMARK = 'deleted';"
        "UPDATE FAXLIST SET TASK_ID = 'abc', CID = X'414243', PAGE_TOTAL = 2.5, "
        "  SERVER_ID = 'x', DISABLE_SVR_HEADER = 'TRUE', DIAL_TOTAL = 5000000001, "
        "  REVIEWER = NULL, PHONE = NULL, DATE_TIME_PLAN = '2026-02-03 04:05:06' "
        "  WHERE REMARK = 'tie b';"
        "UPDATE FAXLIST SET TASK_ID = 5000000000, SERVER_ID = 4294967295, "
        "  DIAL_ALREADY = 1e12 WHERE REMARK = 'sent b';"
        // The recycle bin: deleted faxes alice sent and received (one both), distinct dates
        // but one missing, and deleted faxes of others.
        "INSERT INTO FAXLIST (TASK_ID, STATUS, DATE_TIME, REMARK, RECEIVER, SENDER, IS_DEL) VALUES "
        "(20, 12, '2026-03-01 00:00:00', 'bin in a', 'alice', 'bob', 1),"
        "(21, 2, '2026-03-04 00:00:00', 'bin out a', 'bob', 'alice', 1),"
        "(22, 12, '2026-03-02 00:00:00', 'bin in b', 'alice', 'carol', 1),"
        "(23, 2, '2026-03-05 00:00:00', 'bin self', 'alice', 'alice', 1),"
        "(24, 0, NULL, 'bin out, no date', 'bob', 'alice', 1),"
        "(25, 2, '2026-03-03 00:00:00', 'bin out b', 'bob', 'alice', 1),"
        "(26, 12, '2026-03-06 00:00:00', 'bin of others', 'bob', 'carol', 1);");
    FaxList eagerRecv, eagerSend, eagerBin;
    ASSERT_TRUE(eagerRecv.Connect(m_path));
    ASSERT_TRUE(eagerRecv.GetRecvList(u"alice"_qs));
    ASSERT_TRUE(eagerSend.GetSendList(u"alice"_qs));
    ASSERT_TRUE(eagerBin.GetDeletedList(u"alice"_qs));
    ASSERT_EQ(eagerRecv.GetCount(), 7);
    ASSERT_EQ(eagerSend.GetCount(), 2);
    ASSERT_EQ(eagerBin.GetCount(), 7); // with the received fax marked deleted above
    EXPECT_EQ(eagerBin.GetAt(1)->m_Remark, u"bin self"_qs);
    EXPECT_EQ(eagerBin.GetAt(6)->m_Remark, u"bin out, no date"_qs);
    for (int page : {1, 2, 3, 1000}) {
        FaxList recv, send, bin;
        LoadPaged(recv, FaxList::PagedRecv, u"alice"_qs, page);
        EXPECT_EQ(Dumps(recv), Dumps(eagerRecv)) << page;
        EXPECT_EQ(recv.PagedLoadTotal(), 7);
        LoadPaged(send, FaxList::PagedSend, u"alice"_qs, page);
        EXPECT_EQ(Dumps(send), Dumps(eagerSend)) << page;
        EXPECT_EQ(send.PagedLoadTotal(), 4); // rows read, the list keeps two
        LoadPaged(bin, FaxList::PagedDeleted, u"alice"_qs, page);
        EXPECT_EQ(Dumps(bin), Dumps(eagerBin)) << page;
        EXPECT_EQ(bin.PagedLoadTotal(), 7);
    }
    FaxList none;
    ASSERT_TRUE(none.BeginPagedLoad(FaxList::PagedRecv, u"nobody"_qs));
    EXPECT_FALSE(none.IsPagedLoading());
    EXPECT_EQ(none.LoadPage(10), 0);
}

TEST_P(FaxListPaged, RowsStoredDuringTheLoadComeOnceAndPendingRowsAnswerFromTheFile)
{
    Sql("INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, DATE_TIME, FILE_NAME, RECEIVER, SENDER) "
        "VALUES (1, 7, 11, '2026-01-05 00:00:00', 'a.fax', 'alice', 'bob'),"
        "(2, 7, 12, '2026-01-04 00:00:00', 'a.fax', 'alice', 'bob'),"
        "(3, 7, 11, '2026-01-03 00:00:00', 'a.fax', 'alice', 'bob'),"
        "(4, 7, 12, '2026-01-02 00:00:00', 'a.fax', 'alice', 'bob'),"
        "(5, 7, 11, '2026-01-01 00:00:00', 'a.fax', 'alice', 'bob'),"
        // the outbox: newest task first; one on another server, one with a status not kept
        "(30, 7, 2, '2026-01-01 00:00:00', 'other.fax', 'bob', 'alice'),"
        "(20, 7, 11, '2026-01-01 00:00:00', 'f.fax', 'bob', 'alice'),"
        "(12, 8, 2, '2026-01-01 00:00:00', 'f.fax', 'bob', 'alice'),"
        "(11, 7, 2, '2026-01-01 00:00:00', 'f.fax', 'bob', 'alice'),"
        "(10, 7, 2, '2026-01-01 00:00:00', 'f.fax', 'bob', 'alice');");
    FaxList recv;
    ASSERT_TRUE(recv.Connect(m_path));
    ASSERT_TRUE(recv.BeginPagedLoad(FaxList::PagedRecv, u"alice"_qs));
    EXPECT_EQ(recv.LoadPage(2), 2);
    EXPECT_EQ(recv.CountPendingStatus(11), 2); // tasks 3 and 5
    EXPECT_EQ(recv.CountPendingStatus(12), 1);

    // A fax stored now is listed where it is added, and the rest of the load skips it.
    auto *fresh = new CFaxRecord;
    fresh->m_Receiver = u"alice"_qs;
    fresh->m_TaskId = 6;
    fresh->m_Status = 11;
    fresh->m_DateTime = COleDateTime(2026, 1, 3, 12, 0, 0);
    ASSERT_TRUE(recv.AddFax(fresh));
    EXPECT_EQ(recv.CountPendingStatus(11), 2);
    EXPECT_TRUE(recv.IsAddedDuringLoad(fresh));
    // So is a record of a row the load has still to come to (as one restored from the recycle
    // bin): the load neither counts nor reads that row again.
    auto *early = new CFaxRecord;
    early->m_Id = 5;
    early->m_TaskId = 5;
    early->m_Status = 11;
    ASSERT_TRUE(recv.AddReceivedFax(early));
    EXPECT_EQ(recv.CountPendingStatus(11), 1);
    EXPECT_EQ(recv.LoadPage(100), 2);
    EXPECT_FALSE(recv.IsPagedLoading());
    std::vector<int> tasks;
    for (int i = 0; i < recv.GetCount(); ++i)
        tasks.push_back(recv.GetAt(i)->m_TaskId);
    EXPECT_EQ(tasks, (std::vector{1, 2, 6, 5, 3, 4}));
    EXPECT_TRUE(recv.IsAddedDuringLoad(early));
    EXPECT_FALSE(recv.IsAddedDuringLoad(recv.GetAt(0)));
    // A record taken out of the list is no longer one of it.
    ASSERT_TRUE(recv.Remove(early));
    EXPECT_FALSE(recv.IsAddedDuringLoad(early));
    delete early;
    EXPECT_EQ(recv.CountPendingStatus(11), 0);

    FaxList send;
    ASSERT_TRUE(send.BeginPagedLoad(FaxList::PagedSend, u"alice"_qs));
    EXPECT_EQ(send.LoadPage(1), 1); // task 30
    // The first the list would keep, in its order: not 20 (status), not 12 (server).
    EXPECT_EQ(send.FindPendingTaskIdByFile(u"f.fax"_qs, 7), 11);
    EXPECT_EQ(send.FindPendingTaskIdByFile(u"f.fax"_qs, 8), 12);
    EXPECT_EQ(send.FindPendingTaskIdByFile(u"other.fax"_qs, 7), 0); // read already
    EXPECT_EQ(send.LoadPage(2), 1);                                 // 20 skipped, 12 kept
    EXPECT_EQ(send.FindPendingTaskIdByFile(u"f.fax"_qs, 8), 0);
    EXPECT_EQ(send.FindPendingTaskIdByFile(u"f.fax"_qs, 7), 11);
    send.RemoveAll(); // ends the load
    EXPECT_FALSE(send.IsPagedLoading());
    EXPECT_EQ(send.LoadPage(10), 0);
    EXPECT_EQ(send.FindPendingTaskIdByFile(u"f.fax"_qs, 7), 0);
}

TEST_P(FaxListPaged, LookupsReadAheadOnlyTheRowsStillToComeAndTheLoadSkipsThem)
{
    Sql("INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, DATE_TIME, RECEIVER, SENDER) VALUES "
        "(1, 7, 11, '2026-01-05 00:00:00', 'alice', 'bob'),"
        "(2, 7, 12, '2026-01-04 00:00:00', 'alice', 'bob'),"
        "(3, 7, 11, '2026-01-03 00:00:00', 'alice', 'bob'),"
        "(4, 7, 12, '2026-01-02 00:00:00', 'alice', 'bob'),"
        "(5, 7, 11, '2026-01-01 00:00:00', 'alice', 'bob'),"
        "(20, 7, 11, '2026-01-01 00:00:00', 'bob', 'alice');"); // status not kept in the outbox
    FaxList recv;
    ASSERT_TRUE(recv.Connect(m_path));
    ASSERT_TRUE(recv.BeginPagedLoad(FaxList::PagedRecv, u"alice"_qs));
    EXPECT_EQ(recv.LoadPage(2), 2);
    ASSERT_NE(recv.FindById(recv.GetAt(0)->m_Id), nullptr); // the ID index is built

    EXPECT_EQ(recv.ReadAheadByTaskId(1, 7), nullptr); // read already: the list's own lookup
    EXPECT_EQ(recv.ReadAheadByTaskId(4, 8), nullptr); // another server's
    CFaxRecord *four = recv.ReadAheadByTaskId(4, 7);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->m_TaskId, 4);
    EXPECT_TRUE(recv.IsAddedDuringLoad(four));
    EXPECT_EQ(recv.FindById(four->m_Id), four);
    EXPECT_EQ(recv.ReadAheadByTaskId(4, 7), nullptr); // once
    EXPECT_EQ(recv.CountPendingStatus(12), 0);

    CFaxRecord named;
    named.m_TaskId = 5;
    named.m_ServerId = 7;
    FAX_HEADER header{};
    named.ToHeader(&header);
    CFaxRecord *five = recv.ReadAheadByHeader(&header);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->m_TaskId, 5);
    EXPECT_EQ(recv.FindById(five->m_Id), five);
    // By IDs: only those still to come, in list order.
    recv.ReadAheadByIds({recv.GetAt(0)->m_Id, five->m_Id + 100, five->m_Id - 2});
    ASSERT_EQ(recv.GetCount(), 5);
    EXPECT_EQ(recv.GetAt(4)->m_TaskId, 3);
    EXPECT_EQ(recv.CountPendingStatus(11), 0);

    // The rest of the load reads none of them again.
    EXPECT_EQ(recv.LoadPage(100), 0);
    EXPECT_FALSE(recv.IsPagedLoading());
    std::vector<int> tasks;
    for (int i = 0; i < recv.GetCount(); ++i) {
        tasks.push_back(recv.GetAt(i)->m_TaskId);
        EXPECT_EQ(recv.FindById(recv.GetAt(i)->m_Id), recv.GetAt(i));
    }
    EXPECT_EQ(tasks, (std::vector{1, 2, 4, 5, 3}));
    EXPECT_EQ(recv.ReadAheadByTaskId(3, 7), nullptr); // the load ended

    FaxList send;
    ASSERT_TRUE(send.BeginPagedLoad(FaxList::PagedSend, u"alice"_qs));
    EXPECT_EQ(send.ReadAheadByTaskId(20, 7), nullptr); // not a row the list keeps
}

TEST_P(FaxListPaged, PendingCountsAgreeWhetherTheListIsMostOfTheTableOrLittleOfIt)
{
    // Alice's inbox: unread, read, unread, read, unread, newest first.
    Sql("INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, DATE_TIME, FILE_NAME, RECEIVER, SENDER) "
        "VALUES (1, 7, 11, '2026-01-05 00:00:00', 'a.fax', 'alice', 'bob'),"
        "(2, 7, 12, '2026-01-04 00:00:00', 'a.fax', 'alice', 'bob'),"
        "(3, 7, 11, '2026-01-03 00:00:00', 'a.fax', 'alice', 'bob'),"
        "(4, 7, 12, '2026-01-02 00:00:00', 'a.fax', 'alice', 'bob'),"
        "(5, 7, 11, '2026-01-01 00:00:00', 'a.fax', 'alice', 'bob');");
    // First the inbox is the whole table (counted along the table), then a small part of it
    // (counted through the inbox's index); unread faxes of others never count.
    for (const char *others : {"", "carol"}) {
        SCOPED_TRACE(others);
        if (*others)
            Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                "INSERT INTO FAXLIST (TASK_ID, STATUS, DATE_TIME, RECEIVER) "
                "SELECT 100 + i, 11, '2026-01-03 00:00:00', 'carol' FROM n;");
        FaxList recv;
        ASSERT_TRUE(recv.Connect(m_path));
        ASSERT_TRUE(recv.BeginPagedLoad(FaxList::PagedRecv, u"alice"_qs));
        EXPECT_EQ(recv.CountPendingStatus(11), 3);
        EXPECT_EQ(recv.LoadPage(2), 2);
        EXPECT_EQ(recv.CountPendingStatus(11), 2);
        EXPECT_EQ(recv.CountPendingStatus(12), 1);
        recv.RemoveAll();
    }
}

TEST_P(FaxListPaged, ReadAheadByStatusTakesTheFirstPendingRowsInListOrder)
{
    // Alice's outbox, highest task first: 9 sent, 8 waiting, 7 on another server waiting,
    // 6 sending, 5 waiting, 4 unsubmitted; 30 holds a status the outbox does not keep.
    Sql("INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, DATE_TIME, RECEIVER, SENDER) VALUES "
        "(9, 7, 2, '2026-01-01 00:00:00', 'bob', 'alice'),"
        "(8, 7, 5, '2026-01-01 00:00:00', 'bob', 'alice'),"
        "(7, 8, 5, '2026-01-01 00:00:00', 'bob', 'alice'),"
        "(6, 7, 6, '2026-01-01 00:00:00', 'bob', 'alice'),"
        "(5, 7, 5, '2026-01-01 00:00:00', 'bob', 'alice'),"
        "(4, 7, 3, '2026-01-01 00:00:00', 'bob', 'alice'),"
        "(30, 7, 11, '2026-01-01 00:00:00', 'bob', 'alice');");
    const auto tasks = [](const std::vector<CFaxRecord *> &records) {
        std::vector<int> out;
        for (const CFaxRecord *r : records)
            out.push_back(r->m_TaskId);
        return out;
    };
    // The outbox the whole table (read along it), then a small part of it (through its index).
    for (const char *others : {"", "carol"}) {
        SCOPED_TRACE(others);
        if (*others)
            Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                "INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, DATE_TIME, SENDER) "
                "SELECT 100 + i, 7, 5, '2026-01-03 00:00:00', 'carol' FROM n;");
        FaxList send;
        ASSERT_TRUE(send.Connect(m_path));
        ASSERT_TRUE(send.BeginPagedLoad(FaxList::PagedSend, u"alice"_qs));
        EXPECT_EQ(send.LoadPage(2), 1); // 9; 30 is not kept
        EXPECT_EQ(tasks(send.ReadAheadByStatus({5, 6}, 7u, 2)), (std::vector{8, 6}));
        EXPECT_EQ(tasks(send.ReadAheadByStatus({5, 6, 2})), (std::vector{7, 5}));
        EXPECT_TRUE(send.ReadAheadByStatus({5, 6, 11}).empty());
        EXPECT_TRUE(send.ReadAheadByStatus({}).empty());
        // The rest of the load skips them.
        EXPECT_EQ(send.LoadPage(100), 1);
        EXPECT_EQ(send.GetCount(), 6);
        EXPECT_EQ(send.GetTail()->m_TaskId, 4);
        EXPECT_TRUE(send.ReadAheadByStatus({3}).empty()); // the load ended

        // In steps, each going on where the last stopped.
        FaxList steps;
        ASSERT_TRUE(steps.BeginPagedLoad(FaxList::PagedSend, u"alice"_qs));
        FaxList::ReadAheadCursor cursor;
        EXPECT_EQ(tasks(steps.ReadAheadByStatus({5, 3}, 2, &cursor)), (std::vector{8, 7}));
        EXPECT_FALSE(cursor.end);
        EXPECT_EQ(tasks(steps.ReadAheadByStatus({5, 3}, 2, &cursor)), (std::vector{5, 4}));
        EXPECT_FALSE(cursor.end);
        EXPECT_TRUE(steps.ReadAheadByStatus({5, 3}, 2, &cursor).empty());
        EXPECT_TRUE(cursor.end);
        EXPECT_EQ(steps.LoadPage(100), 2); // 9 and 6
    }

    // A step looks at a bounded part of the list: 2,500 sent faxes above the waiting ones
    // take a step that finds nothing and goes on.
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
        "INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, DATE_TIME, RECEIVER, SENDER) "
        "SELECT 1000 + i, 7, 2, '2026-01-01 00:00:00', 'bob', 'alice' FROM n;");
    FaxList steps;
    ASSERT_TRUE(steps.Connect(m_path));
    ASSERT_TRUE(steps.BeginPagedLoad(FaxList::PagedSend, u"alice"_qs));
    FaxList::ReadAheadCursor cursor;
    EXPECT_TRUE(steps.ReadAheadByStatus({5, 3}, 10, &cursor).empty());
    EXPECT_FALSE(cursor.end);
    EXPECT_EQ(tasks(steps.ReadAheadByStatus({5, 3}, 10, &cursor)), (std::vector{8, 7, 5, 4}));
    EXPECT_TRUE(cursor.end);
}

TEST_P(FaxListPaged, ReadAheadOfAServersFaxesTakesTheRowsTheListWouldHold)
{
    // The statement stops at the limit, so its test of TASK_ID and SERVER_ID must be the one
    // made on the records read: task 4294967295 reads as -1 and 2147483648 as negative, 8.5 as
    // 8; servers 4294967303, 7.9 and -4294967289 read as 7, text and 1e19 as 0.
    Sql("INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, DATE_TIME, SENDER) VALUES "
        "(4294967295, 7, 5, '2026-01-01 00:00:00', 'alice'),"
        "(2147483648, 7, 5, '2026-01-01 00:00:00', 'alice'),"
        "(12, 1e19, 5, '2026-01-01 00:00:00', 'alice'),"
        "(11, 'x', 5, '2026-01-01 00:00:00', 'alice'),"
        "(10, 8, 5, '2026-01-01 00:00:00', 'alice'),"
        "(9, -4294967289, 5, '2026-01-01 00:00:00', 'alice'),"
        "(8.5, 7, 6, '2026-01-01 00:00:00', 'alice'),"
        "(7, 7.9, 5, '2026-01-01 00:00:00', 'alice'),"
        "(6, 4294967303, 5, '2026-01-01 00:00:00', 'alice'),"
        "(5, 7, 5, '2026-01-01 00:00:00', 'alice'),"
        "(4, 0, 5, '2026-01-01 00:00:00', 'alice');");
    FaxList whole;
    ASSERT_TRUE(whole.Connect(m_path));
    ASSERT_TRUE(whole.BeginPagedLoad(FaxList::PagedSend, u"alice"_qs));
    whole.LoadPage(100);
    for (const uint32_t server : {7u, 0u}) {
        for (const int limit : {2, 100}) {
            SCOPED_TRACE(server * 1000 + limit);
            std::vector<int> expected;
            for (int i = 0; i < whole.GetCount() && int(expected.size()) < limit; ++i) {
                const CFaxRecord *r = whole.GetAt(i);
                if (r->m_TaskId > 0 && ServerIdWord(r->m_ServerId) == server)
                    expected.push_back(r->m_Id);
            }
            FaxList send;
            ASSERT_TRUE(send.BeginPagedLoad(FaxList::PagedSend, u"alice"_qs));
            std::vector<int> read;
            for (const CFaxRecord *r : send.ReadAheadByStatus({5, 6}, server, limit))
                read.push_back(r->m_Id);
            EXPECT_EQ(read, expected);
            EXPECT_GE(expected.size(), 2u);
            send.RemoveAll();
        }
    }
    whole.RemoveAll();
}

TEST_P(FaxListPaged, NamesWithQuotesOrMarkersPageOnlyTheirRows)
{
    // The ODBC way writes the account into its statements: quotes and parameter markers in a
    // name stay text; a name holding a NUL is loaded whole instead.
    Sql("INSERT INTO FAXLIST (TASK_ID, STATUS, DATE_TIME, RECEIVER, SENDER, IS_DEL) VALUES "
        "(1, 11, '2026-01-01 00:00:00', 'o''brien ?1', 'x', 0),"
        "(2, 11, '2026-01-02 00:00:00', 'o''brien ?1', 'x', 0),"
        "(3, 11, '2026-01-03 00:00:00', 'o''brien', 'x', 0),"
        "(4, 11, '2026-01-04 00:00:00', 'x', 'o''brien ?1', 1);");
    FaxList recv, bin;
    ASSERT_TRUE(recv.Connect(m_path));
    LoadPaged(recv, FaxList::PagedRecv, u"o'brien ?1"_qs, 1);
    EXPECT_EQ(Ids(recv), (std::vector{2, 1}));
    LoadPaged(bin, FaxList::PagedDeleted, u"o'brien ?1"_qs, 1);
    EXPECT_EQ(Ids(bin), (std::vector{4}));
    FaxList nul;
    EXPECT_FALSE(nul.BeginPagedLoad(FaxList::PagedRecv, QString(u"a\0b"_qs)));
}

TEST(FaxListFind, ByHeaderAndTaskId)
{
    FaxList list;
    auto add = [&](int id, int task, double server) {
        auto *r = new CFaxRecord;
        r->m_Id = id;
        r->m_TaskId = task;
        r->m_ServerId = server;
        list.AddTail(r);
        return r;
    };
    CFaxRecord *noTask = add(10, 0, 0);
    CFaxRecord *withTask = add(11, 500, 4294967295.0);
    auto header = [](int id, int task, uint32_t server) {
        CFaxRecord h;
        h.m_Id = id;
        h.m_TaskId = task;
        h.m_ServerId = server;
        FAX_HEADER out;
        h.ToHeader(&out);
        return out;
    };
    struct Case
    {
        int id, task;
        uint32_t server;
        CFaxRecord *expected;
    } cases[] = {
        {10, 0, 0, noTask},  // no task yet: by ID
        {10, 77, 9, noTask}, // a record without task matches by ID whatever the header's task
        {11, 500, 4294967295u, withTask},
        {99, 500, 4294967295u, withTask}, // by task and server, whatever the ID
        {11, 501, 4294967295u, nullptr},  // right ID, other task: no match
        {11, 500, 1, nullptr},            // other server
        {12, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        const FAX_HEADER h = header(c.id, c.task, c.server);
        EXPECT_EQ(list.FindByHeader(&h), c.expected) << c.id << " " << c.task << " " << c.server;
    }
    EXPECT_EQ(list.FindByTaskId(500, 4294967295u), withTask);
    EXPECT_EQ(list.FindByTaskId(500, 1), nullptr);
    FaxList empty;
    const FAX_HEADER h = header(10, 0, 0);
    EXPECT_EQ(empty.FindByHeader(&h), nullptr);
}

TEST(FaxListFind, ByHeaderAndFileNameFollowTheRecordsAsTheyChange)
{
    FaxList list;
    auto add = [&](int id, int task, const QString &file) {
        auto *r = new CFaxRecord;
        r->m_Id = id;
        r->m_TaskId = task;
        r->m_ServerId = 7;
        r->m_FileName = file;
        list.AddTail(r);
        return r;
    };
    auto byHeader = [&](int id, int task) {
        CFaxRecord h;
        h.m_Id = id;
        h.m_TaskId = task;
        h.m_ServerId = 7;
        FAX_HEADER out;
        h.ToHeader(&out);
        return list.FindByHeader(&out);
    };
    CFaxRecord *a = add(1, 0, u"a.fax"_qs);
    CFaxRecord *b = add(2, 0, u"b.fax"_qs);
    CFaxRecord *c = add(3, 40, u"b.fax"_qs);
    EXPECT_EQ(byHeader(1, 0), a); // the indexes are built here
    EXPECT_EQ(list.FindTaskIdByFileName(u"a.fax"_qs, 7), 0);
    EXPECT_EQ(list.FindTaskIdByFileName(u"b.fax"_qs, 7), 40);

    // Uploaded since: the task IDs came in place.
    a->m_TaskId = 50;
    b->m_TaskId = 40;
    EXPECT_EQ(byHeader(1, 50), a);
    EXPECT_EQ(byHeader(9, 50), a);
    EXPECT_EQ(byHeader(1, 0), nullptr); // a record with a task is not found by its ID
    EXPECT_EQ(byHeader(9, 40), b);      // the first of two with the task
    EXPECT_EQ(list.FindTaskIdByFileName(u"a.fax"_qs, 7), 50);
    EXPECT_EQ(list.FindTaskIdByFileName(u"a.fax"_qs, 8), 0);

    ASSERT_TRUE(list.Remove(b));
    delete b;
    EXPECT_EQ(byHeader(9, 40), c);
    CFaxRecord *d = add(4, 0, u"d.fax"_qs);
    EXPECT_EQ(byHeader(4, 70), d);
    EXPECT_EQ(list.FindTaskIdByFileName(u"d.fax"_qs, 7), 0);
    list.RemoveAll();
    EXPECT_EQ(byHeader(1, 50), nullptr);
    EXPECT_EQ(list.FindTaskIdByFileName(u"b.fax"_qs, 7), 0);
}

TEST(FaxListFind, ByIdFollowsTheListAsItChanges)
{
    FaxList list;
    auto add = [&](int id) {
        auto *r = new CFaxRecord;
        r->m_Id = id;
        list.AddTail(r);
        return r;
    };
    CFaxRecord *a = add(1);
    CFaxRecord *b = add(2);
    CFaxRecord *twin = add(2);
    EXPECT_EQ(list.FindById(1), a);
    EXPECT_EQ(list.FindById(2), b); // the first of an ID, as a search from the front finds
    EXPECT_EQ(list.FindById(0), nullptr);
    EXPECT_EQ(list.FindById(9), nullptr);

    // Taken out, added, renumbered, emptied: the next look-up sees it.
    ASSERT_TRUE(list.Remove(b));
    delete b;
    EXPECT_EQ(list.FindById(2), twin);
    CFaxRecord *c = add(3);
    EXPECT_EQ(list.FindById(3), c);
    a->m_Id = 4;
    EXPECT_EQ(list.FindById(1), nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.FindById(3), nullptr);
    EXPECT_EQ(list.FindById(2), nullptr);
}

} // namespace
