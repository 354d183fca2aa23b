/*
 * Turns a command id into work on the selected faxes or into a tool being opened. The handlers
 * that change a fax take their records from the list controller, alter the record in memory, then
 * store it and refresh its rows. Marking and remarks report to the server after that, while
 * distribution asks the server first and touches the record once it has confirmed. Dialogs,
 * messages and the tray go through the host, so no window is created here.
 */
#include "SelectedFaxCommands.h"

#include "CommandWaiter.h"
#include "FaxCommandHost.h"
#include "FaxCommandIds.h"
#include "FaxOcr.h"
#include "FaxTiffExporter.h"
#include "ListenInSwitches.h"
#include "MailSender.h"

#include "client/app/send/SendConnections.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/app/view/FaxListLauncher.h"
#include "client/app/view/FaxListServer.h"
#include "client/app/view/FaxListStrings.h"
#include "client/session/CmdRequests.h"
#include "common/LogFile.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <QDir>
#include <QFileInfo>

using namespace FaxCommandIds;
using namespace FaxListIds;

namespace {

// The result word of a confirmed distribution.
constexpr intptr_t kDistributed = -1;

// The sent list and the recycle bins are left out, so the mark commands change nothing there.
bool IsMarkList(int listId)
{
    return listId == IDC_LIST_RECV || listId == IDC_LIST_PUB_RECV || listId == IDC_LIST_FOLDER;
}

QString Caption()
{
    return LoadString(FaxListStrings::IDS_CAPTION);
}

} // namespace

// True means that the id belongs here, not that anything was done: a handler that finds no
// selection or is cancelled still counts as handled.
bool CSelectedFaxCommands::OnCommand(UINT id)
{
    switch (id) {
    case ID_DISTRIBUTE:
        OnDistribute();
        return true;
    case ID_MARK_READ:
        OnMarkAsRead();
        return true;
    case ID_MARK_UNREAD:
        OnMarkAsUnread();
        return true;
    case ID_ADD_REMARKS:
        OnAddRemarks();
        return true;
    case ID_FORWARD_EMAIL:
        OnForwardByEmail();
        return true;
    case ID_SAVE_TO_CONTACTS:
        OnSaveToContacts();
        return true;
    case ID_OCR:
        OnOcrRecognition();
        return true;
    case ID_START_LISTEN_IN:
        OnStartListenIn();
        return true;
    case ID_LISTEN_ON_SENDING:
        OnListenInSending();
        return true;
    case ID_FAX_TO_EMAIL_SETUP:
    case ID_CHANGE_PASSWORD:
        OnAccountDialog(id);
        return true;
    case ID_OCR_OPTIONS:
    case ID_AUTO_EXPORT:
    case ID_PROGRAM_OPTIONS:
    case ID_LANGUAGE:
        m_s.host->RunToolDialog(id);
        return true;
    case ID_CONTACTS:
        m_s.host->OpenContacts(QString(), QString());
        return true;
    case ID_SIGNATURE_LIBRARY:
        m_s.host->OpenSignatureLibrary();
        return true;
    case ID_FORMAT_CONVERTING:
        m_s.host->StartViewer(u"setbw"_qs);
        return true;
    case ID_SCAN_SETTINGS:
        m_s.host->StartViewer(u"setscan"_qs);
        return true;
    case ID_ROTATE_PAGE:
        m_s.host->StartViewer(u"setcvrtrotate"_qs);
        return true;
    default:
        return false;
    }
}

