/*
 * Moves the conversion choices between the ini file and the members. Load replaces unusable values
 * with defaults, while Save reports any failure but still attempts the remaining keys.
 */
#include "viewer/core/ConvertOptions.h"

#include "common/IniFile.h"

namespace {

constexpr QStringView kSection = u"ImageConvertOptions";
constexpr QStringView kPrintSection = u"VirtualPrintOptions";

} // namespace

void CConvertOptions::Load(const CIniFile &ini)
{
    m_nPrintSrcColor = ini.GetUInt(kPrintSection, u"PrintSrcColor", 0) != 0 ? 1 : 0;
    // Any stored value other than BW_DITHER counts as threshold.
    m_nBWMethod = ini.GetUInt(kSection, u"DefaultBWMethod", BW_THRESHOLD) == BW_DITHER
                      ? BW_DITHER
                      : BW_THRESHOLD;
    // A stored brightness of 300 is over 255, so the pair becomes 10 and 2 even if its contrast
    // was valid.
    m_dither.Read(ini, kSection, u"DitherBrightness", u"DitherContrast", DitherLimits);
    m_threshold.Read(ini, kSection, u"ThresholdBrightness", u"ThresholdContrast", ThresholdLimits);
    m_bNoPrompt = ini.GetBool(kSection, u"BWNoPrompt", FALSE);
}

bool CConvertOptions::Save(CIniFile &ini) const
{
    bool ok = ini.WriteInt(kPrintSection, u"PrintSrcColor", m_nPrintSrcColor);
    // The write stands left of "&& ok" so that an earlier failure does not skip it.
    ok = ini.WriteInt(kSection, u"DefaultBWMethod", m_nBWMethod) && ok;
    ok = m_dither.Write(ini, kSection, u"DitherBrightness", u"DitherContrast", DitherLimits) && ok;
    ok = m_threshold.Write(ini,
                           kSection,
                           u"ThresholdBrightness",
                           u"ThresholdContrast",
                           ThresholdLimits)
         && ok;
    return ini.WriteBool(kSection, u"BWNoPrompt", m_bNoPrompt) && ok;
}

void CConvertOptions::SetDefaults()
{
    // The print colour and the no-prompt choice are left as they are.
    m_dither.SetDefaults(DitherLimits);
    m_threshold.SetDefaults(ThresholdLimits);
    m_nBWMethod = BW_THRESHOLD;
}

bool CConvertOptions::InRange() const
{
    return m_dither.InRange(DitherLimits) && m_threshold.InRange(ThresholdLimits);
}
