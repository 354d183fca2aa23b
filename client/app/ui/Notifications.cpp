/*
 * Builds the toast and the tray icon over the same options and sound player, then passes each call
 * on to whichever of the two it concerns. The toast's look is set once at construction; its timing
 * goes along with each message.
 */
#include "Notifications.h"

#include "client/app/notify/NotifyOptions.h"

CNotifications::CNotifications(INotifyOptions &options,
                               ISoundPlayer &sound,
                               INotifierHost &host,
                               QWidget *owner)
    : m_toast(std::make_unique<CTaskbarNotifier>(options, sound, host, owner))
    , m_tray(std::make_unique<CTrayIcon>(options.InstallFolder(), options, sound))
{
    // The picture's path is joined without a separator, so the install folder must end in a slash.
    m_toast->SetSkin(options.InstallFolder() + QStringLiteral("res/message.png"));
    m_toast->SetTextFont(QStringLiteral("Sans Serif"), 90, 0, 4);
    m_toast->SetTextColor(QColor(0, 0, 0), QColor(0, 0, 200));
}

CNotifications::~CNotifications() = default;

void CNotifications::ShowToast(const QString &text, int mode)
{
    m_toast->Show(text, mode, 500, 10000, 500, 1);
}

void CNotifications::AddTrayIcon()
{
    m_tray->Tray().AddIcon();
}

void CNotifications::SetTrayTooltip(const QString &text)
{
    m_tray->Tray().SetTooltip(text);
}

void CNotifications::SetTrayIcon(int iconId)
{
    m_tray->Tray().SetIcon(iconId);
}

void CNotifications::StartTrayBlink(int iconA, int iconB, int intervalA, int intervalB)
{
    m_tray->Tray().StartBlink(iconA, iconB, intervalA, intervalB);
}
