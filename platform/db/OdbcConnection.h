#pragma once

#include "OdbcLibrary.h"
#include "OdbcSupport.h"

// A connection of unixODBC's driver manager, owned by a CDatabase.
class COdbcConnection final : public IOdbcConnection
{
public:
    explicit COdbcConnection(SQLHDBC hdbc);
    ~COdbcConnection() override;
    COdbcConnection(const COdbcConnection &) = delete;
    COdbcConnection &operator=(const COdbcConnection &) = delete;

    bool Execute(const QString &sql,
                 const std::vector<Variant> &parameters,
                 OdbcError &error) override;
    std::unique_ptr<IOdbcRows> Query(const QString &sql,
                                     const std::vector<Variant> &parameters,
                                     OdbcError &error) override;
    bool SetAutocommit(bool on, OdbcError &error) override;
    bool EndTransaction(bool commit, OdbcError &error) override;

private:
    // Runs one statement with its parameters bound: the statement, its parameters unbound, or
    // null with the error.
    SQLHSTMT Run(const QString &sql, const std::vector<Variant> &parameters, OdbcError &error);

    SQLHDBC m_hdbc;
    // The driver reads a bound column again with SQLGetData: the rows may bind their columns.
    bool m_getDataBound = false;
};
