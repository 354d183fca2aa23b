#include "client/store/FaxList.h"

#include "client/core/ClientContext.h"
#include "client/store/FaxColumns.h"
#include "client/store/OdbcFaxStore.h"
#include "client/store/SqliteFaxStore.h"
#include "common/LogFile.h"
#include "platform/base/DebugTrace.h"
#include "platform/text/WFormat.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_set>

namespace {

// The rows of the list a step of a read-ahead looks at, at most (a row looked up in the table
// costs about a microsecond).
constexpr int kReadAheadStepRows = 2000;

// Process-wide state of all lists.
struct Shared
{
    std::recursive_mutex lock;
    std::unique_ptr<CSqliteFaxStore> sqlite;
    std::unique_ptr<COdbcFaxStore> odbc;
    std::atomic<int> instances{0};
    QString kind;
    bool odbcSwitch = false;
    // Write batches under way on the thread that holds the lock, and whether their
    // transaction began.
    int batchDepth = 0;
    bool batchOpen = false;
    // The writes of the open batch that succeeded, in order, each able to make its change
    // again: a commit that fails rolls them all back while the lists keep them.
    std::vector<std::function<bool(IFaxStoreBackend &)>> batchWrites;
};

Shared &S()
{
    static Shared *shared = new Shared; // never destroyed: lists may outlive static teardown
    return *shared;
}

// Notes a write of the open batch (the caller holds the lock).
void NoteBatchWrite(std::function<bool(IFaxStoreBackend &)> write)
{
    if (S().batchOpen)
        S().batchWrites.push_back(std::move(write));
}

// A row inserted again must get the ID that its record in the lists already carries.
std::function<bool(IFaxStoreBackend &)> InsertAgain(const CFaxRecord &record, bool outgoing)
{
    return [row = CFaxRecord(record), outgoing](IFaxStoreBackend &store) {
        int id = 0;
        return store.InsertRow(row, outgoing, &id) && id == row.m_Id;
    };
}

// How often a batch whose commit failed is made again and committed.
constexpr int kBatchReplays = 2;

// The way to the file that is open: the stored queries, else ODBC, else none. The caller holds
// the lock.
IFaxStoreBackend *Store()
{
    if (S().sqlite && S().sqlite->IsOpen())
        return S().sqlite.get();
    if (S().odbc && S().odbc->IsOpen())
        return S().odbc.get();
    return nullptr;
}

// An entry mark with the list's address, for developers (see DebugTrace).
void Trace(const char16_t *format, const void *list)
{
    DebugTrace(wformat(format, static_cast<unsigned>(reinterpret_cast<uintptr_t>(list)))
                   .toUtf8()
                   .constData());
}

} // namespace

// Where a paged load stands. The list's order is (key, ID) descending, the key being TASK_ID
// (the outbox) or DATE_TIME (the inboxes and the recycle bins): the order in which the lists'
// indexes (account, IS_DEL, key) give the rows, ties by ID included, so the stored queries
// list them so too. Each page continues after the last (key, ID) read, a seek in the index;
// rows without a key (a NULL date) come last, by ID. A recycle bin holds the account's
// deleted faxes sent and received: two ranges of two indexes, merged.
//
// The statements are the same SQL on both ways to the file: ?1 is the account, every number
// and the last key (as the literal SQLite's quote() gave for it) stand in the text.
struct FaxListPagedLoad
{
    FaxList::PagedList which = FaxList::PagedRecv;
    QString account;
    int64_t maxId = 0;
    int total = 0;
    enum Phase { First, Keyed, NullKeys, Done } phase = First;
    QString lastKey;    // Keyed: the key of the last row read
    int64_t lastId = 0; // Keyed, NullKeys: its ID
    // Records added to the list while the load runs (a fax that arrived, one restored from
    // the recycle bin), and the IDs of their rows among those of the load: the load neither
    // reads nor counts those rows.
    std::unordered_set<const CFaxRecord *> added;
    std::set<int64_t> addedIds;

