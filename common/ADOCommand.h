#pragma once

#include "platform/base/WinTypes.h"
#include "platform/db/AdoConnection.h"

#include <QString>

#include <memory>
#include <vector>

class CADODatabase;
class CADOParameter;

constexpr int adCmdText = 1;
constexpr int adCmdStoredProc = 4;

// One call of a stored query (type 4, the text is the query's name) or of a statement
// (type 1), with its appended parameters.
class CADOCommand
{
public:
    CADOCommand(CADODatabase *database,
                const QString &commandText,
                int commandType = adCmdStoredProc);
    virtual ~CADOCommand() = default;
    CADOCommand(const CADOCommand &) = delete;
    CADOCommand &operator=(const CADOCommand &) = delete;

    // The parameter stays the caller's; it must live until the command has run. Its value is
    // read when the command runs.
    BOOL AddParameter(CADOParameter *parameter);
    // Runs the command to its end; rows it returns are dropped.
    BOOL Execute();

    int GetRecordsAffected() const { return m_nRecordsAffected; }
    int GetType() const { return m_nCommandType; }
    QString GetText() const { return m_strCommandText; }
    QString GetLastErrorString() const { return m_strLastError; }
    DWORD GetLastError() const { return m_dwLastError; }

    // For the recordset: prepares and binds the command and steps to its first row.
    std::unique_ptr<AdoStatement> Run(AdoError &error);

private:
    void SetError(const AdoError &error);

    std::shared_ptr<AdoConnection> m_pConnection;
    int m_nCommandType;
    int m_nRecordsAffected = 0;
    QString m_strCommandText;
    std::vector<CADOParameter *> m_parameters;
    QString m_strLastError;
    DWORD m_dwLastError = 0;
};
