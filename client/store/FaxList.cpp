#include "client/store/FaxList.h"

#include "client/core/ClientContext.h"
#include "common/ADOCommand.h"
#include "common/ADODatabase.h"
#include "common/ADOParameter.h"
#include "common/ADORecordset.h"
#include "common/LogFile.h"
#include "platform/base/DebugTrace.h"
#include "platform/db/AdoConnection.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/text/WFormat.h"

#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>

namespace {

// Process-wide state of all lists.
struct Shared
{
    std::recursive_mutex lock;
    std::unique_ptr<CADODatabase> ado;
    std::unique_ptr<CDatabase> odbc;
    std::atomic<int> instances{0};
    QString kind;
    bool odbcSwitch = false;
    // Write batches under way on the thread that holds the lock, and whether their
    // transaction began.
    int batchDepth = 0;
    bool batchOpen = false;
};

Shared &S()
{
    static Shared *shared = new Shared; // never destroyed: lists may outlive static teardown
    return *shared;
}

bool AdoOpen()
{
    return S().ado && S().ado->IsOpen();
}

bool OdbcOpen()
{
    return S().odbc && S().odbc->IsOpen();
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
void ReserveLog(sqlite3 *db)
{
    const char *wal = sqlite3_filename_wal(sqlite3_db_filename(db, "main"));
    const sqlite3_int64 pageSize = PragmaValue(db, "PRAGMA page_size");
    const sqlite3_int64 frames = PragmaValue(db, "PRAGMA wal_autocheckpoint");
    if (!wal || pageSize <= 0 || frames <= 0
        || sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    constexpr sqlite3_int64 kWalHeader = 32, kFrameHeader = 24;
    const sqlite3_int64 reserve = kWalHeader + frames * (kFrameHeader + pageSize);
    const int fd = ::open(wal, O_WRONLY | O_CLOEXEC);
    struct stat st = {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size < reserve) {
        const std::vector<char> zeros(1 << 16, 0);
        bool ok = true;
        for (off_t at = st.st_size; ok && at < reserve;) {
            const auto size = static_cast<size_t>(std::min<sqlite3_int64>(zeros.size(), reserve - at));
            const ssize_t written = ::pwrite(fd, zeros.data(), size, at);
            ok = written > 0;
            at += written;
        }
        if (!ok || ::fdatasync(fd) != 0)
            WriteLog(nullptr, u"FaxList::Connect log room: %d\r\n", errno);
    }
    if (fd >= 0)
        ::close(fd);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Every received fax is committed on its own before the server hears that it arrived, so a
// commit must cost little: with the write-ahead log it is one append and one sync, where the
// rollback journal takes three syncs and a file created and deleted. Each commit is still on
// disk when it returns (synchronous FULL). A file that cannot switch keeps its journal.
//
// The file is read through a memory map: a count or a page of a list of 100,000 faxes looks up
// rows all over the file, and through read() each lookup of a page that has left SQLite's small
// cache cost a system call and a copy (the unread count at start-up alone took some 200 ms).
void SetUpConnection()
{
    AdoError error;
    const auto connection = S().ado->GetActiveConnection();
    if (!connection->Exec("PRAGMA journal_mode=WAL", error)
        || !connection->Exec("PRAGMA synchronous=FULL", error))
        WriteLog(nullptr, u"FaxList::Connect journal: %s\r\n", error.description);
    if (!connection->Exec("PRAGMA mmap_size=1073741824", error))
        WriteLog(nullptr, u"FaxList::Connect map: %s\r\n", error.description);
    ReserveLog(connection->Handle());
}

// An entry mark with the list's address, for developers (see DebugTrace).
void Trace(const char16_t *format, const void *list)
{
    DebugTrace(wformat(format, static_cast<unsigned>(reinterpret_cast<uintptr_t>(list)))
                   .toUtf8()
                   .constData());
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

// ODBC-form values: the same types as the columns; a date that is not valid is written as the
// zero date, as the Access driver stores the text "00:00:00".
Variant OdbcDate(const COleDateTime &date)
{
    return Variant::Date(date.GetStatus() == COleDateTime::valid ? date : COleDateTime());
}

COleDateTime DateOf(const CDBVariant &v)
{
    if (v.m_dwType != DBVT_DATE)
        return COleDateTime::Null();
    return COleDateTime(v.m_date.year,
                        v.m_date.month,
                        v.m_date.day,
                        v.m_date.hour,
                        v.m_date.minute,
                        v.m_date.second);
}

const QString kSendListSql
    = u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.SENDER)=?) AND ((FAXLIST.IS_DEL)=false)) ORDER BY FAXLIST.TASK_ID DESC;"_qs;
const QString kRecvListSql
    = u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.RECEIVER)=?) AND ((FAXLIST.IS_DEL)=false)) ORDER BY FAXLIST.DATE_TIME DESC;"_qs;
const QString kDeletedListSql
    = u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.SENDER)=?) AND ((FAXLIST.IS_DEL)=true)) OR (((FAXLIST.IS_DEL)=true) AND ((FAXLIST.RECEIVER)=?)) ORDER BY FAXLIST.DATE_TIME DESC;"_qs;
// The row this connection inserted last, taken under the store lock right after the insert.
const QString kLastIdSql = u"SELECT last_insert_rowid() AS [@ID];"_qs;

