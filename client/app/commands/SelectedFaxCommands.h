#pragma once

#include "FaxCommandBase.h"

#include "platform/base/WinTypes.h"

// The commands of the fax lists that act on the selected faxes or open a tool: distribute,
// mark as read or unread, add remarks, forward by e-mail, save to contacts, the listen-in
// switches, the option dialogs, the address book and signature library, and the viewer's
// option modes.
class CSelectedFaxCommands : public CFaxCommandBase
{
public:
    explicit CSelectedFaxCommands(const FaxCommandServices &services)
        : CFaxCommandBase(services)
    {}

    // False for a command it does not carry.
    bool OnCommand(UINT id);

    void OnDistribute();
    void OnMarkAsRead();
    void OnMarkAsUnread();
    void OnAddRemarks();
    void OnForwardByEmail();
    void OnSaveToContacts();
    void OnStartListenIn();
    void OnListenInSending();
    // Fax to Email Setup and Change Password: only online with every bound server connected.
    void OnAccountDialog(UINT id);

    // The OCR of the selected fax, shown to the user; the text goes nowhere.
    void OnOcrRecognition();
    // Opens the fax in the in-client document and recognises its pages (the first only, when
    // asked) through the temporary folder "OCRTemp/" of the program folder, which is made
    // empty first and removed afterwards. Empty without a document or pages.
    QString OcrFaxFile(CFaxRecord *record, bool silent, bool autoClose, bool firstPageOnly);

    // The body text of one forwarded fax.
    static QString MailBlock(const CFaxRecord &record, const QString &attachmentName);

private:
    // Marks the selected faxes of `from` as `to` and reports the state word; the number marked.
    int MarkSelected(int from, int to, const QString &word);
};
