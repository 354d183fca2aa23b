/*
 * Drives the client's fax lists: it loads their records from the database page by page, makes
 * table rows of them and reacts to clicks, commands, timers and drags. A slot ties each list's
 * records to its row model, and a row normally holds just the record's ID, which RowRecord turns
 * back into the record when a cell is needed. OpenDatabase has to come first, then InitialUpdate,
 * which makes the first rows and sets m_rowsMade. From then on LoadSlice, FinishLoad and the
 * read-ahead calls bring in the remaining records along with their rows. m_curList names the list
 * on screen, and mouse and selection events from other lists are ignored.
 */
#include "client/app/view/FaxListController.h"

#include "client/app/view/FaxCommandRouter.h"
#include "client/app/view/FaxListClock.h"
#include "client/app/view/FaxListCommands.h"
#include "client/app/view/FaxListExport.h"
#include "client/app/view/FaxListIds.h"
#include "client/app/view/FaxListLauncher.h"
#include "client/app/view/FaxListServer.h"
#include "client/app/view/FaxListStrings.h"
#include "client/app/view/FaxListUi.h"
#include "client/app/view/FaxRowTexts.h"
#include "client/app/view/ListenInRecorder.h"
#include "client/store/FaxStoreRecovery.h"
#include "common/LogFile.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace FaxListIds;
using namespace FaxListStrings;

namespace {

// The outbox's "Failure Issue" column.
constexpr int kSendIssueColumn = 9;

// A list longer than its first page shows that page when the window opens; the rest follows
// in slices while the window is idle and the list is shown (another list reads on once it is
// shown: reading every list whole kept a long start busy for seconds after the first paint).
// A page is several screens; a slice takes some milliseconds, short enough not to hold up a
// click or the window's first paint (5,000 rows took 80 to 150 ms on a busy machine).
constexpr int kFirstPageRows = 500;
constexpr int kSliceRows = 1000;

// The user-folder list is not an inbox here, although it shows received faxes; callers that want
// it as well test for it separately.
bool IsInboxList(int listId)
{
    return listId == IDC_LIST_RECV || listId == IDC_LIST_PUB_RECV;
}

// Shared by ContextMenu and IsEnabled, so the popup entry and the command follow the same rule.
bool Stoppable(int status)
{
    return status == FAX_STATUS_WAITING || status == FAX_STATUS_SENDING
           || status == FAX_STATUS_SCHEDULE || status == FAX_STATUS_UNVERIFY;
}

// A fax that was sent successfully counts too, so it can be sent once more.
bool Retryable(int status)
{
    return status == FAX_STATUS_FAILED || status == FAX_STATUS_SUCCESS
           || status == FAX_STATUS_STOPPED;
}

// Changes the record itself and not just what is shown, so later status tests see the clamped
// value.
void Clamp(CFaxRecord *record)
{
    record->m_Priority = RowPriority(record->m_Priority);
    record->m_Status = RowStatus(record->m_Status);
}

} // namespace

CFaxListController::CFaxListController(const Services &services,
                                       const QString &programFolder,
                                       const QString &installFolder,
                                       const QString &userName,
                                       int permission)
    : m_s(services)
    , m_programFolder(programFolder)
    , m_installFolder(installFolder)
    , m_userName(userName)
    , m_permission(permission)
    , m_curList(IDC_LIST_RECV)
{
    const std::pair<int, FaxList *> lists[] = {
        {IDC_LIST_SEND, &m_faxSend},
        {IDC_LIST_RECV, &m_faxRecv},
        {IDC_LIST_DELT, &m_faxDelt},
        {IDC_LIST_PUB_RECV, &m_faxPubRecv},
        {IDC_LIST_PUB_DELT, &m_faxPubDelt},
        {IDC_LIST_FOLDER, &m_faxFolder},
    };
    for (const auto &[id, list] : lists) {
        // The model keeps a plain pointer to the cell source. Both are held by unique_ptr, so
        // their addresses stay the same when the slot is moved into m_slots or the vector grows.
        Slot slot{id, list, std::make_unique<CReportModel>(), std::make_unique<RowSource>(this, id)};
        slot.model->SetCellSource(slot.source.get());
        // A sort or an export orders or writes every row: the rest of the list comes first.
        slot.model->SetBeforeAllRows([this, id = id] { FinishLoad(id); });
        m_slots.push_back(std::move(slot));
    }
}

// The row's data is the fax ID, looked up anew for each cell, so a change to the record shows
// without rewriting the row. A row whose record can no longer be found gives empty text.
QString CFaxListController::RowSource::CellText(DWORD data, int column) const
{
    const CFaxRecord *record = m_owner->RowRecord(m_listId, int(data));
    return record ? FaxRowTexts::Cell(m_listId, *record, column, m_owner->m_dateFormat, false)
                  : QString();
}

// Only column 0 carries an image; -1 stands for none, both in other columns and for a record that
// is not found.
int CFaxListController::RowSource::CellImage(DWORD data, int column) const
{
    const CFaxRecord *record = column == 0 ? m_owner->RowRecord(m_listId, int(data)) : nullptr;
    return record ? RowStatus(record->m_Status) : -1;
}

CFaxListController::~CFaxListController() = default;

const CFaxListController::Slot *CFaxListController::FindSlot(int listId) const
{
    for (const Slot &slot : m_slots) {
        if (slot.listId == listId)
            return &slot;
    }
    return nullptr;
}

CFaxListController::Slot *CFaxListController::FindSlot(int listId)
{
    for (Slot &slot : m_slots) {
        if (slot.listId == listId)
            return &slot;
    }
    return nullptr;
}

CReportModel *CFaxListController::Model(int listId) const
{
    const Slot *slot = FindSlot(listId);
    return slot ? slot->model.get() : nullptr;
}

// Hands out the list as it stands, perhaps with only its first page read. Use GetFaxList where
// every record has to be there.
FaxList *CFaxListController::GetLoadingFaxList(int listId) const
{
    const Slot *slot = FindSlot(listId);
    return slot ? slot->faxList : nullptr;
}

// Reads the rest of the list before handing it out, which can take long for a big list but lets
// the caller walk all its records.
FaxList *CFaxListController::GetFaxList(int listId)
{
    FinishLoad(listId);
    const Slot *slot = FindSlot(listId);
    return slot ? slot->faxList : nullptr;
}

