#pragma once

#include "viewer/frame/FaxInfoText.h"
#include "viewer/frame/RecipientBarModel.h"

#include "platform/base/WinTypes.h"

#include <QString>

class CLintrelApp;
class IFrameDocument;
struct CViewedFax;
struct MSG;

namespace lintrel {

// What the frame's logic asks of its window.
class IMainFrameUi
{
public:
    // The bars that the mode shows or hides; the tool bars are 0-4 in the order they are made.
    enum Bar { InfoBar = 100, RecipientBar = 101 };

    virtual ~IMainFrameUi() = default;
    virtual HWND Window() const = 0;
    virtual void ShowBar(int bar, bool show) = 0;
    // The recipient bar's widgets into its model, and back.
    virtual void CommitRecipientBar() = 0;
    virtual void RefreshRecipientBar() = 0;
    virtual void RefreshInfoBar() = 0;
    // The recipient bar's "To:" command (the picker, or the login question).
    virtual void RunContactsSelection() = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    virtual void BringToFront() = 0;
    virtual void SetTitle(const QString &title) = 0;
};

} // namespace lintrel

// The other processes of the session as the frame reaches them: the client's window, posts to
// windows, and the start of the client.
class IClientLink
{
public:
    // The user-data word by which the client's main window is known.
    static constexpr LONG ClientMarker = LONG(0xFAFA00FC);

    virtual ~IClientLink() = default;
    // The first top-level window with the client's marker that exists; 0 when none.
    virtual HWND FindClientWindow() = 0;
    virtual bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Starts "Dunmere" of the install folder with the raw parameter text (the install folder
    // as working folder). False when it cannot start.
    virtual bool StartClient(const QString &parameters, int showCommand) = 0;
};

// Scanning a page into the document (over the acquisition client of the signature library).
class IFrameScanner
{
public:
    virtual ~IFrameScanner() = default;
    // The scan command: choose a source and acquire; in scan mode a cancelled choice closes
    // the frame.
    virtual void OnScan() = 0;
    // The source's events among the window's messages: true when the message was one.
    virtual bool ProcessEvent(MSG &msg) = 0;
    // The transfer is over: the source and the manager close.
    virtual void OnTwainDone() = 0;
    // The frame closes.
    virtual void Shutdown() = 0;
};

// The viewer's main frame without its widgets: which bars and commands the mode allows, reply,
// forward, the hand-over of a finished fax to the client, the answers to the client's and the
// other viewers' messages, and scanning a page into the document.
//
// Hand-over: the document is saved, its path goes into the hand-over block numbered with the
// frame's handle, and the client gets WM_VIEWER_SEND_FAX with that handle; a client that does
// not run is started with the handle as its argument and reads the block after its login. The
// frame then waits minimised until the client closes it or refuses the number.
class CViewerFrameController
{
public:
    static constexpr UINT ID_FAX_REPLY = 2071;
    static constexpr UINT ID_FAX_FORWARD = 2072;
    static constexpr UINT ID_FAX_SEND = 2073;
    static constexpr UINT ID_FAX_SCHEDULE = 2074;
    static constexpr UINT ID_PAGE_SCAN = 2075;
    static constexpr UINT ID_PAGE_REMOVE = 2080;
    static constexpr UINT ID_PAGE_MOVEUP = 2081;
    static constexpr UINT ID_PAGE_MOVEDOWN = 2082;
    static constexpr UINT ID_INSERT_SIGN = 2084;
    static constexpr UINT ID_INSERT_TEXT = 32800;
    static constexpr UINT ID_INSERT_DATETIME = 32801;

    static constexpr UINT WM_BRING_TO_FRONT = WM_USER + 117;
    static constexpr UINT WM_INVALID_FAX_NUMBER = WM_USER + 508;
    static constexpr UINT WM_TWAIN_DONE = 0x6BD;