    const char *Key() const { return which == FaxList::PagedSend ? "TASK_ID" : "DATE_TIME"; }
    // The rows of the list, as one or two conditions that no row meets twice.
    QStringList Ranges() const
    {
        switch (which) {
        case FaxList::PagedSend:
            return {u"SENDER=?1 AND IS_DEL=0"_qs};
        case FaxList::PagedRecv:
            return {u"RECEIVER=?1 AND IS_DEL=0"_qs};
        case FaxList::PagedDeleted:
            break;
        }
        return {u"SENDER=?1 AND IS_DEL=1"_qs, u"RECEIVER=?1 AND IS_DEL=1 AND SENDER IS NOT ?1"_qs};
    }
    // The rows of the range not read yet.
    QString Pending(const QString &range) const
    {
        QString where = range + u" AND ID<="_qs + QString::number(maxId);
        const QString key = QString::fromLatin1(Key());
        if (phase == Keyed)
            where += u" AND ("_qs + key + u", ID)<("_qs + lastKey + u", "_qs
                     + QString::number(lastId) + u')';
        else if (phase == NullKeys)
            where += u" AND "_qs + key + u" IS NULL AND ID<"_qs + QString::number(lastId);
        if (!addedIds.empty()) {
            QStringList ids;
            for (const int64_t id : addedIds)
                ids << QString::number(id);
            where += u" AND ID NOT IN ("_qs + ids.join(u',') + u')';
        }
        return where;
    }
    // The rows not read yet, as one condition.
    QString Pending() const
    {
        QStringList ranges;
        for (const QString &range : Ranges())
            ranges << u'(' + Pending(range) + u')';
        return ranges.join(u" OR "_qs);
    }
    QString Order() const
    {
        const QString key = QString::fromLatin1(Key());
        return u" ORDER BY "_qs + key + u" DESC, ID DESC"_qs;
    }
    // "SELECT <every column>, <the key as a literal> FROM FAXLIST"
    QString Select() const
    {
        return u"SELECT "_qs + FaxColumns::SelectList() + u", quote("_qs
               + QString::fromLatin1(Key()) + u") AS PAGE_KEY FROM FAXLIST"_qs;
    }
    // For a condition on a column the list's index lacks (STATUS): through the index each row
    // is looked up in the table on its own. Where the list is a good part of the table, one
    // pass along the whole table is cheaper (about a fifth of a lookup a row: 20 ms against
    // 65 ms for an inbox of 50,000 in a table of 100,000).
    QString ScanHint() const { return int64_t(total) * 4 > maxId ? u" NOT INDEXED"_qs : QString(); }
    // The next rows in list order, at most `limit`, each range seeking in its own index.
    QString Page(int limit) const
    {
        QStringList parts;
        for (const QString &range : Ranges())
            parts << Select() + u" WHERE "_qs + Pending(range);
        return parts.join(u" UNION ALL "_qs) + Order() + u" LIMIT "_qs + QString::number(limit)
               + u';';
    }
};

namespace {

// Whether the record is the one a header names (h: the header read into a record): by task ID
// and server, or, for a record without a task ID, by ID.
bool HeaderNames(const CFaxRecord &h, const CFaxRecord &r)
{
    if (r.m_TaskId != 0)
        return r.m_TaskId == h.m_TaskId && ServerIdWord(r.m_ServerId) == uint32_t(h.m_ServerId);
    return r.m_Id == h.m_Id;
}

bool KeepsRow(FaxList::PagedList which, const CFaxRecord &r)
{
    return which != FaxList::PagedSend || (r.m_Status >= 1 && r.m_Status <= 10);
}

// SQL on FAXLIST's columns that reads TASK_ID and SERVER_ID as the store's row reader does,
// so that a condition on them keeps exactly the rows that the same test on the records read
// would: TASK_ID as its 32-bit value (an integer keeps its low 32 bits, a real its whole part
// when that fits; anything else reads as 0), SERVER_ID as ServerIdWord gives it.
const QString kTaskIdAboveZero
    = u"CASE typeof(TASK_ID) WHEN 'integer' THEN (TASK_ID & 4294967295) BETWEEN 1 AND 2147483647 "
      "WHEN 'real' THEN TASK_ID >= 1 AND TASK_ID < 2147483648.0 ELSE 0 END"_qs;
const QString kServerIdWord
    = u"CASE WHEN typeof(SERVER_ID) IN ('integer', 'real') "
      "AND abs(CAST(SERVER_ID AS REAL)) < 9.2e18 "
      "THEN CAST(CAST(SERVER_ID AS REAL) AS INTEGER) & 4294967295 ELSE 0 END"_qs;

CFaxRecord *FirstReadAhead(const std::vector<CFaxRecord *> &records)
{
    return records.empty() ? nullptr : records.front();
}

} // namespace

FaxList::FaxList()
{
    std::lock_guard guard(S().lock);
    if (!S().sqlite)
        S().sqlite = std::make_unique<CSqliteFaxStore>();
    if (!S().odbc)
        S().odbc = std::make_unique<COdbcFaxStore>();
    ++S().instances;
}

FaxList::~FaxList()
{
    {
        std::lock_guard guard(S().lock);
        if (--S().instances <= 0) {
            S().sqlite.reset();
            S().odbc.reset();
        }
    }
    m_paged.reset();
    m_records.clear();
}

