#pragma once

#include <QString>

class INotifyOptions;
class ISoundPlayer;

// Where the tray's state shows: the notification-area icon and two timers. The program's sink
// is a QSystemTrayIcon with QTimers on the GUI thread; tests record the calls and fire the
// timers themselves.
class ITraySink
{
public:
    virtual ~ITraySink() = default;
    // False when no icon could be placed.
    virtual bool AddIcon(int iconId, const QString &tooltip) = 0;
    virtual void ShowIcon(int iconId) = 0;
    virtual void SetTooltip(const QString &tooltip) = 0;
    virtual void RemoveIcon() = 0;
    // (Re)starts a repeating timer; its ticks come back as CTray::OnTimer(timer).
    virtual void SetTimer(int timer, int periodMs) = 0;
    virtual void KillTimer(int timer) = 0;
};

// The client's icon in the notification area: the connection state by its picture, blinking
// while unread faxes wait, and the unread-faxes reminder sound at the chosen interval.
// Everything runs on the GUI thread, so setting an icon stops the timers at once and no tick
// of a stopped timer can show a blink picture over it.
class CTray
{
public:
    static constexpr int IDI_DISCONNECTED = 1016;
    static constexpr int IDI_CONNECTED = 1017;
    static constexpr int IDI_NEWFAX = 1019;
    static constexpr int kBlinkTimer = 1;
    static constexpr int kReminderTimer = 2;
    // The notification area's tooltip holds 63 characters.
    static constexpr int kMaxTooltip = 63;

    CTray(ITraySink &sink, INotifyOptions &options, ISoundPlayer &sound);
    ~CTray();
    CTray(const CTray &) = delete;
    CTray &operator=(const CTray &) = delete;

    void SetTooltip(const QString &text);
    void AddIcon();
    // Shows a steady picture: blinking and reminders stop.
    void SetIcon(int iconId);
    // Blinks between b (shown first, for intervalB) and a; only once the icon was added.
    void StartBlink(int iconA, int iconB, int intervalA = 500, int intervalB = 1500);
    void OnTimer(int timer);

    // The reminder period of an UnreadFaxPromptType: 0 ten seconds, 2 five minutes, else a
    // minute.
    static int ReminderPeriod(int type);

    bool IsAdded() const { return m_bAdded; }
    bool IsBlinking() const { return m_bBlinking; }
    bool IsReminding() const { return m_bReminding; }
    int ShownIcon() const { return m_nShown; }
    QString Tooltip() const { return m_strTooltip; }

private:
    void KillBlink();
    void KillReminder();
    void StartReminder(int type);

    ITraySink &m_sink;
    INotifyOptions &m_options;
    ISoundPlayer &m_sound;
    QString m_strTooltip;
    bool m_bAdded = false;
    int m_nShown = IDI_DISCONNECTED;
    int m_nIconA = 0;
    int m_nIconB = 0;
    int m_nIntervalA = 500;
    int m_nIntervalB = 1500;
    bool m_bBlinking = false;
    bool m_bReminding = false;
    int m_nTypeInUse = 0;
};
