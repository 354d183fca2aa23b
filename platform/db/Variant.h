#pragma once

#include "platform/db/OleDateTime.h"

#include <QString>

#include <cstdint>

// Variant type numbers of the data-access layer, as the wrapper's conversions name them.
enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_INT = 22,
};

// One field or parameter value. Integers of every width are held in m_int; a boolean holds
// -1 for true (all bits set) and 0 for false.
struct Variant
{
    VarType vt = VT_EMPTY;
    int64_t m_int = 0;
    double m_double = 0;
    QString m_text;
    COleDateTime m_date;

    static Variant Null()
    {
        Variant v;
        v.vt = VT_NULL;
        return v;
    }
    static Variant Int(VarType type, int64_t value)
    {
        Variant v;
        v.vt = type;
        v.m_int = value;
        return v;
    }
    static Variant Bool(bool value) { return Int(VT_BOOL, value ? -1 : 0); }
    static Variant Double(double value)
    {
        Variant v;
        v.vt = VT_R8;
        v.m_double = value;
        return v;
    }
    static Variant Text(const QString &value)
    {
        Variant v;
        v.vt = VT_BSTR;
        v.m_text = value;
        return v;
    }
    static Variant Date(const COleDateTime &value)
    {
        Variant v;
        v.vt = VT_DATE;
        v.m_date = value;
        return v;
    }
};