QString FaxList::GetConnectionKind()
{
    std::lock_guard guard(S().lock);
    return S().kind;
}

void FaxList::SetOdbcSwitch(bool on)
{
    std::lock_guard guard(S().lock);
    S().odbcSwitch = on;
}

bool FaxList::IsConnected()
{
    std::lock_guard guard(S().lock);
    return Store() != nullptr;
}

int FaxList::Connect(const QString &path)
{
    std::lock_guard guard(S().lock);
    if (Store())
        return 1;
    if (!S().sqlite || !S().odbc)
        return 0;
    if (!ClientContext::Instance().UseOdbc() && !S().odbcSwitch) {
        struct Provider
        {
            const char16_t *open, *opened, *connect, *kind;
        } providers[] = {
            {u"FaxList::Connect Jet Open\r\n",
             u"FaxList::Connect Jet Opened success\r\n",
             u"Provider=Microsoft.Jet.OLEDB.4.0; Data Source=\"%s\";",
             u"JET"},
            {u"FaxList::Connect ACE Open\r\n",
             u"FaxList::Connect ACE Opened success\r\n",
             u"Provider=Microsoft.ACE.OLEDB.12.0; Data Source=\"%s\";",
             u"ACE"},
        };
        for (const Provider &p : providers) {
            const bool ok = S().sqlite->Open(wformat(p.connect, path));
            WriteLog(nullptr, p.open);
            if (ok) {
                S().kind = QString::fromUtf16(p.kind);
                WriteLog(nullptr, p.opened);
                return 1;
            }
            WriteLog(nullptr,
                     u"%s\r\n%s\r\n",
                     S().sqlite->LastError(),
                     S().sqlite->ErrorDescription());
        }
    }
    const bool ok = S().odbc->Open(path);
    WriteLog(nullptr, u"FaxList::Connect ODBC Open\r\n");
    if (ok) {
        S().kind = u"ODBC"_qs;
        WriteLog(nullptr, u"FaxList::Connect ODBC Opened success\r\n");
        return 1;
    }
    WriteLog(nullptr, u"FaxList::Connect ODBC Open failed.\r\n");
    return 0;
}

void FaxList::AddTail(CFaxRecord *record)
{
    if (IsPagedLoading()) {
        m_paged->added.insert(record);
        if (record->m_Id > 0 && record->m_Id <= m_paged->maxId)
            m_paged->addedIds.insert(record->m_Id);
    }
    m_records.emplace_back(record);
    Indexed(record);
}

void FaxList::Indexed(CFaxRecord *record)
{
    // Appended records join the ID index as it stands (an ID already indexed keeps its first
    // record), so that a list read in many pages is not indexed anew after each.
    if (m_byIdValid)
        m_byId.emplace(record->m_Id, record);
    m_keysValid = false;
}

bool FaxList::Remove(CFaxRecord *record)
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if (it->get() == record) {
            if (m_paged)
                m_paged->added.erase(record);
            (void) it->release();
            m_records.erase(it);
            m_byIdValid = false;
            m_keysValid = false;
            return true;
        }
    }
    return false;
}

void FaxList::RemoveAll()
{
    m_paged.reset();
    m_records.clear();
    m_byIdValid = false;
    m_keysValid = false;
}

int FaxList::LoadList(IFaxStoreBackend::ListQuery which, const QString &account)
{
    std::lock_guard guard(S().lock);
    m_byIdValid = false;
    m_keysValid = false;
    IFaxStoreBackend *store = Store();
    if (!store)
        return 0;
    const bool sendList = which == IFaxStoreBackend::SendList;
    return store->LoadList(which,
                           account,
                           [this, sendList](std::unique_ptr<CFaxRecord> record) {
                               if (!sendList || KeepsRow(PagedSend, *record))
                                   m_records.push_back(std::move(record));
                           })
               ? 1
               : 0;
}

bool FaxList::BeginPagedLoad(PagedList which, const QString &accountName)
{
    std::lock_guard guard(S().lock);
    m_paged.reset();
    IFaxStoreBackend *store = Store();
    // A name holding a NUL could not stand in the ODBC way's statements.
    if (!store || accountName.contains(QChar(0)))
        return false;
    auto load = std::make_unique<FaxListPagedLoad>();
    load->which = which;
    load->account = accountName;
    if (!store->QueryNumber(u"SELECT max(ID) FROM FAXLIST;"_qs, {}, &load->maxId))
        return false;
    int64_t total = 0;
    if (!store->QueryNumber(u"SELECT COUNT(*) FROM FAXLIST WHERE "_qs + load->Pending() + u';',
                            {accountName},
                            &total))
        return false;
    load->total = static_cast<int>(total);
    if (load->total == 0)
        load->phase = FaxListPagedLoad::Done;
    m_records.reserve(m_records.size() + static_cast<size_t>(load->total));
    m_paged = std::move(load);
    return true;
}

