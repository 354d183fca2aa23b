/*
 * Gives ADO-style access to one SQLite file: connection strings go in, HRESULT-coded AdoError
 * values come out, and field values cross as Variant. A caller opens the connection, obtains a
 * statement from Prepare (its SQL perhaps from LookupQuery) and wraps it in an AdoStatement, which
 * binds, steps and reads fields. Destroying the wrapper hands the statement to Release, which
 * parks it for the next Prepare of the same SQL. The query texts, the idle statements and the
 * record of statements in use share m_cacheLock; m_db is set outside that lock, so Open and Close
 * must not run while other threads use the connection.
 */
#include "platform/db/AdoConnection.h"

#include <sqlite3.h>

#include <QRegularExpression>

#include <cstring>

namespace {

const QStringList &KnownProviders()
{
    static const QStringList providers{u"Microsoft.Jet.OLEDB.4.0"_qs,
                                       u"Microsoft.ACE.OLEDB.12.0"_qs,
                                       u"SQLite"_qs};
    return providers;
}

uint32_t HresultOf(int rc)
{
    // Extended result codes keep the primary code in their low byte, so the mask treats all
    // constraint failures alike: SQLITE_CONSTRAINT_UNIQUE is 2067 = 8 * 256 + 19, and 2067 & 0xFF
    // gives 19, SQLITE_CONSTRAINT.
    switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
        return DB_E_INTEGRITYVIOLATION;
    case SQLITE_NOMEM:
        return E_OUTOFMEMORY_HR;
    case SQLITE_ERROR:
        return DB_E_ERRORSINCOMMAND;
    default:
        return E_FAIL_HR;
    }
}

} // namespace

QString SystemMessageText(uint32_t code)
{
    switch (code) {
    case 0x80004001:
        return u"Not implemented"_qs;
    case E_POINTER_HR:
        return u"Invalid pointer"_qs;
    case E_FAIL_HR:
        return u"Unspecified error"_qs;
    case 0x8000FFFF:
        return u"Catastrophic failure"_qs;
    case 0x80070002:
        return u"The system cannot find the file specified."_qs;
    case 0x80070005:
        return u"Access is denied."_qs;
    case E_OUTOFMEMORY_HR:
        return u"Not enough storage is available to complete this operation."_qs;
    case E_INVALIDARG_HR:
        return u"The parameter is incorrect."_qs;
    default:
        return QString();
    }
}

AdoConnection::~AdoConnection()
{
    Close();
}

// Pairs are read from left to right and a later key replaces an earlier one: "Data
// Source=a.db;Database=b.db" yields b.db. When there are pairs but no provider key, *provider
// keeps its old value, so callers pass in an empty string.
QString AdoConnection::DataSourceOf(const QString &connectionString, QString *provider)
{
    if (!connectionString.contains(u'=')) {
        if (provider)
            provider->clear();
        return connectionString.trimmed();
    }
    QString source;
    // Keys and values separated by ';'; a value may stand in double quotes and hold ';'.
    static const QRegularExpression pair(uR"re(\s*([^=;]+?)\s*=\s*("([^"]*)"|[^;]*)\s*(;|$))re"_qs);
    auto it = pair.globalMatch(connectionString);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedLength(0) == 0)
            break;
        const QString key = m.captured(1).trimmed().toLower();
        // Group 3 takes part only when the value is quoted: Data Source="x;y.db" gives x;y.db with
        // its semicolon. An unquoted value comes from group 2 and is trimmed.
        const QString value = m.captured(3).isNull() ? m.captured(2).trimmed() : m.captured(3);
        if (key == u"data source" || key == u"dbq" || key == u"database")
            source = value;
        else if (key == u"provider" && provider)
            *provider = value;
    }
    return source;
}