void CFaxListController::SetStatusIcons(const QList<QIcon> &icons)
{
    for (const Slot &slot : m_slots)
        slot.model->SetImageList(icons);
}

void CFaxListController::SetTitleIcons(const QList<QIcon> &icons)
{
    for (const Slot &slot : m_slots)
        slot.model->SetHeaderImageList(icons);
}

// ---- database and initial update ----

bool CFaxListController::DbFail(const QString &path)
{
    WriteLog(nullptr, u"\nDB connect to %s\r\n", path);
    m_s.ui->HideSplash();
    m_s.ui->ErrorBox(LoadString(IDS_DATABASE_ERROR), LoadString(IDS_CAPTION));
    // A client without its database cannot work; its end is a failure, not a success.
    m_s.ui->Exit(1);
    // The result is fixed at false so that OpenDatabase can leave with this call as its return
    // value.
    return false;
}

// Connects each list and reads its first page; the rows follow in InitialUpdate. The template is
// copied only when Fax.fdb does not exist, so an existing database is not replaced. Failure to
// connect one of the user's own lists or the folder list ends the client, whereas the shared lists
// may fail.
bool CFaxListController::OpenDatabase()
{
    m_s.ui->ShowSplash(LoadString(IDS_INIT_DATABASE));
    const QString path = m_programFolder + u"Fax.fdb"_qs;
    bool copyFailed = false;
    if (!QFileInfo::exists(path))
        copyFailed = !CopyToOwnerOnlyFile(m_installFolder + u"Templates/Fax.fdb"_qs, path);

    if (!m_faxSend.Connect(path))
        return DbFail(path);
    RecoverStore();
    LoadFirstPage(m_faxSend, FaxList::PagedSend, m_userName);
    if (!m_faxRecv.Connect(path))
        return DbFail(path);
    LoadFirstPage(m_faxRecv, FaxList::PagedRecv, m_userName);
    if (!m_faxDelt.Connect(path))
        return DbFail(path);
    LoadFirstPage(m_faxDelt, FaxList::PagedDeleted, m_userName);
    // Connected but not loaded: OnFolderSelected fills this list with rows for the folder chosen,
    // and reads records into it only for a user without the distributor right.
    if (!m_faxFolder.Connect(path))
        return DbFail(path);
    if (IsDistributor()) {
        // The shared box's lists are a bonus: when they cannot be read they stay empty.
        if (m_faxPubRecv.Connect(path))
            LoadFirstPage(m_faxPubRecv, FaxList::PagedRecv, u"public"_qs);
        if (m_faxPubDelt.Connect(path))
            LoadFirstPage(m_faxPubDelt, FaxList::PagedDeleted, u"public"_qs);
    }
    if (copyFailed) {
        m_s.ui->HideSplash();
        m_s.ui->Exit(1);
        return false;
    }
    // The filings have to be read before InitialUpdate makes rows, because Fill asks FolderOf
    // which faxes to keep out of the inboxes. A failure here is only logged and leaves every fax
    // in its inbox.
    if (!m_folders.Open(path))
        WriteLog(nullptr, u"Fax folders of %s not readable\r\n", path);
    return true;
}

void CFaxListController::RecoverStore()
{
    // Before the lists load: faxes a crash (or an older version) left stored without a row
    // are listed, and what killed sidecar saves left is removed.
    FaxList rows;
    QStringList boxes{m_userName};
    if (IsDistributor())
        boxes << u"public"_qs;
    for (const QString &receiver : boxes) {
        CFaxStoreRecovery::IndexOrphans(m_programFolder, m_userName, receiver, rows);
        // The shared box is called "public" as an account but "Public" as a directory under
        // FaxFiles. The spelling matters on file systems that tell case apart.
        const QString box = receiver == m_userName ? m_userName : u"Public"_qs;
        CFaxStoreRecovery::RemoveSidecarLeftovers(m_programFolder + u"FaxFiles/"_qs + box);
    }
}

// Tries a paged load and reads one page of it. When no paged load can be started, the whole list
// is read at once with the matching query, so the caller gets a usable list either way.
void CFaxListController::LoadFirstPage(FaxList &list,
                                       FaxList::PagedList which,
                                       const QString &account)
{
    if (list.BeginPagedLoad(which, account)) {
        list.LoadPage(kFirstPageRows);
        return;
    }
    if (which == FaxList::PagedSend)
        list.GetSendList(account);
    else if (which == FaxList::PagedRecv)
        list.GetRecvList(account);
    else
        list.GetDeletedList(account);
}

bool CFaxListController::IsListLoading(int listId) const
{
    const Slot *slot = FindSlot(listId);
    return slot && slot->faxList->IsPagedLoading();
}

// Reads all remaining slices in one go and makes their rows. The result is true only if the list
// was still loading; SetListItem relies on that to know that its record may have gained a row
// meanwhile.
bool CFaxListController::FinishLoad(int listId)
{
    Slot *slot = FindSlot(listId);
    if (!slot || !slot->faxList->IsPagedLoading())
        return false;
    // Rows are made after the last slice and not between slices, starting at slot->filled, the
    // number of records that earlier fills went through.
    while (slot->faxList->IsPagedLoading())
        slot->faxList->LoadPage(kSliceRows);
    // Before the first rows are made the records only wait for them.
    if (m_rowsMade)
        Fill(listId, slot->filled, false, 0);
    return true;
}

// Runs on each tick of the slice timer and reads one slice of the list on screen. With 2,300
// records, the first page takes 500 and two ticks take 1,000 and 800. The timer is also stopped
// when the user has meanwhile switched to a list that is already complete.
void CFaxListController::LoadSlice()
{
    if (Slot *slot = FindSlot(m_curList); slot && slot->faxList->IsPagedLoading()) {
        slot->faxList->LoadPage(kSliceRows);
        Fill(m_curList, slot->filled, false, 0);
    }
    if (!IsListLoading(m_curList))
        m_s.clock->KillTimer(TIMER_LOAD_SLICE);
}

