/*
 * Passes the calls of the main window and the list controller on to the dispatcher, router,
 * opener, document or controller that the setters supplied. None of these is owned, and until one
 * is set the calls that need it do nothing or return 0 or false. Fax headers and commands are
 * offered to one receiver first and go to the next only when it declines. A newly received fax is
 * the one case handled here in full, when there is no dispatcher.
 */
#include "FrameFaxLists.h"

#include "client/app/commands/FaxCommandRouter.h"
#include "client/app/doc/FaxDoc.h"
#include "client/app/doc/FaxOpener.h"
#include "client/app/send/SendDispatcher.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/store/FaxRecord.h"
#include "platform/base/DebugTrace.h"

using namespace FaxListIds;

CFrameFaxLists::CFrameFaxLists(const QString &userName, const QString &serverAddress)
    : m_strUserName(userName)
    , m_strServerAddress(serverAddress)
{}

bool CFrameFaxLists::SendFaxFiles(const QString &path)
{
    if (!m_send) {
        DebugTrace("CFrameFaxLists::SendFaxFiles: no send dispatch\n");
        return false;
    }
    // Any other outcome of the hand-over counts as failure for the caller.
    return m_send->SendFaxFiles(path) == CSendDispatcher::HandOverTaken;
}

void CFrameFaxLists::RefreshList(DWORD taskId, DWORD serverId, bool print)
{
    if (m_router)
        m_router->RefreshList(int(taskId), uint32_t(serverId), print);
}

void CFrameFaxLists::OnNewRecvFax(int, std::unique_ptr<FAX_HEADER> header)
{
    if (!header)
        return;
    // The dispatcher does the whole job when it is there; running the steps below as well would
    // handle the same fax twice.
    if (m_send) {
        m_send->OnNewRecvFax(*header);
        return;
    }
    if (!m_lists)
        return;
    auto record = std::make_unique<CFaxRecord>();
    record->FromHeader(header.get());
    // A header without a status counts as unread, and this is set before the record is stored and
    // shown.
    if (record->m_Status == 0)
        record->m_Status = FAX_STATUS_UNREAD;
    int listId = 0;
    // The receiver picks the inbox and the deleted mark picks its bin: a fax to "public" with the
    // mark set goes to IDC_LIST_PUB_DELT. With any other receiver listId stays 0, no list is found
    // and the record is dropped.
    if (record->m_Receiver == m_strUserName)
        listId = record->m_IsDel ? IDC_LIST_DELT : IDC_LIST_RECV;
    else if (record->m_Receiver == QLatin1String("public"))
        listId = record->m_IsDel ? IDC_LIST_PUB_DELT : IDC_LIST_PUB_RECV;
    FaxList *list = listId ? m_lists->GetLoadingFaxList(listId) : nullptr;
    // The model is checked before storing, so a fax is not added to a list that has no rows to
    // show it in.
    if (!list || !m_lists->Model(listId))
        return;
    // The list owns the record once it is stored; after a failure it stays ours and goes.
    if (!list->AddReceivedFax(record.get()))
        return;
    CFaxRecord *stored = record.release();
    m_lists->SetListItem(listId, stored);
}

// The header is lent to both receivers as a bare pointer and deleted on return, so they must copy
// what they want to keep. The dispatcher is asked even when the header is null; the router is not.
void CFrameFaxLists::OnFaxHeader(WPARAM wParam, std::unique_ptr<FAX_HEADER> header)
{
    // The outbox takes the headers of its records; the rest belong to the inboxes.
    if (m_send && m_send->OnFaxHeader(wParam, header.get()))
        return;
    if (m_router && header)
        m_router->OnFaxHeader(header.get());
}

void CFrameFaxLists::ResetUploadingFaxes()
{
    if (m_send)
        m_send->ResetUploadingFaxes();
}

int CFrameFaxLists::GetNewFaxCount() const
{
    return m_lists ? m_lists->GetNewFaxCount() : 0;
}

int CFrameFaxLists::GetMyNewFaxCount() const
{
    return m_lists ? m_lists->GetMyNewFaxCount() : 0;
}

void CFrameFaxLists::PostCommand(UINT id)
{
    if (m_postCommand)
        m_postCommand(id);
}

void CFrameFaxLists::SelectFolderById(int folderId)
{
    if (m_selectFolder)
        m_selectFolder(folderId);
}

void CFrameFaxLists::ReportFaxState(const CFaxRecord &record, const QString &state)
{
    if (m_send)
        m_send->ReportFaxState(record, state);
}

void CFrameFaxLists::OnStatusPoll()
{
    if (m_send)
        m_send->OnStatusPoll();
}

void CFrameFaxLists::OnResetSlice()
{
    if (m_send)
        m_send->OnResetSlice();
}

void CFrameFaxLists::OnNextUpload()
{
    if (m_send)
        m_send->OnNextUpload();
}

void CFrameFaxLists::OnSentFaxWork()
{
    if (m_send)
        m_send->OnSentFaxWork();
}

void CFrameFaxLists::OpenFaxInFrame(CFaxRecord *record)
{
    // The opener also gets the controller's note of the open file, the same one that EmptyDocument
    // clears.
    if (m_opener && m_lists && record)
        m_opener->OpenFaxInFrame(*record, m_lists->OpenFile());
}

void CFrameFaxLists::OpenFaxInViewer(CFaxRecord *record, int mode)
{
    if (m_opener && record)
        m_opener->OpenFaxInViewer(*record, mode);
}

void CFrameFaxLists::EmptyDocument()
{
    if (m_doc)
        m_doc->OnNewDocument();
    // The next click on the same fax loads it again.
    if (m_lists)
        m_lists->OpenFile().clear();
}

int CFrameFaxLists::DocumentPageCount() const
{
    return m_doc ? m_doc->GetPageCount() : 0;
}

void CFrameFaxLists::OnCommand(UINT id)
{
    // The opener has the first say, but only when the controller is set too, since it works on the
    // lists. What it does not take goes to the dispatcher.
    if (m_opener && m_lists && m_opener->OnCommand(id, *m_lists))
        return;
    if (m_send)
        m_send->OnCommand(id);
}
