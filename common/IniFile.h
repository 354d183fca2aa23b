#pragma once

#include "platform/base/WinTypes.h"

#include <QString>
#include <QStringView>

// Access to one INI file ("UserSetting.ini", "UserList.ini") through the private-profile
// functions. Nothing is cached: every read sees the file as it is now.
// A null section, key or value (a null QStringView) is the absent argument of the callers:
// reads give the default, writes fail, a null value writes an empty one.
class CIniFile
{
public:
    CIniFile() = default;
    virtual ~CIniFile() = default;

    // A null path empties the kept one: later reads give their defaults and writes fail.
    // The path must be absolute.
    void SetPathName(QStringView path);
    QString GetPathName() const { return m_strPath; }

    // The whole value however long; `def` (or the empty string) when missing.
    QString GetString(QStringView section, QStringView key, QStringView def = {}) const;
    // A null value writes an empty one: the key stays, it is never deleted here.
    BOOL WriteString(QStringView section, QStringView key, QStringView value);

    // The first 64 characters read as the C runtime's wcstoul does (32 bits, saturating; "-1"
    // is 0xFFFFFFFF) in NormalizeBase(base); `def` when the value is missing or empty.
    UINT GetUInt(QStringView section, QStringView key, UINT def, int base = 10) const;
    BOOL GetBool(QStringView section, QStringView key, BOOL def) const;
    BOOL WriteInt(QStringView section, QStringView key, int value, int base = 10);
    // Writes 1 or 0.
    BOOL WriteBool(QStringView section, QStringView key, BOOL value);

    // 2, 8 and 16 stay; anything else is 10.
    static int NormalizeBase(int base);
    // Of the value's first 64 characters: empty or null: `def`; "true"/"yes" in any case: 1;
    // else a nonzero wcstol value: 1; else 0.
    static BOOL ParseBool(QStringView value, BOOL def);
    // Base 2 by ToBinary, 8 "%o", 16 "%X", otherwise "%d".
    static QString FormatInt(int value, int base);
    // Binary digits of the 32-bit pattern (so -1 is 32 ones), at most `limit` of them taken from
    // the lowest bit up; 0 is "0", a limit of 0 gives "".
    static QString ToBinary(int value, int limit = 64);

private:
    QString m_strPath;
};