int FaxList::LoadPage(int maxRows)
{
    std::lock_guard guard(S().lock);
    int appended = 0;
    // The rows with a key and those without are two statements: a page may take from both.
    while (maxRows > 0 && IsPagedLoading()) {
        int rows = 0;
        appended += ReadPage(maxRows, &rows);
        maxRows -= rows;
    }
    return appended;
}

int FaxList::ReadPage(int maxRows, int *rowsRead)
{
    FaxListPagedLoad *load = m_paged.get();
    using P = FaxListPagedLoad;
    *rowsRead = 0;
    IFaxStoreBackend *store = Store();
    if (!store) {
        load->phase = P::Done;
        return 0;
    }
    int rows = 0, appended = 0;
    bool nullKey = false;
    QString lastKey;
    const bool ok = store->QueryRows(load->Page(maxRows),
                                     {load->account},
                                     [&](std::unique_ptr<CFaxRecord> record, QStringView key) {
                                         ++rows;
                                         load->lastId = uint32_t(record->m_Id);
                                         nullKey = key == u"NULL";
                                         if (rows == maxRows && !nullKey)
                                             lastKey = key.toString();
                                         if (KeepsRow(load->which, *record)) {
                                             m_records.push_back(std::move(record));
                                             Indexed(m_records.back().get());
                                             ++appended;
                                         }
                                     });
    if (!ok || (rows == maxRows && !nullKey && lastKey.isEmpty())) {
        load->phase = P::Done; // the rest cannot be read: the list keeps what it has
    } else if (rows == maxRows) {
        load->phase = nullKey ? P::NullKeys : P::Keyed;
        load->lastKey = lastKey;
    } else if (load->phase == P::Keyed) {
        // Every row with a key is read; those without one follow.
        load->phase = P::NullKeys;
        load->lastId = load->maxId + 1;
    } else {
        load->phase = P::Done;
    }
    *rowsRead = rows;
    return appended;
}

bool FaxList::IsPagedLoading() const
{
    return m_paged && m_paged->phase != FaxListPagedLoad::Done;
}

bool FaxList::IsAddedDuringLoad(const CFaxRecord *record) const
{
    return m_paged && m_paged->added.count(record);
}

int FaxList::PagedLoadTotal() const
{
    return m_paged ? m_paged->total : 0;
}

int FaxList::CountPendingStatus(int status) const
{
    std::lock_guard guard(S().lock);
    IFaxStoreBackend *store = Store();
    if (!IsPagedLoading() || !store)
        return 0;
    int64_t count = 0;
    store->QueryNumber(u"SELECT COUNT(*) FROM FAXLIST"_qs + m_paged->ScanHint() + u" WHERE ("_qs
                           + m_paged->Pending() + u") AND STATUS="_qs + QString::number(status)
                           + u';',
                       {m_paged->account},
                       &count);
    return static_cast<int>(count);
}

int FaxList::FindPendingTaskIdByFile(const QString &fileName, uint32_t serverId) const
{
    std::lock_guard guard(S().lock);
    IFaxStoreBackend *store = Store();
    if (!IsPagedLoading() || !store)
        return 0;
    int taskId = 0;
    store->QueryRows(m_paged->Select() + u" WHERE ("_qs + m_paged->Pending()
                         + u") AND FILE_NAME=?2"_qs + m_paged->Order() + u';',
                     {m_paged->account, fileName},
                     [&](std::unique_ptr<CFaxRecord> r, QStringView) {
                         // As the list would hold it: the same test as on the records read.
                         if (taskId == 0 && KeepsRow(m_paged->which, *r)
                             && r->m_FileName == fileName && r->m_TaskId > 0
                             && ServerIdWord(r->m_ServerId) == serverId)
                             taskId = r->m_TaskId;
                     });
    return taskId;
}