// Makes rows for the records from position "from" to the end of what is loaded; "from" is 0 for
// the first fill and slot->filled for later ones. The list ID must have a slot, as the pointer is
// used unchecked.
void CFaxListController::Fill(int listId, int from, bool progress, UINT progressText)
{
    Slot *slot = FindSlot(listId);
    FaxList *list = slot->faxList;
    const int count = list->GetCount();
    // A list still loading counts its rows by the load's total.
    const int total = list->IsPagedLoading() ? std::max(count, list->PagedLoadTotal()) : count;
    const QString kind = progress ? u"[ "_qs + FaxList::GetConnectionKind() + u" ]  "_qs
                                  : QString();
    const QString format = progress ? LoadString(progressText) : QString();
    const bool hideFiled = IsInboxList(listId);
    int shown = 0;
    // The rows are added together at the end: they hold no texts, so they cost little, and
    // the view hears of them once.
    if (from == 0)
        slot->model->ReserveItems(slot->model->GetItemCount() + total);
    QVector<DWORD> rows;
    rows.reserve(count - from);
    for (int n = from + 1; n <= count; ++n) {
        CFaxRecord *record = list->GetAt(n - 1);
        // A fax filed in a user folder shows there, not in its inbox; one added while the
        // list loaded has its row already.
        if ((!hideFiled || m_folders.FolderOf(record->m_Id) == 0)
            && !list->IsAddedDuringLoad(record)) {
            PrepareRecord(listId, record);
            // A record without an ID needs a row with its own texts, which AddRow inserts at once.
            // The IDs gathered so far are appended first, otherwise that row would land above
            // records that precede it.
            if (record->m_Id != 0) {
                rows.append(DWORD(record->m_Id));
            } else {
                slot->model->AppendSourcedItems(rows);
                rows.clear();
                AddRow(listId, record, false);
            }
        }
        if (!progress)
            continue;
        // With a first page of 500 out of 8,000 records, the last value is floor(6.25), so the
        // splash stops at 6 percent. It is redrawn only when the whole number changes, not for
        // each record.
        const int percent = int(std::floor(n * 100.0 / total));
        if (percent != shown) {
            shown = percent;
            m_s.ui->ShowSplash(kind + wformat(format, percent));
        }
    }
    slot->model->AppendSourcedItems(rows);
    // Counts the records gone through, including those that got no row, so this can be more than
    // the rows in the model. The next fill starts from here and neither repeats nor misses a
    // record.
    slot->filled = count;
}

// Needs the lists loaded by OpenDatabase. Sets the column headers, fills each list from its first
// page while the splash shows progress, then starts the status poll and shows the current list.
void CFaxListController::InitialUpdate()
{
    struct Step
    {
        int listId;
        UINT header;
        UINT progress; // 0: starts empty
    };
    const Step steps[] = {
        {IDC_LIST_RECV, IDS_HEADER_RECV, IDS_INIT_MY_INBOX},
        {IDC_LIST_SEND, IDS_HEADER_SEND, IDS_INIT_MY_OUTBOX},
        {IDC_LIST_DELT, IDS_HEADER_DELT, IDS_INIT_MY_RECYCLE},
        {IDC_LIST_FOLDER, IDS_HEADER_FOLDER, 0},
        {IDC_LIST_PUB_RECV, IDS_HEADER_PUB_RECV, IDS_INIT_PUB_INBOX},
        {IDC_LIST_PUB_DELT, IDS_HEADER_PUB_DELT, IDS_INIT_PUB_RECYCLE},
    };
    for (const Step &step : steps) {
        // Without the distributor right the shared lists get neither headers nor rows; their
        // models still exist, so Model does not return null for them.
        if ((step.listId == IDC_LIST_PUB_RECV || step.listId == IDC_LIST_PUB_DELT)
            && !IsDistributor())
            continue;
        CReportModel *model = Model(step.listId);
        model->SetColumnHeader(LoadString(step.header));
        if (step.progress)
            Fill(step.listId, 0, true, step.progress);
        model->SetHeaderImage(0, 1, TRUE);
    }
    // Set only when every list has its first rows. Until then FinishLoad reads records without
    // making rows, since Fill will start at 0 anyway. ShowCurrentList below needs the flag to
    // start the slice timer.
    m_rowsMade = true;
    m_s.ui->ShowSplash(LoadString(IDS_UPDATING_STATUS));
    m_s.clock->SetTimer(TIMER_STATUS_POLL, STATUS_POLL_FIRST_MS);
    m_s.ui->HideSplash();
    ShowCurrentList();
}

// ---- rows ----

void CFaxListController::PrepareRecord(int listId, CFaxRecord *record)
{
    // Works on the record itself, so it has to run before a row is made: sourced rows read the
    // contact name and failure text from the record whenever they are drawn.
    Clamp(record);
    // Received faxes are matched to a contact by the caller's number in m_Cid, sent ones by the
    // dialled number in m_Phone. The user's own recycle list looks up no contact.
    switch (listId) {
    case IDC_LIST_RECV:
    case IDC_LIST_PUB_RECV:
    case IDC_LIST_PUB_DELT:
    case IDC_LIST_FOLDER:
        record->m_ContactName = m_s.ui->FindContactNameByNumber(record->m_Cid);
        break;
    case IDC_LIST_SEND:
        record->m_ContactName = m_s.ui->FindContactNameByNumber(record->m_Phone);
        record->m_Issue = m_s.ui->FailReasonText(record->m_Issue);
        // Remembers the failure text by fax ID so that FillList can tell a new failure from one
        // already listed. Empty texts are not stored, because a missing entry reads as empty too.
        if (record->m_Issue.isEmpty())
            m_filledIssues.remove(record->m_Id);
        else
            m_filledIssues.insert(record->m_Id, record->m_Issue);
        break;
    default:
        break;
    }
}

// Writes the texts into the row itself, so later changes to the record need another call to show.
// The row must exist and the list ID must have a model.
void CFaxListController::SetRowCells(int listId, int row, CFaxRecord *record, bool progress)
{
    CReportModel *model = Model(listId);
    const QStringList cells = FaxRowTexts::Cells(listId, *record, m_dateFormat, progress);
    for (int column = 0; column < cells.size(); ++column)
        model->SetItemText(row, column, cells[column]);
    model->SetItemImage(row, 0, record->m_Status);
}

