/*
 * Keeps two lists, the rows on offer and the chosen recipients, and moves selected rows between
 * them. ShowContacts rebuilds the offered rows from the user file and the store, leaving out
 * whoever is already a recipient, so the recipients must be up to date before it runs. The row
 * value ties a row to its source: contacts are looked up again by it when they are moved, reloaded
 * or written out, whereas internal users keep the texts in their row.
 */
#include "SelContactsModel.h"

#include "ContactList.h"

#include "common/IniFile.h"
#include "platform/text/WFormat.h"

#include <algorithm>

CSelContactsModel::CSelContactsModel(CContactList &store, QString userList)
    : m_store(store)
    , m_userList(std::move(userList))
{}

bool CSelContactsModel::Load()
{
    if (!m_store.GetGroupList(&m_groups))
        return false;
    m_store.GetList();
    ShowContacts(kAllContacts);
    return true;
}

bool CSelContactsModel::Reload()
{
    // The address book may have deleted contacts and groups meanwhile: a recipient row must
    // never point at a contact that is gone.
    const bool loaded = m_store.GetGroupList(&m_groups) != 0;
    if (!loaded)
        m_groups.clear();
    m_store.GetList();
    std::vector<Row> kept;
    for (Row &row : m_recipients) {
        // contactTexts does two jobs here: it tells whether the contact still exists and refreshes
        // the row's texts. Internal users are not in the store, so they are kept without a lookup.
        if (!IsInternalUser(row.value) && !contactTexts(row.value, row.name, row.fax))
            continue;
        kept.push_back(row);
    }
    m_recipients = std::move(kept);
    // Has to follow the pruning above, because the offered rows depend on who is still a
    // recipient.
    ShowContacts(kAllContacts);
    return loaded;
}

void CSelContactsModel::ShowContacts(int group)
{
    m_filter = group;
    std::vector<Row> rows;
    if (group == kAllContacts || group == kInternalUsers) {
        CIniFile ini;
        ini.SetPathName(m_userList);
        // Section USER0001 gets the value -65535 and section number 65535 gets -1, which is
        // exactly the range IsInternalUser accepts.
        for (int n = 1; n < kUserBase; ++n) {
            // Tested before the file is read, so a user already picked is passed over and cannot
            // end the scan.
            if (isRecipient(n - kUserBase))
                continue;
            const QString section = wformat(u"USER%04d", n);
            const QString name = ini.GetString(section, u"NAME");
            // The list ends at the first missing section. An account without an extension
            // cannot be faxed to, so it is left out, but the accounts after it still show.
            if (name.isEmpty())
                break;
            const QString ext = ini.GetString(section, u"EXT");
            if (ext.isEmpty())
                continue;
            rows.push_back({name, ext, n - kUserBase});
        }
    }
    if (group != kInternalUsers) {
        for (qsizetype i = 0; i < m_store.GetCount(); ++i) {
            const CContactItem *item = m_store.GetAt(i);
            if ((group != kAllContacts && group != item->nGroupID) || isRecipient(item->nID))
                continue;
            Row row;
            CContactList::FormatContactString(item, row.name, row.fax);
            row.value = item->nID;
            rows.push_back(row);
        }
    }
    // Every row is inserted at the top of the list.
    std::reverse(rows.begin(), rows.end());
    // The top row is the one collected last: users 1 and 2 and then contacts A and B are shown as
    // B, A, 2, 1, with B selected.
    if (!rows.empty())
        rows.front().selected = true;
    m_contacts = std::move(rows);
}

void CSelContactsModel::select(std::vector<Row> &rows, const QList<int> &selected)
{
    // Rows not named lose their selection, and indexes beyond the list have no effect.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].selected = selected.contains(static_cast<int>(i));
}

bool CSelContactsModel::isRecipient(int value) const
{
    return std::any_of(m_recipients.begin(), m_recipients.end(), [value](const Row &row) {
        return row.value == value;
    });
}

bool CSelContactsModel::contactTexts(int id, QString &name, QString &fax) const
{
    const CContactItem *item = m_store.GetContactItem(id);
    if (!item)
        return false;
    CContactList::FormatContactString(item, name, fax);
    return true;
}

// The two lists must be different vectors: `to` grows while `from` is being walked, and `from` is
// replaced at the end.
void CSelContactsModel::moveSelected(std::vector<Row> &from, std::vector<Row> &to, bool toContacts)
{
    bool first = true;
    std::vector<Row> staying;
    for (Row &row : from) {
        if (!row.selected) {
            staying.push_back(row);
            continue;
        }
        Row moved = row;
        bool goes = true;
        if (IsInternalUser(row.value)) {
            moved.name = row.name.left(kMaxUserText);
            moved.fax = row.fax.left(kMaxUserText);
        } else if (toContacts) {
            const CContactItem *item = m_store.GetContactItem(row.value);
            // A contact returns to the offered rows only if the current filter would show it.
            goes = item && (m_filter == kAllContacts || m_filter == item->nGroupID);
            if (goes)
                CContactList::FormatContactString(item, moved.name, moved.fax);
        } else {
            // During Add, isRecipient searches the very list being filled, so a contact is not
            // added twice within one move either.
            goes = !isRecipient(row.value) && contactTexts(row.value, moved.name, moved.fax);
        }
        // A selected row that does not go ends up in neither list. With group 3 shown, removing a
        // recipient of group 5 makes it disappear until ShowContacts runs with a filter that
        // includes it.
        if (!goes)
            continue;
        // The target's old selection is cleared at the first row that really moves; if none does,
        // it stays.
        if (first) {
            for (Row &other : to)
                other.selected = false;
            first = false;
        }
        moved.selected = true;
        to.push_back(moved);
    }
    from = std::move(staying);
}

void CSelContactsModel::Add()
{
    moveSelected(m_contacts, m_recipients, false);
}

void CSelContactsModel::AddAll()
{
    for (Row &row : m_contacts)
        row.selected = true;
    Add();
}

void CSelContactsModel::Remove()
{
    moveSelected(m_recipients, m_contacts, true);
}

void CSelContactsModel::RemoveAll()
{
    for (Row &row : m_recipients)
        row.selected = true;
    Remove();
}

CSelContactsModel::Buttons CSelContactsModel::ButtonsState() const
{
    auto anySelected = [](const std::vector<Row> &rows) {
        return std::any_of(rows.begin(), rows.end(), [](const Row &row) { return row.selected; });
    };
    return {anySelected(m_contacts),
            !m_contacts.empty(),
            anySelected(m_recipients),
            !m_recipients.empty()};
}

QString CSelContactsModel::BuildRecipients() const
{
    QString result;
    for (const Row &row : m_recipients) {
        QString name = row.name;
        QString fax = row.fax;
        // The texts are fetched afresh from the store; if the contact is gone, those copied from
        // the row remain.
        if (!IsInternalUser(row.value))
            contactTexts(row.value, name, fax);
        // The brackets and semicolon make this a match on the whole number: "<555>;" is not found
        // in "Ann <5550>;".
        if (result.contains(u'<' + fax + QStringLiteral(">;")))
            continue;
        result += wformat(u"%s <%s>;", name, fax);
    }
    return result;
}
