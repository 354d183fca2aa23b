#pragma once

#include "SignLibrary.h"
#include "VessikExport.h"

#include "platform/base/WinTypes.h"
#include "platform/ui/MessageBox.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

class CxImage;

// What the signature library dialog asks of the user (the import file goes through the
// file-picker service).
class ISignDlgUi
{
public:
    virtual ~ISignDlgUi() = default;
    // The password dialog, one object for all tries of an opening, so that it keeps what was
    // typed. showSave shows "Save password until logoff". True on OK.
    virtual bool AskPassword(bool showSave, QString &password, bool &savePassword) = 0;
    // The change-password dialog; true on OK with the new password.
    virtual bool AskNewPassword(QString &password) = 0;
    // The scanning dialog; true with a picture.
    virtual bool Scan(CxImage &image) = 0;
    // The pause after the last wrong password.
    virtual void Sleep(int milliseconds) = 0;
    // A message box of the library (its caption, flags and answers as MessageBox's). The
    // message-box service unless the dialog asks over its own window.
    virtual int Ask(const QString &text, const QString &caption, UINT flags)
    {
        return MessageBox(0, text, caption, flags);
    }
};

// The signature library dialog without its widgets: opening the account's library (password
// tries or the remembered key), the selection, and the commands, each of which writes the file
// at once. The dialog shows m_library.m_signList and keeps m_nSel in step with its list.
class VESSIK_EXPORT CSignDlgController
{
public:
    static constexpr UINT IDS_CAPTION = 60001;
    static constexpr UINT IDS_WRONG_PASSWORD = 60002;
    static constexpr UINT IDS_NOT_FOUND = 60007;
    static constexpr UINT IDS_SAVE_FAILED = 60008;
    static constexpr UINT IDS_IMPORT_FAILED = 60009;
    static constexpr UINT IDS_DAMAGED = 101501;
    // The keyed block that remembers the library key until the client ends.
    static constexpr const char16_t *kSavePswKey = u"VESSIK_SAVE_PSW";
    static constexpr int kTries = 3;
    static constexpr int kWrongPasswordPauseMs = 5000;
    static constexpr int kThumbSize = 96;

    explicit CSignDlgController(ISignDlgUi &ui);

    // Opens the library of m_strUserName under m_library.m_moduleFolder. False when the dialog
    // is to end as cancelled: no account, no library and no wish to create one, the password
    // dialog cancelled, or three wrong passwords.
    bool OnInitDialog();

    // OK and double-click: in picking mode a copy of the selection (null when none); the
    // selection moves to the head and the list is saved (a failure is reported).
    std::unique_ptr<CxImage> OnOK();
    // Each true when the list changed (the dialog redraws).
    bool OnButtonModifyPwd();
    bool OnButtonImport();
    bool OnButtonDelete();
    bool OnButtonScan();

    std::unique_ptr<CxImage> GetCurSelSign() const;
    void MoveCurSelToTop();

    // 32 lower-case hexadecimal digits of the text's multibyte form cut to one byte per
    // UTF-16 unit (see MD5String); empty for an empty text.
    static QString CalMD5(const QString &text);
    static QString LoadGlobalMemString(const QString &key);
    static int SaveGlobalMemString(const QString &key, const QString &value);

    // The threshold of an imported picture from its mean grey level: truncated, within 1..254.
    static BYTE ImportThreshold(float mean);
    // Where a picture of the size is drawn in a thumbnail: scaled to fit, centred.
    static QRect ThumbnailRect(int width, int height);
    // A white 96 x 96 square with the picture fitted in and a light grey frame; an empty
    // picture leaves the square white.
    static QImage Thumbnail(const CxImage &image);

    bool m_bManageOnly = false;
    QString m_strUserName;
    CSignLibrary m_library;
    // The selected entry, -1 for none.
    int m_nSel = -1;
    // Set by OnInitDialog: a library is being created (no file yet).
    bool m_bNewLibrary = false;

private:
    bool validSel() const { return m_nSel >= 0 && size_t(m_nSel) < m_library.m_signList.size(); }
    bool save();
    void warn(UINT id) const;
    void addAtHead(std::unique_ptr<CSignItem> item);

    ISignDlgUi &m_ui;
};
