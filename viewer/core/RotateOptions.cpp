/*
 * Loads and saves the two page-rotation choices in the options file.
 */
#include "viewer/core/RotateOptions.h"

#include "common/IniFile.h"

namespace {

constexpr QStringView kSection = u"ImageConvertOptions";

} // namespace

void CRotateOptions::Load(const CIniFile &ini)
{
    m_bRotate = ini.GetBool(kSection, u"CvrtRotatePage", TRUE);
    m_bNoPrompt = ini.GetBool(kSection, u"RotatePageNoPrompt", FALSE);
}

bool CRotateOptions::Save(CIniFile &ini) const
{
    // The result is kept aside so that the second key is written even when the first fails.
    const bool ok = ini.WriteBool(kSection, u"CvrtRotatePage", m_bRotate);
    return ini.WriteBool(kSection, u"RotatePageNoPrompt", m_bNoPrompt) && ok;
}