std::vector<CFaxRecord *> FaxList::ReadAhead(const QString &condition,
                                             const std::function<bool(const CFaxRecord &)> &wanted,
                                             int limit,
                                             bool scanWhenLong,
                                             ReadAheadCursor *cursor,
                                             bool exact)
{
    std::lock_guard guard(S().lock);
    IFaxStoreBackend *store = Store();
    if (!IsPagedLoading() || !store || limit <= 0 || (cursor && cursor->end)) {
        if (cursor)
            cursor->end = true;
        return {};
    }
    QString where = u" WHERE ("_qs + m_paged->Pending() + u") AND ("_qs + condition + u')';
    QString tail = m_paged->Order();
    // A step's last row of the list (its key as a literal, its ID): the step looks at no row
    // past it. Empty key: the step reaches the list's end.
    QString stepKey;
    int64_t stepId = 0;
    if (cursor) {
        // A step walks the list's index from where the last one stopped (rows without a key
        // come last, by ID), as the pages do.
        const QString key = QString::fromLatin1(m_paged->Key());
        QString range = u" WHERE ("_qs + m_paged->Pending() + u')';
        const QString id = QString::number(cursor->id);
        if (cursor->key == u"NULL")
            range += u" AND "_qs + key + u" IS NULL AND ID<"_qs + id;
        else if (!cursor->key.isEmpty())
            range += u" AND (("_qs + key + u", ID)<("_qs + cursor->key + u", "_qs + id + u") OR "_qs
                     + key + u" IS NULL)"_qs;
        // The condition is not in the list's index, so each row it looks at is looked up in
        // the table: a step that finds few rows would otherwise go through the rest of the
        // list at once. It looks at kReadAheadStepRows rows at most, found along the index.
        store->QueryRows(m_paged->Select() + range + tail + u" LIMIT 1 OFFSET "_qs
                             + QString::number(kReadAheadStepRows - 1) + u';',
                         {m_paged->account},
                         [&](std::unique_ptr<CFaxRecord> r, QStringView rowKey) {
                             stepKey = rowKey.toString();
                             stepId = r->m_Id;
                         });
        where = range + u" AND ("_qs + condition + u')';
        const QString last = QString::number(stepId);
        if (stepKey == u"NULL")
            where += u" AND ("_qs + key + u" IS NOT NULL OR ID>="_qs + last + u')';
        else if (!stepKey.isEmpty())
            where += u" AND "_qs + key + u" IS NOT NULL AND ("_qs + key + u", ID)>=("_qs + stepKey
                     + u", "_qs + last + u')';
        tail += u" LIMIT "_qs + QString::number(limit);
        scanWhenLong = false;
    } else if (exact && limit < INT_MAX) {
        // Every row found is taken: the statement ends with the last one wanted.
        tail += u" LIMIT "_qs + QString::number(limit);
    }
    std::vector<std::unique_ptr<CFaxRecord>> found;
    int rows = 0;
    store->QueryRows(m_paged->Select() + (scanWhenLong ? m_paged->ScanHint() : QString()) + where
                         + tail + u';',
                     {m_paged->account},
                     [&](std::unique_ptr<CFaxRecord> r, QStringView key) {
                         ++rows;
                         if (cursor) {
                             cursor->key = key.toString();
                             cursor->id = r->m_Id;
                         }
                         if (int(found.size()) < limit && KeepsRow(m_paged->which, *r)
                             && (!wanted || wanted(*r)))
                             found.push_back(std::move(r));
                     });
    if (cursor && rows < limit) {
        // The step found fewer than it may take: it goes on after the last row it looked at.
        cursor->end = stepKey.isEmpty();
        cursor->key = stepKey;
        cursor->id = stepId;
    }
    std::vector<CFaxRecord *> added;
    added.reserve(found.size());
    for (std::unique_ptr<CFaxRecord> &r : found) {
        added.push_back(r.get());
        AddTail(r.release());
    }
    return added;
}

CFaxRecord *FaxList::ReadAheadByTaskId(int taskId, uint32_t serverId)
{
    return FirstReadAhead(ReadAhead(
        u"TASK_ID="_qs + QString::number(taskId),
        [&](const CFaxRecord &r) {
            return r.m_TaskId == taskId && ServerIdWord(r.m_ServerId) == serverId;
        },
        1));
}

CFaxRecord *FaxList::ReadAheadByHeader(const FAX_HEADER *header)
{
    if (!header)
        return nullptr;
    CFaxRecord h;
    h.FromHeader(header);
    return FirstReadAhead(ReadAhead(
        u"TASK_ID="_qs + QString::number(h.m_TaskId) + u" OR ID="_qs + QString::number(h.m_Id),
        [&](const CFaxRecord &r) { return HeaderNames(h, r); },
        1));
}

void FaxList::ReadAheadByIds(const std::vector<int> &ids)
{
    QStringList texts;
    for (const int id : ids) {
        if (id > 0)
            texts << QString::number(id);
    }
    if (!texts.isEmpty())
        ReadAhead(u"ID IN ("_qs + texts.join(u',') + u')', {}, int(texts.size()));
}

