#pragma once

#include "platform/db/AdoError.h"
#include "platform/db/Variant.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The connection object of the data-access layer over one SQLite file. Every provider the
// system names in its connection strings ("Microsoft.Jet.OLEDB.4.0", "Microsoft.ACE.OLEDB.12.0",
// "SQLite") reaches the file through SQLite, so one of them fails to open a file exactly when the
// others do; any other provider is not found. The stored queries of the Access databases are
// the rows of the table STORED_QUERIES (NAME, SQL) of the file itself.
//
// Files are opened read-write without the create flag (a missing database is an error, never
// an empty new file) and in serialised mode, so that one connection serves several threads.
// An owner that serialises every call on the connection under its own lock may say so before
// Open: SQLite then takes no lock of its own on each call.
class AdoConnection
{
public:
    AdoConnection() = default;
    ~AdoConnection();
    AdoConnection(const AdoConnection &) = delete;
    AdoConnection &operator=(const AdoConnection &) = delete;

    // "Provider=...; Data Source="path";" or a plain path. Closes an open file first.
    bool Open(const QString &connectionString, AdoError &error);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    sqlite3 *Handle() const { return m_db; }

    // Busy time-out in seconds (0: the layer's default of 5 s).
    void SetTimeout(int seconds) { m_timeout = seconds; }
    // Takes effect at the next Open.
    void SetSerialisedByOwner(bool on) { m_ownerSerialises = on; }

    // The SQL of a stored query; false with an error when the file holds no such query. Each
    // query is read from the file once per Open.
    bool LookupQuery(const QString &name, QString &sql, AdoError &error);

    // Runs one statement without parameters or rows ("BEGIN IMMEDIATE", "COMMIT", ...).
    bool Exec(const char *sql, AdoError &error);

    // A prepared statement, reused from a cache when one is free. Give it back with Release.
    sqlite3_stmt *Prepare(const QString &sql, AdoError &error);
    void Release(sqlite3_stmt *statement);

    AdoError LastSqliteError(int rc) const;

    // The path the connection string names: the "Data Source" value, unquoted, or the
    // whole string when it names no keys.
    static QString DataSourceOf(const QString &connectionString, QString *provider = nullptr);

private:
    sqlite3 *m_db = nullptr;
    int m_timeout = 0;
    bool m_ownerSerialises = false;
    std::mutex m_cacheLock;
    std::map<QString, QString> m_queries;
    std::map<QString, std::vector<sqlite3_stmt *>> m_cache;
    std::map<sqlite3_stmt *, QString> m_inUse;
};

// A statement on a connection: parameters bound by name ("@NAME") or by position, rows
// stepped one by one. Gives the statement back to the connection's cache on destruction.
class AdoStatement
{
public:
    AdoStatement(std::shared_ptr<AdoConnection> connection, sqlite3_stmt *statement);
    ~AdoStatement();
    AdoStatement(const AdoStatement &) = delete;
    AdoStatement &operator=(const AdoStatement &) = delete;

    // Each parameter goes to the statement's parameter of the same name ("[@ID]" and "@ID"
    // both name "@ID"); a parameter whose name the statement lacks takes the next position.
    bool Bind(const std::vector<std::pair<QString, Variant>> &parameters, AdoError &error);
    // Runs to the first row (or to the end). Afterwards IsEof tells whether a row is current.
    bool Step(AdoError &error);
    bool IsEof() const { return m_eof; }
    int Changes() const;

    int FieldCount() const;
    int FieldIndex(const QString &name) const; // -1 when absent
    QString FieldName(int index) const;
    Variant Field(int index) const;

private:
    // What the declared type of a column says about its values.
    enum DeclKind : uint8_t { DeclPlain, DeclBool, DeclDate, DeclDouble, DeclShort, DeclByte };
    void DescribeColumns() const;

    std::shared_ptr<AdoConnection> m_connection;
    sqlite3_stmt *m_statement;
    bool m_eof = true;
    // Names and declared types, read once per statement: rows are read field by field by
    // name, thousands of times per list.
    mutable std::vector<QString> m_names;
    mutable std::vector<DeclKind> m_kinds;
    mutable bool m_described = false;
    // The rows of one statement repeat many texts (a list's account name stands in every
    // row): a text equal to the last one read from its column shares that string instead of
    // taking memory of its own. Per column: the UTF-8 bytes and the string made of them.
    struct LastText
    {
        std::string bytes;
        QString text;
    };
    mutable std::vector<LastText> m_lastText;
};

// "YYYY-MM-DD HH:MM:SS", the form in which dates are stored.
QString DateToDbText(const COleDateTime &date);
