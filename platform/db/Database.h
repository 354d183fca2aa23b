#pragma once

#include "platform/db/Variant.h"

#include <QString>

#include <memory>
#include <vector>

class IOdbcConnection;

// What ODBC said about a failed call: the return code (SQL_ERROR is -1), the state and the
// driver's message.
struct OdbcError
{
    int16_t m_nRetCode = 0;
    QString m_strState;
    QString m_strError;
};

// A connection through unixODBC. The system's Access driver does not exist here: the same
// SQLite file is reached through the SQLite3 ODBC driver, named by its library path in the
// connection string, so no odbcinst.ini entry is needed. unixODBC is not linked: the first
// OpenEx loads libOrvaneOdbc (platform/kernel/LibraryLoader.h), which is made of it; when that
// library cannot be loaded, OpenEx fails with the loader's reason as the error's text.
class CDatabase
{
public:
    CDatabase();
    virtual ~CDatabase();
    CDatabase(const CDatabase &) = delete;
    CDatabase &operator=(const CDatabase &) = delete;

    // Opens without prompting. 0 (with GetLastOdbcError) when the driver refuses.
    int OpenEx(const QString &connectString, uint32_t options = 0);
    int IsOpen() const { return m_connection != nullptr; }
    void Close();

    // Runs one statement, its '?' markers bound in order. Texts and dates go as UTF-8 text,
    // a null or empty variant as NULL.
    int ExecuteSQL(const QString &sql, const std::vector<Variant> &parameters = {});

    // A transaction over the statements that follow: autocommit is off until CommitTrans or
    // Rollback ends it (and turns it back on). 0 with GetLastOdbcError when the driver refuses.
    int BeginTrans();
    int CommitTrans();
    int Rollback();

    const OdbcError &GetLastOdbcError() const { return m_error; }
    // What a call on a connection that is not open fails with.
    static OdbcError NotOpenError();
    IOdbcConnection *Connection() const { return m_connection.get(); }

    // The connection string for a SQLite file through the SQLite3 ODBC driver, which must not
    // create a missing file. Empty when no driver library is found.
    // With streamRows the driver hands the rows of a statement without parameters over one
    // by one as SQLite steps to them, instead of copying the whole result as text first (it
    // does that for statements with parameters in any case). The trap: a statement run on the
    // same connection while such rows are being read ends them; read the rows to their end,
    // under the owner's lock, before anything else runs.
    static QString SqliteConnectString(const QString &path, bool streamRows = false);
    // The installed driver library; empty when there is none.
    static QString SqliteDriverPath();

    void SetError(const OdbcError &error) { m_error = error; }

private:
    std::unique_ptr<IOdbcConnection> m_connection;
    OdbcError m_error;
};
