#pragma once

#include "platform/base/WinTypes.h"
#include "platform/db/AdoConnection.h"

#include <QString>

#include <memory>

class CADODatabase;
class CADOCommand;

// The rows of one executed command, read field by field. Errors are kept as texts and a code
// and give 0; a failure while moving ends the rows instead of escaping to the caller.
class CADORecordset
{
public:
    explicit CADORecordset(CADODatabase *database);
    virtual ~CADORecordset();
    CADORecordset(const CADORecordset &) = delete;
    CADORecordset &operator=(const CADORecordset &) = delete;

    BOOL IsOpen() const;
    void Close();
    void CancelUpdate() { m_nEditStatus = 0; }

    // Closes the rows held so far, then runs the command and holds its rows.
    BOOL Execute(CADOCommand *command);
    BOOL IsEof() const;
    BOOL IsBof() const { return FALSE; }
    // Moves to the next row; 0 at the end or when reading failed (the rows then end).
    BOOL MoveNext();

    // By the field's value type: a null field gives 0 / "" / a null date and 1.
    BOOL GetFieldValue(const QString &fieldName, double &value);
    // The 32-bit value of the field (a boolean true gives -1).
    BOOL GetFieldValue(const QString &fieldName, long &value);
    BOOL GetFieldValue(const QString &fieldName, int &value);
    // Dates by the format (default "%Y-%m-%d %H:%M:%S"); doubles with 20 significant digits,
    // booleans "T"/"F".
    BOOL GetFieldValue(const QString &fieldName,
                       QString &value,
                       const QString &dateFormat = QString());
    BOOL GetFieldValue(const QString &fieldName, COleDateTime &value);

    // The same readers by the field's position, for callers that read many rows of one
    // command: look the positions up once with GetFieldIndex (-1 when the rows have no such
    // field, or no rows are held).
    int GetFieldIndex(const QString &fieldName) const;
    BOOL GetFieldValue(int index, double &value);
    BOOL GetFieldValue(int index, long &value);
    BOOL GetFieldValue(int index, int &value);
    BOOL GetFieldValue(int index, QString &value, const QString &dateFormat = QString());
    BOOL GetFieldValue(int index, COleDateTime &value);

    QString GetQuery() const { return m_strQuery; }
    QString GetLastErrorString() const { return m_strLastError; }
    DWORD GetLastError() const { return m_dwLastError; }

private:
    bool ReadField(int index, Variant &value);
    void SetError(const AdoError &error);

    std::shared_ptr<AdoConnection> m_pConnection;
    std::unique_ptr<AdoStatement> m_pRows;
    int m_nEditStatus = 0;
    QString m_strLastError;
    DWORD m_dwLastError = 0;
    QString m_strQuery;
};
