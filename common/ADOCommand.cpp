/*
 * Runs a statement, or a stored query found by its name, on the connection taken from the database
 * when the command is built. Parameters are only collected at first; Run prepares the SQL, binds
 * their values and makes the first step. Execute then steps to the end itself, while a recordset
 * takes the statement from Run and moves through the rows. Run reports errors through its
 * argument, and Execute copies them into the command.
 */
#include "common/ADOCommand.h"

#include "common/ADODatabase.h"
#include "common/ADOException.h"
#include "common/ADOParameter.h"

CADOCommand::CADOCommand(CADODatabase *database, const QString &commandText, int commandType)
    : m_pConnection(database ? database->GetActiveConnection() : nullptr)
    , m_nCommandType(commandType)
    , m_strCommandText(commandText)
{}

BOOL CADOCommand::AddParameter(CADOParameter *parameter)
{
    if (!parameter) {
        SetError({E_POINTER_HR, u"ADODB.Parameters"_qs, u"Invalid pointer"_qs});
        return FALSE;
    }
    m_parameters.push_back(parameter);
    return TRUE;
}

std::unique_ptr<AdoStatement> CADOCommand::Run(AdoError &error)
{
    if (!m_pConnection || !m_pConnection->IsOpen()) {
        error = {ADO_E_OBJECTCLOSED,
                 u"ADODB.Command"_qs,
                 u"Operation is not allowed when the object is closed."_qs};
        return nullptr;
    }
    // For a stored query, the lookup fills this local copy with the SQL; the member keeps the
    // name, so the command can run again.
    QString sql = m_strCommandText;
    if (m_nCommandType == adCmdStoredProc
        && !m_pConnection->LookupQuery(m_strCommandText, sql, error))
        return nullptr;
    sqlite3_stmt *s = m_pConnection->Prepare(sql, error);
    if (!s)
        return nullptr;
    auto statement = std::make_unique<AdoStatement>(m_pConnection, s);
    std::vector<std::pair<QString, Variant>> values;
    values.reserve(m_parameters.size());
    for (const CADOParameter *p : m_parameters)
        values.emplace_back(p->GetName(), p->GetBoundValue());
    if (!statement->Bind(values, error) || !statement->Step(error))
        return nullptr;
    return statement;
}

BOOL CADOCommand::Execute()
{
    m_nRecordsAffected = 0;
    AdoError error;
    std::unique_ptr<AdoStatement> statement = Run(error);
    // Run has already made the first step, so a statement without rows skips this loop. A failing
    // step drops the statement, which both ends the loop and marks the failure for the test below.
    while (statement && !statement->IsEof())
        if (!statement->Step(error))
            statement.reset();
    if (!statement) {
        SetError(error);
        return FALSE;
    }
    // Taken after the last step; a failed run leaves the count at 0.
    m_nRecordsAffected = statement->Changes();
    return TRUE;
}

void CADOCommand::SetError(const AdoError &error)
{
    m_dwLastError = error.code;
    m_strLastError = CADOException::FormatError(u"CADOCommand"_qs, error);
}