// The columns of FAXLIST, in the table's order, and which statement writes each. Every read,
// insert and update of a row is built from this one table, for both ways to the file.
enum class Kind : uint8_t {
    Int,    // integer
    UInt,   // long integer sent as unsigned (the identifiers)
    Double, // SERVER_ID
    Text,
    Date,
    Bool, // yes/no: 0 or 1 in the record
};
enum Use : uint8_t {
    SendInsert = 1, // a new outgoing fax (ADD_SEND_FAX)
    RecvInsert = 2, // a received fax (ADD_RECV_FAX)
    Update = 4,     // UPDATE_FAX; the row is chosen by ID
};

struct Column
{
    const char16_t *name;
    Kind kind;
    uint8_t use;
    int CFaxRecord::*number = nullptr; // Int, UInt, Bool
    double CFaxRecord::*real = nullptr;
    QString CFaxRecord::*text = nullptr;
    COleDateTime CFaxRecord::*date = nullptr;
};

constexpr Column Num(const char16_t *name, int CFaxRecord::*m, uint8_t use, Kind kind = Kind::Int)
{
    return {name, kind, use, m, nullptr, nullptr, nullptr};
}
constexpr Column Real(const char16_t *name, double CFaxRecord::*m, uint8_t use)
{
    return {name, Kind::Double, use, nullptr, m, nullptr, nullptr};
}
constexpr Column Txt(const char16_t *name, QString CFaxRecord::*m, uint8_t use)
{
    return {name, Kind::Text, use, nullptr, nullptr, m, nullptr};
}
constexpr Column Day(const char16_t *name, COleDateTime CFaxRecord::*m, uint8_t use)
{
    return {name, Kind::Date, use, nullptr, nullptr, nullptr, m};
}

constexpr uint8_t Snd = SendInsert, Rcv = RecvInsert, Upd = Update;
constexpr Column kColumns[] = {
    Num(u"ID", &CFaxRecord::m_Id, 0, Kind::UInt),
    Num(u"TASK_ID", &CFaxRecord::m_TaskId, Rcv | Upd, Kind::UInt),
    Real(u"SERVER_ID", &CFaxRecord::m_ServerId, Rcv | Upd),
    Num(u"STATUS", &CFaxRecord::m_Status, Snd | Rcv | Upd),
    Num(u"PRIORITY", &CFaxRecord::m_Priority, Snd | Rcv | Upd),
    Txt(u"CID", &CFaxRecord::m_Cid, Rcv | Upd),
    Txt(u"PHONE", &CFaxRecord::m_Phone, Snd | Rcv | Upd),
    Num(u"PAGE_TOTAL", &CFaxRecord::m_PageTotal, Snd | Rcv | Upd),
    Num(u"PAGE_SENDED", &CFaxRecord::m_PageSended, Rcv | Upd),
    Num(u"DIAL_TOTAL", &CFaxRecord::m_DialTotal, Snd | Rcv | Upd),
    Num(u"DIAL_ALREADY", &CFaxRecord::m_DialAlready, Rcv | Upd),
    Day(u"DATE_TIME", &CFaxRecord::m_DateTime, Snd | Rcv | Upd),
    Day(u"DATE_TIME_PLAN", &CFaxRecord::m_DateTimePlan, Snd | Rcv | Upd),
    Txt(u"REMARK", &CFaxRecord::m_Remark, Snd | Rcv | Upd),
    Txt(u"ISSUE", &CFaxRecord::m_Issue, Rcv | Upd),
    Txt(u"FILE_NAME", &CFaxRecord::m_FileName, Snd | Rcv | Upd),
    Txt(u"RECEIVER", &CFaxRecord::m_Receiver, Snd | Rcv | Upd),
    Txt(u"SENDER", &CFaxRecord::m_Sender, Snd | Rcv | Upd),
    Txt(u"REVIEWER", &CFaxRecord::m_Reviewer, Snd | Rcv | Upd),
    Num(u"IS_DEL", &CFaxRecord::m_IsDel, Rcv | Upd, Kind::Bool),
    Day(u"DATE_TIME_STOP", &CFaxRecord::m_DateTimeStop, Snd | Upd),
    Day(u"TIME_LIMIT_START", &CFaxRecord::m_TimeLimitStart, Snd | Upd),
    Day(u"TIME_LIMIT_END", &CFaxRecord::m_TimeLimitEnd, Snd | Upd),
    Num(u"DIAL_RETRY_TIME", &CFaxRecord::m_DialRetryTime, Snd | Upd),
    Num(u"FAX_QUALITY", &CFaxRecord::m_FaxQuality, Snd | Rcv | Upd),
    Num(u"SPEND_TIME", &CFaxRecord::m_SpendTime, Snd | Rcv | Upd),
    Num(u"DISABLE_SVR_HEADER", &CFaxRecord::m_DisableSvrHeader, Snd | Upd, Kind::Bool),
};
constexpr size_t kColumnCount = std::size(kColumns);
const Column &kIdColumn = kColumns[0];

// A computed column (last_insert_rowid(), Max(...)) has no declared type: as the driver hands
// over rows one by one it describes such a column as text.
int ComputedInt(const CDBVariant &v)
{
    // As with integer columns: the low 32 bits.
    return v.m_dwType == DBVT_STRING
               ? static_cast<int>(static_cast<uint32_t>(v.m_strVal.toLongLong()))
               : v.GetInt();
}

// Column names as the two ways need them, built once.
struct ColumnNames
{
    QString plain[kColumnCount];     // "STATUS"
    QString parameter[kColumnCount]; // "[@STATUS]"
};
const ColumnNames &Names()
{
    static const ColumnNames names = [] {
        ColumnNames n;
        for (size_t i = 0; i < kColumnCount; ++i) {
            n.plain[i] = QString::fromUtf16(kColumns[i].name);
            n.parameter[i] = u"[@"_qs + n.plain[i] + u"]"_qs;
        }
        return n;
    }();
    return names;
}

