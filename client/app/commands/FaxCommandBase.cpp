/*
 * Finds the selected fax records and the lists that own them, and carries a command over its waits
 * on the server, during which records may move or vanish. ForEachStillListed notes record and ID
 * up front, claims the IDs in the shared busy set and has StillListed confirm each record just
 * before acting on it. The remaining helpers bring the lists, the open document and the tray icon
 * up to date after a change.
 */
#include "FaxCommandBase.h"

#include "CommandWaiter.h"
#include "FaxCommandHost.h"
#include "client/app/send/SendConnections.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/app/view/FaxListLauncher.h"
#include "client/store/FaxList.h"

using namespace FaxListIds;

namespace {

// The order decides ownership: OwnerListId returns the first list that holds the record, so the
// folder list stands last and is named only when no other list has it.
constexpr int kOwningLists[] = {IDC_LIST_SEND,
                                IDC_LIST_RECV,
                                IDC_LIST_DELT,
                                IDC_LIST_PUB_RECV,
                                IDC_LIST_PUB_DELT,
                                IDC_LIST_FOLDER};

} // namespace

std::vector<CFaxRecord *> CFaxCommandBase::SelectedRecords() const
{
    std::vector<CFaxRecord *> records;
    const int listId = m_s.lists->CurrentListId();
    const CReportModel *model = m_s.lists->Model(listId);
    if (!model)
        return records;
    for (int row = model->GetNextItemByState(RC_ITEM_SELECTED); row >= 0;
         row = model->GetNextItemByState(RC_ITEM_SELECTED, row)) {
        if (CFaxRecord *record = m_s.lists->RecordAt(listId, row))
            records.push_back(record);
    }
    return records;
}

bool CFaxCommandBase::StillListed(const CFaxRecord *record, int id) const
{
    if (!record || id == 0)
        return false;
    // A listed record is one of those read so far: the rest of a list still loading is not
    // needed to find it.
    for (int listId : kOwningLists) {
        const FaxList *list = m_s.lists->GetLoadingFaxList(listId);
        // The record pointer is compared but not followed, so the question can be asked even about
        // a record that may be gone by now.
        if (list && list->FindById(id) == record)
            return true;
    }
    return false;
}

void CFaxCommandBase::ForEachStillListed(const std::vector<CFaxRecord *> &selected,
                                         const std::function<void(const Taken &)> &act)
{
    // What the records are is taken now: a wait below lets the server's notices and the
    // user's next command run, and these may move or drop them.
    std::vector<Taken> taken;
    for (CFaxRecord *record : selected) {
        if (!m_s.busy->count(record->m_Id))
            taken.push_back({record, record->m_Id, record->m_IsDel != 0});
    }
    // Releases the claimed IDs on every way out, also when act throws; otherwise later commands
    // would keep skipping those faxes.
    struct Claim
    {
        std::set<int> &busy;
        std::vector<int> ids;
        ~Claim()
        {
            for (int id : ids)
                busy.erase(id);
        }
    } claim{*m_s.busy, {}};
    for (const Taken &t : taken) {
        // All IDs are claimed before the first act. With 5, 6 and 7 selected and act waiting on 5,
        // a second command for 7 finds it busy and drops it. An ID of 0 is not claimed, and
        // StillListed turns it down below.
        if (t.id != 0 && m_s.busy->insert(t.id).second)
            claim.ids.push_back(t.id);
    }
    const CCommandBatch batch(m_s.waiter);
    for (const Taken &t : taken) {
        if (StillListed(t.record, t.id))
            act(t);
    }
}

int CFaxCommandBase::OwnerListId(const CFaxRecord *record) const
{
    // Unlike StillListed, the search below reads the record's ID, so the pointer must still be
    // valid here.
    if (!record)
        return 0;
    for (int listId : kOwningLists) {
        const FaxList *list = m_s.lists->GetLoadingFaxList(listId);
        // Looked up by ID first: most lists do not hold it, and the index answers at once.
        if (list && record->m_Id != 0 && list->FindById(record->m_Id) == record)
            return listId;
        // A record with ID 0 cannot be looked up by ID, so the list is walked and compared by
        // address.
        for (int i = 0; list && record->m_Id == 0 && i < list->GetCount(); ++i) {
            if (list->GetAt(i) == record)
                return listId;
        }
    }
    return 0;
}

FaxList *CFaxCommandBase::OwnerOf(const CFaxRecord *record) const
{
    const int listId = OwnerListId(record);
    return listId ? m_s.lists->GetLoadingFaxList(listId) : nullptr;
}

bool CFaxCommandBase::IsOffline() const
{
    return m_s.net->IsOfflineLogin() || !m_s.net->IsOnline();
}

void CFaxCommandBase::StoreAndRefresh(CFaxRecord *record)
{
    const int owner = OwnerListId(record);
    if (FaxList *list = owner ? m_s.lists->GetLoadingFaxList(owner) : nullptr)
        list->UpdateFax(record);
    if (owner)
        m_s.lists->FillList(owner, record, false);
    // The folder list may show the same fax as its owner, so it is refilled as well, even when no
    // owner was found; when it is the owner, the call above has already done it.
    if (owner != IDC_LIST_FOLDER)
        m_s.lists->FillList(IDC_LIST_FOLDER, record, false);
}

void CFaxCommandBase::OpenSelectedOrEmpty()
{
    if (CFaxRecord *still = m_s.lists->GetSelectedFax())
        m_s.launcher->OpenFaxInFrame(still);
    else
        m_s.launcher->EmptyDocument();
    m_s.lists->UpdateStatusBar();
}

void CFaxCommandBase::UpdateTray()
{
    if (m_s.lists->GetNewFaxCount() <= 0)
        m_s.host->ResetTrayIcon();
}
