/*
 * Keeps a value tagged with the C++ type it was set from, and converts it to the declared
 * parameter type only when a command asks for the bound value. The conversion works on a copy, so
 * the stored value survives any number of runs.
 */
#include "common/ADOParameter.h"

#include <cmath>

CADOParameter::CADOParameter(int type, long size, int direction, const QString &name)
    : m_nType(type)
    , m_nSize(size)
    , m_nDirection(direction)
    , m_strName(name)
{}

BOOL CADOParameter::SetValue(short value)
{
    if (m_nSize == 0)
        m_nSize = 4;
    m_value = Variant::Int(VT_I2, value);
    return TRUE;
}

BOOL CADOParameter::SetValue(int value)
{
    if (m_nSize == 0)
        m_nSize = 4;
    m_value = Variant::Int(VT_I4, value);
    return TRUE;
}

BOOL CADOParameter::SetValue(double value)
{
    if (m_nSize == 0)
        m_nSize = 8;
    m_value = Variant::Double(value);
    return TRUE;
}

BOOL CADOParameter::SetValue(const QString &value)
{
    // The size only grows: at size 10, a text of 3 leaves 10 and a text of 12 makes it 12.
    if (m_nSize < value.size())
        m_nSize = static_cast<long>(value.size());
    m_value = value.isEmpty() ? Variant::Null() : Variant::Text(value);
    return TRUE;
}

BOOL CADOParameter::SetValue(const COleDateTime &value)
{
    if (m_nSize == 0)
        m_nSize = 8;
    m_value = Variant::Date(value);
    return TRUE;
}

Variant CADOParameter::GetBoundValue() const
{
    const Variant &v = m_value;
    // Null stays null whatever the declared type, so it is never turned into 0 or false.
    if (v.vt == VT_NULL || v.vt == VT_EMPTY)
        return v;
    // Only these three tags are converted below; a text or date held by a numeric parameter is
    // bound as it is.
    const bool numeric = v.vt == VT_I2 || v.vt == VT_I4 || v.vt == VT_R8;
    // A double beyond the 64-bit range (or NaN) has no integer value: 0.
    const int64_t asInt = v.vt != VT_R8 ? v.m_int
                          : std::isfinite(v.m_double) && std::fabs(v.m_double) < 9.2e18
                              ? static_cast<int64_t>(v.m_double)
                              : 0;
    // The casts drop fractions and keep the low bits: 3.9 bound as adInteger gives 3, 70000 as
    // adSmallInt gives 4464, and -1 as adUnsignedInt gives 4294967295. Text and date parameters
    // take the default branch.
    switch (m_nType) {
    case adSmallInt:
        return numeric ? Variant::Int(VT_I2, static_cast<int16_t>(asInt)) : v;
    case adInteger:
        return numeric ? Variant::Int(VT_I4, static_cast<int32_t>(asInt)) : v;
    case adUnsignedInt:
        return numeric ? Variant::Int(VT_UI4, static_cast<uint32_t>(asInt)) : v;
    case adBoolean:
        return numeric ? Variant::Bool(asInt != 0) : v;
    case adDouble:
        return numeric && v.vt != VT_R8 ? Variant::Double(static_cast<double>(asInt)) : v;
    default:
        return v;
    }
}