std::vector<CFaxRecord *> FaxList::ReadAheadByStatus(const std::vector<int> &statuses,
                                                     std::optional<uint32_t> server,
                                                     int limit)
{
    std::lock_guard guard(S().lock);
    if (!IsPagedLoading())
        return {};
    // A status the list does not keep names none of its rows: left out, every row that the
    // statement finds is one the list keeps.
    QStringList texts;
    for (const int status : statuses) {
        CFaxRecord r;
        r.m_Status = status;
        if (KeepsRow(m_paged->which, r))
            texts << QString::number(status);
    }
    if (texts.isEmpty())
        return {};
    // The statement reads TASK_ID and SERVER_ID as the records hold them, so it is the only
    // filter: with the LIMIT, a second test that disagreed would silently take fewer rows.
    QString condition = u"STATUS IN ("_qs + texts.join(u',') + u')';
    if (server) {
        condition += u" AND ("_qs + kTaskIdAboveZero + u") AND ("_qs + kServerIdWord + u")="_qs
                     + QString::number(*server);
    }
    return ReadAhead(condition, {}, limit, true, nullptr, true);
}

std::vector<CFaxRecord *> FaxList::ReadAheadByStatus(const std::vector<int> &statuses,
                                                     int limit,
                                                     ReadAheadCursor *cursor)
{
    QStringList texts;
    for (const int status : statuses)
        texts << QString::number(status);
    if (texts.isEmpty()) {
        cursor->end = true;
        return {};
    }
    return ReadAhead(u"STATUS IN ("_qs + texts.join(u',') + u')', {}, limit, false, cursor);
}

int FaxList::GetSendList(const QString &accountName)
{
    Trace(u"send list addr = 0x%x\r\n", this);
    return LoadList(IFaxStoreBackend::SendList, accountName);
}

int FaxList::GetRecvList(const QString &accountName)
{
    return LoadList(IFaxStoreBackend::RecvList, accountName);
}

int FaxList::GetRecvListOf(const QString &accountName, const std::vector<int> &ids)
{
    std::lock_guard guard(S().lock);
    m_byIdValid = false;
    m_keysValid = false;
    IFaxStoreBackend *store = Store();
    // A name holding a NUL could not stand in the ODBC way's statements.
    if (!store || accountName.contains(QChar(0)))
        return 0;
    QStringList texts;
    for (const int id : ids) {
        if (id > 0)
            texts << QString::number(id);
    }
    if (texts.isEmpty())
        return 1;
    // In the inbox's order, as its paged load reads it.
    FaxListPagedLoad shape;
    shape.which = PagedRecv;
    return store->QueryRows(shape.Select() + u" WHERE "_qs + shape.Ranges().front()
                                + u" AND ID IN ("_qs + texts.join(u',') + u')' + shape.Order()
                                + u';',
                            {accountName},
                            [this](std::unique_ptr<CFaxRecord> record, QStringView) {
                                m_records.push_back(std::move(record));
                            })
               ? 1
               : 0;
}

int FaxList::GetDeletedList(const QString &accountName)
{
    return LoadList(IFaxStoreBackend::DeletedList, accountName);
}

int FaxList::AddSendFax(CFaxRecord *record)
{
    Trace(u"AddSendFax list class addr = 0x%x\r\n", this);
    return AddRecord(record, true);
}

int FaxList::AddFax(CFaxRecord *record)
{
    Trace(u"AddFax list class addr = 0x%x\r\n", this);
    return AddRecord(record, false);
}

int FaxList::AddReceivedFax(CFaxRecord *record)
{
    if (!record)
        return 0;
    if (record->m_Id <= 0)
        return AddFax(record);
    if (FindById(record->m_Id))
        return 0;
    AddTail(record);
    return 1;
}

int FaxList::AddRecord(CFaxRecord *record, bool outgoing)
{
    if (!record)
        return 0;
    std::lock_guard guard(S().lock);
    IFaxStoreBackend *store = Store();
    int id = 0;
    if (!store || !store->InsertRow(*record, outgoing, &id))
        return 0;
    record->m_Id = id;
    NoteBatchWrite(InsertAgain(*record, outgoing));
    AddTail(record);
    return 1;
}

FaxList::WriteBatch::WriteBatch()
{
    S().lock.lock();
    if (S().batchDepth++ > 0)
        return;
    IFaxStoreBackend *store = Store();
    S().batchOpen = store && store->Begin();
}

