#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

class CFaxRecord;

// What the fax commands ask of the program around the lists: questions and messages, the
// dialogs they run, the tray icon, the viewer and the bound-server check. The program
// implements it with its windows; tests record the calls.
class IFaxCommandHost
{
public:
    virtual ~IFaxCommandHost() = default;
    // A Yes/No question with the warning icon and No as the default; true for Yes.
    virtual bool AskYesNo(const QString &text, const QString &caption) = 0;
    virtual void MessageBox(const QString &text, const QString &caption) = 0;
    // Back to the connection picture, or the unread blinking.
    virtual void ResetTrayIcon() = 0;
    virtual void StartTrayBlink() = 0;
    // The distribute dialog: false when cancelled; else the receiver list for the server and the
    // names the user chose, as the remark shows them.
    virtual bool RunDistributeDialog(QString *recvList, QString *names) = 0;
    // The remark dialog, starting with the text; false when cancelled.
    virtual bool RunRemarkDialog(QString *remark) = 0;
    // A modal dialog for a tool command (options, language, OCR options, automatic export,
    // fax-to-e-mail options, change password).
    virtual void RunToolDialog(UINT command) = 0;
    // The address book (modeless), pre-filled with the number and name when the number is not
    // empty; the signature library in manage-only mode.
    virtual void OpenContacts(const QString &number, const QString &name) = 0;
    virtual void OpenSignatureLibrary() = 0;
    // Starts the viewer program with the single argument.
    virtual void StartViewer(const QString &argument) = 0;
    // Opens the fax in the viewer to reply to it.
    virtual void OpenReply(CFaxRecord *record) = 0;
    // The bound servers that are not connected, as the bound-device message lists them; empty
    // when every one is.
    virtual QString UnconnectedBoundServers() const = 0;
};
