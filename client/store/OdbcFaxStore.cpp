#include "client/store/OdbcFaxStore.h"

#include "client/store/FaxColumns.h"
#include "common/LogFile.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <array>
#include <cmath>
#include <vector>

namespace FC = FaxColumns;

namespace {

// Values in the columns' types; a date that is not valid is written as the zero date, as the
// Access driver stores the text "00:00:00"; SERVER_ID goes as its whole number.
Variant OdbcValue(const FC::Column &c, const CFaxRecord &r)
{
    switch (c.kind) {
    case FC::Kind::Int:
    case FC::Kind::UInt:
        return Variant::Int(VT_I4, r.*c.number);
    case FC::Kind::Double:
        return Variant::Double(std::trunc(r.*c.real));
    case FC::Kind::Text:
        return Variant::Text(r.*c.text);
    case FC::Kind::Date: {
        const COleDateTime &date = r.*c.date;
        return Variant::Date(date.GetStatus() == COleDateTime::valid ? date : COleDateTime());
    }
    case FC::Kind::Bool:
        return Variant::Bool(r.*c.number != 0);
    }
    return Variant::Null();
}

COleDateTime OdbcDateOf(const CDBVariant &v)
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

// A computed column (last_insert_rowid(), Max(...)) has no declared type: as the driver hands
// over rows one by one it describes such a column as text.
int OdbcComputedInt(const CDBVariant &v)
{
    // As with integer columns: the low 32 bits.
    return v.m_dwType == DBVT_STRING
               ? static_cast<int>(static_cast<uint32_t>(v.m_strVal.toLongLong()))
               : v.GetInt();
}

const QString kSendListSql
    = u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.SENDER)=?) AND ((FAXLIST.IS_DEL)=false)) ORDER BY FAXLIST.TASK_ID DESC;"_qs;
const QString kRecvListSql
    = u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.RECEIVER)=?) AND ((FAXLIST.IS_DEL)=false)) ORDER BY FAXLIST.DATE_TIME DESC;"_qs;
const QString kDeletedListSql
    = u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.SENDER)=?) AND ((FAXLIST.IS_DEL)=true)) OR (((FAXLIST.IS_DEL)=true) AND ((FAXLIST.RECEIVER)=?)) ORDER BY FAXLIST.DATE_TIME DESC;"_qs;
// The row this connection inserted last, taken under the store lock right after the insert.
const QString kLastIdSql = u"SELECT last_insert_rowid() AS [@ID];"_qs;

// "INSERT INTO FAXLIST ( STATUS, ... ) VALUES (?,...);" for the columns of one use.
QString OdbcInsertSql(uint8_t use)
{
    QStringList names, marks;
    for (size_t i = 0; i < FC::kColumnCount; ++i) {
        if (FC::kColumns[i].use & use) {
            names << FC::Name(i);
            marks << u"?"_qs;
        }
    }
    return u"INSERT INTO FAXLIST ( "_qs + names.join(u", "_qs) + u" ) VALUES ("_qs
           + marks.join(u',') + u");"_qs;
}

// Where each column stands in the rows of one statement: looked up once, not per field.
using OdbcIndexes = std::array<short, FC::kColumnCount>;
OdbcIndexes OdbcColumnIndexes(const CRecordset &rs)
{
    OdbcIndexes at{};
    for (size_t i = 0; i < FC::kColumnCount; ++i)
        at[i] = rs.GetFieldIndex(FC::Name(i));
    return at;
}

// One row; a missing or null field gives 0, "" or a null date.
void ReadOdbcFields(CRecordset &rs, const OdbcIndexes &at, CFaxRecord *r)
{
    static const CDBVariant kNull;
    for (size_t i = 0; i < FC::kColumnCount; ++i) {
        const FC::Column &c = FC::kColumns[i];
        const CDBVariant *field = rs.Field(at[i]);
        const CDBVariant &v = field ? *field : kNull;
        switch (c.kind) {
        case FC::Kind::Int:
        case FC::Kind::UInt:
            r->*c.number = v.GetInt();
            break;
        case FC::Kind::Bool:
            r->*c.number = v.m_dwType == DBVT_BOOL ? (v.m_boolVal ? 1 : 0) : (v.GetInt() ? 1 : 0);
            break;
        case FC::Kind::Double:
            r->*c.real = v.m_dwType == DBVT_DOUBLE || v.m_dwType == DBVT_SINGLE
                             ? v.m_dblVal
                             : static_cast<double>(static_cast<uint32_t>(v.GetInt()));
            break;
        case FC::Kind::Text:
            if (!rs.GetFieldValue(at[i], r->*c.text))
                (r->*c.text).clear();
            break;
        case FC::Kind::Date:
            r->*c.date = OdbcDateOf(v);
            break;
        }
    }
    r->m_Working = 0;
}

// A text as a quoted SQL literal, its quotes doubled.
QString OdbcLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', u"''"_qs);
    return u'\'' + quoted + u'\'';
}

