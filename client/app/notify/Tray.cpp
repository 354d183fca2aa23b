/*
 * Keeps the state of the notification-area icon, its blinking and the repeating reminder sound,
 * and shows it through the sink. StartBlink() starts the blink timer and, if the option is on, the
 * reminder; OnTimer() swaps pictures, plays the sound and follows option changes; SetIcon() ends
 * both. m_bBlinking and m_bReminding must change together with their timers, since OnTimer() drops
 * ticks whose flag is off.
 */
#include "Tray.h"

#include "NotifyOptions.h"

#include "common/IniFile.h"
#include "platform/audio/SoundPlayer.h"

CTray::CTray(ITraySink &sink, INotifyOptions &options, ISoundPlayer &sound)
    : m_sink(sink)
    , m_options(options)
    , m_sound(sound)
    , m_nTypeInUse(options.UnreadFaxPromptType())
{}

CTray::~CTray()
{
    KillBlink();
    KillReminder();
    if (m_bAdded)
        m_sink.RemoveIcon();
    m_bAdded = false;
}

void CTray::SetTooltip(const QString &text)
{
    m_strTooltip = text.left(kMaxTooltip);
    if (m_bAdded)
        m_sink.SetTooltip(m_strTooltip);
}

void CTray::AddIcon()
{
    // A failed attempt leaves m_bAdded false, so the call can be repeated; the picture and tooltip
    // set in the meantime are used then.
    if (!m_bAdded)
        m_bAdded = m_sink.AddIcon(m_nShown, m_strTooltip);
}

int CTray::ReminderPeriod(int type)
{
    switch (type) {
    case 0:
        return 10000;
    case 2:
        return 300000;
    default:
        return 60000;
    }
}

void CTray::KillBlink()
{
    if (m_bBlinking)
        m_sink.KillTimer(kBlinkTimer);
    m_bBlinking = false;
}

void CTray::KillReminder()
{
    if (m_bReminding)
        m_sink.KillTimer(kReminderTimer);
    m_bReminding = false;
}

void CTray::StartReminder(int type)
{
    m_nTypeInUse = type;
    m_bReminding = true;
    m_sink.SetTimer(kReminderTimer, ReminderPeriod(type));
}

void CTray::SetIcon(int iconId)
{
    KillBlink();
    KillReminder();
    m_nShown = iconId;
    if (m_bAdded)
        m_sink.ShowIcon(iconId);
}

void CTray::StartBlink(int iconA, int iconB, int intervalA, int intervalB)
{
    if (!m_bAdded)
        return;
    KillBlink();
    m_nIconA = iconA;
    m_nIconB = iconB;
    m_nIntervalA = intervalA;
    m_nIntervalB = intervalB;

    m_nShown = m_nIconB;
    m_sink.ShowIcon(m_nShown);
    m_bBlinking = true;
    m_sink.SetTimer(kBlinkTimer, m_nIntervalB);
    // A running reminder is left alone, or each new blink would restart its period and push a
    // five-minute reminder further back.
    if (m_options.UnreadFaxPrompt() && !m_bReminding) {
        CIniFile ini;
        ini.SetPathName(m_options.IniPath());
        StartReminder(int(ini.GetUInt(u"SoundOptions", u"UnreadFaxPromptType", 0, 10)));
    }
}

void CTray::OnTimer(int timer)
{
    // A tick of a timer already stopped (queued before the stop) changes nothing.
    if ((timer == kBlinkTimer && !m_bBlinking) || (timer == kReminderTimer && !m_bReminding))
        return;
    if (timer == kBlinkTimer) {
        const bool showA = m_nShown == m_nIconB;
        m_nShown = showA ? m_nIconA : m_nIconB;
        m_sink.ShowIcon(m_nShown);
        // The timer is set anew on each swap because the pictures last differently: by default 500
        // ms for A and 1500 ms for B.
        m_sink.SetTimer(kBlinkTimer, showA ? m_nIntervalA : m_nIntervalB);
    }
    // Ticks of both timers get here, so while the icon blinks a changed option is noticed at the
    // next swap, not after up to five minutes.
    if (m_options.UnreadFaxPrompt()) {
        const int type = m_options.UnreadFaxPromptType();
        if (type == m_nTypeInUse && timer == kReminderTimer) {
            CIniFile ini;
            ini.SetPathName(m_options.IniPath());
            const QString file = ini.GetString(u"SoundOptions", u"UnreadFaxPromptFile", u"");
            // A reminder never cuts off a sound that still plays.
            if (!file.isEmpty())
                m_sound.PlayFile(file, true);
        }
        // A changed type restarts the timer with its new period, and the tick that finds the
        // change plays nothing. This also starts the reminder when the option is turned on during
        // blinking.
        if (type != m_nTypeInUse || !m_bReminding)
            StartReminder(type);
    } else {
        KillReminder();
    }
}
