#pragma once

#include "viewer/core/ViewerCommandLine.h"

#include "platform/base/WinTypes.h"

#include <QString>

class CLintrelApp;
class IViewerFrame;

// What the viewer's start-up needs of the user interface and of the other processes: the
// string tables, the option dialogs, the main frame, the notification balloon, the synchronous
// merge message to another viewer, and the pause between tries for the print mutex. The
// program's host builds them with Qt and the message layer; tests record the calls.
class ILintrelHost
{
public:
    virtual ~ILintrelHost() = default;

    // Loads the string tables of the language.
    virtual void SetLanguage(int lcid) = 0;
    // Runs one of the stand-alone option dialogs modally.
    virtual void RunOptionDialog(CViewerCommandLine::OptionDialog dialog) = 0;
    // Creates and shows the main frame with its document: a new one, or the file of the
    // command line, in app.m_nViewerMode. Null when it cannot be made (the file does not
    // open). The host owns it.
    virtual IViewerFrame *CreateMainFrame(CLintrelApp &app) = 0;
    // The notification balloon (icon 2002, the program's).
    virtual void ShowBalloon(UINT iconId, const QString &title, const QString &text) = 0;
    virtual void DeleteBalloon() = 0;
    // Sends WM_MERGE_PRINT (wParam 0, lParam 0) to another viewer's window and waits for its
    // answer, at most CLintrelApp::kMergePrintTimeoutMs. False when it could not be delivered
    // or was not answered.
    virtual bool SendMergePrint(HWND target, LRESULT *result) = 0;
    virtual void Sleep(DWORD milliseconds) = 0;
};
