#pragma once

#include "NotifyOptions.h"

#include <QString>

// The values of the program options dialog and where each lives: start with the system (the
// autostart entry), automatic login and the close button's action (the client's settings key
// of the per-user registry), the rest in "UserSetting.ini".
class CProgramOptions
{
public:
    static constexpr char16_t kRunKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr char16_t kRunValue[] = u"Orvane";
    static constexpr char16_t kSettingsKey[] = u"SOFTWARE\\Quorin\\Orvane\\Settings";

    // Reads every value; what is not stored takes its default (sounds off, both pop-ups on,
    // reminder type 0, the files "sound/new.wav" and "sound/unread.wav" of the install folder).
    // "UserSetting.ini" lies in the program folder.
    void Load(const QString &programFolder, const QString &installFolder);
    // Writes every value. programPath: what the autostart entry runs. False when a store could
    // not be written (error names it); the stores after it are still written.
    bool Save(const QString &programFolder, const QString &programPath, QString *error);
    // The six values that take effect at once.
    INotifyOptions::Values LiveValues() const;

    bool m_bStartup = false;
    bool m_bAutoLogin = false;
    int m_nOnCloseBtn = 0; // 0 prompt, 1 exit, 2 minimize
    bool m_bDisableLiveUpdate = false;
    bool m_bPopupNewFaxPrompt = true;
    bool m_bPopupNetworkPrompt = true;
    bool m_bNewFaxPrompt = false;
    QString m_strNewFaxPromptFile;
    bool m_bUnreadFaxPrompt = false;
    QString m_strUnreadFaxPromptFile;
    int m_nUnreadFaxPromptType = 0;
};
