#include "client/store/SqliteFaxStore.h"

#include "client/store/FaxColumns.h"
#include "common/ADOCommand.h"
#include "common/ADODatabase.h"
#include "common/ADOParameter.h"
#include "common/ADORecordset.h"
#include "common/LogFile.h"
#include "platform/db/AdoConnection.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace FC = FaxColumns;

namespace {

// Whether the connection writes through the write-ahead log (a file that another program
// reads while it opens cannot switch to it, and keeps its rollback journal).
bool InWalMode(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        wal = sqlite3_stricmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "wal")
              == 0;
    sqlite3_finalize(st);
    return wal;
}

// One number from a pragma, or 0.
sqlite3_int64 PragmaValue(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_int64 value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

// A commit that makes the log file longer waits for the file system to record the new length
// as well as for the data: about twice a sync that only overwrites. The log is written from
// its start again after each checkpoint, so once it has been as long as a checkpoint lets it
// grow, every commit overwrites; it is made that long at once here, with zeros, which the
// database never takes for a frame (a frame is read only after a header with its checksums).
// Only the part past the log's end is written, while no other connection can write to it.
//
// SQLite deletes the log when its last connection closes, and the room with it; this
// connection keeps the file instead (SQLITE_FCNTL_PERSIST_WAL), at its length, so the room is
// made once and a later open finds it there without writing or syncing anything. A program
// that does not keep the file (an older client) opens and uses it all the same, and deletes it
// when it is the last to close: the next open makes the room again.
void ReserveLog(sqlite3 *db)
{
    int keep = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    const char *wal = sqlite3_filename_wal(sqlite3_db_filename(db, "main"));
    const sqlite3_int64 pageSize = PragmaValue(db, "PRAGMA page_size");
    const sqlite3_int64 frames = PragmaValue(db, "PRAGMA wal_autocheckpoint");
    if (!wal || pageSize <= 0 || frames <= 0 || !InWalMode(db))
        return;
    constexpr sqlite3_int64 kWalHeader = 32, kFrameHeader = 24;
    const sqlite3_int64 reserve = kWalHeader + frames * (kFrameHeader + pageSize);
    // SQLite never shortens the log here (no journal size limit is set): one that has the
    // room keeps it.
    struct stat kept = {};
    if (::stat(wal, &kept) == 0 && kept.st_size >= reserve)
        return;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    const int fd = ::open(wal, O_WRONLY | O_CLOEXEC);
    struct stat st = {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size < reserve) {
        const std::vector<char> zeros(1 << 16, 0);
        bool ok = true;
        for (off_t at = st.st_size; ok && at < reserve;) {
            const auto size
                = static_cast<size_t>(std::min<sqlite3_int64>(zeros.size(), reserve - at));
            const ssize_t written = ::pwrite(fd, zeros.data(), size, at);
            ok = written > 0;
            at += written;
        }
        if (!ok || ::fdatasync(fd) != 0)
            WriteLog(nullptr, u"FaxList::Connect log room: %d\r\n", errno);
    }
    if (fd >= 0)
        ::close(fd);
    // Never left open: the store's writes would all go into it, and none be committed.
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Parameters of one stored-query call, kept alive until the command has run.
class Params
{
public:
    explicit Params(CADOCommand &command)
        : m_command(command)
    {}
    void Text(const char16_t *name, const QString &value) { Add(adBSTR, name)->SetValue(value); }
    void UInt(const char16_t *name, int value) { Add(adUnsignedInt, name)->SetValue(value); }
    void Double(const char16_t *name, double value) { Add(adDouble, name)->SetValue(value); }
    void Bool(const char16_t *name, int value) { Add(adBoolean, name)->SetValue(value ? 1 : 0); }
    CADOParameter *Add(int type, const QString &name)
    {
        m_params.emplace_back(type, 1, adParamInput, name);
        m_command.AddParameter(&m_params.back());
        return &m_params.back();
    }

private:
    CADOParameter *Add(int type, const char16_t *name)
    {
        return Add(type, QString::fromUtf16(name));
    }
    CADOCommand &m_command;
    std::deque<CADOParameter> m_params;
};

// The column's value as a stored-query parameter.
void AddAdoValue(Params &p, size_t column, const CFaxRecord &r)
{
    const FC::Column &c = FC::kColumns[column];
    const QString &name = FC::ParameterName(column);
    switch (c.kind) {
    case FC::Kind::Int:
        p.Add(adInteger, name)->SetValue(r.*c.number);
        break;
    case FC::Kind::UInt:
        p.Add(adUnsignedInt, name)->SetValue(r.*c.number);
        break;
    case FC::Kind::Double:
        p.Add(adDouble, name)->SetValue(r.*c.real);
        break;
    case FC::Kind::Text:
        p.Add(adBSTR, name)->SetValue(r.*c.text);
        break;
    case FC::Kind::Date:
        p.Add(adDate, name)->SetValue(r.*c.date);
        break;
    case FC::Kind::Bool:
        p.Add(adBoolean, name)->SetValue(r.*c.number ? 1 : 0);
        break;
    }
}

// Where each column stands in the rows of one statement: looked up once, not per field.
using AdoIndexes = std::array<int, FC::kColumnCount>;
AdoIndexes AdoColumnIndexes(const CADORecordset &rs)
{
    AdoIndexes at{};
    for (size_t i = 0; i < FC::kColumnCount; ++i)
        at[i] = rs.GetFieldIndex(FC::Name(i));
    return at;
}

// One row with the recordset's typed readers. A field that is missing or cannot be read
// leaves the record's value as it was.
void ReadAdoFields(CADORecordset &rs, const AdoIndexes &at, CFaxRecord *r)
{
    for (size_t i = 0; i < FC::kColumnCount; ++i) {
        const FC::Column &c = FC::kColumns[i];
        switch (c.kind) {
        case FC::Kind::Int:
        case FC::Kind::UInt:
            rs.GetFieldValue(at[i], r->*c.number);
            break;
        case FC::Kind::Bool:
            // Yes/no columns read as -1 here and as 1 through ODBC: keep one form.
            rs.GetFieldValue(at[i], r->*c.number);
            r->*c.number = r->*c.number ? 1 : 0;
            break;
        case FC::Kind::Double:
            rs.GetFieldValue(at[i], r->*c.real);
            break;
        case FC::Kind::Text:
            rs.GetFieldValue(at[i], r->*c.text);
            break;
        case FC::Kind::Date:
            rs.GetFieldValue(at[i], r->*c.date);
            break;
        }
    }
    r->m_Working = 0;
}

// ---- the statements of a paged load, straight from SQLite ----
//
// A page is read field by field: the general recordset path would make a variant of every
// field. The values come out as that path gives them (ReadAdoFields over CADORecordset); the
// fax-list tests load the same rows both ways and compare.

// The C runtime's _gcvt with 20 digits, as a real number reads into a text column.
QString RealText(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", 20, value);
    QString text = QString::fromLatin1(buf);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// The rows of one statement repeat many texts (the account stands in every row, most
// remarks and failure texts are empty): a text equal to the last one of its column shares
// that string instead of taking memory of its own.
struct LastText
{
    std::string bytes;
    QString text;
};
using LastTexts = std::array<LastText, FC::kColumnCount>;

// One row of "SELECT <every column in table order>" into a fresh record. A value the
// recordset path refuses (text in a number or date column) leaves the record's default.
void ReadSqliteFields(sqlite3_stmt *st, LastTexts &last, CFaxRecord *r)
{
    for (size_t i = 0; i < FC::kColumnCount; ++i) {
        const FC::Column &c = FC::kColumns[i];
        const int at = static_cast<int>(i);
        const int type = sqlite3_column_type(st, at);
        switch (c.kind) {
        case FC::Kind::Int:
        case FC::Kind::UInt:
            if (type == SQLITE_INTEGER) {
                // The 32-bit value; wider integers keep their low 32 bits.
                r->*c.number = static_cast<int>(static_cast<uint32_t>(sqlite3_column_int64(st, at)));
            } else if (type == SQLITE_FLOAT) {
                const double d = sqlite3_column_double(st, at);
                if (std::isfinite(d) && std::fabs(d) < 2147483648.0)
                    r->*c.number = static_cast<int>(d);
            } else if (type == SQLITE_NULL) {
                r->*c.number = 0;
            }
            break;
        case FC::Kind::Bool:
            if (type == SQLITE_TEXT) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, at));
                r->*c.number = QString::fromUtf8(text, sqlite3_column_bytes(st, at))
                                   .compare(u"true", Qt::CaseInsensitive)
                               == 0;
            } else {
                r->*c.number = type != SQLITE_NULL && sqlite3_column_int64(st, at) != 0;
            }
            break;
        case FC::Kind::Double:
            if (type == SQLITE_FLOAT)
                r->*c.real = sqlite3_column_double(st, at);
            else if (type == SQLITE_INTEGER)
                r->*c.real = static_cast<double>(sqlite3_column_int64(st, at));
            else if (type == SQLITE_NULL)
                r->*c.real = 0;
            break;
        case FC::Kind::Text:
            if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(st, at));
                const auto size = static_cast<size_t>(sqlite3_column_bytes(st, at));
                LastText &l = last[i];
                if (l.bytes.size() != size || (size > 0 && std::memcmp(l.bytes.data(), bytes, size))
                    || l.text.isNull()) {
                    l.bytes.assign(bytes ? bytes : "", size);
                    l.text = QString::fromUtf8(bytes, static_cast<qsizetype>(size));
                }
                r->*c.text = l.text;
            } else if (type == SQLITE_INTEGER) {
                r->*c.text = QString::number(sqlite3_column_int64(st, at));
            } else if (type == SQLITE_FLOAT) {
                r->*c.text = RealText(sqlite3_column_double(st, at));
            } else {
                (r->*c.text).clear();
            }
            break;
        case FC::Kind::Date:
            if (type == SQLITE_NULL) {
                (r->*c.date).SetStatus(COleDateTime::null);
            } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                // A stored date is short ASCII: parsed without building a string first.
                const auto *bytes = sqlite3_column_text(st, at);
                const int size = sqlite3_column_bytes(st, at);
                if (size <= 0 || size > 32)
                    break;
                char16_t units[32];
                bool ascii = true;
                for (int k = 0; k < size; ++k) {
                    ascii = ascii && bytes[k] < 0x80;
                    units[k] = bytes[k];
                }
                COleDateTime d;
                if (ascii && d.ParseDateTime(QStringView(units, size)))
                    r->*c.date = d;
            }
            break;
        }
    }
    r->m_Working = 0;
}

