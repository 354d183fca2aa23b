#include "platform/db/Recordset.h"

#include "platform/db/OdbcSupport.h"

CRecordset::CRecordset(CDatabase *database)
    : m_pDatabase(database)
{}

CRecordset::~CRecordset()
{
    Close();
}

void CRecordset::Close()
{
    if (m_hstmt) {
        SQLFreeHandle(SQL_HANDLE_STMT, m_hstmt);
        m_hstmt = nullptr;
    }
    m_eof = true;
    m_names.clear();
    m_types.clear();
    m_row.clear();
    m_lastText.clear();
}

int CRecordset::Open(const QString &sql, const std::vector<Variant> &parameters)
{
    Close();
    if (!m_pDatabase || !m_pDatabase->IsOpen()) {
        m_error = {SQL_ERROR, u"08003"_qs, u"Connection not open."_qs};
        return 0;
    }
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_pDatabase->Handle(), &hstmt);
    if (!SQL_SUCCEEDED(rc)) {
        m_error = OdbcErrorOf(SQL_HANDLE_DBC, m_pDatabase->Handle(), rc);
        return 0;
    }
    std::vector<QByteArray> storage;
    std::vector<SQLLEN> indicators;
    QByteArray text = sql.toUtf8();
    if (!BindOdbcParameters(hstmt, parameters, storage, indicators, m_error)) {
        SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
        return 0;
    }
    rc = SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        m_error = OdbcErrorOf(SQL_HANDLE_STMT, hstmt, rc);
        SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
        return 0;
    }
    // The parameters were taken at execution; unbind them before their buffers go.
    SQLFreeStmt(hstmt, SQL_RESET_PARAMS);
    m_hstmt = hstmt;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(hstmt, &columns);
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(hstmt,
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
    Fetch();
    return 1;
}

int CRecordset::MoveNext()
{
    if (m_eof)
        return 0;
    return Fetch() ? 1 : 0;
}

bool CRecordset::Fetch()
{
    m_row.clear();
    if (!m_hstmt || m_names.empty()) {
        m_eof = true;
        return false;
    }
    const SQLRETURN rc = SQLFetch(m_hstmt);
    if (!SQL_SUCCEEDED(rc)) {
        if (rc != SQL_NO_DATA)
            m_error = OdbcErrorOf(SQL_HANDLE_STMT, m_hstmt, rc);
        m_eof = true;
        return false;
    }
    m_eof = false;
    m_row.resize(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i) {
        CDBVariant &v = m_row[i];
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
            // A text equal to the last one of its column shares that string (a list's
            // account name stands in every row).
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
            m_error = OdbcErrorOf(SQL_HANDLE_STMT, m_hstmt, r);
            m_row.clear();
            m_eof = true;
            return false;
        }
        if (indicator == SQL_NULL_DATA)
            v.Clear();
    }
    return true;
}

int CRecordset::GetFieldValue(short index, CDBVariant &value) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_row.size())
        return 0;
    value = m_row[static_cast<size_t>(index)];
    return 1;
}

short CRecordset::GetFieldIndex(const QString &fieldName) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<short>(i);
    return -1;
}

const CDBVariant *CRecordset::Field(short index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_row.size())
        return nullptr;
    return &m_row[static_cast<size_t>(index)];
}

int CRecordset::GetFieldValue(const QString &fieldName, CDBVariant &value) const
{
    return GetFieldValue(GetFieldIndex(fieldName), value);
}

int CRecordset::GetFieldValue(const QString &fieldName, QString &value) const
{
    return GetFieldValue(GetFieldIndex(fieldName), value);
}

int CRecordset::GetFieldValue(short index, QString &value) const
{
    const CDBVariant *field = Field(index);
    if (!field)
        return 0;
    const CDBVariant &v = *field;
    switch (v.m_dwType) {
    case DBVT_NULL:
        value.clear();
        break;
    case DBVT_STRING:
        value = v.m_strVal;
        break;
    case DBVT_BOOL:
        value = v.m_boolVal ? u"1"_qs : u"0"_qs;
        break;
    case DBVT_UCHAR:
        value = QString::number(v.m_chVal);
        break;
    case DBVT_SHORT:
        value = QString::number(v.m_iVal);
        break;
    case DBVT_LONG:
        value = QString::number(v.m_lVal);
        break;
    case DBVT_SINGLE:
    case DBVT_DOUBLE:
        value = QString::number(v.m_dblVal, 'g', 17);
        break;
    case DBVT_DATE:
        value = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d",
                                  v.m_date.year,
                                  v.m_date.month,
                                  v.m_date.day,
                                  v.m_date.hour,
                                  v.m_date.minute,
                                  v.m_date.second);
        break;
    }
    return 1;
}