// The dialog runs once and its receiver list serves all the selected faxes, but each fax gets its
// own request to its own server. A fax that fails is passed over without ending the run.
void CSelectedFaxCommands::OnDistribute()
{
    const int listId = m_s.lists->CurrentListId();
    if (listId != IDC_LIST_PUB_RECV && listId != IDC_LIST_RECV && listId != IDC_LIST_SEND)
        return;
    const std::vector<CFaxRecord *> selected = SelectedRecords();
    QString recvList, names;
    if (selected.empty() || !m_s.host->RunDistributeDialog(&recvList, &names))
        return;
    ForEachStillListed(selected, [&](const Taken &taken) {
        CFaxRecord *record = taken.record;
        const QString address = m_s.net->ServerAddressById(ServerIdWord(record->m_ServerId));
        // Without a known server address or a positive task id there is nothing to address a
        // request to, so the fax keeps its remark.
        if (address.isEmpty() || record->m_TaskId <= 0)
            return;
        const auto request = CmdDistributeRequest(record->m_TaskId, recvList);
        if (!request)
            return;
        const CmdReply reply = m_s.waiter->SendAndWait(address, *request);
        // The record may have been deleted during the wait, so StillListed has to pass before the
        // pointer is used again below.
        if (!reply.answered() || reply.code != kDistributed || !StillListed(record, taken.id))
            return;
        // No space is put between the user name, the mark text and the names, so any gap must come
        // from the string table. The trailing space parts this remark from the next.
        record->m_Remark += m_s.userName + LoadString(IDS_DISTRIBUTE_MARK) + names + u' ';
        // Stored, so that the remark outlives the session.
        StoreAndRefresh(record);
    });
}

// Only faxes whose status equals `from` change. With one unread, one read and one replied fax
// selected, marking as read alters the first alone and returns 1; the replied one keeps its
// status.
int CSelectedFaxCommands::MarkSelected(int from, int to, const QString &word)
{
    if (!IsMarkList(m_s.lists->CurrentListId()))
        return 0;
    int marked = 0;
    for (CFaxRecord *record : SelectedRecords()) {
        if (record->m_Status != from)
            continue;
        // Set before storing and reporting, as both work from the record.
        record->m_Status = to;
        StoreAndRefresh(record);
        m_s.server->ReportFaxState(*record, word);
        ++marked;
    }
    return marked;
}

void CSelectedFaxCommands::OnMarkAsRead()
{
    // The count is taken after the marking: if one new fax is left, the icon stays as it is.
    if (MarkSelected(FAX_STATUS_UNREAD, FAX_STATUS_READ, u"read"_qs) > 0
        && m_s.lists->GetNewFaxCount() < 1)
        m_s.host->ResetTrayIcon();
}

void CSelectedFaxCommands::OnMarkAsUnread()
{
    if (MarkSelected(FAX_STATUS_READ, FAX_STATUS_UNREAD, u"unread"_qs) > 0
        && m_s.lists->GetNewFaxCount() > 0)
        m_s.host->StartTrayBlink();
}

void CSelectedFaxCommands::OnAddRemarks()
{
    if (!m_s.lists->Model(m_s.lists->CurrentListId()))
        return;
    CFaxRecord *record = m_s.lists->GetSelectedFax();
    if (!record)
        return;
    // The dialog edits a copy, so cancelling leaves the record untouched.
    QString remark = record->m_Remark;
    if (!m_s.host->RunRemarkDialog(&remark))
        return;
    record->m_Remark = remark;
    StoreAndRefresh(record);
    // "nc": no change of state, only the remark.
    m_s.server->ReportFaxState(*record, u"nc"_qs);
}

QString CSelectedFaxCommands::MailBlock(const CFaxRecord &record, const QString &attachmentName)
{
    const COleDateTime &t = record.m_DateTime;
    // The string table text has to fit these eleven arguments. The phone number stands in when the
    // fax has no m_Cid.
    return wformat(LoadString(IDS_MAIL_BLOCK),
                   attachmentName,
                   record.m_Sender,
                   record.m_Receiver,
                   t.GetYear(),
                   t.GetMonth(),
                   t.GetDay(),
                   t.GetHour(),
                   t.GetMinute(),
                   t.GetSecond(),
                   record.m_Cid.isEmpty() ? record.m_Phone : record.m_Cid,
                   record.m_Remark)
           + u"\r\n"_qs;
}

void CSelectedFaxCommands::OnForwardByEmail()
{
    if (!m_s.lists->Model(m_s.lists->CurrentListId()))
        return;
    const std::vector<CFaxRecord *> selected = SelectedRecords();
    if (selected.empty())
        return;
    QString body;
    std::vector<std::pair<QString, QString>> files;
    for (const CFaxRecord *record : selected) {
        // A fax whose copy cannot be written is left out of the message.
        const QString path = m_s.exporter->SaveAsTif(*record);
        if (path.isEmpty())
            continue;
        // The same name goes to the attachment and to the text block, so the reader can match
        // them.
        const QString name = QFileInfo(path).fileName();
        files.emplace_back(path, name);
        body += MailBlock(*record, name);
    }
    // The copies stay (owner-only, in the account's mail folder) until the client's next
    // start: the mail program reads them after this returns, while the user edits.
    if (const int error = m_s.mail->Send(LoadString(IDS_MAIL_SUBJECT), body, files))
        WriteLog(nullptr, u"Forward by email failed, err=%d\r\n", error);
}

