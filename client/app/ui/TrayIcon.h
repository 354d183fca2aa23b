#pragma once

#include "client/app/notify/Tray.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>

// The notification-area side of CTray: a QSystemTrayIcon and two QTimers on the GUI thread.
// Where the desktop has no notification area (offscreen, some desktops) the state is kept and
// nothing is shown; the client works on and the toast still appears.
class CTrayIcon : public QObject, public ITraySink
{
public:
    // installFolder: where "res/tray<id>.png" are found.
    CTrayIcon(QString installFolder, INotifyOptions &options, ISoundPlayer &sound);
    ~CTrayIcon() override;

    CTray &Tray() { return *m_tray; }
    // The icon's mouse events, for the frame's menu and restore.
    void SetActivated(std::function<void(QSystemTrayIcon::ActivationReason)> handler);
    // Whether an icon is really on screen.
    bool IsVisible() const { return m_icon && m_icon->isVisible(); }

    bool AddIcon(int iconId, const QString &tooltip) override;
    void ShowIcon(int iconId) override;
    void SetTooltip(const QString &tooltip) override;
    void RemoveIcon() override;
    void SetTimer(int timer, int periodMs) override;
    void KillTimer(int timer) override;

private:
    QIcon Icon(int iconId) const;
    QTimer &TimerFor(int timer) { return timer == CTray::kBlinkTimer ? m_blink : m_reminder; }

    QString m_strInstallFolder;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::function<void(QSystemTrayIcon::ActivationReason)> m_activated;
    QTimer m_blink;
    QTimer m_reminder;
    std::unique_ptr<CTray> m_tray;
};