// Adds a row for a new record, at the head while the list is loading and at the end otherwise. For
// a list that is already complete no search for an existing row is made, so the caller must not
// pass a record that has one.
void CFaxListController::SetListItem(int listId, CFaxRecord *record)
{
    CReportModel *model = Model(listId);
    if (!model || !record)
        return;
    if (m_rowsMade && IsListLoading(listId)) {
        // While the list loads, a new row goes at its head, where the newest faxes stand; the
        // slices still to come go below it and pass over the record.
        if (FindRow(listId, record) >= 0)
            return;
        PrepareRecord(listId, record);
        AddRow(listId, record, true);
        return;
    }
    // A new row goes after the whole list; a record the rest of the load gave has its row.
    if (FinishLoad(listId) && FindRow(listId, record) >= 0)
        return;
    PrepareRecord(listId, record);
    AddRow(listId, record, false);
}

// Makes one of two kinds of row: a sourced one that holds just the ID and reads its record on
// demand, or one with its own copy of the texts. The record must already have been through
// PrepareRecord.
void CFaxListController::AddRow(int listId, CFaxRecord *record, bool atHead)
{
    CReportModel *model = Model(listId);
    if (record->m_Id != 0 && !atHead) {
        model->AppendSourcedItems({DWORD(record->m_Id)});
        return;
    }
    // Rows read their record only at the end, and a record not stored yet has no ID to be
    // found by: such a row keeps its own texts.
    const int row = model->InsertItem(atHead ? 0 : model->GetItemCount(),
                                      FaxRowTexts::Cells(listId, *record, m_dateFormat, false));
    // A row with its own texts still carries the ID when there is one, so FindRow and RowRecord
    // work on it. Without an ID neither can find the record.
    if (record->m_Id != 0)
        model->SetItemData(row, DWORD(record->m_Id));
    model->SetItemImage(row, 0, record->m_Status);
}

// Looks the contacts up again for rows that already exist. Records still to be loaded need nothing
// here, because PrepareRecord looks up their names when their rows are made.
void CFaxListController::RefreshContactNames()
{
    for (int listId : {IDC_LIST_SEND,
                       IDC_LIST_RECV,
                       IDC_LIST_DELT,
                       IDC_LIST_PUB_RECV,
                       IDC_LIST_PUB_DELT,
                       IDC_LIST_FOLDER}) {
        const CReportModel *model = Model(listId);
        for (int row = 0; model && row < model->GetItemCount(); ++row) {
            if (CFaxRecord *record = RecordAt(listId, row)) {
                PrepareRecord(listId, record);
                SetRowCells(listId, row, record, false);
            }
        }
    }
}

// Finds candidates by ID and then compares the pointer, so a separate copy of the same fax does
// not match even with an equal ID. Records with ID 0 are not stored yet and give -1.
int CFaxListController::FindRow(int listId, const CFaxRecord *record) const
{
    const CReportModel *model = Model(listId);
    if (!model || !record || record->m_Id == 0)
        return -1;
    for (int row : model->FindItemsByData(DWORD(record->m_Id))) {
        if (RecordAt(listId, row) == record)
            return row;
    }
    return -1;
}

CFaxRecord *CFaxListController::RowRecord(int listId, int id) const
{
    if (id == 0)
        return nullptr;
    auto find = [id](const FaxList &list) { return list.FindById(id); };
    // Rows of a user folder mostly stand for records owned by the inboxes, so those are searched
    // first. m_faxFolder comes last and holds the shared-box faxes read for a user without the
    // distributor right.
    if (listId == IDC_LIST_FOLDER) {
        for (const FaxList *list : {&m_faxRecv, &m_faxPubRecv, &m_faxFolder}) {
            if (CFaxRecord *r = find(*list))
                return r;
        }
        return nullptr;
    }
    const Slot *slot = FindSlot(listId);
    return slot ? find(*slot->faxList) : nullptr;
}

// Gives a record fetched ahead of its slice the row it would have had. The record is returned
// unchanged even when it is null or filed and so gets no row, which lets callers pass the result
// straight on.
CFaxRecord *CFaxListController::ListReadAhead(int listId, CFaxRecord *record)
{
    // As the load would have listed it; a fax filed in a user folder has no inbox row.
    if (record && (!IsInboxList(listId) || m_folders.FolderOf(record->m_Id) == 0)) {
        PrepareRecord(listId, record);
        AddRow(listId, record, false);
    }
    return record;
}

// Looks among the loaded records first and goes to the database only on a miss. "find" searches a
// list in memory; "readAhead" fetches the one matching record from the part not loaded yet.
template<class Find, class ReadAhead>
CFaxRecord *CFaxListController::FindInList(int listId, Find find, ReadAhead readAhead)
{
    const Slot *slot = FindSlot(listId);
    if (!slot)
        return nullptr;
    if (CFaxRecord *record = find(*slot->faxList))
        return record;
    // Before the first rows exist, the whole list is loaded and searched again. InitialUpdate then
    // makes the rows for everything, this record included.
    if (!m_rowsMade)
        return find(*GetFaxList(listId));
    return ListReadAhead(listId, readAhead(*slot->faxList));
}

CFaxRecord *CFaxListController::FindByTaskId(int listId, int taskId, uint32_t serverId)
{
    return FindInList(
        listId,
        [&](const FaxList &list) { return list.FindByTaskId(taskId, serverId); },
        [&](FaxList &list) { return list.ReadAheadByTaskId(taskId, serverId); });
}

CFaxRecord *CFaxListController::FindByHeader(int listId, const FAX_HEADER *header)
{
    return FindInList(
        listId,
        [&](const FaxList &list) { return list.FindByHeader(header); },
        [&](FaxList &list) { return list.ReadAheadByHeader(header); });
}

// Fetches records with the given statuses ahead of the slices and gives each its row. Records that
// were loaded before are not added again, so a caller that wants all matches also has to go
// through the loaded list.
std::vector<CFaxRecord *> CFaxListController::ReadAheadByStatus(int listId,
                                                                const std::vector<int> &statuses,
                                                                std::optional<uint32_t> server,
                                                                int limit)
{
    Slot *slot = FindSlot(listId);
    if (!slot)
        return {};
    // Before the first rows the whole list is loaded instead. The empty result then means that
    // nothing is left to read ahead, not that nothing matches.
    if (!m_rowsMade) {
        FinishLoad(listId);
        return {};
    }
    std::vector<CFaxRecord *> records = slot->faxList->ReadAheadByStatus(statuses, server, limit);
    for (CFaxRecord *record : records)
        ListReadAhead(listId, record);
    return records;
}

