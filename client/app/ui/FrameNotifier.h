#pragma once

#include <QString>

class QWidget;

// The main window's notification-area icon and its new-fax toast. The program gives the frame
// the tray thread and toast window; until those are in, a stand-in keeps what it was told.
class IFrameNotifier
{
public:
    virtual ~IFrameNotifier() = default;
    // Whether the icon is in the notification area: without it a hidden window could not be
    // brought back.
    virtual bool HasTrayIcon() const = 0;
    virtual void SetTrayIcon(int iconId) = 0;
    virtual void SetTrayTip(const QString &tip) = 0;
    virtual void StartTrayBlink(int iconA, int iconB, int periodMs) = 0;
    // Modes: 0 notice, 1 new fax, 2 incoming call.
    virtual void Toast(const QString &text, int mode, int showMs, int stayMs, int hideMs) = 0;
};

// Shows nothing; remembers the last icon, tooltip and toast.
class CQuietFrameNotifier : public IFrameNotifier
{
public:
    bool HasTrayIcon() const override { return m_bTrayIcon; }
    void SetTrayIcon(int iconId) override { m_nIcon = iconId; }
    void SetTrayTip(const QString &tip) override { m_strTip = tip; }
    void StartTrayBlink(int, int, int) override { ++m_nBlinks; }
    void Toast(const QString &text, int mode, int, int, int) override
    {
        m_strToast = text;
        m_nToastMode = mode;
        ++m_nToasts;
    }

    // No icon is shown unless a test says so.
    bool m_bTrayIcon = false;
    int m_nIcon = 0;
    QString m_strTip;
    int m_nBlinks = 0;
    QString m_strToast;
    int m_nToastMode = -1;
    int m_nToasts = 0;
};
