#include "LanguageChoice.h"

#include "common/IniFile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

int CLanguageChoice::IndexOf(int lcid)
{
    for (int i = 0; i < kCount; ++i) {
        if (kTable[i].lcid == lcid)
            return i;
    }
    return -1;
}

int CLanguageChoice::LcidAt(int index)
{
    return index >= 0 && index < kCount ? kTable[index].lcid : 0;
}

CLanguageChoice::CLanguageChoice(const QString &iniPath,
                                 int currentLcid,
                                 std::function<void()> restart)
    : m_iniPath(iniPath)
    , m_currentLcid(currentLcid)
    , m_restart(std::move(restart))
{}

int CLanguageChoice::InitialIndex() const
{
    CIniFile ini;
    ini.SetPathName(m_iniPath);
    int stored = int(ini.GetUInt(u"ProgramOptions", u"UserLanguage", 0));
    if (stored < 1)
        stored = m_currentLcid;
    return IndexOf(stored);
}

bool CLanguageChoice::OnOK(int index)
{
    const int lcid = LcidAt(index);
    if (lcid == 0 || lcid == m_currentLcid)
        return false;
    if (MessageBox(0,
                   LoadString(kAskId),
                   LoadString(kCaptionId),
                   MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION)
        != IDYES)
        return false;
    CIniFile ini;
    ini.SetPathName(m_iniPath);
    ini.WriteInt(u"ProgramOptions", u"UserLanguage", lcid);
    if (m_restart)
        m_restart();
    return true;
}
