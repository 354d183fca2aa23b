#pragma once

#include <QString>

#include <cstdint>

// One field value read through ODBC, typed as the driver describes the column.
enum DBVariantType : uint32_t {
    DBVT_NULL = 0,
    DBVT_BOOL = 1,
    DBVT_UCHAR = 2,
    DBVT_SHORT = 3,
    DBVT_LONG = 4,
    DBVT_SINGLE = 5,
    DBVT_DOUBLE = 6,
    DBVT_DATE = 7,
    DBVT_STRING = 8,
};

struct DBTimeStamp
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class CDBVariant
{
public:
    DBVariantType m_dwType = DBVT_NULL;
    bool m_boolVal = false;
    unsigned char m_chVal = 0;
    int16_t m_iVal = 0;
    int32_t m_lVal = 0; // integer columns of any width: their low 32 bits
    float m_fltVal = 0;
    double m_dblVal = 0;
    DBTimeStamp m_date;
    QString m_strVal;

    void Clear() { *this = CDBVariant(); }

    // An unsigned byte, a sign-extended 16-bit or a 32-bit integer as int; any other type,
    // null included, gives 0.
    int GetInt() const
    {
        switch (m_dwType) {
        case DBVT_UCHAR:
            return m_chVal;
        case DBVT_SHORT:
            return m_iVal;
        case DBVT_LONG:
            return m_lVal;
        default:
            return 0;
        }
    }
};
