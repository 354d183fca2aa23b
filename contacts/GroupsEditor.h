#pragma once

#include "ContactsExport.h"

#include "ContactGroup.h"

#include <QString>

class CContactList;

// The groups dialog without its window: new, rename and delete against the store, kept in step
// with the caller's group list. Refusals are told the user in a message box; the results are
// 1 when the store and the list changed, else 0.
class CONTACTS_EXPORT CGroupsEditor
{
public:
    CGroupsEditor(CContactList &store, CContactGroupList &groups);

    // A group of the list with exactly this name (case-sensitive).
    bool Exists(const QString &name) const;
    int New(const QString &name);
    // A group keeps its name when the store refuses the new one.
    int Rename(size_t index, const QString &name);
    // The last group is kept, and so is a group that still holds contacts.
    int Delete(size_t index);

    const CContactGroupList &Groups() const { return m_groups; }

private:
    CContactList &m_store;
    CContactGroupList &m_groups;
};
