#include "ReceivedFaxCommands.h"

#include "CommandWaiter.h"
#include "FaxBroadcaster.h"
#include "FaxCommandHost.h"
#include "FaxCommandIds.h"

#include "client/app/send/SendConnections.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/app/view/FaxListLauncher.h"
#include "client/app/view/FaxListServer.h"
#include "client/app/view/FaxListStrings.h"
#include "client/session/CmdRequests.h"
#include "client/store/FaxList.h"
#include "platform/ui/StringTable.h"

#include <QFile>

using namespace FaxCommandIds;
using namespace FaxListIds;

namespace {

// The DELETE_FAX results that mean the server no longer has the fax: removed for good, moved
// to its recycle bin, or not found at all.
constexpr intptr_t kDeleteRemoved = -1;
constexpr intptr_t kDeleteMarked = 0x1FFFFFFF;
constexpr intptr_t kDeleteNotFound = 0xFFFF;

bool IsPublic(const CFaxRecord &record)
{
    return record.m_Receiver == u"public";
}

} // namespace

bool CReceivedFaxCommands::DeleteDone(intptr_t code)
{
    return code == kDeleteRemoved || code == kDeleteMarked || code == kDeleteNotFound;
}

int CReceivedFaxCommands::RestoreDestination(const CFaxRecord &record, const QString &userName)
{
    if (record.m_Sender == userName) {
        if (record.m_Receiver != userName)
            return IDC_LIST_SEND;
        const bool outgoing = record.m_Status >= FAX_STATUS_FAILED
                              && record.m_Status <= FAX_STATUS_UNVERIFY;
        return outgoing ? IDC_LIST_SEND : IDC_LIST_RECV;
    }
    if (record.m_Receiver == userName)
        return IDC_LIST_RECV;
    if (IsPublic(record))
        return IDC_LIST_PUB_RECV;
    return 0;
}

CReceivedFaxCommands::Rows CReceivedFaxCommands::FindRows(int listId, const CFaxRecord *record) const
{
    Rows rows;
    rows.list = m_s.lists->FindRow(listId, record);
    if (listId != IDC_LIST_FOLDER)
        rows.folder = m_s.lists->FindRow(IDC_LIST_FOLDER, record);
    return rows;
}

void CReceivedFaxCommands::RemoveRows(int listId, const Rows &rows) const
{
    // By row number: the record has left its list, so its rows can no longer find it.
    if (rows.list >= 0)
        m_s.lists->Model(listId)->DeleteItem(rows.list);
    if (rows.folder >= 0)
        m_s.lists->Model(IDC_LIST_FOLDER)->DeleteItem(rows.folder);
}

bool CReceivedFaxCommands::MoveToRecycleBin(int from, CFaxRecord *record)
{
    FaxList *list = m_s.lists->GetLoadingFaxList(from);
    const Rows rows = FindRows(from, record);
    if (!list || !list->DeleteFax(record, 0))
        return false;
    RemoveRows(from, rows);
    record->m_IsDel = 1;
    const int bin = IsPublic(*record) ? IDC_LIST_PUB_DELT : IDC_LIST_DELT;
    // The bin may still be loading: the record's row goes in at its head meanwhile.
    FaxList *binList = m_s.lists->GetLoadingFaxList(bin);
    binList->AddTail(record);
    if (record->m_Status == FAX_STATUS_WAITING) {
        // A fax waiting to be sent was stopped by its deletion; stored too, so that the
        // recycle bin still shows it stopped after a restart.
        record->m_Status = FAX_STATUS_STOPPED;
        binList->UpdateFax(record);
    }
    m_s.lists->SetListItem(bin, record);
    return true;
}

void CReceivedFaxCommands::Mark(CFaxRecord *record, UINT textId) const
{
    record->m_Remark += m_s.userName + u' ' + LoadString(textId) + u' ';
}

// ---- fax headers ----

bool CReceivedFaxCommands::OnFaxHeader(const FAX_HEADER *header)
{
    if (!header)
        return false;
    int listId = 0;
    CFaxRecord *record = nullptr;
    for (int id : {IDC_LIST_PUB_RECV, IDC_LIST_RECV}) {
        // A fax the list has not read yet is read ahead of the rest.
        record = m_s.lists->FindByHeader(id, header);
        if (record) {
            listId = id;
            break;
        }
    }
    if (!record)
        return false;

    CFaxRecord update;
    update.FromHeader(header);
    if (update.m_IsDel) {
        MoveToRecycleBin(listId, record);
        return true;
    }
    record->m_Status = update.m_Status;
    record->m_Remark = update.m_Remark;
    m_s.lists->GetLoadingFaxList(listId)->UpdateFax(record);
    m_s.lists->FillList(listId, record, false);
    m_s.lists->FillList(IDC_LIST_FOLDER, record, false);
    UpdateTray();
    const WPARAM taskId = WPARAM(record->m_TaskId);
    const LPARAM serverId = LPARAM(ServerIdWord(record->m_ServerId));
    if (record->m_Status == FAX_STATUS_REPLIED)
        m_s.broadcaster->Broadcast(u"ORVANE_VIEWER_GOT_REPLY_FAX"_qs, taskId, serverId);
    else if (record->m_Status == FAX_STATUS_PRINTED)
        m_s.broadcaster->Broadcast(u"ORVANE_VIEWER_GOT_PRINT_FAX"_qs, taskId, serverId);
    return true;
}