// The column's value as a stored-query parameter.
void AddAdoValue(Params &p, size_t column, const CFaxRecord &r)
{
    const Column &c = kColumns[column];
    const QString &name = Names().parameter[column];
    switch (c.kind) {
    case Kind::Int:
        p.Add(adInteger, name)->SetValue(r.*c.number);
        break;
    case Kind::UInt:
        p.Add(adUnsignedInt, name)->SetValue(r.*c.number);
        break;
    case Kind::Double:
        p.Add(adDouble, name)->SetValue(r.*c.real);
        break;
    case Kind::Text:
        p.Add(adBSTR, name)->SetValue(r.*c.text);
        break;
    case Kind::Date:
        p.Add(adDate, name)->SetValue(r.*c.date);
        break;
    case Kind::Bool:
        p.Add(adBoolean, name)->SetValue(r.*c.number ? 1 : 0);
        break;
    }
}

// The column's value as an ODBC parameter; SERVER_ID goes as its whole number.
Variant OdbcValue(const Column &c, const CFaxRecord &r)
{
    switch (c.kind) {
    case Kind::Int:
    case Kind::UInt:
        return Variant::Int(VT_I4, r.*c.number);
    case Kind::Double:
        return Variant::Double(std::trunc(r.*c.real));
    case Kind::Text:
        return Variant::Text(r.*c.text);
    case Kind::Date:
        return OdbcDate(r.*c.date);
    case Kind::Bool:
        return Variant::Bool(r.*c.number != 0);
    }
    return Variant::Null();
}

// "INSERT INTO FAXLIST ( STATUS, ... ) VALUES (?,...);" for the columns of one use.
QString OdbcInsertSql(uint8_t use)
{
    QStringList names, marks;
    for (size_t i = 0; i < kColumnCount; ++i) {
        if (kColumns[i].use & use) {
            names << Names().plain[i];
            marks << u"?"_qs;
        }
    }
    return u"INSERT INTO FAXLIST ( "_qs + names.join(u", "_qs) + u" ) VALUES ("_qs
           + marks.join(u',') + u");"_qs;
}

// Where each column stands in the rows of one statement: looked up once, not per field.
template<class Rows, class Index>
std::array<Index, kColumnCount> ColumnIndexes(const Rows &rs)
{
    std::array<Index, kColumnCount> at{};
    for (size_t i = 0; i < kColumnCount; ++i)
        at[i] = static_cast<Index>(rs.GetFieldIndex(Names().plain[i]));
    return at;
}
using AdoIndexes = std::array<int, kColumnCount>;
using OdbcIndexes = std::array<short, kColumnCount>;

// One row through the stored-query way, with the recordset's typed readers. A field that is
// missing or cannot be read leaves the record's value as it was.
void ReadAdoFields(CADORecordset &rs, const AdoIndexes &at, CFaxRecord *r)
{
    for (size_t i = 0; i < kColumnCount; ++i) {
        const Column &c = kColumns[i];
        switch (c.kind) {
        case Kind::Int:
        case Kind::UInt:
            rs.GetFieldValue(at[i], r->*c.number);
            break;
        case Kind::Bool:
            // Yes/no columns read as -1 here and as 1 through ODBC: keep one form.
            rs.GetFieldValue(at[i], r->*c.number);
            r->*c.number = r->*c.number ? 1 : 0;
            break;
        case Kind::Double:
            rs.GetFieldValue(at[i], r->*c.real);
            break;
        case Kind::Text:
            rs.GetFieldValue(at[i], r->*c.text);
            break;
        case Kind::Date:
            rs.GetFieldValue(at[i], r->*c.date);
            break;
        }
    }
    r->m_Working = 0;
}

// One row through ODBC; a missing or null field gives 0, "" or a null date.
void ReadOdbcFields(CRecordset &rs, const OdbcIndexes &at, CFaxRecord *r)
{
    static const CDBVariant kNull;
    for (size_t i = 0; i < kColumnCount; ++i) {
        const Column &c = kColumns[i];
        const CDBVariant *field = rs.Field(at[i]);
        const CDBVariant &v = field ? *field : kNull;
        switch (c.kind) {
        case Kind::Int:
        case Kind::UInt:
            r->*c.number = v.GetInt();
            break;
        case Kind::Bool:
            r->*c.number = v.m_dwType == DBVT_BOOL ? (v.m_boolVal ? 1 : 0) : (v.GetInt() ? 1 : 0);
            break;
        case Kind::Double:
            r->*c.real = v.m_dwType == DBVT_DOUBLE || v.m_dwType == DBVT_SINGLE
                             ? v.m_dblVal
                             : static_cast<double>(static_cast<uint32_t>(v.GetInt()));
            break;
        case Kind::Text:
            if (!rs.GetFieldValue(at[i], r->*c.text))
                (r->*c.text).clear();
            break;
        case Kind::Date:
            r->*c.date = DateOf(v);
            break;
        }
    }
    r->m_Working = 0;
}

// ---- paged loading, straight from SQLite ----
//
// The pages read the shared connection's statements directly: a list of many rows is read
// field by field, and the general recordset path would make a variant of every field. The
// values come out as that path gives them (ReadAdoFields over CADORecordset); the fax-list
// tests load the same rows both ways and compare.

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
using LastTexts = std::array<LastText, kColumnCount>;

