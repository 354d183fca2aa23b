#pragma once

#include <QStringView>

#include <cstdint>

// The Windows C runtime's integer parsing, where long is 32 bits:
// leading white space, an optional sign, a "0x"/"0X" prefix in base 16 (and base 0 choosing
// 16, 8 or 10 from the prefix), digits up to the first character that is not one.
// No digits give 0 with *end at 0.
//
// CrtStrToUL (wcstoul): a value beyond 0xFFFFFFFF saturates to 0xFFFFFFFF; a minus sign
// negates modulo 2^32 ("-1" gives 4294967295).
// CrtStrToL (wcstol): saturates to INT32_MAX or INT32_MIN.
// Bases outside 2..36 (other than 0) give 0.
uint32_t CrtStrToUL(QStringView text, int base, qsizetype *end = nullptr);
int32_t CrtStrToL(QStringView text, int base, qsizetype *end = nullptr);

// _wtoi: CrtStrToL in base 10.
inline int32_t CrtAtoI(QStringView text)
{
    return CrtStrToL(text, 10);
}
