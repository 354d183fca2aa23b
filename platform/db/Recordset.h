#pragma once

// No WinTypes.h here: the ODBC headers declare their own int and HWND.
#include "platform/db/DBVariant.h"
#include "platform/db/Database.h"

#include <QString>

#include <string>
#include <vector>

class CDatabase;

// A forward-only, read-only set of rows of one statement. Each row is read whole when the
// cursor reaches it; errors end the rows and are kept, never raised.
class CRecordset
{
public:
    explicit CRecordset(CDatabase *database);
    virtual ~CRecordset();
    CRecordset(const CRecordset &) = delete;
    CRecordset &operator=(const CRecordset &) = delete;

    int Open(const QString &sql, const std::vector<Variant> &parameters = {});
    int IsOpen() const { return m_hstmt != nullptr; }
    int IsEOF() const { return m_eof ? 1 : 0; }
    int MoveNext();
    void Close();

    short GetODBCFieldCount() const { return static_cast<short>(m_names.size()); }
    int GetFieldValue(const QString &fieldName, CDBVariant &value) const;
    int GetFieldValue(short index, CDBVariant &value) const;
    // Any value as its text (a null as "").
    int GetFieldValue(const QString &fieldName, QString &value) const;
    int GetFieldValue(short index, QString &value) const;
    // The position of a field (case-insensitive), -1 when the rows have none: callers that
    // read many rows look it up once.
    short GetFieldIndex(const QString &fieldName) const;
    // The current row's field, or null past the end or out of range; valid until the next move.
    const CDBVariant *Field(short index) const;

    const OdbcError &GetLastOdbcError() const { return m_error; }

private:
    bool Fetch();

    CDatabase *m_pDatabase;
    void *m_hstmt = nullptr;
    bool m_eof = true;
    std::vector<QString> m_names;
    std::vector<short> m_types;
    std::vector<CDBVariant> m_row;
    OdbcError m_error;
    std::string m_text; // the text being read
    struct LastText
    {
        std::string bytes;
        QString text;
    };
    std::vector<LastText> m_lastText; // per column
};