// One row of "SELECT <every column in table order>" into a fresh record. A value the
// recordset path refuses (text in a number or date column) leaves the record's default.
void ReadSqliteFields(sqlite3_stmt *st, LastTexts &last, CFaxRecord *r)
{
    for (size_t i = 0; i < kColumnCount; ++i) {
        const Column &c = kColumns[i];
        const int at = static_cast<int>(i);
        const int type = sqlite3_column_type(st, at);
        switch (c.kind) {
        case Kind::Int:
        case Kind::UInt:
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
        case Kind::Bool:
            if (type == SQLITE_TEXT) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, at));
                r->*c.number = QString::fromUtf8(text, sqlite3_column_bytes(st, at))
                                   .compare(u"true", Qt::CaseInsensitive)
                               == 0;
            } else {
                r->*c.number = type != SQLITE_NULL && sqlite3_column_int64(st, at) != 0;
            }
            break;
        case Kind::Double:
            if (type == SQLITE_FLOAT)
                r->*c.real = sqlite3_column_double(st, at);
            else if (type == SQLITE_INTEGER)
                r->*c.real = static_cast<double>(sqlite3_column_int64(st, at));
            else if (type == SQLITE_NULL)
                r->*c.real = 0;
            break;
        case Kind::Text:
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
        case Kind::Date:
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

// "ID, TASK_ID, ..." in the table's order, as ReadSqliteFields reads them.
const QString &SelectColumns()
{
    static const QString columns = [] {
        QStringList names;
        for (size_t i = 0; i < kColumnCount; ++i)
            names << Names().plain[i];
        return names.join(u", "_qs);
    }();
    return columns;
}

} // namespace

// Where a paged load stands. The list's order is (key, ID) descending, the key being TASK_ID
// or DATE_TIME: the order in which the lists' indexes (account, IS_DEL, key) give the rows,
// ties by ID included, so the stored queries list them so too. Each page continues after
// the last (key, ID) read, a seek in the index; rows without a key (a NULL date) come last,
// by ID.
struct FaxListPagedLoad
{
    ~FaxListPagedLoad() { sqlite3_value_free(lastKey); }

    FaxList::PagedList which = FaxList::PagedRecv;
    QString account;
    sqlite3_int64 maxId = 0;
    int total = 0;
    enum Phase { First, Keyed, NullKeys, Done } phase = First;
    sqlite3_value *lastKey = nullptr; // Keyed: the key of the last row read
    sqlite3_int64 lastId = 0;         // Keyed, NullKeys: its ID
    LastTexts last;

    const char *Key() const { return which == FaxList::PagedSend ? "TASK_ID" : "DATE_TIME"; }
    // The rows not read yet: ?1 account, ?2 the largest ID, ?4 last key, ?5 last ID.
    QString Pending() const
    {
        QString where = QString::fromLatin1(which == FaxList::PagedSend ? "SENDER" : "RECEIVER")
                        + u"=?1 AND IS_DEL=0 AND ID<=?2"_qs;
        const QString key = QString::fromLatin1(Key());
        if (phase == Keyed)
            where += u" AND ("_qs + key + u", ID)<(?4, ?5)"_qs;
        else if (phase == NullKeys)
            where += u" AND "_qs + key + u" IS NULL AND ID<?5"_qs;
        return where;
    }
    QString Order() const
    {
        const QString key = QString::fromLatin1(Key());
        return u" ORDER BY "_qs + key + u" DESC, ID DESC"_qs;
    }
    void Bind(sqlite3_stmt *st) const
    {
        const QByteArray name = account.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, maxId);
        if (phase == Keyed)
            sqlite3_bind_value(st, 4, lastKey);
        if (phase == Keyed || phase == NullKeys)
            sqlite3_bind_int64(st, 5, lastId);
    }
};

namespace {

// One statement of a paged load on the shared connection, given back when done.
class PagedStatement
{
public:
    explicit PagedStatement(const QString &sql)
    {
        if (!AdoOpen())
            return;
        m_connection = S().ado->GetActiveConnection();
        AdoError error;
        m_st = m_connection->Prepare(sql, error);
        if (!m_st)
            WriteLog(nullptr, u"Fax list page failed: %s\r\n", error.description);
    }
    ~PagedStatement()
    {
        if (m_st)
            m_connection->Release(m_st);
    }
    PagedStatement(const PagedStatement &) = delete;
    PagedStatement &operator=(const PagedStatement &) = delete;
    sqlite3_stmt *get() const { return m_st; }
    // The next row: true for a row, false at the end or an error (logged).
    bool Step()
    {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE) {
            m_failed = true;
            WriteLog(nullptr,
                     u"Fax list page failed: %s\r\n",
                     QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_st))));
        }
        return false;
    }
    bool Failed() const { return m_failed; }
    // The single number of a COUNT or MAX; 0 for none or an error.
    sqlite3_int64 Number() { return m_st && Step() ? sqlite3_column_int64(m_st, 0) : 0; }

private:
    std::shared_ptr<AdoConnection> m_connection;
    sqlite3_stmt *m_st = nullptr;
    bool m_failed = false;
};

bool KeepsRow(FaxList::PagedList which, const CFaxRecord &r)
{
    return which != FaxList::PagedSend || (r.m_Status >= 1 && r.m_Status <= 10);
}

} // namespace

