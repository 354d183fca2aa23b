/*
 * Passes the frame's icon, tooltip, blink and toast requests on to one notifications object, and
 * turns clicks on the icon into messages posted to the frame's window. Icon, tooltip and blink
 * calls first make sure the icon has been added; a toast does not, so it can appear before there
 * is an icon.
 */
#include "FrameNotifications.h"

#include "TaskbarNotifier.h"
#include "TrayIcon.h"

#include "client/app/MainFrameController.h"
#include "client/app/notify/NotifyOptions.h"
#include "platform/messages/Messages.h"

// The owner function is copied into the host because the click handler below takes the original by
// move.
CFrameNotifications::CFrameNotifications(INotifyOptions &options,
                                         std::function<QString()> account,
                                         std::function<HWND()> owner,
                                         std::function<int()> frameId)
    : m_host(options.ProgramFolder(), std::move(account), owner)
    , m_notes(options, m_sound, m_host)
{
    // A click on the icon reaches the frame as the notification area's callback message: the
    // left button restores the window (and opens the new faxes), the right one asks for the menu.
    m_notes.TrayIcon().SetActivated([owner = std::move(owner), frameId = std::move(frameId)](
                                        QSystemTrayIcon::ActivationReason reason) {
        const HWND frame = owner ? owner() : HWND(0);
        if (!frame)
            return;
        // Every reason except Context counts as the left button, so a double or middle click acts
        // like a plain one.
        const LPARAM mouse = reason == QSystemTrayIcon::Context ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
        PostMessage(frame,
                    CMainFrameController::WM_TRAY_CALLBACK,
                    WPARAM(frameId ? frameId() : 0),
                    mouse);
    });
}

bool CFrameNotifications::HasTrayIcon() const
{
    return m_notes.TrayIcon().IsVisible();
}

void CFrameNotifications::AddIconOnce()
{
    if (m_bIconAdded)
        return;
    // Set before the icon is added, so AddTrayIcon is called at most once, whatever comes of it.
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
    // The one period fills both time arguments: 500 goes on as 500, 500.
    m_notes.StartTrayBlink(iconA, iconB, periodMs, periodMs);
}

void CFrameNotifications::Toast(const QString &text, int mode, int showMs, int stayMs, int hideMs)
{
    m_notes.Toast().Show(text, mode, showMs, stayMs, hideMs);
}
