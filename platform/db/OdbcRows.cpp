/*
 * Reads the result of an executed statement row by row into variants. The constructor describes
 * the columns, gives each a place in one shared buffer and, if allowed, binds them all; Fetch then
 * advances the cursor and converts each place according to its C type. Without binding, Fetch
 * first fills each place with SQLGetData. Texts go through ReadText, which collects those too long
 * for their place and reuses the previous string of the column when the bytes are the same.
 */
#include "OdbcRows.h"

#include <algorithm>
#include <cstring>

namespace {

// The place of a text column: the list's texts (names, numbers, file names, remarks) fit; a
// longer one is read again whole.
constexpr SQLLEN kTextPlace = 256;

// Maps many SQL types to a few C types, so Fetch has few layouts to decode; `size` receives the
// bytes the place needs. NUMERIC and DECIMAL travel as double, which rounds digits beyond its
// precision. A type not listed is read as text.
SQLSMALLINT CTypeOf(SQLSMALLINT sqlType, SQLLEN *size)
{
    switch (sqlType) {
    case SQL_BIT:
        *size = sizeof(unsigned char);
        return SQL_C_BIT;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        *size = sizeof(int64_t);
        return SQL_C_SBIGINT;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        *size = sizeof(double);
        return SQL_C_DOUBLE;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_DATE:
        *size = sizeof(SQL_TIMESTAMP_STRUCT);
        return SQL_C_TYPE_TIMESTAMP;
    default:
        *size = kTextPlace;
        return SQL_C_CHAR;
    }
}

} // namespace

COdbcRows::COdbcRows(SQLHSTMT hstmt, bool bindColumns)
    : m_hstmt(hstmt)
    , m_bound(bindColumns)
{
    SQLSMALLINT count = 0;
    // `count` stays 0 if the call fails, which gives an object without columns.
    SQLNumResultCols(m_hstmt, &count);
    m_columns.resize(size_t(std::max<SQLSMALLINT>(count, 0)));
    size_t offset = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(m_hstmt,
                       static_cast<SQLUSMALLINT>(i + 1),
                       name,
                       sizeof name,
                       &nameLength,
                       &c.sqlType,
                       &size,
                       &digits,
                       &nullable);
        m_names.push_back(QString::fromUtf8(reinterpret_cast<const char *>(name)));
        c.cType = CTypeOf(c.sqlType, &c.size);
        c.offset = offset;
        // Rounds each place up to a multiple of 8, so the int64_t, double and timestamp reads in
        // Fetch are aligned. A bit column takes 8 bytes, a text column 256.
        offset += (size_t(c.size) + 7) / 8 * 8;
    }
    // One element per 8 bytes: a bit column followed by a text column ends at offset 264, which
    // makes 33 elements.
    m_places.assign(offset / 8, 0);
    // Bound once the places no longer move.
    for (size_t i = 0; m_bound && i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        // The driver keeps the addresses of the place and of the indicator and writes to them at
        // each SQLFetch, so neither m_places nor m_columns may be resized from here on.
        if (!SQL_SUCCEEDED(SQLBindCol(m_hstmt,
                                      static_cast<SQLUSMALLINT>(i + 1),
                                      c.cType,
                                      reinterpret_cast<char *>(m_places.data()) + c.offset,
                                      c.size,
                                      &c.indicator))) {
            // Binding is all or nothing: one refused column unbinds the others, ends the loop
            // through m_bound, and leaves Fetch to use SQLGetData for the whole row.
            SQLFreeStmt(m_hstmt, SQL_UNBIND);
            m_bound = false;
        }
    }
}

COdbcRows::~COdbcRows()
{
    SQLFreeHandle(SQL_HANDLE_STMT, m_hstmt);
}

