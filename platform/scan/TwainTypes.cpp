#include "TwainTypes.h"

#include <cmath>

TW_FIX32 FloatToFix32(double value)
{
    // std::lround rounds half away from zero; the product of a resolution or a brightness
    // always fits 32 bits.
    const auto product = static_cast<int32_t>(std::lround(value * 65536.0));
    TW_FIX32 fix;
    fix.Whole = static_cast<TW_INT16>(product >> 16);
    fix.Frac = static_cast<TW_UINT16>(product & 0xFFFF);
    return fix;
}

double Fix32ToFloat(TW_FIX32 fix)
{
    return double(fix.Whole) + double(fix.Frac) / 65536.0;
}

TW_UINT32 Fix32ToItem(TW_FIX32 fix)
{
    return TW_UINT32(TW_UINT16(fix.Whole)) | (TW_UINT32(fix.Frac) << 16);
}

TW_FIX32 ItemToFix32(TW_UINT32 item)
{
    TW_FIX32 fix;
    fix.Whole = static_cast<TW_INT16>(item & 0xFFFF);
    fix.Frac = static_cast<TW_UINT16>(item >> 16);
    return fix;
}
