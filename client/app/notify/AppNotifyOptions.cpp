/*
 * Forwards the notice options to the application object's members. Nothing is cached here, so a
 * getter gives what the application holds at that moment, and Apply is seen at once by whoever
 * reads those members.
 */
#include "AppNotifyOptions.h"

#include "client/app/DunmereApp.h"

QString CAppNotifyOptions::ProgramFolder() const
{
    return m_app.m_strProgramFolder;
}

QString CAppNotifyOptions::InstallFolder() const
{
    return m_app.m_strInstallFolder;
}

bool CAppNotifyOptions::NewFaxPrompt() const
{
    return m_app.m_bNewFaxPrompt;
}

bool CAppNotifyOptions::UnreadFaxPrompt() const
{
    return m_app.m_bUnreadFaxPrompt;
}

int CAppNotifyOptions::UnreadFaxPromptType() const
{
    return m_app.m_nUnreadFaxPromptType;
}

bool CAppNotifyOptions::DisableLiveUpdate() const
{
    return m_app.m_bDisableLiveUpdate;
}

bool CAppNotifyOptions::PopupNewFaxPrompt() const
{
    return m_app.m_bPopupNewFaxPrompt;
}

bool CAppNotifyOptions::PopupNetworkPrompt() const
{
    return m_app.m_bPopupNetworkPrompt;
}

// Replaces all six options together, so a caller changing one must fill in the others with their
// present values. This sets the members in memory and nothing more.
void CAppNotifyOptions::Apply(const Values &values)
{
    m_app.m_bNewFaxPrompt = values.newFaxPrompt;
    m_app.m_bUnreadFaxPrompt = values.unreadFaxPrompt;
    m_app.m_nUnreadFaxPromptType = values.unreadFaxPromptType;
    m_app.m_bDisableLiveUpdate = values.disableLiveUpdate;
    m_app.m_bPopupNewFaxPrompt = values.popupNewFaxPrompt;
    m_app.m_bPopupNetworkPrompt = values.popupNetworkPrompt;
}
