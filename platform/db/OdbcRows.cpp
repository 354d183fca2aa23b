#include "OdbcRows.h"

COdbcRows::COdbcRows(SQLHSTMT hstmt)
    : m_hstmt(hstmt)
{
    SQLSMALLINT columns = 0;
    SQLNumResultCols(m_hstmt, &columns);
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(m_hstmt,
                       static_cast<SQLUSMALLINT>(c),
                       name,
                       sizeof name,
                       &nameLength,
                       &type,
                       &size,
                       &digits,
                       &nullable);
        m_names.push_back(QString::fromUtf8(reinterpret_cast<const char *>(name)));
        m_types.push_back(type);
    }
    m_lastText.assign(m_names.size(), LastText());
}

COdbcRows::~COdbcRows()
{
    SQLFreeHandle(SQL_HANDLE_STMT, m_hstmt);
}

bool COdbcRows::Fetch(std::vector<CDBVariant> &row, OdbcError &error)
{
    const SQLRETURN rc = SQLFetch(m_hstmt);
    if (!SQL_SUCCEEDED(rc)) {
        if (rc != SQL_NO_DATA)
            error = OdbcErrorOf(SQL_HANDLE_STMT, m_hstmt, rc);
        return false;
    }
    row.resize(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i) {
        CDBVariant &v = row[i];
        const SQLUSMALLINT column = static_cast<SQLUSMALLINT>(i + 1);
        SQLLEN indicator = 0;
        SQLRETURN r = SQL_ERROR;
        switch (m_types[i]) {
        case SQL_BIT: {
            unsigned char b = 0;
            r = SQLGetData(m_hstmt, column, SQL_C_BIT, &b, sizeof b, &indicator);
            v.m_dwType = DBVT_BOOL;
            v.m_boolVal = b != 0;
            break;
        }
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: {
            int64_t n = 0;
            r = SQLGetData(m_hstmt, column, SQL_C_SBIGINT, &n, sizeof n, &indicator);
            if (m_types[i] == SQL_TINYINT) {
                v.m_dwType = DBVT_UCHAR;
                v.m_chVal = static_cast<unsigned char>(n);
            } else if (m_types[i] == SQL_SMALLINT) {
                v.m_dwType = DBVT_SHORT;
                v.m_iVal = static_cast<int16_t>(n);
            } else {
                v.m_dwType = DBVT_LONG;
                v.m_lVal = static_cast<int32_t>(static_cast<uint32_t>(n));
            }
            break;
        }
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL: {
            double d = 0;
            r = SQLGetData(m_hstmt, column, SQL_C_DOUBLE, &d, sizeof d, &indicator);
            v.m_dwType = m_types[i] == SQL_REAL ? DBVT_SINGLE : DBVT_DOUBLE;
            v.m_dblVal = d;
            v.m_fltVal = static_cast<float>(d);
            break;
        }
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_DATE: {
            SQL_TIMESTAMP_STRUCT ts = {};
            r = SQLGetData(m_hstmt, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator);
            v.m_dwType = DBVT_DATE;
            v.m_date = {ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second};
            break;
        }
        default: {
            std::string &text = m_text;
            text.clear();
            char chunk[1024];
            for (;;) {
                r = SQLGetData(m_hstmt, column, SQL_C_CHAR, chunk, sizeof chunk, &indicator);
                if (r == SQL_NO_DATA || !SQL_SUCCEEDED(r) || indicator == SQL_NULL_DATA)
                    break;
                const size_t got = indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof chunk)
                                       ? sizeof chunk - 1
                                       : size_t(indicator);
                text.append(chunk, got);
                if (r == SQL_SUCCESS)
                    break;
            }
            if (r == SQL_NO_DATA)
                r = SQL_SUCCESS;
            v.m_dwType = DBVT_STRING;
            LastText &last = m_lastText[i];
            if (last.text.isNull() || last.bytes != text) {
                last.bytes = text;
                last.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
            }
            v.m_strVal = last.text;
            break;
        }
        }
        if (!SQL_SUCCEEDED(r)) {
            error = OdbcErrorOf(SQL_HANDLE_STMT, m_hstmt, r);
            return false;
        }
        if (indicator == SQL_NULL_DATA)
            v.Clear();
    }
    return true;
}