FaxList::WriteBatch::~WriteBatch()
{
    if (--S().batchDepth == 0 && S().batchOpen) {
        S().batchOpen = false;
        const auto writes = std::move(S().batchWrites);
        S().batchWrites.clear();
        IFaxStoreBackend *store = Store();
        QString failure;
        bool stored = store && store->Commit(&failure);
        // The commit rolled every write of the batch back, but the lists show them: the same
        // writes are made again from the start (a busy reader may have gone, a full disk been
        // freed), a bounded number of times, so that the lists and the file agree.
        int replays = 0;
        while (!stored && store && replays < kBatchReplays) {
            ++replays;
            WriteLog(nullptr,
                     u"FaxList write batch not stored: %s; its %d changes written again (%d)\r\n",
                     failure,
                     int(writes.size()),
                     replays);
            if (!store->Begin()) {
                failure = QStringLiteral("no transaction began");
                continue;
            }
            bool made = true;
            for (size_t i = 0; made && i < writes.size(); ++i)
                made = writes[i](*store);
            if (!made) {
                failure = QStringLiteral("a change could not be made again");
                store->Rollback();
                continue;
            }
            stored = store->Commit(&failure);
        }
        if (!stored)
            WriteLog(nullptr,
                     u"FaxList write batch lost: %s; the lists differ from the file until they "
                     u"are loaded again\r\n",
                     failure);
        else if (replays > 0)
            WriteLog(nullptr, u"FaxList write batch stored when written again\r\n");
    }
    S().lock.unlock();
}

int FaxList::AddFaxes(const std::vector<CFaxRecord *> &records)
{
    Trace(u"AddFaxes list class addr = 0x%x\r\n", this);
    if (records.empty())
        return 1;
    // Each record is taken over once: a missing or repeated one refuses the whole batch.
    std::vector<const CFaxRecord *> seen(records.begin(), records.end());
    std::sort(seen.begin(), seen.end(), std::less<>());
    if (std::find(seen.begin(), seen.end(), nullptr) != seen.end()
        || std::adjacent_find(seen.begin(), seen.end()) != seen.end())
        return 0;
    std::lock_guard guard(S().lock);
    IFaxStoreBackend *store = Store();
    if (!store)
        return 0;
    // One transaction: a single sync to disk for the whole batch instead of one per row. Only
    // after its commit has returned are the records reported stored (and taken over);
    // anything short of that rolls every row of the batch back.
    // Within a write batch, a savepoint of its transaction.
    const bool nested = S().batchOpen;
    if (!(nested ? store->Exec("SAVEPOINT add_faxes") : store->Begin()))
        return 0;
    bool ok = true;
    std::vector<int> ids(records.size(), 0);
    for (size_t i = 0; ok && i < records.size(); ++i)
        ok = store->InsertRow(*records[i], false, &ids[i]);
    if (nested) {
        if (!ok)
            store->Exec("ROLLBACK TO add_faxes");
        ok = store->Exec("RELEASE add_faxes") && ok;
    } else if (ok) {
        QString failure;
        ok = store->Commit(&failure);
        if (!ok)
            WriteLog(nullptr, u"AddFaxes failed: %s\r\n", failure);
    } else {
        store->Rollback();
    }
    if (!ok)
        return 0;
    for (size_t i = 0; i < records.size(); ++i) {
        records[i]->m_Id = ids[i];
        if (nested)
            NoteBatchWrite(InsertAgain(*records[i], false));
        AddTail(records[i]);
    }
    return 1;
}

int FaxList::UpdateFax(CFaxRecord *r)
{
    Trace(u"UpdateFax list class addr = 0x%x\r\n", this);
    if (!r)
        return 0;
    std::lock_guard guard(S().lock);
    IFaxStoreBackend *store = Store();
    if (!store || !store->UpdateRow(*r))
        return 0;
    NoteBatchWrite([row = CFaxRecord(*r)](IFaxStoreBackend &again) { return again.UpdateRow(row); });
    return 1;
}

int FaxList::ChangeRow(CFaxRecord *r, int change)
{
    if (!r)
        return 0;
    std::lock_guard guard(S().lock);
    IFaxStoreBackend *store = Store();
    const auto rowChange = IFaxStoreBackend::RowChange(change);
    if (!store || !store->ChangeRow(rowChange, r->m_Id))
        return 0;
    NoteBatchWrite([rowChange, id = r->m_Id](IFaxStoreBackend &again) {
        return again.ChangeRow(rowChange, id);
    });
    Remove(r);
    return 1;
}

int FaxList::DeleteFax(CFaxRecord *record, int clear)
{
    return ChangeRow(record, clear ? IFaxStoreBackend::Erase : IFaxStoreBackend::MarkDeleted);
}

int FaxList::UndeleteFax(CFaxRecord *record)
{
    return ChangeRow(record, IFaxStoreBackend::Undelete);
}

