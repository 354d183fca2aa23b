#pragma once

#include "client/store/FaxRecord.h"
#include "client/store/FaxStoreBackend.h"

#include <QHash>
#include <QString>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct FaxListPagedLoad;

// A list of fax records and the door to the local fax database "Fax.fdb". All lists of the
// process share one connection: the first list creates the connection objects, Connect opens
// them, the last list destroyed closes them. One process-wide lock serialises the creation and
// removal of the shared objects and every database operation, because the receive threads ask
// for task identifiers while the user-interface thread writes.
//
// Every operation exists twice: as a stored query through the ADO-shaped layer, and as literal
// SQL through ODBC (the client's "/odbc" switch), each way behind IFaxStoreBackend. Whichever
// connection is open is used; the list keeps its records, their indexes and the paging.
class FaxList
{
public:
    FaxList();
    virtual ~FaxList();
    FaxList(const FaxList &) = delete;
    FaxList &operator=(const FaxList &) = delete;

    // While one exists, the writes that its thread makes on any list of the process go into
    // one transaction, committed (one sync to disk) when the outermost batch ends; the
    // database operations of other threads wait until then. Each write still gives the result
    // of its own statement. A commit that fails rolls the whole batch back; its writes, which
    // the lists already show, are then made again in a new transaction, a bounded number of
    // times, so that the lists and the file agree (each step logged).
    // Without a transaction (none could begin) the writes are stored one by one.
    // Made and ended on one thread, and nothing done within it may wait for another thread
    // that uses the lists.
    class WriteBatch
    {
    public:
        WriteBatch();
        ~WriteBatch();
        WriteBatch(const WriteBatch &) = delete;
        WriteBatch &operator=(const WriteBatch &) = delete;
    };

    // Nonzero when a connection is open afterwards. Tries the Jet, then the ACE provider
    // (unless the ODBC switch is set), then ODBC, logging each step.
    int Connect(const QString &path);

    // The records, owned by the list.
    int GetCount() const { return static_cast<int>(m_records.size()); }
    bool IsEmpty() const { return m_records.empty(); }
    CFaxRecord *GetAt(int index) const { return m_records[static_cast<size_t>(index)].get(); }
    CFaxRecord *GetHead() const { return m_records.empty() ? nullptr : m_records.front().get(); }
    CFaxRecord *GetTail() const { return m_records.empty() ? nullptr : m_records.back().get(); }
    // Takes ownership.
    void AddTail(CFaxRecord *record);
    // Takes the record out of the list; the caller owns it afterwards. False when it is not in
    // this list.
    bool Remove(CFaxRecord *record);
    // Also ends a paged load.
    void RemoveAll();

    // Loaders append to the list (it is not emptied first). 0 when nothing was loaded or no
    // connection is open.
    int GetSendList(const QString &accountName);
    int GetRecvList(const QString &accountName);
    // Of the account's received faxes that GetRecvList reads, only those of the rows with
    // these IDs, in the same order. Nonzero when they could be read (none named too).
    int GetRecvListOf(const QString &accountName, const std::vector<int> &ids);
    int GetDeletedList(const QString &accountName);
    // Paged loading, for a window that shows the newest rows before the rest is read. Begin
    // fixes the rows of the load: those stored at that moment (a row stored later has a larger
    // ID and never comes from the load, so a fax stored while the load runs is listed once).
    // Each LoadPage appends the next rows in the list's order, the order GetSendList,
    // GetRecvList and GetDeletedList give, each read once. False from Begin when the list
    // cannot be read in pages (no connection): load it whole instead.
    enum PagedList { PagedSend, PagedRecv, PagedDeleted };
    bool BeginPagedLoad(PagedList which, const QString &accountName);
    // Reads up to maxRows more rows (the send list skips some of them); the number of records
    // appended. The load ends when its last row is read, or at a database error (logged).
    int LoadPage(int maxRows);
    bool IsPagedLoading() const;
    // A record added to the list (AddTail and the Add operations) while a paged load ran: it
    // is not one the load read, and the load skips its row (a fax restored from the recycle
    // bin meanwhile is listed once). Known until the list is emptied or loaded anew.
    bool IsAddedDuringLoad(const CFaxRecord *record) const;
    // The rows of the load, read or not, as counted at its start (the send list keeps only
    // some of them); 0 without a load.
    int PagedLoadTotal() const;
    // About the rows the load has not read yet (none once it ended): how many have the
    // STATUS; the TASK_ID of the first, in list order, that the list keeps, that names the
    // file and has a TASK_ID above 0 on the server (0 for none).
    int CountPendingStatus(int status) const;
    int FindPendingTaskIdByFile(const QString &fileName, uint32_t serverId) const;
    // The record that FindByTaskId or FindByHeader would find once the load read it, sought
    // among the rows the load has not read yet (nullptr once it ended or when none is): read
    // ahead of the load and appended to the list as a record added meanwhile, so that the load
    // skips its row. The first in list order.
    CFaxRecord *ReadAheadByTaskId(int taskId, uint32_t serverId);
    CFaxRecord *ReadAheadByHeader(const FAX_HEADER *header);
    // Every record with one of the IDs that the load has still to read, read ahead so in one
    // statement and appended in list order.
    void ReadAheadByIds(const std::vector<int> &ids);
    // The records with one of the statuses among the rows the load has not read yet (with
    // `server`, only those with a TASK_ID above 0 whose ServerIdWord is that server), read
    // ahead so in one statement that stops at the limit: at most `limit`, the first in list
    // order, appended in that order.
    std::vector<CFaxRecord *> ReadAheadByStatus(const std::vector<int> &statuses,
                                                std::optional<uint32_t> server = std::nullopt,
                                                int limit = INT_MAX);
    // The same in steps, each a statement of at most `limit` rows: where the previous step
    // stopped (a new cursor starts at the head of the rows not read yet) and moved past the
    // rows read; `end` once none are left.
    struct ReadAheadCursor
    {
        QString key; // the last row's sort key as an SQL literal; empty: none read yet
        int64_t id = 0;
        bool end = false;
    };
    std::vector<CFaxRecord *> ReadAheadByStatus(const std::vector<int> &statuses,
                                                int limit,
                                                ReadAheadCursor *cursor);

