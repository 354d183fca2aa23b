/*
 * Turns a connect string into an open ODBC connection and runs SQL over it. Connect allocates and
 * opens the handle, then passes it to a COdbcConnection, whose destructor closes it. Execute and
 * Query both go through Run, which returns an executed statement that its caller must free:
 * Execute does so at once, while Query hands it to a COdbcRows. Failures come back as a false or
 * null result, with the diagnostics copied into the caller's error.
 */
#include "OdbcConnection.h"

#include "OdbcRows.h"

namespace {

class COdbcLibrary final : public IOdbcLibrary
{
public:
    std::unique_ptr<IOdbcConnection> Connect(const QString &connectString, OdbcError &error) override
    {
        SQLHENV env = OdbcEnvironment();
        if (!env) {
            error = {SQL_ERROR, u"HY001"_qs, u"No ODBC environment."_qs};
            return nullptr;
        }
        SQLHDBC hdbc = SQL_NULL_HDBC;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &hdbc))) {
            error = OdbcErrorOf(SQL_HANDLE_ENV, env, SQL_ERROR);
            return nullptr;
        }
        QByteArray in = connectString.toUtf8();
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        // With SQL_DRIVER_NOPROMPT and no window handle, a connect string that lacks something the
        // driver needs fails here instead of opening a dialog.
        const SQLRETURN rc = SQLDriverConnect(hdbc,
                                              nullptr,
                                              reinterpret_cast<SQLCHAR *>(in.data()),
                                              SQL_NTS,
                                              out,
                                              sizeof out,
                                              &outLength,
                                              SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            // The diagnostics belong to the handle, so they are read before it is freed; Run keeps
            // the same order.
            error = OdbcErrorOf(SQL_HANDLE_DBC, hdbc, rc);
            SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
            return nullptr;
        }
        return std::make_unique<COdbcConnection>(hdbc);
    }
};

} // namespace

IOdbcLibrary *OrvaneOdbcLibrary()
{
    static COdbcLibrary library;
    return &library;
}

COdbcConnection::COdbcConnection(SQLHDBC hdbc)
    : m_hdbc(hdbc)
{
    // A driver that fails this query leaves m_getDataBound false, and the rows are then read field
    // by field.
    SQLUINTEGER extensions = 0;
    if (SQL_SUCCEEDED(
            SQLGetInfo(m_hdbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr)))
        m_getDataBound = (extensions & SQL_GD_BOUND) != 0;
}

COdbcConnection::~COdbcConnection()
{
    // SQLDisconnect also drops the statements still allocated on the connection, so a COdbcRows
    // must be destroyed before the connection it came from. The handle can be freed only once it
    // is disconnected.
    SQLDisconnect(m_hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
}

SQLHSTMT COdbcConnection::Run(const QString &sql,
                              const std::vector<Variant> &parameters,
                              OdbcError &error)
{
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &hstmt);
    if (!SQL_SUCCEEDED(rc)) {
        error = OdbcErrorOf(SQL_HANDLE_DBC, m_hdbc, rc);
        return SQL_NULL_HSTMT;
    }
    // ODBC keeps just the addresses of bound buffers and reads them during SQLExecDirect, so both
    // vectors must outlive that call.
    std::vector<QByteArray> storage;
    std::vector<SQLLEN> indicators;
    QByteArray text = sql.toUtf8();
    if (!BindOdbcParameters(hstmt, parameters, storage, indicators, error)) {
        SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
        return SQL_NULL_HSTMT;
    }
    rc = SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
    // SQL_NO_DATA: a searched UPDATE or DELETE that matched no row.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        error = OdbcErrorOf(SQL_HANDLE_STMT, hstmt, rc);
        SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
        return SQL_NULL_HSTMT;
    }
    // The parameters were taken at execution; unbind them before their buffers go.
    SQLFreeStmt(hstmt, SQL_RESET_PARAMS);
    return hstmt;
}

bool COdbcConnection::Execute(const QString &sql,
                              const std::vector<Variant> &parameters,
                              OdbcError &error)
{
    const SQLHSTMT hstmt = Run(sql, parameters, error);
    if (hstmt == SQL_NULL_HSTMT)
        return false;
    // Freeing the statement also closes its cursor, so rows the SQL may have produced are
    // discarded.
    SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    return true;
}

std::unique_ptr<IOdbcRows> COdbcConnection::Query(const QString &sql,
                                                  const std::vector<Variant> &parameters,
                                                  OdbcError &error)
{
    const SQLHSTMT hstmt = Run(sql, parameters, error);
    if (hstmt == SQL_NULL_HSTMT)
        return nullptr;
    return std::make_unique<COdbcRows>(hstmt, m_getDataBound);
}

bool COdbcConnection::SetAutocommit(bool on, OdbcError &error)
{
    // An integer attribute travels in the pointer argument itself, not in memory it points to.
    // With autocommit off, statements gather in a transaction until EndTransaction.
    const SQLRETURN rc = SQLSetConnectAttr(m_hdbc,
                                           SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(
                                               on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                           SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc)) {
        error = OdbcErrorOf(SQL_HANDLE_DBC, m_hdbc, rc);
        return false;
    }
    return true;
}

bool COdbcConnection::EndTransaction(bool commit, OdbcError &error)
{
    // Ends the transaction of this connection alone and leaves the autocommit mode as it was;
    // going back to autocommit takes a separate SetAutocommit(true).
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_hdbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    if (!SQL_SUCCEEDED(rc)) {
        error = OdbcErrorOf(SQL_HANDLE_DBC, m_hdbc, rc);
        return false;
    }
    return true;
}