bool COdbcRows::Fetch(std::vector<CDBVariant> &row, OdbcError &error)
{
    const SQLRETURN rc = SQLFetch(m_hstmt);
    if (!SQL_SUCCEEDED(rc)) {
        // The end of the rows leaves `error` untouched, so a caller that tells the end from a
        // failure by it must pass in a cleared one.
        if (rc != SQL_NO_DATA)
            error = OdbcErrorOf(SQL_HANDLE_STMT, m_hstmt, rc);
        return false;
    }
    row.resize(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        CDBVariant &v = row[i];
        const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
        char *const place = reinterpret_cast<char *>(m_places.data()) + c.offset;
        if (!m_bound) {
            // Columns are read in ascending order, as many drivers require. A text cut to its
            // place returns SQL_SUCCESS_WITH_INFO, which counts as success here; ReadText must
            // fetch the rest before the next column is touched.
            const SQLRETURN r = SQLGetData(m_hstmt, number, c.cType, place, c.size, &c.indicator);
            if (!SQL_SUCCEEDED(r)) {
                error = OdbcErrorOf(SQL_HANDLE_STMT, m_hstmt, r);
                return false;
            }
        }
        if (c.indicator == SQL_NULL_DATA) {
            v.Clear();
            continue;
        }
        switch (c.cType) {
        case SQL_C_BIT:
            v.m_dwType = DBVT_BOOL;
            v.m_boolVal = *reinterpret_cast<const unsigned char *>(place) != 0;
            break;
        case SQL_C_SBIGINT: {
            const int64_t n = *reinterpret_cast<const int64_t *>(place);
            if (c.sqlType == SQL_TINYINT) {
                v.m_dwType = DBVT_UCHAR;
                v.m_chVal = static_cast<unsigned char>(n);
            } else if (c.sqlType == SQL_SMALLINT) {
                v.m_dwType = DBVT_SHORT;
                v.m_iVal = static_cast<int16_t>(n);
            } else {
                v.m_dwType = DBVT_LONG;
                // Keeps the low 32 bits, so 4294967295 arrives as -1.
                v.m_lVal = static_cast<int32_t>(static_cast<uint32_t>(n));
            }
            break;
        }
        case SQL_C_DOUBLE: {
            const double d = *reinterpret_cast<const double *>(place);
            v.m_dwType = c.sqlType == SQL_REAL ? DBVT_SINGLE : DBVT_DOUBLE;
            v.m_dblVal = d;
            v.m_fltVal = static_cast<float>(d);
            break;
        }
        case SQL_C_TYPE_TIMESTAMP: {
            const auto *ts = reinterpret_cast<const SQL_TIMESTAMP_STRUCT *>(place);
            v.m_dwType = DBVT_DATE;
            v.m_date = {ts->year, ts->month, ts->day, ts->hour, ts->minute, ts->second};
            break;
        }
        default:
            if (!ReadText(number, c, v, error))
                return false;
            break;
        }
    }
    return true;
}

bool COdbcRows::ReadText(SQLUSMALLINT number, Column &c, CDBVariant &v, OdbcError &error)
{
    const char *bytes = reinterpret_cast<const char *>(m_places.data()) + c.offset;
    size_t length = size_t(c.indicator);
    // The place needs one byte for the terminator: with 256 bytes, a text of 255 fits and one of
    // 256 takes the long path. SQL_NO_TOTAL means the driver can't tell the length.
    if (c.indicator == SQL_NO_TOTAL || c.indicator >= c.size) {
        // Longer than its place. A bound column's text is read again from its start; without
        // binding, the place holds the first piece and SQLGetData goes on after it.
        m_text.clear();
        if (!m_bound)
            m_text.append(bytes, size_t(c.size - 1));
        char chunk[1024];
        for (;;) {
            // The indicator gives the bytes left before the call, not those delivered. A bound
            // text of 3000 bytes reports 3000, 1977 and 954, and yields pieces of 1023, 1023 and
            // 954.
            SQLLEN indicator = 0;
            const SQLRETURN r
                = SQLGetData(m_hstmt, number, SQL_C_CHAR, chunk, sizeof chunk, &indicator);
            if (r == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(r)) {
                error = OdbcErrorOf(SQL_HANDLE_STMT, m_hstmt, r);
                return false;
            }
            if (indicator == SQL_NULL_DATA)
                break;
            const size_t got = indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof chunk)
                                   ? sizeof chunk - 1
                                   : size_t(indicator);
            // Pieces are joined as bytes and decoded only at the end, so a UTF-8 character split
            // between two of them comes out whole.
            m_text.append(chunk, got);
            // Plain success marks the last piece; a truncated one returns SQL_SUCCESS_WITH_INFO
            // and the loop goes on.
            if (r == SQL_SUCCESS)
                break;
        }
        bytes = m_text.data();
        length = m_text.size();
    }
    v.m_dwType = DBVT_STRING;
    // The null test matters for the first text of a column: lastBytes starts empty, so an empty
    // text would otherwise match it and yield a null string.
    if (c.lastText.isNull() || c.lastBytes.size() != length
        || std::memcmp(c.lastBytes.data(), bytes, length) != 0) {
        c.lastBytes.assign(bytes, length);
        c.lastText = QString::fromUtf8(bytes, qsizetype(length));
    }
    // The caller's row often still holds this very string from the row before, and then even the
    // assignment is skipped.
    if (!v.m_strVal.isSharedWith(c.lastText))
        v.m_strVal = c.lastText;
    return true;
}
