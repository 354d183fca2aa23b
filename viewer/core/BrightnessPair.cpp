#include "viewer/core/BrightnessPair.h"

#include "common/IniFile.h"

#include <climits>

namespace {

// A key that is not there reads as this, which no range admits.
constexpr int kMissing = INT_MIN;

} // namespace

bool CBrightnessPair::InRange(const Limits &limits) const
{
    return m_nBrightness >= limits.minBrightness && m_nBrightness <= limits.maxBrightness
           && m_nContrast >= limits.minContrast && m_nContrast <= limits.maxContrast;
}

void CBrightnessPair::SetDefaults(const Limits &limits)
{
    m_nBrightness = limits.defBrightness;
    m_nContrast = limits.defContrast;
}

void CBrightnessPair::Read(const CIniFile &ini,
                           QStringView section,
                           QStringView brightnessKey,
                           QStringView contrastKey,
                           const Limits &limits)
{
    // Signed values are stored in decimal; the unsigned read wraps "-30" to its 32-bit pattern.
    m_nBrightness = int(ini.GetUInt(section, brightnessKey, UINT(kMissing)));
    m_nContrast = int(ini.GetUInt(section, contrastKey, UINT(kMissing)));
    if (!InRange(limits))
        SetDefaults(limits);
}

bool CBrightnessPair::Write(CIniFile &ini,
                            QStringView section,
                            QStringView brightnessKey,
                            QStringView contrastKey,
                            const Limits &limits) const
{
    if (!InRange(limits))
        return false;
    return ini.WriteInt(section, brightnessKey, m_nBrightness)
           && ini.WriteInt(section, contrastKey, m_nContrast);
}