// The statement with ?1, ?2 ... replaced by the texts as literals (quoted literals in the
// statement are passed over). False for a text holding a NUL, which would end the statement.
bool InlineTexts(const QString &sql, const QStringList &texts, QString *statement)
{
    for (const QString &text : texts) {
        if (text.contains(QChar(0)))
            return false;
    }
    statement->clear();
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'')
            quoted = !quoted;
        qsizetype end = i + 1;
        while (!quoted && c == u'?' && end < sql.size() && sql[end].isDigit())
            ++end;
        if (end > i + 1) {
            const int n = sql.mid(i + 1, end - i - 1).toInt();
            if (n < 1 || n > texts.size())
                return false;
            *statement += OdbcLiteral(texts[n - 1]);
            i = end - 1;
        } else {
            *statement += c;
        }
    }
    return true;
}

void LogOdbcFailure(const char16_t *line, const OdbcError &error)
{
    WriteLog(nullptr, line, int(error.m_nRetCode));
}

} // namespace

COdbcFaxStore::COdbcFaxStore()
    : m_db(std::make_unique<CDatabase>())
{}

COdbcFaxStore::~COdbcFaxStore()
{
    Close();
}

bool COdbcFaxStore::Open(const QString &path)
{
    QString connect = CDatabase::SqliteConnectString(path, true);
    if (connect.isEmpty())
        return false;
    // The journal as the other way sets it.
    connect += u"JournalMode=WAL;SyncPragma=FULL;"_qs;
    if (!m_db->OpenEx(connect))
        return false;
    QString failure;
    // Read through a memory map, as the other way reads: each page of the file that has left
    // SQLite's small cache would otherwise cost a system call and a copy.
    if (!Exec("PRAGMA mmap_size=1073741824", &failure))
        WriteLog(nullptr, u"FaxList::Connect map: %s\r\n", failure);
    if (!Exec(kSentByDateIndex, &failure))
        WriteLog(nullptr, u"FaxList::Connect index: %s\r\n", failure);
    return true;
}

bool COdbcFaxStore::IsOpen() const
{
    return m_db->IsOpen();
}

void COdbcFaxStore::Close()
{
    m_db->Close();
}

bool COdbcFaxStore::LoadList(ListQuery which, const QString &account, const TakeRecord &take)
{
    CRecordset rs(m_db.get());
    const QString &sql = which == SendList   ? kSendListSql
                         : which == RecvList ? kRecvListSql
                                             : kDeletedListSql;
    // The account stands in the statement as a literal, so that the driver streams the rows.
    // A name that holds a NUL (which would end the statement's text) is bound instead.
    QString statement = sql;
    std::vector<Variant> values;
    if (account.contains(QChar(0))) {
        values.push_back(Variant::Text(account));
        if (which == DeletedList)
            values.push_back(Variant::Text(account));
    } else {
        statement.replace(u'?', OdbcLiteral(account));
    }
    if (!rs.Open(statement, values)) {
        LogOdbcFailure(u"ODBC GetList failed, err=%d\r\n", rs.GetLastOdbcError());
        return false;
    }
    if (rs.IsEOF()) {
        rs.Close();
        return false;
    }
    const OdbcIndexes at = OdbcColumnIndexes(rs);
    do {
        auto record = std::make_unique<CFaxRecord>();
        ReadOdbcFields(rs, at, record.get());
        take(std::move(record));
    } while (rs.MoveNext());
    rs.Close();
    return true;
}

bool COdbcFaxStore::InsertRow(const CFaxRecord &r, bool outgoing, int *id)
{
    const uint8_t use = outgoing ? FC::SendInsert : FC::RecvInsert;
    static const QString sql[] = {OdbcInsertSql(FC::RecvInsert), OdbcInsertSql(FC::SendInsert)};
    std::vector<Variant> v;
    v.reserve(FC::kColumnCount);
    for (const FC::Column &c : FC::kColumns)
        if (c.use & use)
            v.push_back(OdbcValue(c, r));
    const char16_t *failure = outgoing ? u"ODBC AddSendFax failed, err=%d\r\n"
                                       : u"ODBC AddRecvFax failed, err=%d\r\n";
    if (!m_db->ExecuteSQL(sql[outgoing ? 1 : 0], v)) {
        LogOdbcFailure(failure, m_db->GetLastOdbcError());
        return false;
    }
    CRecordset rs(m_db.get());
    CDBVariant value;
    if (!rs.Open(kLastIdSql) || rs.IsEOF() || !rs.GetFieldValue(u"@ID"_qs, value)) {
        LogOdbcFailure(failure, rs.GetLastOdbcError());
        return false;
    }
    *id = OdbcComputedInt(value);
    return true;
}