    static constexpr UINT IDS_MESSAGE_CAPTION = 20010;
    static constexpr UINT IDS_ENTER_NUMBER = 51449;
    static constexpr UINT IDS_INVALID_NUMBER = 51451;
    static constexpr UINT IDS_GOT_REPLY = 51459;
    static constexpr UINT IDS_REPLIED = 52449;
    static constexpr UINT IDS_HANDOVER_FAILED = 51470;
    static constexpr UINT IDS_REPLY_TITLE = 20002;
    static constexpr UINT IDS_FORWARD_TITLE = 20003;
    static constexpr UINT IDS_CLOSE_UNSENT = 102300;

    CViewerFrameController(CLintrelApp &app,
                           lintrel::IMainFrameUi &ui,
                           IClientLink &link,
                           IFrameScanner *scanner);
    ~CViewerFrameController();
    CViewerFrameController(const CViewerFrameController &) = delete;
    CViewerFrameController &operator=(const CViewerFrameController &) = delete;

    void SetDocument(IFrameDocument *document) { m_pDoc = document; }
    IFrameDocument *Document() const { return m_pDoc; }
    CRecipientBarModel &RecipientBar() { return m_recipientBar; }
    const CFaxInfoText &InfoBar() const { return m_infoBar; }

    // After creation: in scan mode the recipient bar shows and scanning starts at once
    // (posted, so that the window is up first).
    void OnCreate();
    // Called once the document was opened or made: the bars of the mode, the draft listed for
    // printing viewers, the print mutex let go, `text` to both bars.
    void SetMode(const QString &text);

    bool IsCommandEnabled(UINT id) const;
    // A command of the menus, the tool bars or the recipient bar: true when it was the frame's.
    bool OnCommand(UINT id);

    void OnReply();
    void OnForward();
    void OnSend();

    // Every message of the frame's window: true when handled, with the result.
    bool HandleMessage(MSG &msg, LRESULT *result);
    LRESULT OnClientCommand();
    LRESULT OnGotReplyFax(WPARAM wParam, LPARAM lParam);
    void OnInvalidFaxNumber();
    // Before the window closes (its close box, Exit, WM_CLOSE): false keeps it open. A fax
    // being made that has recipients or annotations and was not handed to the client asks
    // first: Yes saves it as a file the user picks (closing only when it was saved), No
    // throws it away, Cancel keeps the window. A fax the client took, and a close the user
    // agreed to already, never ask.
    bool QueryClose();
    // WM_CLOSE: out of the merge list, scanning closed.
    void OnClose();
    // WM_CLOSE as a message, before the window closes: after a hand-over it comes from the
    // client that took the fax, and a reply tells the client to mark the fax it answers.
    void OnCloseMessage();

    // A reply to a fax with its task and server identifiers is being made.
    bool Replying() const { return m_bReplying; }
    // The client was told to mark the fax replied.
    bool ReplyAnnounced() const { return m_bReplyAnnounced; }
    // The remark added to a reply of a shared-box fax.
    QString Note() const { return m_strNote; }

private:
    // Recipient bar shown, info bar hidden, send mode: the common end of reply and forward.
    void ToSendMode();
    // Whether this viewer's reply marks the fax it answers; true when it does.
    bool BeginReply(const CViewedFax &viewed);

    CLintrelApp &m_app;
    lintrel::IMainFrameUi &m_ui;
    IClientLink &m_link;
    IFrameScanner *m_pScanner;
    IFrameDocument *m_pDoc = nullptr;
    CRecipientBarModel m_recipientBar;
    CFaxInfoText m_infoBar;
    bool m_bReplying = false;
    bool m_bReplyAnnounced = false;
    // The fax waits for the client, which closes the window once it has taken it.
    bool m_bHandedOver = false;
    bool m_bCloseAgreed = false;
    bool m_bRegistered = false;
    UINT m_gotReplyMessage = 0;
    QString m_strNote;
};
