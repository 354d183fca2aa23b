#pragma once

#include <QString>

// The user's listen-in switches: the listen-in window the user opens on the main server's voice
// channel, and listening in on every fax being sent.
class IListenInSwitches
{
public:
    virtual ~IListenInSwitches() = default;
    virtual bool IsWindowOpen() const = 0;
    // The switch that the user's own listen-in sets.
    virtual bool IsManual() const = 0;
    virtual void SetManual(bool on) = 0;
    // Opens the listen-in window modeless, recording into the file.
    virtual void OpenWindow(const QString &recordFile) = 0;
    // Asks the window to close (it stores its recording as it goes).
    virtual void CloseWindow() = 0;
    virtual bool IsOnSending() const = 0;
    virtual void SetOnSending(bool on) = 0;
};
