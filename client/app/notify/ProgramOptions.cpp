/*
 * Moves the program options between the members and their two stores, the registry and
 * "UserSetting.ini". Load() overwrites every member and replaces missing or out-of-range values
 * with defaults. Save() writes the members as they stand, without a range check, and gathers the
 * names of the stores that failed. LiveValues() hands the part that running code uses to
 * INotifyOptions::Apply() in the form it takes.
 */
#include "ProgramOptions.h"

#include "common/IniFile.h"
#include "platform/settings/Registry.h"

#include <QStringList>

void CProgramOptions::Load(const QString &programFolder, const QString &installFolder)
{
    CIniFile ini;
    ini.SetPathName(programFolder + QStringLiteral("UserSetting.ini"));
    m_bNewFaxPrompt = ini.GetBool(u"SoundOptions", u"NewFaxPrompt", FALSE);
    m_strNewFaxPromptFile = ini.GetString(u"SoundOptions", u"NewFaxPromptFile", u"");
    // An empty name counts as not set. Save() writes the substituted path, so the key holds it
    // from then on.
    if (m_strNewFaxPromptFile.isEmpty())
        m_strNewFaxPromptFile = installFolder + QStringLiteral("sound/new.wav");
    m_bUnreadFaxPrompt = ini.GetBool(u"SoundOptions", u"UnreadFaxPrompt", FALSE);
    m_strUnreadFaxPromptFile = ini.GetString(u"SoundOptions", u"UnreadFaxPromptFile", u"");
    if (m_strUnreadFaxPromptFile.isEmpty())
        m_strUnreadFaxPromptFile = installFolder + QStringLiteral("sound/unread.wav");
    // Read as unsigned, so a huge number can turn negative in the int; the check covers both ends,
    // and 3 or -1 becomes 0.
    m_nUnreadFaxPromptType = int(ini.GetUInt(u"SoundOptions", u"UnreadFaxPromptType", 0, 10));
    if (m_nUnreadFaxPromptType < 0 || m_nUnreadFaxPromptType > 2)
        m_nUnreadFaxPromptType = 0;
    m_bDisableLiveUpdate = ini.GetBool(u"UpdateOptions", u"DisableLiveUpdate", FALSE);
    m_bPopupNewFaxPrompt = ini.GetBool(u"UIOptions", u"PopupNewFaxPrompt", TRUE);
    m_bPopupNetworkPrompt = ini.GetBool(u"UIOptions", u"PopupNetworkPrompt", TRUE);

    QString run;
    // Only the presence of the autostart entry counts; the command read into run is not compared
    // with anything.
    m_bStartup = RegReadString(RegistryHive::LocalMachine, kRunKey, kRunValue, &run);
    DWORD value = 0;
    m_bAutoLogin = RegReadDword(RegistryHive::CurrentUser, kSettingsKey, u"AutoLogin", &value)
                   && value != 0;
    // value still holds the AutoLogin number. Without the reset, a read that leaves it untouched
    // would turn a stored login of 1 into close action 1.
    value = 0;
    RegReadDword(RegistryHive::CurrentUser, kSettingsKey, u"OnCloseBtn", &value);
    // Compared while still unsigned, so a very large number also falls back to 0 instead of
    // becoming negative.
    m_nOnCloseBtn = value > 2 ? 0 : int(value);
}

bool CProgramOptions::Save(const QString &programFolder, const QString &programPath, QString *error)
{
    // One entry per failed store. A failure is noted and the next store is still tried, so a
    // refused machine-wide autostart entry does not lose the user's other settings.
    QStringList failed;
    if (m_bStartup) {
        if (!RegWriteString(RegistryHive::LocalMachine, kRunKey, kRunValue, programPath))
            failed << AutostartFile(kRunValue);
    } else {
        // Nothing to delete is no failure.
        RegDeleteValue(RegistryHive::LocalMachine, kRunKey, kRunValue);
    }

    // The settings file is created when it is missing.
    if (!RegWriteDword(RegistryHive::CurrentUser, kSettingsKey, u"AutoLogin", m_bAutoLogin ? 1 : 0)
        || !RegWriteDword(RegistryHive::CurrentUser,
                          kSettingsKey,
                          u"OnCloseBtn",
                          DWORD(m_nOnCloseBtn)))
        failed << RegistryFile(RegistryHive::CurrentUser);

    CIniFile ini;
    ini.SetPathName(programFolder + QStringLiteral("UserSetting.ini"));
    // The chain stops at the first failed write: keys before it are already written, those after
    // it are skipped, and the file is named once.
    const bool iniOk
        = ini.WriteBool(u"SoundOptions", u"NewFaxPrompt", m_bNewFaxPrompt)
          && ini.WriteString(u"SoundOptions", u"NewFaxPromptFile", m_strNewFaxPromptFile)
          && ini.WriteBool(u"SoundOptions", u"UnreadFaxPrompt", m_bUnreadFaxPrompt)
          && ini.WriteString(u"SoundOptions", u"UnreadFaxPromptFile", m_strUnreadFaxPromptFile)
          && ini.WriteInt(u"SoundOptions", u"UnreadFaxPromptType", m_nUnreadFaxPromptType)
          && ini.WriteBool(u"UpdateOptions", u"DisableLiveUpdate", m_bDisableLiveUpdate)
          && ini.WriteBool(u"UIOptions", u"PopupNewFaxPrompt", m_bPopupNewFaxPrompt)
          && ini.WriteBool(u"UIOptions", u"PopupNetworkPrompt", m_bPopupNetworkPrompt);
    if (!iniOk)
        failed << ini.GetPathName();

    // error may be null. On success it is set to an empty string, which clears an older message.
    if (error)
        *error = failed.join(u'\n');
    return failed.isEmpty();
}

INotifyOptions::Values CProgramOptions::LiveValues() const
{
    // The sound file names are not part of this: the toast and the tray read them from the
    // settings file when they play, so a new name takes effect through Save().
    INotifyOptions::Values v;
    v.newFaxPrompt = m_bNewFaxPrompt;
    v.unreadFaxPrompt = m_bUnreadFaxPrompt;
    v.unreadFaxPromptType = m_nUnreadFaxPromptType;
    v.disableLiveUpdate = m_bDisableLiveUpdate;
    v.popupNewFaxPrompt = m_bPopupNewFaxPrompt;
    v.popupNetworkPrompt = m_bPopupNetworkPrompt;
    return v;
}