int FaxList::GetMaxTaskId(uint32_t serverId, const QString &accountName, int *taskId)
{
    std::lock_guard guard(S().lock);
    IFaxStoreBackend *store = Store();
    int value = 0;
    if (!store || !store->GetMaxTaskId(serverId, accountName, &value))
        return 0;
    if (taskId)
        *taskId = value;
    return 1;
}

int FaxList::GetFileUsingList(const QString &fileName)
{
    std::lock_guard guard(S().lock);
    IFaxStoreBackend *store = Store();
    return store && store->IsFileUsed(fileName) ? 1 : 0;
}

void FaxList::IndexKeys() const
{
    if (m_keysValid)
        return;
    m_byFileName.clear();
    m_byTaskId.clear();
    m_byIdAt.clear();
    m_untasked.clear();
    m_byFileName.reserve(m_records.size());
    m_byTaskId.reserve(m_records.size());
    m_byIdAt.reserve(m_records.size());
    for (int i = 0; i < int(m_records.size()); ++i) {
        const CFaxRecord &r = *m_records[size_t(i)];
        m_byFileName.emplace_back(size_t(qHash(r.m_FileName)), i);
        if (r.m_TaskId != 0)
            m_byTaskId.emplace_back(size_t(uint32_t(r.m_TaskId)), i);
        else
            m_untasked.push_back(i);
        m_byIdAt.emplace_back(size_t(uint32_t(r.m_Id)), i);
    }
    for (KeyIndex *index : {&m_byFileName, &m_byTaskId, &m_byIdAt})
        std::sort(index->begin(), index->end());
    m_keysValid = true;
}

std::pair<FaxList::KeyIndex::const_iterator, FaxList::KeyIndex::const_iterator> FaxList::Positions(
    const KeyIndex &index, size_t key)
{
    const auto from
        = std::lower_bound(index.begin(), index.end(), std::pair<size_t, int>(key, INT_MIN));
    auto to = from;
    while (to != index.end() && to->first == key)
        ++to;
    return {from, to};
}

CFaxRecord *FaxList::FindByHeader(const FAX_HEADER *header) const
{
    if (!header)
        return nullptr;
    CFaxRecord h;
    h.FromHeader(header);
    auto named = [&](const CFaxRecord &r) { return HeaderNames(h, r); };
    IndexKeys();
    // The first of the records the indexes offer: those are checked as they are now.
    int first = -1;
    auto consider = [&](const KeyIndex &index, int key) {
        const auto [from, to] = Positions(index, size_t(uint32_t(key)));
        for (auto it = from; it != to; ++it) {
            const int i = it->second;
            if (first >= 0 && i >= first)
                break;
            if (named(*m_records[size_t(i)]))
                first = i;
        }
    };
    if (h.m_TaskId != 0)
        consider(m_byTaskId, h.m_TaskId);
    consider(m_byIdAt, h.m_Id);
    if (first >= 0)
        return m_records[size_t(first)].get();
    if (h.m_TaskId == 0)
        return nullptr;
    // A record is given its task ID once: one that had none when the indexes were built may
    // have it now. Found so, the indexes are built again at the next look.
    for (int i : m_untasked) {
        if (named(*m_records[size_t(i)])) {
            m_keysValid = false;
            return m_records[size_t(i)].get();
        }
    }
    return nullptr;
}

int FaxList::FindTaskIdByFileName(const QString &fileName, uint32_t serverId) const
{
    IndexKeys();
    // File names never change while a record is listed; the other fields are read as they are.
    const auto [from, to] = Positions(m_byFileName, size_t(qHash(fileName)));
    for (auto it = from; it != to; ++it) {
        const CFaxRecord &r = *m_records[size_t(it->second)];
        if (r.m_FileName == fileName && r.m_TaskId > 0 && ServerIdWord(r.m_ServerId) == serverId)
            return r.m_TaskId;
    }
    return 0;
}

CFaxRecord *FaxList::FindById(int id) const
{
    if (id == 0)
        return nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_byIdValid) {
            m_byId.clear();
            m_byId.reserve(m_records.size());
            // The first record of an ID wins, as a search from the front would find it.
            for (const auto &r : m_records)
                m_byId.emplace(r->m_Id, r.get());
            m_byIdValid = true;
        }
        const auto it = m_byId.find(id);
        if (it == m_byId.end())
            return nullptr;
        if (it->second->m_Id == id)
            return it->second;
        // A record's ID changed while it was listed: index the list again.
        m_byIdValid = false;
        m_keysValid = false;
    }
    return nullptr;
}

CFaxRecord *FaxList::FindByTaskId(int taskId, uint32_t serverId) const
{
    for (const auto &r : m_records)
        if (r->m_TaskId == taskId && ServerIdWord(r->m_ServerId) == serverId)
            return r.get();
    return nullptr;
}
