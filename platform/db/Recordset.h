#pragma once

#include "platform/db/DBVariant.h"
#include "platform/db/Database.h"

#include <QString>

#include <memory>
#include <vector>

class CDatabase;
class IOdbcRows;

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
    int IsOpen() const { return m_rows != nullptr; }
    int IsEOF() const { return m_eof ? 1 : 0; }
    int MoveNext();
    void Close();

    short GetODBCFieldCount() const;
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
    std::unique_ptr<IOdbcRows> m_rows;
    bool m_eof = true;
    std::vector<CDBVariant> m_row;
    OdbcError m_error;
};