// ---- delete and restore ----

bool CReceivedFaxCommands::DeleteOnServer(const CFaxRecord &record, bool offline)
{
    const uint32_t serverId = ServerIdWord(record.m_ServerId);
    if (offline || record.m_TaskId <= 0 || serverId == 0)
        return true;
    // A fax of a server this session does not know now (a bound server not yet logged in,
    // or no longer bound) stays: deleting it here only would leave it on its server.
    const QString address = m_s.net->ServerAddressById(serverId);
    if (address.isEmpty())
        return false;
    // REMOVE "true" asks the server to drop a fax that is in its recycle bin already.
    const auto request = CmdDeleteFaxRequest(record.m_TaskId,
                                             u"true"_qs,
                                             record.m_IsDel ? u"true"_qs : u"false"_qs);
    if (!request)
        return false;
    const CmdReply reply = m_s.waiter->SendAndWait(address, *request);
    return reply.answered() && DeleteDone(reply.code);
}

void CReceivedFaxCommands::OnDelete()
{
    if (!m_s.lists->Model(m_s.lists->CurrentListId()))
        return;
    const std::vector<CFaxRecord *> selected = SelectedRecords();
    if (selected.empty())
        return;
    const bool offline = IsOffline();
    if (offline
        && !m_s.host->AskYesNo(LoadString(IDS_DELETE_OFFLINE),
                               LoadString(FaxListStrings::IDS_CAPTION)))
        return;

    ForEachStillListed(selected, [this, offline](const Taken &taken) {
        CFaxRecord *record = taken.record;
        // A fax being uploaded or sent stays: the upload and the server still report on it.
        if (record->m_Status == FAX_STATUS_UPLOADING || record->m_Status == FAX_STATUS_SENDING)
            return;
        // The server was asked about the fax where it was when the command began: one that
        // moved meanwhile is not acted on again.
        if (!DeleteOnServer(*record, offline) || !StillListed(record, taken.id)
            || (record->m_IsDel != 0) != taken.inBin)
            return;
        const int owner = OwnerListId(record);
        FaxList *list = owner ? m_s.lists->GetLoadingFaxList(owner) : nullptr;
        if (!list)
            return;
        if (!taken.inBin) {
            MoveToRecycleBin(owner, record);
            return;
        }
        const Rows rows = FindRows(owner, record);
        if (!list->DeleteFax(record, 1))
            return;
        RemoveRows(owner, rows);
        // The record has left its list and is ours now.
        std::unique_ptr<CFaxRecord> gone(record);
        if (!list->GetFileUsingList(gone->m_FileName)) {
            const QString path = gone->GetFilePath(m_s.programFolder, m_s.userName);
            QFile::remove(path);
            QFile::remove(path + u".ffd"_qs);
        }
    });
    OpenSelectedOrEmpty();
    UpdateTray();
}

void CReceivedFaxCommands::OnUndelete()
{
    const int listId = m_s.lists->CurrentListId();
    if (listId != IDC_LIST_DELT && listId != IDC_LIST_PUB_DELT)
        return;
    FaxList *list = m_s.lists->GetLoadingFaxList(listId);
    for (CFaxRecord *record : SelectedRecords()) {
        if (!record->m_IsDel)
            continue;
        // Chosen before the table changes: a fax that belongs to no list of this account stays
        // in the recycle bin rather than being restored into none.
        const int destination = RestoreDestination(*record, m_s.userName);
        if (destination == 0)
            continue;
        const Rows rows = FindRows(listId, record);
        if (!list->UndeleteFax(record))
            break;
        RemoveRows(listId, rows);
        record->m_IsDel = 0;
        // A list still loading takes it as a record added meanwhile.
        m_s.lists->GetLoadingFaxList(destination)->AddTail(record);
        m_s.lists->SetListItem(destination, record);
    }
    OpenSelectedOrEmpty();
}

// ---- reply and the viewer's notices ----

void CReceivedFaxCommands::OnReply()
{
    if (!m_s.lists->Model(m_s.lists->CurrentListId()) || m_s.launcher->DocumentPageCount() <= 0)
        return;
    CFaxRecord *record = m_s.lists->GetSelectedFax();
    if (!record)
        return;
    // Marked replied when the viewer hands the reply over (RefreshList), not now: a reply
    // the user closes unsent leaves the fax as it was.
    m_s.host->OpenReply(record);
}

void CReceivedFaxCommands::RefreshList(int taskId, uint32_t serverId, bool print)
{
    CFaxRecord *record = nullptr;
    for (int listId : {IDC_LIST_RECV, IDC_LIST_PUB_RECV}) {
        if ((record = m_s.lists->FindByTaskId(listId, taskId, serverId)))
            break;
    }
    if (!record)
        return;
    Mark(record, print ? IDS_PRINTED_MARK : IDS_REPLIED_MARK);
    record->m_Status = print ? FAX_STATUS_PRINTED : FAX_STATUS_REPLIED;
    StoreAndRefresh(record);
    UpdateTray();
    m_s.server->ReportFaxState(*record, print ? u"printed"_qs : u"replyed"_qs);
}
