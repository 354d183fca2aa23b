#pragma once

#include "FrameNotifier.h"
#include "Notifications.h"
#include "NotifierHost.h"

#include "platform/audio/WavePlayer.h"

#include <functional>

class INotifyOptions;

// The main frame's tray icon and toast in the running client: the frame's calls handed to the
// toast window and the notification-area icon. The icon goes into the area at the frame's first
// icon change, which is the frame's creation step.
class CFrameNotifications : public IFrameNotifier
{
public:
    // account: the account logged in now; owner: the main frame's window (0 until it exists);
    // frameId: the frame's template id, which the frame's tray notices carry.
    CFrameNotifications(INotifyOptions &options,
                        std::function<QString()> account,
                        std::function<HWND()> owner,
                        std::function<int()> frameId);

    bool HasTrayIcon() const override;
    void SetTrayIcon(int iconId) override;
    void SetTrayTip(const QString &tip) override;
    void StartTrayBlink(int iconA, int iconB, int periodMs) override;
    void Toast(const QString &text, int mode, int showMs, int stayMs, int hideMs) override;

    // The one player of the client's sounds (the options dialog tries its files on it too).
    ISoundPlayer &Sound() { return m_sound; }

private:
    void AddIconOnce();

    CWavePlayer m_sound;
    CNotifierHost m_host;
    CNotifications m_notes;
    bool m_bIconAdded = false;
};
