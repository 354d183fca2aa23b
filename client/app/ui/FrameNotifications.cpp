#include "FrameNotifications.h"

#include "TaskbarNotifier.h"
#include "TrayIcon.h"

#include "client/app/notify/NotifyOptions.h"

CFrameNotifications::CFrameNotifications(INotifyOptions &options,
                                         std::function<QString()> account,
                                         std::function<HWND()> owner)
    : m_host(options.ProgramFolder(), std::move(account), std::move(owner))
    , m_notes(options, m_sound, m_host)
{}

bool CFrameNotifications::HasTrayIcon() const
{
    return m_notes.TrayIcon().IsVisible();
}

void CFrameNotifications::AddIconOnce()
{
    if (m_bIconAdded)
        return;
    m_bIconAdded = true;
    m_notes.AddTrayIcon();
}

void CFrameNotifications::SetTrayIcon(int iconId)
{
    AddIconOnce();
    m_notes.SetTrayIcon(iconId);
}

void CFrameNotifications::SetTrayTip(const QString &tip)
{
    AddIconOnce();
    m_notes.SetTrayTooltip(tip);
}

void CFrameNotifications::StartTrayBlink(int iconA, int iconB, int periodMs)
{
    AddIconOnce();
    m_notes.StartTrayBlink(iconA, iconB, periodMs, periodMs);
}

void CFrameNotifications::Toast(const QString &text, int mode, int showMs, int stayMs, int hideMs)
{
    m_notes.Toast().Show(text, mode, showMs, stayMs, hideMs);
}
