/*
 * Decides what the viewer's window shows and does in each mode, and carries a fax from viewing or
 * drafting to the client. Messages enter through HandleMessage, which passes commands on to
 * OnCommand and the client's answers to their own handlers. Reply and forward both switch a viewed
 * fax to send mode, and OnSend then saves it and hands it over. A few flags tie the later steps
 * together: whether a reply is being made, whether the client has the fax, and whether closing was
 * already agreed. The document is not owned and may be null, so the methods test it before use.
 */
#include "ViewerFrameController.h"

#include "FrameDocument.h"

#include "viewer/core/FaxSendParams.h"
#include "viewer/core/LintrelApp.h"

#include "common/GlobalUserInfo.h"
#include "platform/base/DebugTrace.h"
#include "platform/messages/Messages.h"
#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

using lintrel::IMainFrameUi;

namespace {

// Serves only the test for an empty entry: a text made of blanks counts as no number, while the
// recipients themselves are stored as typed.
QString StrippedNumber(QString number)
{
    number.remove(QChar(u' '));
    number.remove(QChar(CRecipientBarModel::StrayBlank));
    return number;
}

} // namespace

CViewerFrameController::CViewerFrameController(CLintrelApp &app,
                                               IMainFrameUi &ui,
                                               IClientLink &link,
                                               IFrameScanner *scanner)
    : m_app(app)
    , m_ui(ui)
    , m_link(link)
    , m_pScanner(scanner)
    , m_gotReplyMessage(RegisterWindowMessage(QStringLiteral("ORVANE_VIEWER_GOT_REPLY_FAX")))
{}

CViewerFrameController::~CViewerFrameController() = default;

void CViewerFrameController::OnCreate()
{
    if (m_app.m_nViewerMode == VIEWER_MODE_SCAN) {
        m_ui.ShowBar(IMainFrameUi::RecipientBar, true);
        // The posted command comes back through HandleMessage to OnCommand, which starts the
        // scanner if there is one.
        m_link.Post(m_ui.Window(), WM_COMMAND, ID_PAGE_SCAN, 0);
    }
}

void CViewerFrameController::SetMode(const QString &text)
{
    switch (m_app.m_nViewerMode) {
    case VIEWER_MODE_VIEW:
        m_ui.ShowBar(IMainFrameUi::InfoBar, true);
        m_ui.ShowBar(IMainFrameUi::RecipientBar, false);
        break;
    case VIEWER_MODE_FORWARD:
    case VIEWER_MODE_REPLY:
    case VIEWER_MODE_EDIT:
    case VIEWER_MODE_SEND:
        m_ui.ShowBar(IMainFrameUi::RecipientBar, true);
        m_ui.ShowBar(IMainFrameUi::InfoBar, false);
        // The registration is tried on every call, and the old flag is kept by the "or": a later
        // failure must not make OnClose forget an earlier success.
        m_bRegistered = m_app.RegisterMergeWindow(m_ui.Window()) || m_bRegistered;
        // The client opened a received fax for a reply: it is marked once the reply is sent.
        if (m_app.m_nViewerMode == VIEWER_MODE_REPLY && m_pDoc)
            BeginReply(m_pDoc->ViewedFax());
        break;
    case VIEWER_MODE_TRANSREPORT:
        m_ui.ShowBar(IMainFrameUi::RecipientBar, false);
        m_ui.ShowBar(IMainFrameUi::InfoBar, false);
        // Tool bars 0 to 3 are hidden and only bar 4 stays, so a transmission report offers none
        // of the other bars.
        for (int bar = 0; bar < 4; ++bar)
            m_ui.ShowBar(bar, false);
        m_ui.ShowBar(4, true);
        break;
    default:
        break;
    }
    // Released in every mode, and after the registration above, so that a draft has already been
    // entered in the merge list when the mutex becomes free.
    m_app.ReleasePrintMutex();

    if (m_pDoc) {
        const CFaxSendParams &params = m_pDoc->SendParams();
        // An empty text falls back to the recipients stored with the document; OnSend writes them
        // to the same field.
        m_recipientBar.SetParams(params.m_header, text.isEmpty() ? params.m_strNote : text);
        m_infoBar = CFaxInfoText::FromHeader(params.m_header, text);
    } else {
        // Without a document there is no header to read, so only the recipients are set and the
        // other values stay as they were.
        m_recipientBar.m_strRecipients = text;
        m_infoBar.m_strTo = text;
    }
    m_ui.RefreshRecipientBar();
    m_ui.RefreshInfoBar();
}