// m_db is assigned only after the probe query has succeeded, so a failed Open leaves the
// connection closed, and the file that was open before is closed as well.
bool AdoConnection::Open(const QString &connectionString, AdoError &error)
{
    Close();
    QString provider;
    const QString path = DataSourceOf(connectionString, &provider);
    // A plain path, or a string without a provider, skips this test.
    if (!provider.isEmpty()) {
        bool known = false;
        for (const QString &p : KnownProviders())
            known = known || p.compare(provider, Qt::CaseInsensitive) == 0;
        if (!known) {
            error = {ADO_E_PROVIDERNOTFOUND,
                     u"ADODB.Connection"_qs,
                     u"Provider cannot be found. It may not be properly installed."_qs};
            return false;
        }
    }
    if (path.isEmpty()) {
        error = {E_FAIL_HR, u"SQLite"_qs, u"No database file named in the connection string."_qs};
        return false;
    }
    sqlite3 *db = nullptr;
    const int rc
        = sqlite3_open_v2(path.toUtf8().constData(),
                          &db,
                          SQLITE_OPEN_READWRITE
                              | (m_ownerSerialises ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX),
                          nullptr);
    // SQLite usually hands out a handle even when opening fails; it carries the message and must
    // still be closed. Without a handle the general text for the result code serves, and closing
    // null does nothing.
    if (rc != SQLITE_OK) {
        error = {E_FAIL_HR,
                 u"SQLite"_qs,
                 QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + u" ('"_qs + path
                     + u"')"_qs};
        sqlite3_close_v2(db);
        return false;
    }
    // Seconds become milliseconds: 30 gives 30000, while zero or a negative value gives 5000.
    sqlite3_busy_timeout(db, (m_timeout > 0 ? m_timeout : 5) * 1000);
    // A file that is no database fails here rather than at the first query.
    char *msg = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &msg)
        != SQLITE_OK) {
        error = {E_FAIL_HR,
                 u"SQLite"_qs,
                 QString::fromUtf8(msg ? msg : "") + u" ('"_qs + path + u"')"_qs};
        // SQLite allocated the message, so it is freed here, after the error has taken its own
        // copy as a QString.
        sqlite3_free(msg);
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    return true;
}

// Idle statements are finalised before the handle goes. Emptying m_inUse makes a later Release
// finalise a statement of this handle instead of caching it, even if another file has been opened
// in the meantime.
void AdoConnection::Close()
{
    if (!m_db)
        return;
    {
        std::lock_guard lock(m_cacheLock);
        for (auto &[sql, list] : m_cache)
            for (sqlite3_stmt *s : list)
                sqlite3_finalize(s);
        m_cache.clear();
        m_queries.clear();
        // Statements still held by open recordsets are finalised by close_v2 once they end.
        m_inUse.clear();
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Call this straight after the failing call: sqlite3_errmsg describes the most recent call on the
// handle, whatever rc says. rc decides the code, and the text only when no file is open.
AdoError AdoConnection::LastSqliteError(int rc) const
{
    return {HresultOf(rc),
            u"SQLite"_qs,
            QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc))};
}

bool AdoConnection::LookupQuery(const QString &name, QString &sql, AdoError &error)
{
    if (!m_db) {
        error = {ADO_E_OBJECTCLOSED,
                 u"ADODB.Command"_qs,
                 u"Operation is not allowed when the object is closed."_qs};
        return false;
    }
    {
        // The lock covers just the lookup and is let go before Prepare, which takes the same
        // non-recursive mutex and would otherwise deadlock. Two threads may therefore both read
        // one query from the file; the later one overwrites the entry.
        std::lock_guard lock(m_cacheLock);
        auto it = m_queries.find(name);
        if (it != m_queries.end()) {
            sql = it->second;
            return true;
        }
    }
    sqlite3_stmt *s = Prepare(u"SELECT SQL FROM STORED_QUERIES WHERE NAME = ?1"_qs, error);
    if (!s)
        return false;
    // The length is in bytes, two for each UTF-16 unit.
    sqlite3_bind_text16(s, 1, name.utf16(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    bool found = false;
    if (rc == SQLITE_ROW) {
        // The column's text belongs to the statement and does not outlive the reset in Release, so
        // it is copied into the QString before that.
        sql = QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_text16(s, 0)));
        found = true;
        std::lock_guard lock(m_cacheLock);
        m_queries[name] = sql;
    } else if (rc == SQLITE_DONE) {
        error = {DB_E_ERRORSINCOMMAND,
                 u"SQLite"_qs,
                 u"The database cannot find the stored query '"_qs + name + u"'."_qs};
    } else {
        error = LastSqliteError(rc);
    }
    Release(s);
    return found;
}