// One page statement, prepared for this call alone (each page's statement differs in its
// key), its texts bound; finalised when done.
class SqlitePageStatement
{
public:
    SqlitePageStatement(sqlite3 *db, const QString &sql, const QStringList &texts)
    {
        if (!db)
            return;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_st, nullptr) != SQLITE_OK
            || !m_st) {
            Fail(db);
            return;
        }
        for (int i = 0; i < texts.size(); ++i) {
            const QByteArray text = texts[i].toUtf8();
            sqlite3_bind_text(m_st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    ~SqlitePageStatement() { sqlite3_finalize(m_st); }
    SqlitePageStatement(const SqlitePageStatement &) = delete;
    SqlitePageStatement &operator=(const SqlitePageStatement &) = delete;
    sqlite3_stmt *get() const { return m_st; }
    // The next row: true for a row, false at the end or an error (logged).
    bool Step()
    {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            Fail(sqlite3_db_handle(m_st));
        return false;
    }
    bool Failed() const { return m_failed; }

private:
    void Fail(sqlite3 *db)
    {
        m_failed = true;
        WriteLog(nullptr, u"Fax list page failed: %s\r\n", QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_stmt *m_st = nullptr;
    bool m_failed = false;
};

} // namespace

CSqliteFaxStore::CSqliteFaxStore()
    : m_db(std::make_unique<CADODatabase>())
{
    // Every call on the connection runs under the store's lock: SQLite's own lock on each
    // call would only repeat it.
    m_db->GetActiveConnection()->SetSerialisedByOwner(true);
}

CSqliteFaxStore::~CSqliteFaxStore()
{
    Close();
}

// Every received fax is committed on its own before the server hears that it arrived, so a
// commit must cost little: with the write-ahead log it is one append and one sync, where the
// rollback journal takes three syncs and a file created and deleted. Each commit is still on
// disk when it returns (synchronous FULL). A file that cannot switch keeps its journal.
//
// The file is read through a memory map: a count or a page of a list of 100,000 faxes looks up
// rows all over the file, and through read() each lookup of a page that has left SQLite's small
// cache cost a system call and a copy (the unread count at start-up alone took some 200 ms).
bool CSqliteFaxStore::Open(const QString &connectionString)
{
    if (!m_db->Open(connectionString))
        return false;
    AdoError error;
    const auto connection = m_db->GetActiveConnection();
    if (!connection->Exec("PRAGMA journal_mode=WAL", error)
        || !connection->Exec("PRAGMA synchronous=FULL", error))
        WriteLog(nullptr, u"FaxList::Connect journal: %s\r\n", error.description);
    if (!connection->Exec("PRAGMA mmap_size=1073741824", error))
        WriteLog(nullptr, u"FaxList::Connect map: %s\r\n", error.description);
    ReserveLog(connection->Handle());
    if (!connection->Exec(kSentByDateIndex, error))
        WriteLog(nullptr, u"FaxList::Connect index: %s\r\n", error.description);
    return true;
}

QString CSqliteFaxStore::LastError() const
{
    return m_db->GetLastErrorString();
}

QString CSqliteFaxStore::ErrorDescription() const
{
    return m_db->GetErrorDescription();
}

bool CSqliteFaxStore::IsOpen() const
{
    return m_db->IsOpen();
}

void CSqliteFaxStore::Close()
{
    m_db->Close();
}

bool CSqliteFaxStore::LoadList(ListQuery which, const QString &account, const TakeRecord &take)
{
    static const char16_t *const queries[] = {u"GET_SEND_LIST", u"GET_RECV_LIST", u"GET_DELT_LIST"};
    static const char16_t *const names[] = {u"[@SENDER]", u"[@RECEIVER]", u"[@UserName]"};
    CADOCommand command(m_db.get(), QString::fromUtf16(queries[which]));
    Params params(command);
    params.Text(names[which], account);
    params.Bool(u"[@IS_DEL]", which == DeletedList);
    CADORecordset rs(m_db.get());
    if (!rs.Execute(&command) || rs.IsEof())
        return false;
    const AdoIndexes at = AdoColumnIndexes(rs);
    do {
        auto record = std::make_unique<CFaxRecord>();
        ReadAdoFields(rs, at, record.get());
        take(std::move(record));
    } while (rs.MoveNext());
    return true;
}

bool CSqliteFaxStore::InsertRow(const CFaxRecord &r, bool outgoing, int *id)
{
    const uint8_t use = outgoing ? FC::SendInsert : FC::RecvInsert;
    CADOCommand command(m_db.get(), outgoing ? u"ADD_SEND_FAX"_qs : u"ADD_RECV_FAX"_qs);
    Params p(command);
    for (size_t i = 0; i < FC::kColumnCount; ++i)
        if (FC::kColumns[i].use & use)
            AddAdoValue(p, i, r);
    if (!command.Execute())
        return false;
    CADOCommand maxId(m_db.get(), u"GET_MAX_ID"_qs);
    CADORecordset rs(m_db.get());
    long value = 0;
    if (!rs.Execute(&maxId) || rs.IsEof() || !rs.GetFieldValue(u"@ID"_qs, value))
        return false;
    *id = static_cast<int>(value);
    return true;
}

bool CSqliteFaxStore::UpdateRow(const CFaxRecord &r)
{
    CADOCommand command(m_db.get(), u"UPDATE_FAX"_qs);
    Params p(command);
    for (size_t i = 0; i < FC::kColumnCount; ++i)
        if (FC::kColumns[i].use & FC::Update)
            AddAdoValue(p, i, r);
    AddAdoValue(p, 0, r); // the row: "[@ID]"
    return command.Execute();
}

bool CSqliteFaxStore::ChangeRow(RowChange change, int id)
{
    static const char16_t *const queries[]
        = {u"DELETE_FAX_BY_ID", u"CLEAR_FAX_BY_ID", u"UNDELETE_FAX_BY_ID"};
    CADOCommand command(m_db.get(), QString::fromUtf16(queries[change]));
    Params p(command);
    p.UInt(u"[@ID]", id);
    return command.Execute();
}

bool CSqliteFaxStore::GetMaxTaskId(uint32_t serverId, const QString &account, int *taskId)
{
    CADOCommand command(m_db.get(), u"GET_MAX_TASK_ID"_qs);
    Params p(command);
    p.Text(u"[@UserName]", account);
    p.Double(u"[@SERVER_ID]", static_cast<double>(serverId));
    CADORecordset rs(m_db.get());
    long value = 0;
    if (!rs.Execute(&command) || rs.IsEof() || !rs.GetFieldValue(u"@TASK_ID"_qs, value))
        return false;
    *taskId = static_cast<int>(value);
    return true;
}

bool CSqliteFaxStore::IsFileUsed(const QString &fileName)
{
    CADOCommand command(m_db.get(), u"GET_FILE_USING_LIST"_qs);
    Params p(command);
    p.Text(u"[@FILE_NAME]", fileName);
    CADORecordset rs(m_db.get());
    return rs.Execute(&command) && !rs.IsEof();
}

bool CSqliteFaxStore::Begin()
{
    return Exec("BEGIN IMMEDIATE");
}

bool CSqliteFaxStore::Commit(QString *failure)
{
    if (Exec("COMMIT", failure))
        return true;
    Rollback();
    return false;
}

void CSqliteFaxStore::Rollback()
{
    Exec("ROLLBACK");
}

bool CSqliteFaxStore::Exec(const char *sql, QString *failure)
{
    AdoError error;
    const bool ok = m_db->GetActiveConnection()->Exec(sql, error);
    if (!ok && failure)
        *failure = error.description;
    return ok;
}

bool CSqliteFaxStore::QueryNumber(const QString &sql, const QStringList &texts, int64_t *value)
{
    SqlitePageStatement st(m_db->GetActiveConnection()->Handle(), sql, texts);
    if (!st.get())
        return false;
    *value = st.Step() ? sqlite3_column_int64(st.get(), 0) : 0;
    return !st.Failed();
}

bool CSqliteFaxStore::QueryRows(const QString &sql,
                                const QStringList &texts,
                                const TakePageRow &take)
{
    SqlitePageStatement st(m_db->GetActiveConnection()->Handle(), sql, texts);
    if (!st.get())
        return false;
    const int keyColumn = sqlite3_column_count(st.get()) - 1;
    LastTexts last;
    while (st.Step()) {
        auto record = std::make_unique<CFaxRecord>();
        ReadSqliteFields(st.get(), last, record.get());
        const auto *key = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), keyColumn));
        take(std::move(record), QString::fromUtf8(key, sqlite3_column_bytes(st.get(), keyColumn)));
    }
    return !st.Failed();
}
