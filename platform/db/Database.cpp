#include "platform/db/Database.h"

#include "platform/db/AdoConnection.h"
#include "platform/db/OdbcSupport.h"

#include <QFileInfo>

#include <cstring>
#include <mutex>

SQLHENV OdbcEnvironment()
{
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h) != SQL_SUCCESS)
            return SQLHENV(SQL_NULL_HENV);
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

OdbcError OdbcErrorOf(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN retCode)
{
    OdbcError error;
    error.m_nRetCode = retCode;
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (handle
        && SQL_SUCCEEDED(
            SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length))) {
        error.m_strState = QString::fromLatin1(reinterpret_cast<const char *>(state));
        error.m_strError = QString::fromUtf8(reinterpret_cast<const char *>(message));
    }
    return error;
}

bool BindOdbcParameters(SQLHSTMT hstmt,
                        const std::vector<Variant> &parameters,
                        std::vector<QByteArray> &storage,
                        std::vector<SQLLEN> &indicators,
                        OdbcError &error)
{
    storage.assign(parameters.size(), QByteArray());
    indicators.assign(parameters.size(), 0);
    for (size_t i = 0; i < parameters.size(); ++i) {
        const Variant &v = parameters[i];
        QByteArray &buffer = storage[i];
        SQLLEN &indicator = indicators[i];
        SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
        SQLULEN columnSize = 0;
        switch (v.vt) {
        case VT_EMPTY:
        case VT_NULL:
            indicator = SQL_NULL_DATA;
            break;
        case VT_BOOL:
        case VT_I2:
        case VT_I4:
        case VT_UI1:
        case VT_UI4:
        case VT_I8:
        case VT_INT: {
            const int64_t value = v.vt == VT_BOOL ? (v.m_int ? 1 : 0) : v.m_int;
            buffer = QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            indicator = 0;
            break;
        }
        case VT_R4:
        case VT_R8:
            buffer = QByteArray(reinterpret_cast<const char *>(&v.m_double), sizeof v.m_double);
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            indicator = 0;
            break;
        case VT_DATE:
            if (v.m_date.GetStatus() != COleDateTime::valid) {
                indicator = SQL_NULL_DATA;
                break;
            }
            buffer = DateToDbText(v.m_date).toUtf8();
            indicator = buffer.size();
            break;
        case VT_BSTR:
            buffer = v.m_text.toUtf8();
            indicator = buffer.size();
            break;
        }
        if (cType == SQL_C_CHAR) {
            buffer.append('\0'); // a buffer even for NULL, and room for the driver's reads
            columnSize = static_cast<SQLULEN>(std::max<qsizetype>(1, buffer.size()));
        }
        const SQLRETURN rc = SQLBindParameter(hstmt,
                                              static_cast<SQLUSMALLINT>(i + 1),
                                              SQL_PARAM_INPUT,
                                              cType,
                                              sqlType,
                                              columnSize,
                                              0,
                                              buffer.data(),
                                              buffer.size(),
                                              &indicator);
        if (!SQL_SUCCEEDED(rc)) {
            error = OdbcErrorOf(SQL_HANDLE_STMT, hstmt, rc);
            return false;
        }
    }
    return true;
}

CDatabase::~CDatabase()
{
    Close();
}

QString CDatabase::SqliteDriverPath()
{
    const QByteArray env = qgetenv("ORVANE_SQLITE_ODBC_DRIVER");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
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

int CDatabase::OpenEx(const QString &connectString, uint32_t)
{
    Close();
    SQLHENV env = OdbcEnvironment();
    if (!env) {
        m_error = {SQL_ERROR, u"HY001"_qs, u"No ODBC environment."_qs};
        return 0;
    }
    SQLHDBC hdbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &hdbc))) {
        m_error = OdbcErrorOf(SQL_HANDLE_ENV, env, SQL_ERROR);
        return 0;
    }
    QByteArray in = connectString.toUtf8();
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(hdbc,
                                          nullptr,
                                          reinterpret_cast<SQLCHAR *>(in.data()),
                                          SQL_NTS,
                                          out,
                                          sizeof out,
                                          &outLength,
                                          SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        m_error = OdbcErrorOf(SQL_HANDLE_DBC, hdbc, rc);
        SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
        return 0;
    }
    m_hdbc = hdbc;
    return 1;
}

void CDatabase::Close()
{
    if (!m_hdbc)
        return;
    SQLDisconnect(m_hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
    m_hdbc = nullptr;
}

int CDatabase::ExecuteSQL(const QString &sql, const std::vector<Variant> &parameters)
{
    if (!m_hdbc) {
        m_error = {SQL_ERROR, u"08003"_qs, u"Connection not open."_qs};
        return 0;
    }
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &hstmt);
    if (!SQL_SUCCEEDED(rc)) {
        m_error = OdbcErrorOf(SQL_HANDLE_DBC, m_hdbc, rc);
        return 0;
    }
    std::vector<QByteArray> storage;
    std::vector<SQLLEN> indicators;
    QByteArray text = sql.toUtf8();
    bool ok = BindOdbcParameters(hstmt, parameters, storage, indicators, m_error);
    if (ok) {
        rc = SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
        // SQL_NO_DATA: a searched UPDATE or DELETE that matched no row.
        ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
        if (!ok)
            m_error = OdbcErrorOf(SQL_HANDLE_STMT, hstmt, rc);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    return ok ? 1 : 0;
}

namespace {

SQLRETURN SetAutocommit(SQLHDBC hdbc, bool on)
{
    return SQLSetConnectAttr(hdbc,
                             SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(
                                 on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                             SQL_IS_UINTEGER);
}

} // namespace

int CDatabase::BeginTrans()
{
    if (!m_hdbc) {
        m_error = {SQL_ERROR, u"08003"_qs, u"Connection not open."_qs};
        return 0;
    }
    const SQLRETURN rc = SetAutocommit(m_hdbc, false);
    if (!SQL_SUCCEEDED(rc)) {
        m_error = OdbcErrorOf(SQL_HANDLE_DBC, m_hdbc, rc);
        return 0;
    }
    return 1;
}

int CDatabase::CommitTrans()
{
    if (!m_hdbc) {
        m_error = {SQL_ERROR, u"08003"_qs, u"Connection not open."_qs};
        return 0;
    }
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_hdbc, SQL_COMMIT);
    if (!SQL_SUCCEEDED(rc)) {
        // The transaction stays open: the caller rolls it back.
        m_error = OdbcErrorOf(SQL_HANDLE_DBC, m_hdbc, rc);
        return 0;
    }
    SetAutocommit(m_hdbc, true);
    return 1;
}

int CDatabase::Rollback()
{
    if (!m_hdbc)
        return 0;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_hdbc, SQL_ROLLBACK);
    SetAutocommit(m_hdbc, true);
    if (!SQL_SUCCEEDED(rc)) {
        m_error = OdbcErrorOf(SQL_HANDLE_DBC, m_hdbc, rc);
        return 0;
    }
    return 1;
}
