/*
 * Gives CTray its platform side: CTray calls this object to add, change and remove the icon and to
 * run its two timers, and the timers report back to CTray::OnTimer. This object owns the CTray and
 * is also its sink, so the two are taken down in a fixed order.
 */
#include "TrayIcon.h"

#include "platform/base/DebugTrace.h"

CTrayIcon::CTrayIcon(QString installFolder, INotifyOptions &options, ISoundPlayer &sound)
    : m_strInstallFolder(std::move(installFolder))
{
    // m_tray is still empty here; the lambdas read it when a timer fires, by which time it is set.
    connect(&m_blink, &QTimer::timeout, this, [this] { m_tray->OnTimer(CTray::kBlinkTimer); });
    connect(&m_reminder, &QTimer::timeout, this, [this] { m_tray->OnTimer(CTray::kReminderTimer); });
    m_tray = std::make_unique<CTray>(*this, options, sound);
}

CTrayIcon::~CTrayIcon()
{
    // Done while the icon, the timers and this class's overrides still exist, since CTray calls
    // them.
    m_tray.reset(); // removes the icon through this sink
}

void CTrayIcon::SetActivated(std::function<void(QSystemTrayIcon::ActivationReason)> handler)
{
    m_activated = std::move(handler);
}

QIcon CTrayIcon::Icon(int iconId) const
{
    return QIcon(m_strInstallFolder + QStringLiteral("res/tray%1.png").arg(iconId));
}

bool CTrayIcon::AddIcon(int iconId, const QString &tooltip)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Kept as added: the blinking and the reminder sound still run.
        DebugTrace("CTrayIcon::AddIcon() no notification area; the icon is not shown\r\n");
        return true;
    }
    m_icon = std::make_unique<QSystemTrayIcon>(Icon(iconId));
    m_icon->setToolTip(tooltip);
    // The handler is looked up at each activation, so SetActivated may come before or after
    // AddIcon.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](auto reason) {
        if (m_activated)
            m_activated(reason);
    });
    m_icon->show();
    return true;
}

void CTrayIcon::ShowIcon(int iconId)
{
    // Null when AddIcon found no notification area; the call then does nothing.
    if (m_icon)
        m_icon->setIcon(Icon(iconId));
}

void CTrayIcon::SetTooltip(const QString &tooltip)
{
    if (m_icon)
        m_icon->setToolTip(tooltip);
}

void CTrayIcon::RemoveIcon()
{
    m_icon.reset();
}

void CTrayIcon::SetTimer(int timer, int periodMs)
{
    TimerFor(timer).start(periodMs);
}

void CTrayIcon::KillTimer(int timer)
{
    TimerFor(timer).stop();
}