bool CViewerFrameController::IsCommandEnabled(UINT id) const
{
    const int mode = m_app.m_nViewerMode;
    const bool hasPages = m_pDoc && m_pDoc->GetPageCount() > 0;
    // Only the commands listed here depend on the mode or the pages. All others count as enabled,
    // even those OnCommand does not handle, which lets the window deal with them.
    switch (id) {
    case ID_FAX_REPLY:
    case ID_FAX_FORWARD:
        return mode == VIEWER_MODE_VIEW;
    case ID_FAX_SEND:
        return mode != VIEWER_MODE_VIEW && mode != VIEWER_MODE_TRANSREPORT && hasPages;
    case ID_PAGE_MOVEUP:
    case ID_PAGE_MOVEDOWN:
    case ID_INSERT_SIGN:
    case ID_INSERT_TEXT:
    case ID_INSERT_DATETIME:
        return mode != VIEWER_MODE_VIEW && hasPages;
    default:
        return true;
    }
}

bool CViewerFrameController::OnCommand(UINT id)
{
    // A command that its button would not offer (Enter in the recipient box, a posted
    // command) is refused the same way.
    if (!IsCommandEnabled(id))
        return id == ID_FAX_REPLY || id == ID_FAX_FORWARD || id == ID_FAX_SEND;
    switch (id) {
    case ID_FAX_REPLY:
        OnReply();
        return true;
    case ID_FAX_FORWARD:
        OnForward();
        return true;
    case ID_FAX_SEND:
        OnSend();
        return true;
    case ID_FAX_SCHEDULE:
        return true;
    case ID_PAGE_SCAN:
        if (m_pScanner)
            m_pScanner->OnScan();
        return true;
    default:
        return false;
    }
}

// The flag is set both ways, so a fax lacking either identifier also clears the state of an
// earlier reply.
bool CViewerFrameController::BeginReply(const CViewedFax &viewed)
{
    // Only a fax the server knows can be marked. It is marked replied once the client took the
    // reply (OnCloseMessage), not now: a reply closed unsent leaves the fax as it was.
    m_bReplying = viewed.m_dwTaskId != 0 && viewed.m_dwServerId != 0;
    return m_bReplying;
}

// Callers fill the recipient bar's model first, since the refresh here copies it into the widgets.
// The fax then moves to a temporary name, so that the save in OnSend does not go to the file that
// was being viewed. The mode changes last.
void CViewerFrameController::ToSendMode()
{
    m_ui.RefreshRecipientBar();
    m_ui.ShowBar(IMainFrameUi::InfoBar, false);
    m_ui.ShowBar(IMainFrameUi::RecipientBar, true);
    if (m_pDoc)
        m_pDoc->SaveAsNewTemp();
    m_app.m_nViewerMode = VIEWER_MODE_SEND;
}

void CViewerFrameController::OnForward()
{
    if (m_app.m_nViewerMode != VIEWER_MODE_VIEW)
        return;
    // The widgets are read before the recipients are cleared. In the other order the commit would
    // bring the old recipients back; this way the remark typed so far is kept.
    m_ui.CommitRecipientBar();
    m_recipientBar.m_strRecipients.clear();
    ToSendMode();
    m_ui.SetTitle(LoadString(IDS_FORWARD_TITLE));
}

void CViewerFrameController::OnReply()
{
    if (m_app.m_nViewerMode != VIEWER_MODE_VIEW)
        return;
    const CViewedFax viewed = m_pDoc ? m_pDoc->ViewedFax() : CViewedFax();
    // Must precede the changes to the remark and recipients below, because it overwrites the model
    // with the widgets' contents.
    m_ui.CommitRecipientBar();
    if (BeginReply(viewed)) {
        QByteArray record;
        // The remark needs a running client, a readable user record for the name, and a fax from
        // the shared box. If one is absent the reply goes on without it.
        if (m_link.FindClientWindow() && CLintrelApp::ReadUserInfo(&record)
            && viewed.m_strBox.compare(u"public", Qt::CaseInsensitive) == 0) {
            // Everyone of the shared box sees who replied.
            const QString remark = CGlobalUserInfo::UserName(record) + u' '
                                   + LoadString(IDS_REPLIED);
            // The remark is appended after a blank, so text the user has already typed survives.
            // The note keeps its own copy, separate from the bar.
            m_strNote = m_strNote.isEmpty() ? remark : m_strNote + u' ' + remark;
            QString &bar = m_recipientBar.m_strRemark;
            bar = bar.isEmpty() ? remark : bar + u' ' + remark;
        }
    }
    const QString &name = viewed.m_strSenderName;
    const QString &number = viewed.m_strSenderNumber;
    // A name "Office" with the number "555" gives "Office <555>", the same form the contacts use.
    // With only one of them known, that one stands alone without brackets.
    if (number.isEmpty())
        m_recipientBar.m_strRecipients = name;
    else if (name.isEmpty())
        m_recipientBar.m_strRecipients = number;
    else
        m_recipientBar.m_strRecipients = name + QStringLiteral(" <") + number + u'>';
    ToSendMode();
    m_ui.SetTitle(LoadString(IDS_REPLY_TITLE));
}

