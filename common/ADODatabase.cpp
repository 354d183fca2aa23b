/*
 * Manages one connection object that commands and recordsets share through GetActiveConnection.
 * The constructor makes it once and Open reuses it, so those holders follow a close or a reopening
 * without fetching it again.
 */
#include "common/ADODatabase.h"

#include "common/ADOException.h"

CADODatabase::CADODatabase()
    : m_pConnection(std::make_shared<AdoConnection>())
{}

CADODatabase::~CADODatabase()
{
    // Others may still hold the connection object, so releasing this pointer alone would not close
    // it.
    Close();
}

BOOL CADODatabase::Open(const QString &connectionString, const QString &, const QString &)
{
    if (IsOpen())
        Close();
    if (!connectionString.isEmpty())
        m_strConnection = connectionString;
    // Must precede the connection's Open to count for it; 0 leaves the connection's present
    // timeout alone.
    if (m_nConnectionTimeout != 0)
        m_pConnection->SetTimeout(static_cast<int>(m_nConnectionTimeout));
    AdoError error;
    if (!m_pConnection->Open(m_strConnection, error)) {
        SetError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL CADODatabase::IsOpen() const
{
    return m_pConnection && m_pConnection->IsOpen() ? TRUE : FALSE;
}

void CADODatabase::Close()
{
    if (IsOpen())
        m_pConnection->Close();
}

void CADODatabase::SetError(const AdoError &error)
{
    m_dwLastError = error.code;
    m_strErrorDescription = error.description;
    m_strLastError = u"Connection String = "_qs + m_strConnection + u"\n"_qs
                     + CADOException::FormatError(u"CADODataBase"_qs, error);
}
