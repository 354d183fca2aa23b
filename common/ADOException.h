#pragma once

#include "platform/base/WinTypes.h"
#include "platform/db/AdoError.h"

#include <QString>

// The wrapper's exception class. Nothing in the system raises it; it carries a code and a
// text for callers that want to keep a wrapper error as one value.
class CADOException
{
public:
    explicit CADOException(uint32_t errorCode = 0, const QString &errorString = QString())
        : m_lErrorCode(errorCode)
        , m_strErrorString(errorString)
    {}
    virtual ~CADOException() = default;

    void SetError(uint32_t errorCode, const QString &errorString)
    {
        m_lErrorCode = errorCode;
        m_strErrorString = errorString;
    }
    uint32_t GetError() const { return m_lErrorCode; }
    QString GetErrorMessage() const { return m_strErrorString; }

    // The code's meaning: the system's text for it; else "IDispatch error #n" for the
    // dispatch range 0x80040201-0x8004FFFF; else "Unknown error 0x...".
    static QString CodeMeaning(uint32_t code);
    // "<className> Error\n\tCode = ...\n\tCode meaning = ...\n\tSource = ...\n\tDescription = ...\n"
    static QString FormatError(const QString &className, const AdoError &error);

private:
    uint32_t m_lErrorCode;
    QString m_strErrorString;
};
