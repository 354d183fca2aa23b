/*
 * Carries out group changes in the store and in the caller's list so that the two agree
 * afterwards. New and Delete touch the list after the store has accepted the change, while Rename
 * edits the list entry first, because the entry itself is what the store is handed.
 */
#include "GroupsEditor.h"

#include "ContactList.h"
#include "ContactsModule.h"

#include "platform/ui/MessageBox.h"

CGroupsEditor::CGroupsEditor(CContactList &store, CContactGroupList &groups)
    : m_store(store)
    , m_groups(groups)
{}

bool CGroupsEditor::Exists(const QString &name) const
{
    for (const auto &group : m_groups) {
        if (group->sName == name)
            return true;
    }
    return false;
}

int CGroupsEditor::New(const QString &name)
{
    if (Exists(name)) {
        ContactsMessageBox(LoadContactString(50083), MB_ICONERROR);
        return 0;
    }
    const int id = m_store.AddGroup(name);
    if (id <= 0)
        return 0;
    auto group = std::make_unique<CContactGroup>();
    group->nID = id;
    group->sName = name;
    m_groups.push_back(std::move(group));
    return 1;
}

int CGroupsEditor::Rename(size_t index, const QString &name)
{
    if (index >= m_groups.size())
        return 0;
    // Keeping the group's own name counts as a duplicate too.
    if (Exists(name)) {
        ContactsMessageBox(LoadContactString(50083), MB_ICONERROR);
        return 0;
    }
    CContactGroup &group = *m_groups[index];
    const QString old = group.sName;
    group.sName = name;
    if (!m_store.UpdateGroup(&group)) {
        // A refusal must not leave the list showing a name the store did not take.
        group.sName = old;
        return 0;
    }
    return 1;
}

int CGroupsEditor::Delete(size_t index)
{
    if (index >= m_groups.size())
        return 0;
    if (m_groups.size() == 1) {
        ContactsMessageBox(LoadContactString(50063), MB_ICONWARNING);
        return 0;
    }
    if (!m_store.DeleteGroup(m_groups[index].get())) {
        ContactsMessageBox(LoadContactString(50064), MB_ICONWARNING);
        return 0;
    }
    // Erasing destroys the group object, so it has to come after the store call that is given its
    // pointer. Later groups move down one index.
    m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(index));
    return 1;
}