FaxList::FaxList()
{
    std::lock_guard guard(S().lock);
    if (!S().ado) {
        S().ado = std::make_unique<CADODatabase>();
        // Every call on the shared connection runs under the store lock: SQLite's own lock
        // on each call would only repeat it.
        S().ado->GetActiveConnection()->SetSerialisedByOwner(true);
    }
    if (!S().odbc)
        S().odbc = std::make_unique<CDatabase>();
    ++S().instances;
}

FaxList::~FaxList()
{
    {
        std::lock_guard guard(S().lock);
        if (--S().instances <= 0) {
            if (S().ado)
                S().ado->Close();
            S().ado.reset();
            if (S().odbc)
                S().odbc->Close();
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
    return AdoOpen() || OdbcOpen();
}

int FaxList::Connect(const QString &path)
{
    std::lock_guard guard(S().lock);
    if (AdoOpen() || OdbcOpen())
        return 1;
    if (!S().ado || !S().odbc)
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
            const BOOL ok = S().ado->Open(wformat(p.connect, path));
            WriteLog(nullptr, p.open);
            if (ok) {
                S().kind = QString::fromUtf16(p.kind);
                WriteLog(nullptr, p.opened);
                SetUpConnection();
                return 1;
            }
            WriteLog(nullptr,
                     u"%s\r\n%s\r\n",
                     S().ado->GetLastErrorString(),
                     S().ado->GetErrorDescription());
        }
    }
    QString connect = CDatabase::SqliteConnectString(path, true);
    // The driver sets the journal as SetUpConnection does.
    if (!connect.isEmpty())
        connect += u"JournalMode=WAL;SyncPragma=FULL;"_qs;
    const BOOL ok = !connect.isEmpty() && S().odbc->OpenEx(connect);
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
    m_records.emplace_back(record);
    m_byIdValid = false;
    m_keysValid = false;
}

