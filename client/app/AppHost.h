#pragma once

#include "MainFrame.h"

#include "platform/base/WinTypes.h"

#include <QString>
#include <QStringList>

// What the start-up needs of the user interface: the language of the string tables, the login
// dialog, the splash, the main frame, posts to other windows and the live-update timer. The
// program's host builds them with Qt; tests record the calls.
class IAppHost
{
public:
    struct Login
    {
        QString userName;
        QString password; // the stored form
        QString serverAddress;
        QString extension;
        int permission = 0;
        bool offline = false;
        DWORD serverId = 0;
        QString serverVersion;
        QStringList boundServers;
    };

    virtual ~IAppHost() = default;

    // MessageBeep(MB_ICONASTERISK).
    virtual void Beep() = 0;
    // Loads the string tables of the language.
    virtual void SetLanguage(int lcid) = 0;
    // Runs the login dialog modally; false when it ended without a login.
    virtual bool RunLogin(bool autoLogin, Login *login) = 0;
    // The splash window with its text, shown at once unless the client starts minimized.
    virtual void ShowSplash(const QString &text, bool show) = 0;
    // Creates the main frame for the template (1117 for an administrator, 1003 otherwise);
    // null when it cannot be made. The host owns it.
    virtual IMainFrame *CreateMainFrame(int templateId) = 0;
    // Ends the main frame made above (its layout and held fax headers are written on the way);
    // nothing when there is none.
    virtual void DestroyMainFrame() = 0;
    virtual BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The live-update timer: armed with a period, or killed (0).
    virtual void SetLiveUpdateTimer(int periodMs) = 0;
};
