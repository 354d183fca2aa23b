/*
 * Moves the scanning choices between the options file and the object's fields. Load and Save use
 * the same keys and the same limits for each brightness and contrast pair, so a change to one side
 * must be made on the other.
 */
#include "viewer/core/ScanOptions.h"

#include "common/IniFile.h"

namespace {

constexpr QStringView kSection = u"ScanOptions";
constexpr qsizetype kMaxSourceName = 255;

} // namespace

void CScanOptions::Load(const CIniFile &ini)
{
    // Any non-zero number counts as colour, so a stored 5 is loaded as 1.
    m_nScanSrcColor = ini.GetUInt(kSection, u"ScanSrcColor", 0) != 0 ? 1 : 0;
    // A source is one of the names a scanner offers: short words, never a page of text.
    m_strDocumentSource = ini.GetString(kSection, u"ScanSource", QString()).left(kMaxSourceName);
    m_scan.Read(ini, kSection, u"ScanBrightness", u"ScanContrast", ScanLimits);
    // Only 0 selects dithering; a missing key or an unknown number such as 7 falls back to the
    // threshold.
    m_nBWMethod = ini.GetUInt(kSection, u"DefaultBWMethod", BW_THRESHOLD) == BW_DITHER
                      ? BW_DITHER
                      : BW_THRESHOLD;
    m_dither.Read(ini, kSection, u"DitherBrightness", u"DitherContrast", BWLimits);
    m_threshold.Read(ini, kSection, u"ThresholdBrightness", u"ThresholdContrast", BWLimits);
    m_bNoPrompt = ini.GetBool(kSection, u"NoPrompt", FALSE);
}

bool CScanOptions::Save(CIniFile &ini) const
{
    bool ok = ini.WriteInt(kSection, u"ScanSrcColor", m_nScanSrcColor);
    // The write stands before "&& ok" so that a failed key does not stop the later ones from being
    // written.
    ok = ini.WriteString(kSection, u"ScanSource", m_strDocumentSource) && ok;
    ok = m_scan.Write(ini, kSection, u"ScanBrightness", u"ScanContrast", ScanLimits) && ok;
    ok = ini.WriteInt(kSection, u"DefaultBWMethod", m_nBWMethod) && ok;
    ok = m_dither.Write(ini, kSection, u"DitherBrightness", u"DitherContrast", BWLimits) && ok;
    ok = m_threshold.Write(ini, kSection, u"ThresholdBrightness", u"ThresholdContrast", BWLimits)
         && ok;
    return ini.WriteBool(kSection, u"NoPrompt", m_bNoPrompt) && ok;
}

// The colour mode, the document source and the no-prompt flag are left as they are.
void CScanOptions::SetDefaults()
{
    m_scan.SetDefaults(ScanLimits);
    m_dither.SetDefaults(BWLimits);
    m_threshold.SetDefaults(BWLimits);
    m_nBWMethod = BW_THRESHOLD;
}

bool CScanOptions::InRange() const
{
    return m_scan.InRange(ScanLimits) && m_dither.InRange(BWLimits)
           && m_threshold.InRange(BWLimits);
}
