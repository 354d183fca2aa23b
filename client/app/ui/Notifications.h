#pragma once

#include "TaskbarNotifier.h"
#include "TrayIcon.h"

#include "client/app/notify/Notifications.h"

#include <memory>

class ISoundPlayer;

// The toast and the tray icon of the client, made by the main frame, which drives them through
// INotifications. Both play their sounds on one player, so that a reminder never starts over
// a new-fax sound.
class CNotifications : public INotifications
{
public:
    // owner: the main frame's window, whose screen the toast appears on.
    CNotifications(INotifyOptions &options,
                   ISoundPlayer &sound,
                   INotifierHost &host,
                   QWidget *owner = nullptr);
    ~CNotifications() override;

    void ShowToast(const QString &text, int mode) override;
    void AddTrayIcon() override;
    void SetTrayTooltip(const QString &text) override;
    void SetTrayIcon(int iconId) override;
    void StartTrayBlink(int iconA, int iconB, int intervalA, int intervalB) override;

    CTaskbarNotifier &Toast() { return *m_toast; }
    CTrayIcon &TrayIcon() { return *m_tray; }
    const CTrayIcon &TrayIcon() const { return *m_tray; }

private:
    std::unique_ptr<CTaskbarNotifier> m_toast;
    std::unique_ptr<CTrayIcon> m_tray;
};
