#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

namespace dunmere {

// The main window's widgets as its controller sees them: the status panes, the tray icon and
// the toast, the window's own state, its timers and the dialogs it runs. The program's frame
// implements it with Qt; tests record the calls.
class IMainFrameUi
{
public:
    // How a server download ended: DownloadMissing when the server has no such file,
    // DownloadFailed when the transfer itself failed (a connection lost on the way),
    // DownloadUnreached when no connection came about (no server, the login lost before the
    // server answered).
    enum DownloadResult {
        DownloadOk,
        DownloadFailed,
        DownloadCancelled,
        DownloadMissing,
        DownloadUnreached
    };

    virtual ~IMainFrameUi() = default;

    // Status pane 1 (progress) or 2 (connection state).
    virtual void SetPaneText(int pane, const QString &text) = 0;
    virtual void SetTrayIcon(int iconId) = 0;
    virtual void SetTrayTip(const QString &tip) = 0;
    // The tray icon alternates between the two icons, each shown for periodMs.
    virtual void StartTrayBlink(int iconA, int iconB, int periodMs) = 0;
    // Modes: 0 notice, 1 new fax, 2 incoming call.
    virtual void Toast(const QString &text, int mode, int showMs, int stayMs, int hideMs) = 0;

    virtual bool IsMinimized() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void Hide() = 0;
    virtual void ShowNormal() = 0;
    // Raises and activates the window (restoring it when minimized).
    virtual void BringToFront() = 0;
    // Ends the program through its normal shut-down.
    virtual void Quit() = 0;

    virtual void SetTimer(UINT id, int intervalMs) = 0;
    virtual void KillTimer(UINT id) = 0;

    // The exit-choice dialog: 1 exit, 2 minimize to the tray, 0 closed without a choice.
    virtual int RunExitChoice(bool *remember) = 0;
    // One server download into localFile, modal, with its progress text. A failure shows no
    // box of its own: the caller reports it.
    virtual DownloadResult RunDownload(const QString &title,
                                       const QString &text,
                                       const QString &localFile,
                                       const QString &serverFile)
        = 0;
    // Opens a file with the desktop's program for it; false when that fails.
    virtual bool OpenWithShell(const QString &path) = 0;
    // The tray icon's menu at the pointer.
    virtual void TrackTrayMenu() = 0;
    // An open-file dialog in folder; empty when cancelled.
    virtual QString PickFile(const QString &filter, const QString &folder, const QString &title) = 0;
    // Starts a program of the program folder with a raw parameter string; false on failure.
    virtual bool Launch(const QString &program, const QString &parameters) = 0;

    // Posts a message without parameters to the frame itself; false when it cannot.
    virtual bool PostToFrame(UINT message)
    {
        (void) message;
        return false;
    }

    // A wait on the server holds the windows' input: clicks that come from outside them (the
    // tray icon, a toast) are not taken either.
    virtual bool IsInputHeld() const { return false; }

    // The listen-in window: open, close, record into a file.
    virtual bool IsListenInOpen() const = 0;
    // Open but not connected yet: its connect runs, or it is saying why it failed.
    virtual bool IsListenInConnecting() const { return false; }
    virtual void CloseListenIn() = 0;
    virtual void OpenListenIn(const QString &recordFile) = 0;
    // Closes it, its recording stored under the name (a recording of a fax's sending).
    virtual void CloseListenInAs(const QString &recordName)
    {
        (void) recordName;
        CloseListenIn();
    }
};

} // namespace dunmere