void CSelectedFaxCommands::OnSaveToContacts()
{
    const CFaxRecord *record = m_s.lists->GetSelectedFax();
    if (!record)
        return;
    // Sent faxes give m_Phone, the received lists and the public recycle bin m_Cid. From other
    // lists the number stays empty and the address book opens without pre-filling.
    QString number;
    switch (m_s.lists->CurrentListId()) {
    case IDC_LIST_SEND:
        number = record->m_Phone;
        break;
    case IDC_LIST_RECV:
    case IDC_LIST_PUB_RECV:
    case IDC_LIST_PUB_DELT:
        number = record->m_Cid;
        break;
    default:
        break;
    }
    m_s.host->OpenContacts(number, QString());
}

void CSelectedFaxCommands::OnStartListenIn()
{
    if (IsOffline()) {
        m_s.host->MessageBox(LoadString(IDS_OFFLINE_UNAVAILABLE), Caption());
        return;
    }
    // Three cases: a closed window is opened and marked manual; an open manual one is closed; one
    // opened otherwise stays open and becomes manual, so that the next use of the command closes
    // it.
    IListenInSwitches *listenIn = m_s.listenIn;
    if (!listenIn->IsWindowOpen()) {
        listenIn->OpenWindow(LoadString(IDS_LISTEN_IN_FILE) + u".wav"_qs);
        listenIn->SetManual(true);
    } else if (listenIn->IsManual()) {
        listenIn->CloseWindow();
    } else {
        listenIn->SetManual(true);
    }
}

void CSelectedFaxCommands::OnListenInSending()
{
    m_s.listenIn->SetOnSending(!m_s.listenIn->IsOnSending());
}

void CSelectedFaxCommands::OnAccountDialog(UINT id)
{
    if (IsOffline()) {
        m_s.host->MessageBox(LoadString(IDS_OFFLINE_UNAVAILABLE), Caption());
        return;
    }
    const QString unconnected = m_s.host->UnconnectedBoundServers();
    if (!unconnected.isEmpty()) {
        m_s.host->MessageBox(wformat(LoadString(IDS_BOUND_NOT_CONNECTED), unconnected), Caption());
        return;
    }
    m_s.host->RunToolDialog(id);
}

void CSelectedFaxCommands::OnOcrRecognition()
{
    // Shows the wait window, leaves the dialog for the user to close and takes all pages.
    if (CFaxRecord *record = m_s.lists->GetSelectedFax())
        OcrFaxFile(record, false, false, false);
}

QString CSelectedFaxCommands::OcrFaxFile(CFaxRecord *record,
                                         bool silent,
                                         bool autoClose,
                                         bool firstPageOnly)
{
    // Must come first: the page count and the page writer both work on the document open in the
    // pane.
    m_s.launcher->OpenFaxInFrame(record);
    if (!m_s.ocr || m_s.launcher->DocumentPageCount() <= 0)
        return QString();
    if (!silent)
        m_s.ocr->ShowWait(LoadString(IDS_FORMAT_CONVERTING));
    // The folder name is appended directly, so the program folder must end with a separator.
    QDir folder(m_s.programFolder + u"OCRTemp"_qs);
    // Whatever an earlier run left goes first: the engine reads the one file written now.
    folder.removeRecursively();
    const QString image = folder.filePath(u"page.tif"_qs);
    // The folder was just removed and has to be made again; if that fails, no page is written.
    const bool written = QDir().mkpath(folder.path())
                         && m_s.ocr->WriteOcrPages(image, firstPageOnly);
    // Hidden whether or not the writing succeeded, and before the modal dialog opens.
    if (!silent)
        m_s.ocr->HideWait();
    const QString text = written ? m_s.ocr->RunOcrDialog(image, silent, autoClose) : QString();
    // Removed only now, because the dialog reads the image while it runs.
    folder.removeRecursively();
    return text;
}