// The variant for reading in several steps: the cursor keeps the position between calls, and the
// caller goes on until its end flag is set.
std::vector<CFaxRecord *> CFaxListController::ReadAheadByStatus(int listId,
                                                                const std::vector<int> &statuses,
                                                                int limit,
                                                                FaxList::ReadAheadCursor *cursor)
{
    Slot *slot = FindSlot(listId);
    if (!slot || !m_rowsMade) {
        if (slot)
            FinishLoad(listId);
        // Without this a caller looping on the cursor would not stop, since no records come back
        // for an unknown list or one that has just been read whole.
        cursor->end = true;
        return {};
    }
    std::vector<CFaxRecord *> records = slot->faxList->ReadAheadByStatus(statuses, limit, cursor);
    for (CFaxRecord *record : records)
        ListReadAhead(listId, record);
    return records;
}

// Null for a row out of range as well as for a row whose record is gone or has no ID, so callers
// need just one check.
CFaxRecord *CFaxListController::RecordAt(int listId, int row) const
{
    const CReportModel *model = Model(listId);
    if (!model || !model->IsValidIndex(row))
        return nullptr;
    return RowRecord(listId, int(model->GetItemData(row)));
}

// Compares pointers through all lists, which takes time in proportion to the records loaded. It is
// needed because a row in the user-folder list usually shows a record of an inbox, and UpdateFax
// has to go to the list that holds it.
FaxList *CFaxListController::OwnerOf(const CFaxRecord *record)
{
    for (const Slot &slot : m_slots) {
        for (int i = 0; i < slot.faxList->GetCount(); ++i) {
            if (slot.faxList->GetAt(i) == record)
                return slot.faxList;
        }
    }
    return nullptr;
}

// Takes away only the row; the record stays in its list. Nothing happens when the record has no
// row.
void CFaxListController::RemoveRow(int listId, const CFaxRecord *record)
{
    const int row = FindRow(listId, record);
    if (row >= 0)
        Model(listId)->DeleteItem(row);
}

// Brings a row up to date after its record changed; it does not add a missing row. For the outbox
// it also steers the listen-in recording, derives the scheduled status and reports a new failure.
// statusReply suppresses that report.
void CFaxListController::FillList(int listId, CFaxRecord *record, bool statusReply)
{
    if (!record || !Model(listId))
        return;
    Clamp(record);
    const int row = FindRow(listId, record);
    if (listId != IDC_LIST_SEND) {
        if (row >= 0) {
            PrepareRecord(listId, record);
            SetRowCells(listId, row, record, false);
        }
        return;
    }

    record->m_Issue = m_s.ui->FailReasonText(record->m_Issue);
    IListenInRecorder *listenIn = m_s.listenIn;
    // A recording starts when a fax begins sending with the option on and no listen-in window
    // open. It is finished once that same task is no longer sending, but a recording started by
    // hand is left alone.
    if (listenIn) {
        if (record->m_Status == FAX_STATUS_SENDING && !listenIn->IsWindowOpen()
            && listenIn->IsOnSending()) {
            listenIn->StartRecording(record->m_TaskId, m_s.server->ServerAddress(), u"temp.wav"_qs);
        } else if (record->m_Status != FAX_STATUS_SENDING && listenIn->IsWindowOpen()
                   && !listenIn->IsManual() && record->m_TaskId == listenIn->RecordedTaskId()) {
            listenIn->FinishRecording(FaxRowTexts::RecordingFileName(*record, m_s.clock->Now()));
        }
    }

    // A waiting fax planned for 15:00 shows as scheduled at 14:20 if it has not been dialled yet.
    // Once m_DialAlready is 1 it stays waiting, even with a planned time ahead.
    if (record->m_Status == FAX_STATUS_WAITING
        && record->m_DateTimePlan.GetStatus() == COleDateTime::valid
        && record->m_DateTimePlan.SecondsFromZero() > m_s.clock->Now().SecondsFromZero()
        && record->m_DialAlready <= 0)
        record->m_Status = FAX_STATUS_SCHEDULE;

    CReportModel *model = Model(listId);
    // A row that still reads its record already shows the new failure text: the text it was
    // filled with is the one before.
    QString before;
    // The former text has to be fetched before SetRowCells overwrites it. A record without a row
    // leaves "before" empty, so any failure text counts as new.
    if (row >= 0) {
        before = model->HasOwnTexts(row) ? model->GetItemText(row, kSendIssueColumn)
                                         : m_filledIssues.value(record->m_Id);
        record->m_ContactName = m_s.ui->FindContactNameByNumber(record->m_Phone);
        SetRowCells(listId, row, record, true);
        // The row has its own texts from here on, so the next comparison reads the cell and the
        // remembered text is no longer needed.
        m_filledIssues.remove(record->m_Id);
    }
    // The toast comes up only when the text differs from the one listed before. If a second
    // attempt fails for the same reason, the row is updated without another toast.
    if (!record->m_Issue.isEmpty() && record->m_Issue != before && !statusReply
        && (record->m_Status == FAX_STATUS_WAITING || record->m_Status == FAX_STATUS_FAILED))
        m_s.ui->Toast(wformat(LoadString(IDS_SEND_FAILED), record->m_Issue), 3, 500, 10000, 500, 1);
}

// Gives the first selected fax when several are selected. *row is set to -1 whenever no record is
// returned, even if a row is selected.
CFaxRecord *CFaxListController::GetSelectedFax(int *row) const
{
    const CReportModel *model = Model(m_curList);
    const int first = model ? model->GetNextItemByState(RC_ITEM_SELECTED) : -1;
    CFaxRecord *record = first >= 0 ? RecordAt(m_curList, first) : nullptr;
    if (row)
        *row = record ? first : -1;
    return record;
}

