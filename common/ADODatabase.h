#pragma once

#include "platform/base/WinTypes.h"
#include "platform/db/AdoConnection.h"

#include <QString>

#include <memory>

// One connection to a database file. Errors of Open are kept as texts and a code and give 0.
class CADODatabase
{
public:
    CADODatabase();
    virtual ~CADODatabase();
    CADODatabase(const CADODatabase &) = delete;
    CADODatabase &operator=(const CADODatabase &) = delete;

    // An empty connection string reopens with the one kept from the last call.
    BOOL Open(const QString &connectionString = QString(),
              const QString &userId = QString(),
              const QString &password = QString());
    BOOL IsOpen() const;
    void Close();

    void SetConnectionTimeout(long seconds) { m_nConnectionTimeout = seconds; }
    QString GetConnectionString() const { return m_strConnection; }
    // "Connection String = ...\n" followed by the formatted error.
    QString GetLastErrorString() const { return m_strLastError; }
    QString GetErrorDescription() const { return m_strErrorDescription; }
    DWORD GetLastError() const { return m_dwLastError; }

    std::shared_ptr<AdoConnection> GetActiveConnection() const { return m_pConnection; }

private:
    void SetError(const AdoError &error);

    std::shared_ptr<AdoConnection> m_pConnection;
    QString m_strLastError;
    QString m_strErrorDescription;
    QString m_strConnection;
    DWORD m_dwLastError = 0;
    int m_nRecordsAffected = 0;
    long m_nConnectionTimeout = 0;
};
