/*
 * Runs SQL over ODBC through a library that is loaded at run time. OpenEx gets a connection object
 * from it, and the statement and transaction calls forward to that object, returning 1 or 0 and
 * leaving the details of a failure in m_error.
 */
#include "platform/db/Database.h"

#include "platform/db/OdbcLibrary.h"
#include "platform/kernel/LibraryLoader.h"

#include <QFileInfo>

namespace {

constexpr int16_t kSqlError = -1;

// libOrvaneOdbc, loaded at the first connection; null, with the loader's reason in *error,
// when it cannot be.
IOdbcLibrary *OdbcLibrary(QString *error)
{
    // Both statics are set up once per process, so a failed load is not tried again and later
    // calls report the same stored reason.
    static QString reason;
    static IOdbcLibrary *const library
        = LoadSystemLibrary<IOdbcLibrary>("libOrvaneOdbc.so", "OrvaneOdbcLibrary", &reason);
    if (!library && error)
        *error = reason;
    return library;
}

} // namespace

OdbcError CDatabase::NotOpenError()
{
    return {kSqlError, u"08003"_qs, u"Connection not open."_qs};
}

// Defined here, like the destructor, because unique_ptr needs the complete IOdbcConnection type to
// delete it.
CDatabase::CDatabase() = default;

CDatabase::~CDatabase()
{
    Close();
}

// The first path that exists wins, so a packaged driver goes before one in /usr/local. Only
// existence is tested; a driver that cannot be loaded shows up in OpenEx.
QString CDatabase::SqliteDriverPath()
{
    for (const char *candidate : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                                  "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                                  "/usr/lib/odbc/libsqlite3odbc.so",
                                  "/usr/local/lib/libsqlite3odbc.so"}) {
        if (QFileInfo::exists(QString::fromLatin1(candidate)))
            return QString::fromLatin1(candidate);
    }
    return QString();
}

QString CDatabase::SqliteConnectString(const QString &path, bool streamRows)
{
    const QString driver = SqliteDriverPath();
    if (driver.isEmpty())
        return QString();
    // NoCreat: a missing file is an error, never an empty new database.
    return u"DRIVER="_qs + driver + u";Database="_qs + path + u";NoCreat=1;"_qs
           + (streamRows ? u"StepAPI=1;"_qs : QString());
}

// The old connection is closed first and stays closed if this call fails.
int CDatabase::OpenEx(const QString &connectString, uint32_t)
{
    Close();
    QString reason;
    IOdbcLibrary *const library = OdbcLibrary(&reason);
    if (!library) {
        // As the driver manager says of a driver it cannot load.
        m_error = {kSqlError, u"IM003"_qs, reason};
        return 0;
    }
    m_connection = library->Connect(connectString, m_error);
    return m_connection ? 1 : 0;
}

void CDatabase::Close()
{
    m_connection.reset();
}

int CDatabase::ExecuteSQL(const QString &sql, const std::vector<Variant> &parameters)
{
    if (!m_connection) {
        m_error = NotOpenError();
        return 0;
    }
    return m_connection->Execute(sql, parameters, m_error) ? 1 : 0;
}

// Nothing runs yet: with autocommit off, the next statement starts the transaction.
int CDatabase::BeginTrans()
{
    if (!m_connection) {
        m_error = NotOpenError();
        return 0;
    }
    return m_connection->SetAutocommit(false, m_error) ? 1 : 0;
}

// Autocommit comes back on only after a successful commit, since in ODBC switching it on commits
// whatever is still open.
int CDatabase::CommitTrans()
{
    if (!m_connection) {
        m_error = NotOpenError();
        return 0;
    }
    // A failed commit leaves the transaction open: the caller rolls it back.
    if (!m_connection->EndTransaction(true, m_error))
        return 0;
    // The commit already stands here, so trouble with the switch changes neither the result nor
    // m_error.
    OdbcError ignored;
    m_connection->SetAutocommit(true, ignored);
    return 1;
}

// Without a connection this returns 0 and leaves the last error as it was.
int CDatabase::Rollback()
{
    if (!m_connection)
        return 0;
    const bool ok = m_connection->EndTransaction(false, m_error);
    OdbcError ignored;
    m_connection->SetAutocommit(true, ignored);
    return ok ? 1 : 0;
}
