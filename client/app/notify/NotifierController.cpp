/*
 * Turns a notice, a new fax or a call into the toast's text, sound and animation, and a click into
 * calls on the host. Show() keeps the mode and the parsed caller for a later Click(), and returns
 * the animation's first delay. m_bShown spans one showing: the first new fax sets it and Hide()
 * clears it.
 */
#include "NotifierController.h"

#include "NotifyOptions.h"

#include "common/IniFile.h"
#include "contacts/ContactList.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/text/CodePage.h"

#include <QFile>

CNotifierController::CNotifierController(INotifyOptions &options,
                                         ISoundPlayer &sound,
                                         INotifierHost &host)
    : m_options(options)
    , m_sound(sound)
    , m_host(host)
{}

int CNotifierController::Show(const QString &text,
                              int mode,
                              const QRect &screen,
                              const QRect &work,
                              QSize skin,
                              int showMs,
                              int stayMs,
                              int hideMs,
                              int step)
{
    // The flag is set even when no file is configured, so further faxes in the same showing do not
    // read the settings again.
    if (m_options.NewFaxPrompt() && mode == NewFax && !m_bShown) {
        m_bShown = true;
        CIniFile ini;
        ini.SetPathName(m_options.IniPath());
        // The file itself is played; an empty name plays nothing.
        const QString file = ini.GetString(u"SoundOptions", u"NewFaxPromptFile", u"");
        if (!file.isEmpty())
            m_sound.PlayFile(file, false);
    }
    m_strText = text;
    m_nMode = mode;
    // Cleared for every mode, or a click on a later notice would look up the previous caller's
    // number.
    m_caller = CCallerInfo();
    if (mode == IncomingCall) {
        // A call ignores the stay time passed in and uses the fixed 15 seconds.
        stayMs = kCallStayMs;
        m_caller.Parse(text);
        CContactList contacts;
        // Without a number the address book is not opened at all; BuildText() then gets a null
        // list, as it does when opening fails.
        const bool opened = !m_caller.m_strNumber.isEmpty() && m_host.OpenContacts(contacts);
        m_strText = m_caller.BuildText(opened ? &contacts : nullptr,
                                       m_options.InstallFolder(),
                                       UserLanguage());
        if (!m_caller.m_strLinkText.isEmpty())
            m_strText += m_caller.m_strLinkText;
    }
    return m_animation.Start(screen, work, skin, showMs, stayMs, hideMs, step);
}

void CNotifierController::Hide()
{
    m_animation.Hide();
    m_bShown = false;
}

void CNotifierController::Click()
{
    Hide();
    int mode = m_nMode;
    // Copied because m_caller is reset for a call below, while the search still needs the number.
    const CCallerInfo caller = m_caller;
    if (mode == IncomingCall) {
        m_host.SetCallerStrings(caller.m_strNumber, caller.m_strName);
        m_caller = CCallerInfo();
    }
    // A click on a Notice (0) is reported as NewFax (1); IncomingCall stays 2.
    if (mode < NewFax)
        mode = NewFax;
    const QString folder = m_options.InstallFolder();
    if (!caller.m_strNumber.isEmpty() && QFile::exists(folder + QStringLiteral("mobilbook.db"))
        && QFile::exists(folder + QStringLiteral("fixedbook.db")))
        m_host.OpenUrl(caller.SearchUrl());
    m_host.PostClick(mode);
}
