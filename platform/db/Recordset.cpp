/*
 * Runs one statement and walks its result forwards, holding just the current row. Open and
 * MoveNext both advance through Fetch, which fills m_row or, at the end or on an error, empties it
 * and sets m_eof. The value readers look at m_row alone, so they fail by themselves once the rows
 * have ended. A caller opens, reads while IsEOF gives 0, and calls MoveNext between rows.
 */
#include "platform/db/Recordset.h"

#include "platform/db/OdbcLibrary.h"

CRecordset::CRecordset(CDatabase *database)
    : m_pDatabase(database)
{}

CRecordset::~CRecordset()
{
    Close();
}

void CRecordset::Close()
{
    m_rows.reset();
    m_eof = true;
    m_row.clear();
}

int CRecordset::Open(const QString &sql, const std::vector<Variant> &parameters)
{
    // Closing first means that a failed Open leaves no row of the previous statement readable.
    Close();
    if (!m_pDatabase || !m_pDatabase->IsOpen()) {
        m_error = CDatabase::NotOpenError();
        return 0;
    }
    m_rows = m_pDatabase->Connection()->Query(sql, parameters, m_error);
    if (!m_rows)
        return 0;
    // The first row is fetched here, so a caller reads before its first MoveNext. The result is 1
    // even when no row comes; IsEOF tells the two cases apart.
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
    // A statement that returns no columns has no row to fetch and counts as ended at once.
    if (!m_rows || m_rows->Names().empty() || !m_rows->Fetch(m_row, m_error)) {
        m_row.clear();
        m_eof = true;
        return false;
    }
    m_eof = false;
    return true;
}

short CRecordset::GetODBCFieldCount() const
{
    return m_rows ? static_cast<short>(m_rows->Names().size()) : 0;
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
    if (!m_rows)
        return -1;
    const std::vector<QString> &names = m_rows->Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].compare(fieldName, Qt::CaseInsensitive) == 0)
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
    // An unknown name becomes index -1, which the indexed overload refuses with 0.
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
        // 17 significant digits let a double be read back unchanged, at the price of texts such as
        // 0.10000000000000001 for 0.1.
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
