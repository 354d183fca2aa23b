/*
 * Holds what the connection and row code share: the environment handle, error extraction and
 * parameter binding. The environment is created once and serves every connection. Binding converts
 * each variant to one of three C forms (64-bit integer, double or text) in buffers that the caller
 * owns and must keep until the statement has run.
 */
#include "platform/db/OdbcSupport.h"

#include "platform/db/AdoConnection.h"

SQLHENV OdbcEnvironment()
{
    // Initialized once, even with several threads calling. A failed allocation is remembered too:
    // later calls return null again without another try.
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h) != SQL_SUCCESS)
            return SQLHENV(SQL_NULL_HENV);
        // The version must be set before a connection handle is allocated from the environment;
        // the driver manager refuses the allocation otherwise.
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
    // Takes the first diagnostic record only. With a null handle or no record, the error carries
    // just the return code. A message longer than the buffer is cut, which still counts as
    // success.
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
    // Both vectors get their full size up front because SQLBindParameter stores pointers into
    // them; growing them inside the loop would move elements already bound.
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
            // Any nonzero boolean is sent as 1; the other integer types share the same 64-bit
            // form.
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
            // A date that is null or invalid is stored as NULL, not as a text.
            if (v.m_date.GetStatus() != COleDateTime::valid) {
                indicator = SQL_NULL_DATA;
                break;
            }
            buffer = DateToDbText(v.m_date).toUtf8();
            indicator = buffer.size();
            break;
        case VT_BSTR:
            buffer = v.m_text.toUtf8();
            // Measured before the terminator is appended below, so the driver doesn't send it:
            // "abc" has indicator 3 and a buffer of 4 bytes.
            indicator = buffer.size();
            break;
        }
        if (cType == SQL_C_CHAR) {
            buffer.append('\0'); // a buffer even for NULL, and room for the driver's reads
            columnSize = static_cast<SQLULEN>(std::max<qsizetype>(1, buffer.size()));
        }
        // Must come after the last change to `buffer`, since an append could move the bytes whose
        // address is handed over here. ODBC numbers parameters from 1.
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
