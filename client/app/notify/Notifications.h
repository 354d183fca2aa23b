#pragma once

#include <QString>

// What the main frame drives of the notices: the new-fax toast and the notification-area icon.
// The program's implementation is widgets (CNotifications); the frame's tests record the
// calls. Icon ids are CTray's (1016 disconnected, 1017 connected, 1019 new fax).
class INotifications
{
public:
    virtual ~INotifications() = default;

    // Toast modes: 0 notice, 1 new fax, 2 incoming call ("<number>@<line>").
    virtual void ShowToast(const QString &text, int mode) = 0;

    virtual void AddTrayIcon() = 0;
    virtual void SetTrayTooltip(const QString &text) = 0;
    virtual void SetTrayIcon(int iconId) = 0;
    virtual void StartTrayBlink(int iconA, int iconB, int intervalA, int intervalB) = 0;
};