bool AdoConnection::Exec(const char *sql, AdoError &error)
{
    if (!m_db) {
        error = {ADO_E_OBJECTCLOSED,
                 u"ADODB.Connection"_qs,
                 u"Operation is not allowed when the object is closed."_qs};
        return false;
    }
    // No message buffer is requested, because LastSqliteError reads the text from the handle.
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = LastSqliteError(rc);
        return false;
    }
    return true;
}

// Takes an idle statement with exactly this SQL text or compiles a new one. Either way it is
// recorded in m_inUse, where Release finds its cache key. A statement handed out leaves the idle
// list, so two recordsets over the same SQL never step the same one.
sqlite3_stmt *AdoConnection::Prepare(const QString &sql, AdoError &error)
{
    if (!m_db) {
        error = {ADO_E_OBJECTCLOSED,
                 u"ADODB.Connection"_qs,
                 u"Operation is not allowed when the object is closed."_qs};
        return nullptr;
    }
    {
        std::lock_guard lock(m_cacheLock);
        auto it = m_cache.find(sql);
        if (it != m_cache.end() && !it->second.empty()) {
            sqlite3_stmt *s = it->second.back();
            it->second.pop_back();
            m_inUse[s] = sql;
            return s;
        }
    }
    sqlite3_stmt *s = nullptr;
    const int rc = sqlite3_prepare16_v3(m_db,
                                        sql.utf16(),
                                        static_cast<int>(sql.size() * 2),
                                        SQLITE_PREPARE_PERSISTENT,
                                        &s,
                                        nullptr);
    // SQL made only of blanks or comments compiles to SQLITE_OK with a null statement. It is
    // reported as SQLITE_ERROR, hence DB_E_ERRORSINCOMMAND, with a text of its own because the
    // handle has no error to describe.
    if (rc != SQLITE_OK || !s) {
        error = LastSqliteError(rc == SQLITE_OK ? SQLITE_ERROR : rc);
        if (rc == SQLITE_OK)
            error.description = u"Empty statement."_qs;
        sqlite3_finalize(s);
        return nullptr;
    }
    std::lock_guard lock(m_cacheLock);
    m_inUse[s] = sql;
    return s;
}

void AdoConnection::Release(sqlite3_stmt *statement)
{
    if (!statement)
        return;
    // The reset ends the statement's run, so an idle statement holds no read lock on the file. It
    // does not drop bound values; clearing them keeps one caller's parameters from reaching the
    // next.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    std::lock_guard lock(m_cacheLock);
    auto it = m_inUse.find(statement);
    if (it == m_inUse.end() || !m_db) {
        sqlite3_finalize(statement);
        return;
    }
    // The key is read through the iterator before erase invalidates it. At most four idle
    // statements are kept for each SQL text: when five recordsets over one query end, the fifth
    // statement is finalised.
    auto &list = m_cache[it->second];
    m_inUse.erase(it);
    if (list.size() < 4)
        list.push_back(statement);
    else
        sqlite3_finalize(statement);
}

// The shared pointer keeps the connection object alive until the statement has been given back,
// even when the caller drops the connection first.
AdoStatement::AdoStatement(std::shared_ptr<AdoConnection> connection, sqlite3_stmt *statement)
    : m_connection(std::move(connection))
    , m_statement(statement)
{}

AdoStatement::~AdoStatement()
{
    if (m_connection)
        m_connection->Release(m_statement);
    else
        sqlite3_finalize(m_statement);
}

// Fixed-width fields from year down to second let stored texts with four-digit years sort in date
// order: 2 March 2024, 14:05:09 becomes "2024-03-02 14:05:09".
QString DateToDbText(const COleDateTime &date)
{
    return date.Format(u"%Y-%m-%d %H:%M:%S");
}

