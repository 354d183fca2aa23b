#pragma once

#include "platform/base/WinTypes.h"
#include "platform/db/Variant.h"

#include <QString>

// Parameter data types and direction of the stored queries.
enum AdoDataType : int {
    adSmallInt = 2,
    adInteger = 3,
    adDouble = 5,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adUnsignedInt = 19,
};
constexpr int adParamInput = 1;

// One typed input value of a stored query, named as the query names it ("[@ID]").
class CADOParameter
{
public:
    CADOParameter(int type,
                  long size = 0,
                  int direction = adParamInput,
                  const QString &name = QString());
    virtual ~CADOParameter() = default;

    // Each sets the size when it is still 0 (16-bit and 32-bit integers 4, double and date 8)
    // and then the value. A text parameter grows to the text's length whenever the text is
    // longer, so that a parameter set again with a longer text is not cut. An empty text is
    // sent as null.
    BOOL SetValue(short value);
    BOOL SetValue(int value);
    BOOL SetValue(double value);
    BOOL SetValue(const QString &value);
    BOOL SetValue(const COleDateTime &value);

    int GetType() const { return m_nType; }
    long GetSize() const { return m_nSize; }
    int GetDirection() const { return m_nDirection; }
    QString GetName() const { return m_strName; }
    // The value as bound: converted to the parameter's own type.
    Variant GetBoundValue() const;

    QString GetLastErrorString() const { return m_strLastError; }
    DWORD GetLastError() const { return m_dwLastError; }

private:
    int m_nType;
    long m_nSize;
    int m_nDirection;
    QString m_strName;
    Variant m_value;
    QString m_strLastError;
    DWORD m_dwLastError = 0;
};