// Adds the unread faxes not loaded yet to those in memory, so the result does not depend on how
// far the list has been read. With 3 unread on the first page and 2 beyond it, the result is 5.
int CFaxListController::GetMyNewFaxCount() const
{
    int count = m_faxRecv.CountPendingStatus(FAX_STATUS_UNREAD);
    for (int i = 0; i < m_faxRecv.GetCount(); ++i)
        count += m_faxRecv.GetAt(i)->m_Status == FAX_STATUS_UNREAD;
    return count;
}

int CFaxListController::GetNewFaxCount() const
{
    int count = GetMyNewFaxCount() + m_faxPubRecv.CountPendingStatus(FAX_STATUS_UNREAD);
    for (int i = 0; i < m_faxPubRecv.GetCount(); ++i)
        count += m_faxPubRecv.GetAt(i)->m_Status == FAX_STATUS_UNREAD;
    return count;
}

// A task ID of 0 means not found. The loaded records are asked first, then the part of the outbox
// that is still to be read.
int CFaxListController::FindTaskIdByFile(const CFaxRecord &record, uint32_t serverId) const
{
    if (const int taskId = m_faxSend.FindTaskIdByFileName(record.m_FileName, serverId))
        return taskId;
    return m_faxSend.FindPendingTaskIdByFile(record.m_FileName, serverId);
}

// ---- folders ----

void CFaxListController::ShowCurrentList()
{
    m_s.ui->ShowList(m_curList);
    UpdateStatusBar();
    // The interval of 0 lets a slice run as soon as the event loop is free. Only the list on
    // screen is read on, and LoadSlice stops the timer when that list is complete.
    if (m_rowsMade && IsListLoading(m_curList))
        m_s.clock->SetTimer(TIMER_LOAD_SLICE, 0);
}

// Folder commands are handled here by switching the list. Everything else is offered to the
// exporter, then to the router, and the first to return true ends the search; what is left goes to
// m_s.commands. Each of the three may be null.
void CFaxListController::OnCommand(UINT id)
{
    struct Switch
    {
        UINT command;
        int listId;
        int folderId;
    };
    static constexpr Switch switches[] = {
        {ID_MY_INBOX, IDC_LIST_RECV, FOLDER_MY_INBOX},
        {ID_MY_OUTBOX, IDC_LIST_SEND, FOLDER_MY_OUTBOX},
        {ID_MY_RECYCLE, IDC_LIST_DELT, FOLDER_MY_RECYCLE},
        {ID_PUB_INBOX, IDC_LIST_PUB_RECV, FOLDER_PUB_INBOX},
        {ID_PUB_RECYCLE, IDC_LIST_PUB_DELT, FOLDER_PUB_RECYCLE},
    };
    for (const Switch &s : switches) {
        if (s.command != id)
            continue;
        if (id != ID_MY_INBOX)
            m_s.clock->KillTimer(TIMER_MARK_READ);
        m_s.launcher->EmptyDocument();
        m_strOpenFile.clear();
        m_s.ui->SelectFolderById(s.folderId);
        m_curList = s.listId;
        ShowCurrentList();
        return;
    }
    if (m_s.exporter && m_s.exporter->OnExportCommand(id, *this))
        return;
    if (m_s.router && m_s.router->OnCommand(id))
        return;
    if (m_s.commands)
        m_s.commands->OnCommand(id);
}

// Builds the folder's list afresh from the filings on each selection. The rows point by ID to
// records that stay in the inbox lists, so a status change made here is the inbox record's own
// change.
void CFaxListController::OnFolderSelected(int folderId)
{
    m_s.clock->KillTimer(TIMER_MARK_READ);
    m_s.launcher->EmptyDocument();
    m_strOpenFile.clear();
    // The folder shows the faxes filed in it from the whole inboxes: those an inbox has not
    // read yet are read ahead of the rest (their inbox shows no row for a filed fax).
    const std::vector<int> filed = m_folders.FaxesIn(folderId);
    m_faxRecv.ReadAheadByIds(filed);
    m_faxPubRecv.ReadAheadByIds(filed);
    CReportModel *model = Model(IDC_LIST_FOLDER);
    // The rows go before m_faxFolder is emptied, because they may still read their cells from its
    // records.
    model->DeleteAllItems();
    m_faxFolder.RemoveAll();
    // CanDropOn compares against this to refuse a drop onto the folder already on screen.
    m_shownFolder = folderId;

    auto addFiled = [&](const FaxList &list) {
        for (int i = 0; i < list.GetCount(); ++i) {
            if (m_folders.FolderOf(list.GetAt(i)->m_Id) == folderId)
                SetListItem(IDC_LIST_FOLDER, list.GetAt(i));
        }
    };
    addFiled(m_faxRecv);
    if (IsDistributor()) {
        addFiled(m_faxPubRecv);
    } else {
        // Without the distributor right the shared box's list is not loaded: the folder reads
        // its own faxes of it, and only those. They live nowhere else, so these are the only
        // copies.
        m_faxFolder.GetRecvListOf(u"public"_qs, filed);
        addFiled(m_faxFolder);
    }
    m_curList = IDC_LIST_FOLDER;
    ShowCurrentList();
}

// ---- mouse, menus, enabling ----

void CFaxListController::OnClick(int listId, int row)
{
    if (listId == IDC_LIST_IMAGE || listId != m_curList)
        return;
    const bool unreadTimer = IsInboxList(listId) || listId == IDC_LIST_FOLDER;
    if (unreadTimer)
        m_s.clock->KillTimer(TIMER_MARK_READ);
    // The row only tells whether the click hit an entry; the fax comes from the selection, which
    // is the first selected one when there are several.
    CFaxRecord *record = row >= 0 ? GetSelectedFax() : nullptr;
    if (!record)
        return;
    m_s.launcher->OpenFaxInFrame(record);
    // The fax is not marked as read at once: OnTimer does it after the delay, and another click in
    // the list before then stops the timer.
    if (unreadTimer && record->m_Status == FAX_STATUS_UNREAD)
        m_s.clock->SetTimer(TIMER_MARK_READ, MARK_READ_DELAY_MS);
}