// A match by name also moves the position from which unmatched parameters go on. For "A = @A AND B
// = ?", "[@A]" loses its brackets and takes index 1, then "B" is unknown and takes index 2; a
// third unknown name would get 3, above the count of 2, and fail. Values bound before a failure
// stay bound until Release clears them.
bool AdoStatement::Bind(const std::vector<std::pair<QString, Variant>> &parameters, AdoError &error)
{
    int position = 0;
    for (const auto &[rawName, value] : parameters) {
        QString name = rawName;
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2);
        int index = name.isEmpty()
                        ? 0
                        : sqlite3_bind_parameter_index(m_statement, name.toUtf8().constData());
        if (index == 0)
            index = ++position;
        else
            position = index;
        if (index > sqlite3_bind_parameter_count(m_statement)) {
            error = {E_INVALIDARG_HR,
                     u"SQLite"_qs,
                     u"The query has no parameter for '"_qs + rawName + u"'."_qs};
            return false;
        }
        int rc = SQLITE_OK;
        switch (value.vt) {
        case VT_EMPTY:
        case VT_NULL:
            rc = sqlite3_bind_null(m_statement, index);
            break;
        case VT_BOOL:
            // Any non-zero truth value, such as -1, is stored as 1.
            rc = sqlite3_bind_int64(m_statement, index, value.m_int ? 1 : 0);
            break;
        case VT_I2:
        case VT_I4:
        case VT_UI1:
        case VT_UI4:
        case VT_I8:
        case VT_INT:
            rc = sqlite3_bind_int64(m_statement, index, value.m_int);
            break;
        case VT_R4:
        case VT_R8:
            rc = sqlite3_bind_double(m_statement, index, value.m_double);
            break;
        case VT_DATE:
            if (value.m_date.GetStatus() == COleDateTime::valid) {
                // The byte array ends with this block, before the statement runs, so
                // SQLITE_TRANSIENT has SQLite take its own copy. A date that is not valid is
                // stored as NULL.
                const QByteArray t = DateToDbText(value.m_date).toLatin1();
                rc = sqlite3_bind_text(m_statement,
                                       index,
                                       t.constData(),
                                       static_cast<int>(t.size()),
                                       SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(m_statement, index);
            }
            break;
        case VT_BSTR: {
            // The files hold UTF-8: text bound as UTF-8 is stored without a conversion by
            // SQLite. A null QString binds as an empty text, as before.
            const QByteArray t = value.m_text.toUtf8();
            rc = sqlite3_bind_text(m_statement,
                                   index,
                                   t.isNull() ? "" : t.constData(),
                                   static_cast<int>(t.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            error = m_connection->LastSqliteError(rc);
            return false;
        }
    }
    return true;
}

// Reaching the end counts as success, so callers need IsEof to tell a row from the end. A
// statement that yields no rows, such as an UPDATE, does its work in the first call and ends at
// once.
bool AdoStatement::Step(AdoError &error)
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        m_eof = false;
        return true;
    }
    m_eof = true;
    if (rc == SQLITE_DONE)
        return true;
    error = m_connection->LastSqliteError(rc);
    return false;
}

// SQLite keeps this count for the whole connection, not for the statement: read it before another
// INSERT, UPDATE or DELETE completes there.
int AdoStatement::Changes() const
{
    return sqlite3_changes(sqlite3_db_handle(m_statement));
}

int AdoStatement::FieldCount() const
{
    return sqlite3_column_count(m_statement);
}

QString AdoStatement::FieldName(int index) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, index));
}

// SQLite has no storage class for booleans or dates, so the declared type tells Field how to read
// a value. Types are matched by substring, which makes both DATETIME and TIMESTAMP a DeclDate,
// while the short and byte names must match whole. A computed column such as count(*) has no
// declared type and stays DeclPlain.
void AdoStatement::DescribeColumns() const
{
    if (m_described)
        return;
    m_described = true;
    const int n = FieldCount();
    m_names.reserve(static_cast<size_t>(n));
    m_kinds.reserve(static_cast<size_t>(n));
    m_lastText.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        m_names.push_back(FieldName(i));
        const QString decl = QString::fromUtf8(sqlite3_column_decltype(m_statement, i)).toUpper();
        DeclKind kind = DeclPlain;
        if (decl.contains(u"BIT") || decl.contains(u"BOOL") || decl.contains(u"YESNO"))
            kind = DeclBool;
        else if (decl.contains(u"DATE") || decl.contains(u"TIME"))
            kind = DeclDate;
        else if (decl.contains(u"DOUBLE") || decl.contains(u"REAL") || decl.contains(u"FLOAT"))
            kind = DeclDouble;
        else if (decl == u"SMALLINT" || decl == u"SHORT")
            kind = DeclShort;
        else if (decl == u"TINYINT" || decl == u"BYTE")
            kind = DeclByte;
        m_kinds.push_back(kind);
    }
}