bool COdbcFaxStore::UpdateRow(const CFaxRecord &r)
{
    // A date that is not valid leaves its column as it was: the SET list names only the valid
    // ones (built as a list, so no value can ever cut a piece out of the statement).
    QStringList set;
    std::vector<Variant> v;
    for (size_t i = 0; i < FC::kColumnCount; ++i) {
        const FC::Column &c = FC::kColumns[i];
        if (!(c.use & FC::Update)
            || (c.kind == FC::Kind::Date && (r.*c.date).GetStatus() != COleDateTime::valid))
            continue;
        set << FC::Name(i) + u"=?"_qs;
        v.push_back(OdbcValue(c, r));
    }
    v.push_back(OdbcValue(FC::kIdColumn, r));
    const QString sql = u"UPDATE FAXLIST SET "_qs + set.join(u", "_qs) + u" WHERE FAXLIST.ID=?;"_qs;
    if (!m_db->ExecuteSQL(sql, v)) {
        LogOdbcFailure(u"ODBC UpdateFax failed, err=%d\r\n", m_db->GetLastOdbcError());
        return false;
    }
    return true;
}

bool COdbcFaxStore::ChangeRow(RowChange change, int id)
{
    static const char16_t *const sql[] = {
        u"UPDATE FAXLIST SET IS_DEL = true WHERE (((FAXLIST.ID)=?));",
        u"DELETE FROM FAXLIST WHERE (((FAXLIST.ID)=?));",
        u"UPDATE FAXLIST SET IS_DEL = false WHERE (((FAXLIST.ID)=?));",
    };
    if (!m_db->ExecuteSQL(QString::fromUtf16(sql[change]), {Variant::Int(VT_I4, id)})) {
        LogOdbcFailure(change == Undelete ? u"ODBC UndeleteFax failed, err=%d\r\n"
                                          : u"ODBC DeleteFax failed, err=%d\r\n",
                       m_db->GetLastOdbcError());
        return false;
    }
    return true;
}

bool COdbcFaxStore::GetMaxTaskId(uint32_t serverId, const QString &account, int *taskId)
{
    CRecordset rs(m_db.get());
    CDBVariant value;
    if (!rs.Open(
            u"SELECT Max(TASK_ID) AS [@TASK_ID] FROM FAXLIST WHERE (((FAXLIST.RECEIVER)=?) AND ((FAXLIST.SERVER_ID)=?));"_qs,
            {Variant::Text(account), Variant::Double(serverId)})
        || rs.IsEOF() || !rs.GetFieldValue(u"@TASK_ID"_qs, value)) {
        LogOdbcFailure(u"ODBC GetMaxTaskId failed, err=%d\r\n", rs.GetLastOdbcError());
        return false;
    }
    *taskId = OdbcComputedInt(value);
    return true;
}

bool COdbcFaxStore::IsFileUsed(const QString &fileName)
{
    CRecordset rs(m_db.get());
    if (!rs.Open(u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.FILE_NAME)=?));"_qs,
                 {Variant::Text(fileName)})) {
        LogOdbcFailure(u"ODBC GetFileUsingList failed, err=%d\r\n", rs.GetLastOdbcError());
        return false;
    }
    return !rs.IsEOF();
}

bool COdbcFaxStore::Begin()
{
    return m_db->BeginTrans() != 0;
}

bool COdbcFaxStore::Commit(QString *failure)
{
    if (m_db->CommitTrans())
        return true;
    if (failure)
        *failure = m_db->GetLastOdbcError().m_strError;
    m_db->Rollback();
    return false;
}

void COdbcFaxStore::Rollback()
{
    m_db->Rollback();
}

bool COdbcFaxStore::Exec(const char *sql, QString *failure)
{
    const bool ok = m_db->ExecuteSQL(QString::fromLatin1(sql)) != 0;
    if (!ok && failure)
        *failure = m_db->GetLastOdbcError().m_strError;
    return ok;
}

bool COdbcFaxStore::QueryNumber(const QString &sql, const QStringList &texts, int64_t *value)
{
    QString statement;
    if (!InlineTexts(sql, texts, &statement))
        return false;
    CRecordset rs(m_db.get());
    if (!rs.Open(statement)) {
        LogOdbcFailure(u"ODBC fax list page failed, err=%d\r\n", rs.GetLastOdbcError());
        return false;
    }
    QString text;
    *value = !rs.IsEOF() && rs.GetFieldValue(short(0), text) ? text.toLongLong() : 0;
    return true;
}

bool COdbcFaxStore::QueryRows(const QString &sql, const QStringList &texts, const TakePageRow &take)
{
    QString statement;
    if (!InlineTexts(sql, texts, &statement))
        return false;
    CRecordset rs(m_db.get());
    if (!rs.Open(statement)) {
        LogOdbcFailure(u"ODBC fax list page failed, err=%d\r\n", rs.GetLastOdbcError());
        return false;
    }
    const OdbcIndexes at = OdbcColumnIndexes(rs);
    const short keyField = short(rs.GetODBCFieldCount() - 1);
    QString key;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        auto record = std::make_unique<CFaxRecord>();
        ReadOdbcFields(rs, at, record.get());
        rs.GetFieldValue(keyField, key);
        take(std::move(record), key);
    }
    // A row that could not be fetched ends the rows with an error.
    if (rs.GetLastOdbcError().m_nRetCode < 0) {
        LogOdbcFailure(u"ODBC fax list page failed, err=%d\r\n", rs.GetLastOdbcError());
        return false;
    }
    return true;
}