void CViewerFrameController::OnSend()
{
    if (!m_pDoc)
        return;
    // The order matters: the widgets go into the model, the model into the document's parameters,
    // and only then is the document saved, so that the saved parameters match what the user sees.
    m_ui.CommitRecipientBar();
    CFaxSendParams &params = m_pDoc->SendParams();
    m_recipientBar.GetParams(&params.m_header, &params.m_strNote);

    if (StrippedNumber(m_recipientBar.m_strRecipients).isEmpty()) {
        MessageBox(m_ui.Window(),
                   LoadString(IDS_ENTER_NUMBER),
                   LoadString(IDS_MESSAGE_CAPTION),
                   MB_OK | MB_ICONWARNING);
        return;
    }
    // A failed save ends the hand-over here, before the client is told of a file that was not
    // written.
    if (!m_pDoc->Save())
        return;
    const HWND self = m_ui.Window();
    // The client reads the block and nothing else: a path it cannot get would leave the fax
    // waiting for an answer that never comes.
    if (!m_app.SaveGlobalMemString(m_pDoc->GetPathName(), int(self))) {
        MessageBox(self,
                   LoadString(IDS_HANDOVER_FAILED),
                   LoadString(IDS_MESSAGE_CAPTION),
                   MB_OK | MB_ICONWARNING);
        return;
    }
    const HWND client = m_link.FindClientWindow();
    bool handed = true;
    // The start is the fallback for two cases: no client window was found, or the post to it
    // failed. Either way the window handle reaches the client, as the message's parameter or as
    // its start argument.
    if (!client || !m_link.Post(client, CLintrelApp::WM_VIEWER_SEND_FAX, 0, LPARAM(self))) {
        if (!m_link.StartClient(QString::number(self), SW_SHOW)) {
            MessageBox(0, QStringLiteral("Dunmere launch failed!"), QString(), MB_OK);
            handed = false;
        }
    }
    // From here QueryClose lets the window go without a question, and OnCloseMessage treats a
    // close as the client's confirmation.
    m_bHandedOver = handed;
    m_ui.Minimize();
}

LRESULT CViewerFrameController::OnClientCommand()
{
    // Copied and cleared before it runs. The contacts action may ask for a login again and store a
    // new pending action, which clearing afterwards would wipe out.
    const QString action = m_app.m_strPendingClientAction;
    m_app.m_strPendingClientAction.clear();
    if (action == u"OnButtonContacts")
        m_ui.RunContactsSelection();
    else if (action == u"OnAddSign" && m_pDoc)
        m_pDoc->OnInsertSignature();
    return 1;
}

void CViewerFrameController::OnCloseMessage()
{
    // After a hand-over, WM_CLOSE is the client's word that it took the fax: a reply is sent
    // now, and the fax it answers is marked.
    if (!m_bHandedOver || !m_bReplying || m_bReplyAnnounced || !m_pDoc)
        return;
    // Four conditions have led here: the fax was handed over, it is a reply, it was not announced
    // before, and the document that holds the identifiers is still set.
    const CViewedFax viewed = m_pDoc->ViewedFax();
    const HWND client = m_link.FindClientWindow();
    // The flag is set only when the post succeeded, so a further WM_CLOSE tries again after a
    // failure but never announces the same reply twice.
    if (client
        && m_link.Post(client,
                       CLintrelApp::WM_VIEWER_REPLY_FAX,
                       WPARAM(viewed.m_dwTaskId),
                       LPARAM(viewed.m_dwServerId)))
        m_bReplyAnnounced = true;
}