void CFaxListController::OnDblClick(int listId)
{
    if (listId == IDC_LIST_IMAGE || listId != m_curList)
        return;
    static const QHash<int, QString> names = {
        {IDC_LIST_RECV, u"OnDblclkListRecvFax"_qs},
        {IDC_LIST_SEND, u"OnDblclkListSendFax"_qs},
        {IDC_LIST_DELT, u"OnDblclkListDeltFax"_qs},
        {IDC_LIST_PUB_RECV, u"OnDblclkListPubRecvFax"_qs},
        {IDC_LIST_PUB_DELT, u"OnDblclkListPubDeltFax"_qs},
        {IDC_LIST_FOLDER, u"OnDblclkListUserFolder"_qs},
    };
    WriteLog(nullptr, u"%s\r\n", names.value(listId));
    CFaxRecord *record = GetSelectedFax();
    if (!record)
        return;
    const bool marks = listId == IDC_LIST_RECV || listId == IDC_LIST_FOLDER
                       || listId == IDC_LIST_PUB_RECV;
    if (marks && record->m_Status == FAX_STATUS_UNREAD) {
        if (listId != IDC_LIST_PUB_RECV)
            m_s.clock->KillTimer(TIMER_MARK_READ);
        // The status has to change before the row is redrawn, the record saved and the unread
        // faxes counted. With one unread fax left, the count below is then 0 and the tray icon is
        // reset.
        record->m_Status = FAX_STATUS_READ;
        FillList(listId, record, false);
        // FillList changes only the display; UpdateFax on the owning list is what passes the new
        // status on to be stored.
        if (FaxList *owner = OwnerOf(record))
            owner->UpdateFax(record);
        if (GetNewFaxCount() < 1)
            m_s.ui->ResetTrayIcon();
    }
    m_s.launcher->OpenFaxInViewer(record, 1);
}

void CFaxListController::OnItemChanged(int listId, int row, bool selected)
{
    if (listId != m_curList)
        return;
    const CReportModel *model = Model(listId);
    // Acts only when exactly one fax is selected, so extending a selection does not open each fax
    // in turn.
    if (selected && row >= 0 && model && model->GetItemCountByState(RC_ITEM_SELECTED) == 1) {
        CFaxRecord *record = GetSelectedFax();
        if (IsInboxList(listId)) {
            m_s.clock->KillTimer(TIMER_MARK_READ);
            if (record && record->m_Status == FAX_STATUS_UNREAD)
                m_s.clock->SetTimer(TIMER_MARK_READ, MARK_READ_DELAY_MS);
        }
        if (record)
            m_s.launcher->OpenFaxInFrame(record);
    }
    // Runs for deselection as well, since the count of selected items has changed either way.
    UpdateStatusBar();
}

void CFaxListController::UpdateStatusBar()
{
    const CReportModel *model = Model(m_curList);
    const int count = model ? model->GetItemCountByState(RC_ITEM_SELECTED) : 0;
    m_s.ui->SetStatusText(count > 0 ? wformat(LoadString(IDS_ITEMS_SELECTED), count) : QString());
}

// The menu stays empty when the click missed the rows, came from another list or found no record.
// Otherwise the selected fax is also opened in the frame, as with a click.
CFaxListController::Menu CFaxListController::ContextMenu(int listId, int row)
{
    Menu menu;
    if (listId != m_curList || row < 0)
        return menu;
    CFaxRecord *record = GetSelectedFax();
    if (!record)
        return menu;
    m_s.launcher->OpenFaxInFrame(record);

    // Takes the array by reference so that its length is deduced, which works for the named
    // command tables and for a braced list alike. All entries start enabled.
    auto entries = []<std::size_t N>(const UINT(&ids)[N]) {
        std::vector<MenuEntry> out;
        for (UINT id : ids)
            out.push_back({id, true});
        return out;
    };
    switch (listId) {
    case IDC_LIST_SEND:
        menu.resource = IDR_MENU_SEND;
        menu.entries = entries(kSentFaxCommands);
        // Outbox entries that do not apply are greyed and keep their place, while the inbox menus
        // below drop theirs altogether. Only the first selected fax decides here.
        for (MenuEntry &e : menu.entries) {
            if (e.id == ID_SUBMIT)
                e.enabled = record->m_Status == FAX_STATUS_UNSUBMIT;
            else if (e.id == ID_STOP_SENDING)
                e.enabled = Stoppable(record->m_Status);
            else if (e.id == ID_RETRY)
                e.enabled = Retryable(record->m_Status);
        }
        break;
    case IDC_LIST_RECV:
    case IDC_LIST_PUB_RECV:
    case IDC_LIST_FOLDER: {
        menu.resource = listId == IDC_LIST_PUB_RECV ? IDR_MENU_PUB_RECV : IDR_MENU_RECV;
        menu.entries = entries(kReceivedFaxCommands);
        if (!IsInboxList(listId))
            break; // the folder list keeps every entry
        QVector<int> rows;
        Model(listId)->GetSelectedItems(&rows, nullptr);
        // Here the whole selection counts. With one read and one unread fax selected, both mark
        // commands stay, but the remarks entry goes because more than one row is selected.
        bool anyRead = false, anyUnread = false;
        for (int r : rows) {
            if (const CFaxRecord *selected = RowRecord(listId, int(Model(listId)->GetItemData(r)))) {
                anyRead |= selected->m_Status == FAX_STATUS_READ;
                anyUnread |= selected->m_Status == FAX_STATUS_UNREAD;
            }
        }
        std::erase_if(menu.entries, [&](const MenuEntry &e) {
            return (e.id == ID_MARK_UNREAD && !anyRead) || (e.id == ID_MARK_READ && !anyUnread)
                   || (e.id == ID_ADD_REMARKS && rows.size() > 1);
        });
        break;
    }
    case IDC_LIST_DELT:
    case IDC_LIST_PUB_DELT:
        menu.resource = IDR_MENU_DELT;
        menu.entries = entries({ID_DELETE, ID_UNDELETE, ID_SAVE_TO_SHARE});
        break;
    default:
        break;
    }
    return menu;
}

