#pragma once

#include "client/store/FaxHeader.h"

#include "platform/base/WinTypes.h"

#include <QString>
#include <QStringList>

// What the recipient bar needs outside itself: the logged-in account, the address book's
// recipient picker and contacts, and the start of the client. Questions go through the
// message-box service.
class IRecipientBarHost
{
public:
    virtual ~IRecipientBarHost() = default;
    // The account of the client's user block: false when nobody is logged in (no block);
    // true with an empty name when the block exists without a name.
    virtual bool ReadUserInfo(QString *account) = 0;
    // The contacts of the account as "name <number>"; empty when the book cannot be read.
    virtual QStringList LoadContacts(const QString &account) = 0;
    // The recipient picker, modal: true on OK with the picked recipients.
    virtual bool PickRecipients(const QString &account, QString *picked) = 0;
    // Starts the client "Dunmere" of the install folder with the raw parameter text.
    virtual bool StartClient(const QString &parameters, int showCommand) = 0;
    // The viewer's main window, whose handle a client started for a login reports back to.
    virtual HWND MainWindow() const = 0;
    // The action the main frame runs when the client reports the login.
    virtual void SetPendingClientAction(const QString &action) = 0;
};

// The recipient bar without its widgets: the recipients text, the remark and the fax's send
// parameters, which the send options dialog edits in place.
class CRecipientBarModel
{
public:
    static constexpr int MaxRecipients = 40000;
    static constexpr int MaxRemark = 500;
    // The longest remark that reaches the header whole; a longer one is cut and gets "...".
    static constexpr int RemarkKept = 120;
    static constexpr UINT IDS_MESSAGE_CAPTION = 20010;
    static constexpr UINT IDS_LOGIN_NOW = 20013;
    static constexpr UINT WM_LOAD_CONTACTS = WM_USER + 118;
    // The separators of the recipients text: ';' and the two units that stored texts carry for
    // the full-width semicolon.
    static QString Separators();
    // A full-width blank as stored texts carry it: stripped with the blanks.
    static constexpr char16_t StrayBlank = 0x00A1;

    CRecipientBarModel();

    // Copies the header; a priority outside 1-4 is 2, no dial total 3, no retry time 1.
    void SetParams(const FAX_HEADER &header, const QString &recipients);
    // The header with the remark (cut to 120 + "..."), and quality 0 as 1; the recipients
    // only when the header has a dial total.
    void GetParams(FAX_HEADER *header, QString *recipients) const;

    // The recipients text after the picker: leading blanks and stray blanks gone, ';' between
    // it and the picked entries unless it is empty or ends with one.
    static QString MergePicked(const QString &current, const QString &picked);

    // The "To:" button.
    void OnButtonContacts(IRecipientBarHost &host);
    // The contacts of the logged-in account; empty when nobody is logged in.
    static QStringList ContactCandidates(IRecipientBarHost &host);

    FAX_HEADER m_header;
    QString m_strRecipients;
    QString m_strRemark;
};
