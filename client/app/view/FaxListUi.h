#pragma once

#include <QString>

// The user interface around the fax lists: splash, message box, status bar, toast, tray icon,
// folder tree, and the texts that other parts of the client own (address-book names, failure
// reasons). The program implements it with its windows; tests record the calls.
class IFaxListUi
{
public:
    virtual ~IFaxListUi() = default;
    virtual void ShowSplash(const QString &text) = 0;
    virtual void HideSplash() = 0;
    // A modal message box with the error icon.
    virtual void ErrorBox(const QString &text, const QString &caption) = 0;
    // Ends the process with the code (the database cannot be opened); tests return from it.
    virtual void Exit(int code) = 0;
    // Shows the list (one of the control ids) and hides the others; the list scrolls to its
    // first row.
    virtual void ShowList(int listId) = 0;
    // Pane 0 of the main frame's status bar.
    virtual void SetStatusText(const QString &text) = 0;
    // The main frame's notification window.
    virtual void Toast(const QString &text, int mode, int showMs, int stayMs, int hideMs, int step)
        = 0;
    // Back to the connection picture: ends the unread blinking.
    virtual void ResetTrayIcon() = 0;
    // Selects the folder's item in the folder tree; false when no visible item carries it.
    virtual bool SelectFolderById(int folderId) = 0;
    // A row drag starts (the tree remembers its selected folder) and ends (it selects it again).
    virtual void BeginFolderDrag() = 0;
    virtual void EndFolderDrag() = 0;
    // The address-book name for a number, empty when there is none.
    virtual QString FindContactNameByNumber(const QString &number) = 0;
    // The translation of a failure reason from the server.
    virtual QString FailReasonText(const QString &issue) = 0;
};