    // Insert a row; on success the record gets the row's ID and the list takes it over. After
    // a failure the caller still owns the record.
    int AddSendFax(CFaxRecord *record);
    int AddFax(CFaxRecord *record);
    // A received fax as the receive connection reports it: a record whose row that connection
    // stored already (an ID above 0) is listed as it is, other records are stored as AddFax
    // stores them. Nonzero when the list took the record over; 0 also for a row it lists
    // already, so that a fax is never listed twice.
    int AddReceivedFax(CFaxRecord *record);
    // Stores received faxes that arrive together (a server download, the first login of an
    // account) as AddFax does, in one transaction: nonzero only when every row is on disk, and
    // then each record has its row's ID and the list owns it. On failure no row of the batch
    // is stored and the caller still owns every record. An empty batch succeeds. Within a
    // WriteBatch the rows are all or none part of it, on disk when it ends.
    int AddFaxes(const std::vector<CFaxRecord *> &records);
    // Writes every column of the row with the record's ID.
    int UpdateFax(CFaxRecord *record);
    // Marks the row deleted (clear 0) or removes it for good; on success the record leaves
    // this list and the caller owns it.
    int DeleteFax(CFaxRecord *record, int clear = 0);
    int UndeleteFax(CFaxRecord *record);
    // The largest TASK_ID received by the account from the server (deleted rows included),
    // 0 when there is none.
    int GetMaxTaskId(uint32_t serverId, const QString &accountName, int *taskId);
    // Nonzero while any row, deleted or not, names the file.
    int GetFileUsingList(const QString &fileName);

    // The first record in list order that the header names: by task ID and server, or, for a
    // record without a task ID, by ID. Found through indexes kept like FindById's.
    CFaxRecord *FindByHeader(const FAX_HEADER *header) const;
    // The task ID of the first record in list order that names the file, has a task ID and
    // belongs to the server; 0 when none does.
    int FindTaskIdByFileName(const QString &fileName, uint32_t serverId) const;
    CFaxRecord *FindByTaskId(int taskId, uint32_t serverId) const;
    // The record of the row with this ID; nullptr for 0 or none. An index of the IDs is built
    // on first use and kept until the list changes, so that rows that know only their
    // record's ID find it at once in a list of many. Like the records themselves, the index
    // belongs to the thread that owns the list.
    CFaxRecord *FindById(int id) const;

    // "JET", "ACE" or "ODBC" after a successful Connect; empty before.
    static QString GetConnectionKind();
    // Reach the database through ODBC only, as the client's "/odbc" switch does
    // (ClientContext::UseOdbc, which is never cleared); for tests and tools.
    static void SetOdbcSwitch(bool on);
    static bool IsConnected();

private:
    int LoadList(IFaxStoreBackend::ListQuery which, const QString &accountName);
    // After a record was appended: the indexes take it in.
    void Indexed(CFaxRecord *record);
    // Reads ahead the rows not read yet that meet `condition` (SQL on FAXLIST's columns,
    // numbers in the text) and that the list keeps and `wanted` accepts, in list order, at
    // most `limit`; those read. With `scanWhenLong` the table is read along its length rather
    // than through the list's index when the list is a good part of it (a condition the index
    // cannot answer).
    // With a cursor, a step as ReadAheadByStatus takes it. With `exact` the condition holds
    // for a row exactly when the list keeps it and `wanted` accepts it, so the statement
    // itself stops at the limit.
    std::vector<CFaxRecord *> ReadAhead(const QString &condition,
                                        const std::function<bool(const CFaxRecord &)> &wanted,
                                        int limit,
                                        bool scanWhenLong = false,
                                        ReadAheadCursor *cursor = nullptr,
                                        bool exact = false);
    int AddRecord(CFaxRecord *record, bool outgoing);
    // One statement of LoadPage: up to maxRows rows; the records appended.
    int ReadPage(int maxRows, int *rowsRead);
    // An IFaxStoreBackend::RowChange of the record's row; on success the record leaves the
    // list.
    int ChangeRow(CFaxRecord *record, int change);

    std::vector<std::unique_ptr<CFaxRecord>> m_records;
    std::unique_ptr<FaxListPagedLoad> m_paged;
    mutable std::unordered_map<int, CFaxRecord *> m_byId;
    mutable bool m_byIdValid = false;
    // Positions in m_records by file name (its hash), by task ID (nonzero) and by ID, and
    // those of the records without a task ID, built together on first use after the list
    // changed. A task ID that a listed record took since is found among the latter, after
    // which the indexes are built again. Each index is one sorted array of (key, position),
    // so that a list of many records is indexed in a few sorts rather than a heap block for
    // every key.
    using KeyIndex = std::vector<std::pair<size_t, int>>;
    void IndexKeys() const;
    // The positions under the key, ascending.
    static std::pair<KeyIndex::const_iterator, KeyIndex::const_iterator> Positions(
        const KeyIndex &index, size_t key);
    mutable KeyIndex m_byFileName;
    mutable KeyIndex m_byTaskId;
    mutable KeyIndex m_byIdAt;
    mutable std::vector<int> m_untasked;
    mutable bool m_keysValid = false;
};
