/*
 * Parses 32-bit integers in two steps. parse() scans for both public functions and collects sign,
 * magnitude and end offset; CrtStrToUL and CrtStrToL then each apply their own saturation rule.
 * They write *end before any early return, so it is set even when no digits were found.
 */
#include "CrtInt.h"

namespace {

bool isCrtSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= 0x09 && u <= 0x0D);
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    // Larger than any base, so the digit loop stops at any other character.
    return 99;
}

struct Parsed
{
    bool negative = false;
    bool overflow = false; // beyond 32 unsigned bits
    bool digits = false;
    uint64_t value = 0;
    qsizetype end = 0;
};

Parsed parse(QStringView s, int base)
{
    Parsed p;
    if (base != 0 && (base < 2 || base > 36))
        return p;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && isCrtSpace(s[i]))
        ++i;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        p.negative = s[i] == QLatin1Char('-');
        ++i;
    }
    const bool hexPrefix = i + 1 < n && s[i] == QLatin1Char('0')
                           && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'));
    if (base == 0) {
        if (hexPrefix)
            base = 16;
        else if (i < n && s[i] == QLatin1Char('0'))
            base = 8;
        else
            base = 10;
    }
    // The prefix is skipped only when a hex digit follows: "0xg" parses as the single digit 0 with
    // the end at 1.
    if (base == 16 && hexPrefix && i + 2 < n && digitValue(s[i + 2]) < 16)
        i += 2;
    for (; i < n; ++i) {
        const int d = digitValue(s[i]);
        if (d >= base)
            break;
        p.digits = true;
        // The value stops growing once past 32 bits, which keeps the 64-bit product from wrapping,
        // while further digits are still consumed so that the end lies after the whole number.
        if (!p.overflow) {
            p.value = p.value * base + d;
            if (p.value > 0xFFFFFFFFull)
                p.overflow = true;
        }
    }
    p.end = p.digits ? i : 0;
    return p;
}

} // namespace

uint32_t CrtStrToUL(QStringView text, int base, qsizetype *end)
{
    const Parsed p = parse(text, base);
    if (end)
        *end = p.end;
    if (!p.digits)
        return 0;
    // Overflow wins over the sign: "-4294967296" gives 0xFFFFFFFF.
    if (p.overflow)
        return 0xFFFFFFFFu;
    const uint32_t v = static_cast<uint32_t>(p.value);
    return p.negative ? 0u - v : v;
}

int32_t CrtStrToL(QStringView text, int base, qsizetype *end)
{
    const Parsed p = parse(text, base);
    if (end)
        *end = p.end;
    if (!p.digits)
        return 0;
    if (p.negative) {
        if (p.overflow || p.value > 0x80000000ull)
            return INT32_MIN;
        // "-2147483648" gets here with the value 0x80000000; negating in 64 bits avoids signed
        // overflow.
        return static_cast<int32_t>(0 - static_cast<int64_t>(p.value));
    }
    if (p.overflow || p.value > 0x7FFFFFFFull)
        return INT32_MAX;
    return static_cast<int32_t>(p.value);
}