// Judges by the first selected fax and the current list. A command not named in the switch is
// always enabled, so a new command that needs a selection must be added here.
bool CFaxListController::IsEnabled(UINT id) const
{
    const CFaxRecord *record = GetSelectedFax();
    const bool selected = record != nullptr;
    // The 0 is only a filler for no selection; each case that looks at the status also requires
    // "selected".
    const int status = record ? record->m_Status : 0;
    switch (id) {
    case ID_FILE_SAVE_AS:
        return m_s.launcher->DocumentPageCount() > 0 && selected;
    case ID_DELETE:
        return selected && status != FAX_STATUS_SENDING;
    case ID_STOP_SENDING:
        return selected && Stoppable(status);
    case ID_FORWARD:
        return selected && (m_curList == IDC_LIST_SEND || IsInboxList(m_curList));
    case ID_REPLY:
        return selected && IsInboxList(m_curList);
    case ID_UNDELETE:
        return selected && (m_curList == IDC_LIST_DELT || m_curList == IDC_LIST_PUB_DELT);
    case ID_SUBMIT:
        return selected && status == FAX_STATUS_UNSUBMIT;
    // Both act on sent faxes only: on a received one they would do nothing.
    case ID_RETRY:
        return selected && m_curList == IDC_LIST_SEND && Retryable(status);
    case ID_TRANSMISSION_REPORT:
        return selected && m_curList == IDC_LIST_SEND
               && Model(m_curList)->GetItemCountByState(RC_ITEM_SELECTED) == 1;
    case ID_DISTRIBUTE:
    case ID_EDIT:
    case ID_PAUSE:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_SAVE_TO_CONTACTS:
        return selected;
    default:
        return true;
    }
}

bool CFaxListController::IsChecked(UINT id) const
{
    if (!m_s.listenIn)
        return false;
    if (id == ID_START_LISTEN_IN)
        return m_s.listenIn->IsManual();
    if (id == ID_LISTEN_ON_SENDING)
        return m_s.listenIn->IsOnSending();
    return false;
}

void CFaxListController::OnTimer(UINT id)
{
    if (id == TIMER_STATUS_POLL) {
        m_s.server->OnStatusPoll();
        return;
    }
    // LoadSlice kills this timer itself once there is nothing more to read, so it is not stopped
    // here.
    if (id == TIMER_LOAD_SLICE) {
        LoadSlice();
        return;
    }
    if (id == TIMER_RESET_SLICE) {
        if (m_s.server)
            m_s.server->OnResetSlice();
        return;
    }
    if (id == TIMER_NEXT_UPLOAD) {
        if (m_s.server)
            m_s.server->OnNextUpload();
        return;
    }
    if (id == TIMER_SENT_FAX_WORK) {
        if (m_s.server)
            m_s.server->OnSentFaxWork();
        return;
    }
    if (id != TIMER_MARK_READ)
        return;
    // Makes the mark-read timer fire just once for each time it is armed.
    m_s.clock->KillTimer(TIMER_MARK_READ);
    // The list or selection may have changed during the delay, so the list, the record and its
    // status are all checked again. What gets marked is the fax selected now.
    if (!IsInboxList(m_curList) && m_curList != IDC_LIST_FOLDER)
        return;
    CFaxRecord *record = GetSelectedFax();
    if (!record || record->m_Status != FAX_STATUS_UNREAD)
        return;
    record->m_Status = FAX_STATUS_READ;
    FillList(m_curList, record, false);
    if (FaxList *owner = OwnerOf(record))
        owner->UpdateFax(record);
    if (GetNewFaxCount() < 1)
        m_s.ui->ResetTrayIcon();
    // The server is told last, when the new status is already in the record and has been handed to
    // the owning list.
    m_s.server->ReportFaxState(*record, u"read"_qs);
}

// ---- dragging ----

bool CFaxListController::BeginDrag(int listId)
{
    // Only received faxes can be filed, so a drag starts from an inbox or a user folder that is on
    // screen. m_dragging stays set until Drop is called.
    if (listId != m_curList || (!IsInboxList(listId) && listId != IDC_LIST_FOLDER))
        return false;
    m_dragging = true;
    m_s.ui->BeginFolderDrag();
    return true;
}

bool CFaxListController::CanDropOn(int folderId) const
{
    // Onto the folder shown the rows would leave the folder they lie in.
    return m_dragging && folderId >= FOLDER_USER_FIRST
           && !(m_curList == IDC_LIST_FOLDER && folderId == m_shownFolder);
}

// Ends the drag and files the selected faxes in the folder. Returns the number of rows taken out
// of the list, which is 0 for a refused target or a failed transaction.
int CFaxListController::Drop(int folderId)
{
    if (!m_dragging)
        return 0;
    // Has to be asked before m_dragging is cleared, because CanDropOn refuses everything when no
    // drag is under way.
    const bool accepted = CanDropOn(folderId);
    m_dragging = false;
    int filed = 0;
    if (accepted) {
        CReportModel *model = Model(m_curList);
        QVector<int> rows;
        model->GetSelectedItems(&rows, nullptr);
        QVector<int> ids;
        for (int row : rows) {
            // Rows whose record cannot be found, such as those with ID 0, are left out, as there
            // is nothing in the database to file.
            if (RowRecord(m_curList, int(model->GetItemData(row))))
                ids.append(int(model->GetItemData(row)));
        }
        // One transaction for the whole selection: every fax is filed, or none.
        QVector<int> done;
        if (m_folders.SetFolders(ids, folderId, &done)) {
            // SetFolders reports only faxes that still have a database row; rows of the others
            // stay where they are.
            const QSet<int> filedIds(done.cbegin(), done.cend());
            // From the last row up, so that the rows still to come keep their numbers.
            for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
                if (filedIds.contains(int(model->GetItemData(*it)))) {
                    // With rows 2, 5 and 7 selected, 7 goes first and 2 last; removing 2 first
                    // would turn 5 into 4. Only the row disappears: the record stays in its list,
                    // so an unread fax still counts in GetNewFaxCount.
                    model->DeleteItem(*it);
                    ++filed;
                }
            }
        }
        // The open document may belong to a fax that has just left the list, so the frame shows
        // what is still selected or is emptied.
        if (CFaxRecord *still = GetSelectedFax())
            m_s.launcher->OpenFaxInFrame(still);
        else
            m_s.launcher->EmptyDocument();
        if (GetNewFaxCount() < 1)
            m_s.ui->ResetTrayIcon();
        UpdateStatusBar();
    }
    // Reached for accepted and refused drops alike, so every BeginFolderDrag gets its matching
    // end.
    m_s.ui->EndFolderDrag();
    return filed;
}