LRESULT CViewerFrameController::OnGotReplyFax(WPARAM wParam, LPARAM lParam)
{
    // Only a viewer making a reply to that fax takes part.
    if (!m_bReplying)
        return 0;
    const CViewedFax viewed = m_pDoc ? m_pDoc->ViewedFax() : CViewedFax();
    // The identifiers arrive in message parameters that can be wider than 32 bits, so they are
    // narrowed before comparing. Both must match. A viewer replying to a different fax answers 1
    // without disturbing its user, and one making no reply has already answered 0.
    if (DWORD(wParam) != viewed.m_dwTaskId || DWORD(lParam) != viewed.m_dwServerId)
        return 1;
    m_ui.Restore();
    if (MessageBox(m_ui.Window(),
                   LoadString(IDS_GOT_REPLY),
                   LoadString(IDS_MESSAGE_CAPTION),
                   MB_YESNO | MB_ICONQUESTION)
        == IDYES) {
        // Set before the close is posted, so that QueryClose does not ask a second time about the
        // unsent reply.
        m_bCloseAgreed = true;
        m_link.Post(m_ui.Window(), WM_CLOSE, 0, 0);
    }
    return 1;
}

void CViewerFrameController::OnInvalidFaxNumber()
{
    // The client refused the fax: it is the user's again.
    m_bHandedOver = false;
    // The window was minimised by OnSend and has to be visible again before the message appears.
    // The reply flag stays set, so a reply sent again with a corrected number can still mark its
    // fax.
    m_ui.Restore();
    MessageBox(m_ui.Window(),
               LoadString(IDS_INVALID_NUMBER),
               LoadString(IDS_MESSAGE_CAPTION),
               MB_OK | MB_ICONWARNING);
}

// The scanner sees each message first; what it claims goes no further and leaves the result at 0.
// The return value tells the window whether to continue with its own handling.
bool CViewerFrameController::HandleMessage(MSG &msg, LRESULT *result)
{
    *result = 0;
    // The scanner's events come as the window's messages.
    if (m_pScanner && m_pScanner->ProcessEvent(msg))
        return true;
    switch (msg.message) {
    case WM_COMMAND:
        return OnCommand(UINT(msg.wParam));
    case CLintrelApp::WM_CLIENT_READY:
        *result = OnClientCommand();
        return true;
    case CLintrelApp::WM_MERGE_PRINT:
        return false; // the window's own: the document appends, the app answers
    case WM_BRING_TO_FRONT:
        m_ui.BringToFront();
        return true;
    case WM_INVALID_FAX_NUMBER:
        OnInvalidFaxNumber();
        return true;
    case WM_TWAIN_DONE:
        if (m_pScanner)
            m_pScanner->OnTwainDone();
        return true;
    default:
        // This number is assigned at run time and so cannot be a case label. Registration gives 0
        // on failure, and without the first test a null message, which is also 0, would be taken
        // for a reply notice.
        if (m_gotReplyMessage && msg.message == m_gotReplyMessage) {
            *result = OnGotReplyFax(msg.wParam, msg.lParam);
            return true;
        }
        return false;
    }
}

bool CViewerFrameController::QueryClose()
{
    const int mode = m_app.m_nViewerMode;
    // Viewing, scanning and transmission reports are not in this list, so those windows close
    // without a question.
    const bool making = mode == VIEWER_MODE_FORWARD || mode == VIEWER_MODE_REPLY
                        || mode == VIEWER_MODE_EDIT || mode == VIEWER_MODE_SEND;
    if (!making || m_bHandedOver || m_bCloseAgreed)
        return true;
    // Brings in text still sitting in the widgets; without it, recipients typed just before
    // closing would not count as unsent work.
    m_ui.CommitRecipientBar();
    const bool recipients = !m_recipientBar.m_strRecipients.trimmed().isEmpty();
    // A draft with neither recipients nor annotations closes silently, even if it has pages.
    if (!recipients && !(m_pDoc && m_pDoc->HasAnnotations()))
        return true;
    switch (MessageBox(m_ui.Window(),
                       LoadString(IDS_CLOSE_UNSENT),
                       LoadString(IDS_MESSAGE_CAPTION),
                       MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return m_pDoc && m_pDoc->SaveCopyAs();
    case IDNO:
        return true;
    // Covers Cancel and also a message box that could not be shown, so in doubt the window stays
    // open and the draft is kept.
    default:
        return false;
    }
}

void CViewerFrameController::OnClose()
{
    // Only a window that got onto the merge list is taken off. Clearing the flag makes a second
    // call skip this step.
    if (m_bRegistered) {
        m_app.UnregisterMergeWindow(m_ui.Window());
        m_bRegistered = false;
    }
    if (m_pScanner)
        m_pScanner->Shutdown();
}
