#pragma once

#include "platform/db/DBVariant.h"
#include "platform/db/Database.h"

#include <memory>
#include <vector>

// The rows of one statement, read forward.
class IOdbcRows
{
public:
    virtual ~IOdbcRows() = default;
    // The columns' names, in the statement's order; none for a statement without rows.
    virtual const std::vector<QString> &Names() const = 0;
    // The next row into `row`, one value per column (the vector is reused from row to row: a
    // text equal to the one it holds keeps its string). False at the end, and on an error,
    // which goes to `error`.
    virtual bool Fetch(std::vector<CDBVariant> &row, OdbcError &error) = 0;
};

// One connection of the driver manager.
class IOdbcConnection
{
public:
    virtual ~IOdbcConnection() = default;
    // Runs one statement, its '?' markers bound in order.
    virtual bool Execute(const QString &sql,
                         const std::vector<Variant> &parameters,
                         OdbcError &error)
        = 0;
    // Runs one statement and hands its rows over; null with the error when it fails.
    virtual std::unique_ptr<IOdbcRows> Query(const QString &sql,
                                             const std::vector<Variant> &parameters,
                                             OdbcError &error)
        = 0;
    virtual bool SetAutocommit(bool on, OdbcError &error) = 0;
    virtual bool EndTransaction(bool commit, OdbcError &error) = 0;
};

// What libOrvaneOdbc (unixODBC) gives the programs, which load it at the first ODBC connection
// (platform/kernel/LibraryLoader.h): CDatabase and CRecordset are fronts over its objects.
class IOdbcLibrary
{
public:
    virtual ~IOdbcLibrary() = default;
    // Connects without prompting; null with the driver manager's error when it refuses.
    virtual std::unique_ptr<IOdbcConnection> Connect(const QString &connectString, OdbcError &error)
        = 0;
};

// The library's one export: its interface, which lives as long as the process.
extern "C" IOdbcLibrary *OrvaneOdbcLibrary();