bool FaxList::Remove(CFaxRecord *record)
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if (it->get() == record) {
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

void FaxList::ReadAdoRow(CADORecordset &rs, CFaxRecord *record)
{
    ReadAdoFields(rs, ColumnIndexes<CADORecordset, int>(rs), record);
}

void FaxList::ReadOdbcRow(CRecordset &rs, CFaxRecord *record)
{
    ReadOdbcFields(rs, ColumnIndexes<CRecordset, short>(rs), record);
}

int FaxList::LoadList(Loader which, const QString &account)
{
    std::lock_guard guard(S().lock);
    m_byIdValid = false;
    m_keysValid = false;
    auto keep = [which](const CFaxRecord &r) {
        return which != SendList || (r.m_Status >= 1 && r.m_Status <= 10);
    };
    if (AdoOpen()) {
        static const char16_t *const queries[]
            = {u"GET_SEND_LIST", u"GET_RECV_LIST", u"GET_DELT_LIST"};
        static const char16_t *const names[] = {u"[@SENDER]", u"[@RECEIVER]", u"[@UserName]"};
        CADOCommand command(S().ado.get(), QString::fromUtf16(queries[which]));
        Params params(command);
        params.Text(names[which], account);
        params.Bool(u"[@IS_DEL]", which == DeletedList);
        CADORecordset rs(S().ado.get());
        if (!rs.Execute(&command) || rs.IsEof())
            return 0;
        const AdoIndexes at = ColumnIndexes<CADORecordset, int>(rs);
        do {
            auto record = std::make_unique<CFaxRecord>();
            ReadAdoFields(rs, at, record.get());
            if (keep(*record))
                m_records.push_back(std::move(record));
        } while (rs.MoveNext());
        return 1;
    }
    if (OdbcOpen()) {
        CRecordset rs(S().odbc.get());
        const QString &sql = which == SendList   ? kSendListSql
                             : which == RecvList ? kRecvListSql
                                                 : kDeletedListSql;
        // The account stands in the statement as a quoted literal, its quotes doubled: the
        // driver streams the rows of a statement without parameters, and copies all of them
        // first otherwise. A name that holds a NUL (which would end the statement's text) is
        // bound instead.
        QString statement = sql;
        std::vector<Variant> values;
        if (account.contains(QChar(0))) {
            values.push_back(Variant::Text(account));
            if (which == DeletedList)
                values.push_back(Variant::Text(account));
        } else {
            QString literal = account;
            literal.replace(u'\'', u"''"_qs);
            statement.replace(u'?', u'\'' + literal + u'\'');
        }
        if (!rs.Open(statement, values)) {
            WriteLog(nullptr,
                     u"ODBC GetList failed, err=%d\r\n",
                     int(rs.GetLastOdbcError().m_nRetCode));
            return 0;
        }
        if (rs.IsEOF()) {
            rs.Close();
            return 0;
        }
        const OdbcIndexes at = ColumnIndexes<CRecordset, short>(rs);
        do {
            auto record = std::make_unique<CFaxRecord>();
            ReadOdbcFields(rs, at, record.get());
            if (keep(*record))
                m_records.push_back(std::move(record));
        } while (rs.MoveNext());
        rs.Close();
        return 1;
    }
    return 0;
}

bool FaxList::BeginPagedLoad(PagedList which, const QString &accountName)
{
    std::lock_guard guard(S().lock);
    m_paged.reset();
    // A name holding a NUL could not be bound as the other loaders bind it.
    if (!AdoOpen() || accountName.contains(QChar(0)))
        return false;
    auto load = std::make_unique<FaxListPagedLoad>();
    load->which = which;
    load->account = accountName;
    {
        PagedStatement maxId(u"SELECT max(ID) FROM FAXLIST;"_qs);
        if (!maxId.get())
            return false;
        load->maxId = maxId.Number();
        if (maxId.Failed())
            return false;
    }
    PagedStatement count(u"SELECT COUNT(*) FROM FAXLIST WHERE "_qs + load->Pending() + u';');
    if (!count.get())
        return false;
    load->Bind(count.get());
    load->total = static_cast<int>(count.Number());
    if (count.Failed())
        return false;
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
    PagedStatement page(u"SELECT "_qs + SelectColumns() + u" FROM FAXLIST WHERE "_qs
                        + load->Pending() + load->Order() + u" LIMIT ?3;"_qs);
    *rowsRead = 0;
    if (!page.get()) {
        load->phase = FaxListPagedLoad::Done;
        return 0;
    }
    load->Bind(page.get());
    sqlite3_bind_int(page.get(), 3, maxRows);
    m_byIdValid = false;
    m_keysValid = false;
    int rows = 0, appended = 0;
    bool nullKey = false;
    constexpr int kKeyColumn = 1;   // TASK_ID
    constexpr int kDateColumn = 11; // DATE_TIME
    static_assert(kColumns[kKeyColumn].name[0] == u'T' && kColumns[kDateColumn].name[0] == u'D');
    const int keyColumn = load->which == PagedSend ? kKeyColumn : kDateColumn;
    while (page.Step()) {
        ++rows;
        auto record = std::make_unique<CFaxRecord>();
        ReadSqliteFields(page.get(), load->last, record.get());
        load->lastId = sqlite3_column_int64(page.get(), 0);
        nullKey = sqlite3_column_type(page.get(), keyColumn) == SQLITE_NULL;
        if (rows == maxRows && !nullKey) {
            sqlite3_value_free(load->lastKey);
            load->lastKey = sqlite3_value_dup(sqlite3_column_value(page.get(), keyColumn));
        }
        if (KeepsRow(load->which, *record)) {
            m_records.push_back(std::move(record));
            ++appended;
        }
    }
    using P = FaxListPagedLoad;
    if (page.Failed() || (rows == maxRows && !nullKey && !load->lastKey)) {
        load->phase = P::Done; // the rest cannot be read: the list keeps what it has
    } else if (rows == maxRows) {
        load->phase = nullKey ? P::NullKeys : P::Keyed;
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

int FaxList::PagedLoadTotal() const
{
    return m_paged ? m_paged->total : 0;
}

int FaxList::CountPendingStatus(int status) const
{
    std::lock_guard guard(S().lock);
    if (!IsPagedLoading())
        return 0;
    // The status is in the table, not in the list's index: through the index each row is
    // looked up in the table on its own. Where the list is a good part of the table, one pass
    // along the whole table is cheaper (about a fifth of a lookup a row: 20 ms against 65 ms
    // for an inbox of 50,000 in a table of 100,000).
    const bool scan = sqlite3_int64(m_paged->total) * 4 > m_paged->maxId;
    PagedStatement count(u"SELECT COUNT(*) FROM FAXLIST"_qs + (scan ? u" NOT INDEXED"_qs : QString())
                         + u" WHERE "_qs + m_paged->Pending() + u" AND STATUS=?3;"_qs);
    if (!count.get())
        return 0;
    m_paged->Bind(count.get());
    sqlite3_bind_int(count.get(), 3, status);
    return static_cast<int>(count.Number());
}

int FaxList::FindPendingTaskIdByFile(const QString &fileName, uint32_t serverId) const
{
    std::lock_guard guard(S().lock);
    if (!IsPagedLoading())
        return 0;
    PagedStatement rows(u"SELECT "_qs + SelectColumns() + u" FROM FAXLIST WHERE "_qs
                        + m_paged->Pending() + u" AND FILE_NAME=?3"_qs + m_paged->Order() + u';');
    if (!rows.get())
        return 0;
    m_paged->Bind(rows.get());
    const QByteArray name = fileName.toUtf8();
    sqlite3_bind_text(rows.get(), 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    LastTexts last;
    while (rows.Step()) {
        CFaxRecord r;
        ReadSqliteFields(rows.get(), last, &r);
        // As the list would hold it: the same test as on the records read.
        if (KeepsRow(m_paged->which, r) && r.m_FileName == fileName && r.m_TaskId > 0
            && ServerIdWord(r.m_ServerId) == serverId)
            return r.m_TaskId;
    }
    return 0;
}

int FaxList::GetSendList(const QString &accountName)
{
    Trace(u"send list addr = 0x%x\r\n", this);
    return LoadList(SendList, accountName);
}

int FaxList::GetRecvList(const QString &accountName)
{
    return LoadList(RecvList, accountName);
}

int FaxList::GetDeletedList(const QString &accountName)
{
    return LoadList(DeletedList, accountName);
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
    int id = 0;
    if (!InsertRow(*record, outgoing, &id))
        return 0;
    record->m_Id = id;
    AddTail(record);
    return 1;
}

bool FaxList::InsertRow(const CFaxRecord &r, bool outgoing, int *id)
{
    const uint8_t use = outgoing ? SendInsert : RecvInsert;
    if (AdoOpen()) {
        CADOCommand command(S().ado.get(), outgoing ? u"ADD_SEND_FAX"_qs : u"ADD_RECV_FAX"_qs);
        Params p(command);
        for (size_t i = 0; i < kColumnCount; ++i)
            if (kColumns[i].use & use)
                AddAdoValue(p, i, r);
        if (!command.Execute())
            return false;
        CADOCommand maxId(S().ado.get(), u"GET_MAX_ID"_qs);
        CADORecordset rs(S().ado.get());
        long value = 0;
        if (!rs.Execute(&maxId) || rs.IsEof() || !rs.GetFieldValue(u"@ID"_qs, value))
            return false;
        *id = static_cast<int>(value);
        return true;
    }
    if (OdbcOpen()) {
        static const QString sql[] = {OdbcInsertSql(RecvInsert), OdbcInsertSql(SendInsert)};
        std::vector<Variant> v;
        v.reserve(kColumnCount);
        for (const Column &c : kColumns)
            if (c.use & use)
                v.push_back(OdbcValue(c, r));
        const char16_t *failure = outgoing ? u"ODBC AddSendFax failed, err=%d\r\n"
                                           : u"ODBC AddRecvFax failed, err=%d\r\n";
        if (!S().odbc->ExecuteSQL(sql[outgoing ? 1 : 0], v)) {
            WriteLog(nullptr, failure, int(S().odbc->GetLastOdbcError().m_nRetCode));
            return false;
        }
        CRecordset rs(S().odbc.get());
        CDBVariant value;
        if (!rs.Open(kLastIdSql) || rs.IsEOF() || !rs.GetFieldValue(u"@ID"_qs, value)) {
            WriteLog(nullptr, failure, int(rs.GetLastOdbcError().m_nRetCode));
            return false;
        }
        *id = ComputedInt(value);
        return true;
    }
    return false;
}

namespace {

// One statement without parameters on whichever connection is open; the caller holds the lock.
bool ExecPlain(const char *sql, QString *failure = nullptr)
{
    if (AdoOpen()) {
        AdoError error;
        const bool ok = S().ado->GetActiveConnection()->Exec(sql, error);
        if (!ok && failure)
            *failure = error.description;
        return ok;
    }
    if (OdbcOpen()) {
        const bool ok = S().odbc->ExecuteSQL(QString::fromLatin1(sql)) != 0;
        if (!ok && failure)
            *failure = S().odbc->GetLastOdbcError().m_strError;
        return ok;
    }
    return false;
}

} // namespace

FaxList::WriteBatch::WriteBatch()
{
    S().lock.lock();
    if (S().batchDepth++ > 0)
        return;
    if (AdoOpen())
        S().batchOpen = ExecPlain("BEGIN IMMEDIATE");
    else if (OdbcOpen())
        S().batchOpen = S().odbc->BeginTrans() != 0;
}

FaxList::WriteBatch::~WriteBatch()
{
    if (--S().batchDepth == 0 && S().batchOpen) {
        S().batchOpen = false;
        QString failure;
        bool ok = false;
        if (AdoOpen()) {
            ok = ExecPlain("COMMIT", &failure);
            if (!ok)
                ExecPlain("ROLLBACK");
        } else if (OdbcOpen()) {
            ok = S().odbc->CommitTrans() != 0;
            if (!ok) {
                failure = S().odbc->GetLastOdbcError().m_strError;
                S().odbc->Rollback();
            }
        }
        if (!ok)
            WriteLog(nullptr, u"FaxList write batch not stored: %s\r\n", failure);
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
    // One transaction: a single sync to disk for the whole batch instead of one per row. Only
    // after its commit has returned are the records reported stored (and taken over);
    // anything short of that rolls every row of the batch back.
    // Within a write batch, a savepoint of its transaction.
    const bool nested = S().batchOpen;
    bool ok = false;
    if (nested) {
        ok = ExecPlain("SAVEPOINT add_faxes");
    } else if (AdoOpen()) {
        AdoError error;
        ok = S().ado->GetActiveConnection()->Exec("BEGIN IMMEDIATE", error);
    } else if (OdbcOpen()) {
        ok = S().odbc->BeginTrans();
    }
    if (!ok)
        return 0;
    std::vector<int> ids(records.size(), 0);
    for (size_t i = 0; ok && i < records.size(); ++i)
        ok = InsertRow(*records[i], false, &ids[i]);
    if (nested) {
        if (!ok)
            ExecPlain("ROLLBACK TO add_faxes");
        ok = ExecPlain("RELEASE add_faxes") && ok;
    } else if (AdoOpen()) {
        AdoError error;
        const auto connection = S().ado->GetActiveConnection();
        ok = ok && connection->Exec("COMMIT", error);
        if (!ok) {
            connection->Exec("ROLLBACK", error);
            WriteLog(nullptr, u"AddFaxes failed: %s\r\n", error.description);
        }
    } else if (OdbcOpen()) {
        ok = ok && S().odbc->CommitTrans();
        if (!ok)
            S().odbc->Rollback();
    } else {
        ok = false;
    }
    if (!ok)
        return 0;
    for (size_t i = 0; i < records.size(); ++i) {
        records[i]->m_Id = ids[i];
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
    if (AdoOpen()) {
        CADOCommand command(S().ado.get(), u"UPDATE_FAX"_qs);
        Params p(command);
        for (size_t i = 0; i < kColumnCount; ++i)
            if (kColumns[i].use & Update)
                AddAdoValue(p, i, *r);
        AddAdoValue(p, 0, *r); // the row: "[@ID]"
        return command.Execute() ? 1 : 0;
    }
    if (OdbcOpen()) {
        // A date that is not valid leaves its column as it was: the SET list names only the
        // valid ones (built as a list, so no value can ever cut a piece out of the statement).
        QStringList set;
        std::vector<Variant> v;
        for (size_t i = 0; i < kColumnCount; ++i) {
            const Column &c = kColumns[i];
            if (!(c.use & Update)
                || (c.kind == Kind::Date && (r->*c.date).GetStatus() != COleDateTime::valid))
                continue;
            set << Names().plain[i] + u"=?"_qs;
            v.push_back(OdbcValue(c, *r));
        }
        v.push_back(OdbcValue(kIdColumn, *r));
        const QString sql = u"UPDATE FAXLIST SET "_qs + set.join(u", "_qs)
                            + u" WHERE FAXLIST.ID=?;"_qs;
        if (!S().odbc->ExecuteSQL(sql, v)) {
            WriteLog(nullptr,
                     u"ODBC UpdateFax failed, err=%d\r\n",
                     int(S().odbc->GetLastOdbcError().m_nRetCode));
            return 0;
        }
        return 1;
    }
    return 0;
}

int FaxList::SetDeleted(CFaxRecord *r,
                        const QString &query,
                        const QString &sql,
                        const char16_t *failureLine)
{
    if (!r)
        return 0;
    std::lock_guard guard(S().lock);
    if (AdoOpen()) {
        CADOCommand command(S().ado.get(), query);
        Params p(command);
        p.UInt(u"[@ID]", r->m_Id);
        if (!command.Execute())
            return 0;
    } else if (OdbcOpen()) {
        if (!S().odbc->ExecuteSQL(sql, {Variant::Int(VT_I4, r->m_Id)})) {
            WriteLog(nullptr, failureLine, int(S().odbc->GetLastOdbcError().m_nRetCode));
            return 0;
        }
    } else {
        return 0;
    }
    Remove(r);
    return 1;
}

int FaxList::DeleteFax(CFaxRecord *record, int clear)
{
    return clear ? SetDeleted(record,
                              u"CLEAR_FAX_BY_ID"_qs,
                              u"DELETE FROM FAXLIST WHERE (((FAXLIST.ID)=?));"_qs,
                              u"ODBC DeleteFax failed, err=%d\r\n")
                 : SetDeleted(record,
                              u"DELETE_FAX_BY_ID"_qs,
                              u"UPDATE FAXLIST SET IS_DEL = true WHERE (((FAXLIST.ID)=?));"_qs,
                              u"ODBC DeleteFax failed, err=%d\r\n");
}

int FaxList::UndeleteFax(CFaxRecord *record)
{
    return SetDeleted(record,
                      u"UNDELETE_FAX_BY_ID"_qs,
                      u"UPDATE FAXLIST SET IS_DEL = false WHERE (((FAXLIST.ID)=?));"_qs,
                      u"ODBC UndeleteFax failed, err=%d\r\n");
}

int FaxList::GetMaxTaskId(uint32_t serverId, const QString &accountName, int *taskId)
{
    std::lock_guard guard(S().lock);
    if (AdoOpen()) {
        CADOCommand command(S().ado.get(), u"GET_MAX_TASK_ID"_qs);
        Params p(command);
        p.Text(u"[@UserName]", accountName);
        p.Double(u"[@SERVER_ID]", static_cast<double>(serverId));
        CADORecordset rs(S().ado.get());
        long value = 0;
        if (!rs.Execute(&command) || rs.IsEof() || !rs.GetFieldValue(u"@TASK_ID"_qs, value))
            return 0;
        if (taskId)
            *taskId = static_cast<int>(value);
        return 1;
    }
    if (OdbcOpen()) {
        CRecordset rs(S().odbc.get());
        CDBVariant value;
        if (!rs.Open(
                u"SELECT Max(TASK_ID) AS [@TASK_ID] FROM FAXLIST WHERE (((FAXLIST.RECEIVER)=?) AND ((FAXLIST.SERVER_ID)=?));"_qs,
                {Variant::Text(accountName), Variant::Double(serverId)})
            || rs.IsEOF() || !rs.GetFieldValue(u"@TASK_ID"_qs, value)) {
            WriteLog(nullptr,
                     u"ODBC GetMaxTaskId failed, err=%d\r\n",
                     int(rs.GetLastOdbcError().m_nRetCode));
            return 0;
        }
        if (taskId)
            *taskId = ComputedInt(value);
        return 1;
    }
    return 0;
}

int FaxList::GetFileUsingList(const QString &fileName)
{
    std::lock_guard guard(S().lock);
    if (AdoOpen()) {
        CADOCommand command(S().ado.get(), u"GET_FILE_USING_LIST"_qs);
        Params p(command);
        p.Text(u"[@FILE_NAME]", fileName);
        CADORecordset rs(S().ado.get());
        return rs.Execute(&command) && !rs.IsEof() ? 1 : 0;
    }
    if (OdbcOpen()) {
        CRecordset rs(S().odbc.get());
        if (!rs.Open(u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.FILE_NAME)=?));"_qs,
                     {Variant::Text(fileName)})) {
            WriteLog(nullptr,
                     u"ODBC GetFileUsingList failed, err=%d\r\n",
                     int(rs.GetLastOdbcError().m_nRetCode));
            return 0;
        }
        return rs.IsEOF() ? 0 : 1;
    }
    return 0;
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
    const uint32_t serverId = static_cast<uint32_t>(h.m_ServerId);
    auto named = [&](const CFaxRecord &r) {
        if (r.m_TaskId != 0)
            return r.m_TaskId == h.m_TaskId && ServerIdWord(r.m_ServerId) == serverId;
        return r.m_Id == h.m_Id;
    };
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