// An exact match anywhere beats an earlier one that differs in case: with columns "id" and "ID",
// asking for "ID" gives 1 and "Id" gives 0. Among equal names the leftmost wins.
int AdoStatement::FieldIndex(const QString &name) const
{
    DescribeColumns();
    // Callers name fields as the table spells them: try the exact spelling first.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return static_cast<int>(i);
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

Variant AdoStatement::Field(int index) const
{
    DescribeColumns();
    if (index < 0 || index >= static_cast<int>(m_kinds.size()))
        return Variant::Null();
    // The storage type is asked for before any value is fetched, because a converting fetch such
    // as sqlite3_column_text leaves the reported type undefined.
    const int type = sqlite3_column_type(m_statement, index);
    if (type == SQLITE_NULL)
        return Variant::Null();
    const DeclKind kind = m_kinds[static_cast<size_t>(index)];
    // Numbers are true when non-zero; text is true only when it spells "true" in any case.
    if (kind == DeclBool) {
        if (type == SQLITE_TEXT)
            return Variant::Bool(QString::fromUtf8(reinterpret_cast<const char *>(
                                                       sqlite3_column_text(m_statement, index)))
                                     .compare(u"true", Qt::CaseInsensitive)
                                 == 0);
        return Variant::Bool(sqlite3_column_int64(m_statement, index) != 0);
    }
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        // UTF-8, the files' own encoding: no conversion inside SQLite.
        const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
        // The size is read after the text call, so that it counts the UTF-8 bytes that call
        // produced.
        const int size = sqlite3_column_bytes(m_statement, index);
        // The limit of 32 matches the buffer below. Bytes from 0x80 up cannot be widened one by
        // one to UTF-16, so they rule the short cut out. Whatever does not parse as a date falls
        // through and is returned as text.
        if (kind == DeclDate && size > 0 && size <= 32) {
            // A stored date is short ASCII: parsed without building a string first.
            char16_t units[32];
            bool ascii = true;
            for (int i = 0; i < size; ++i) {
                ascii = ascii && static_cast<unsigned char>(bytes[i]) < 0x80;
                units[i] = static_cast<unsigned char>(bytes[i]);
            }
            COleDateTime d;
            if (ascii && d.ParseDateTime(QStringView(units, size)))
                return Variant::Date(d);
        }
        // Equal length and bytes mean that the previous string is handed out again. The null test
        // makes the first read build a string even for an empty text, whose size already equals
        // that of the fresh entry.
        LastText &last = m_lastText[static_cast<size_t>(index)];
        if (last.bytes.size() != static_cast<size_t>(size)
            || (size > 0 && std::memcmp(last.bytes.data(), bytes, static_cast<size_t>(size)) != 0)
            || last.text.isNull()) {
            last.bytes.assign(bytes ? bytes : "", static_cast<size_t>(size));
            last.text = QString::fromUtf8(bytes, size);
        }
        return Variant::Text(last.text);
    }
    if (type == SQLITE_FLOAT)
        return Variant::Double(sqlite3_column_double(m_statement, index));
    const int64_t v = sqlite3_column_int64(m_statement, index);
    // SQLite may hold a whole number as an integer in a column of floating type; converting it
    // keeps the Variant's type the same from row to row.
    if (kind == DeclDouble)
        return Variant::Double(static_cast<double>(v));
    if (kind == DeclShort)
        return Variant::Int(VT_I2, v);
    if (kind == DeclByte)
        return Variant::Int(VT_UI1, v);
    // Other integers take the narrowest of two types that holds them: 2147483647 comes back as
    // VT_I4, 2147483648 as VT_I8.
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Variant::Int(VT_I4, v);
    return Variant::Int(VT_I8, v);
}
