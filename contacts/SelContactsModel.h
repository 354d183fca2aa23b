#pragma once

#include "ContactsExport.h"

#include "ContactGroup.h"

#include <QList>
#include <QString>

#include <vector>

class CContactList;

// The recipient picker without its window: the rows that can be picked (filtered by group),
// the chosen recipients and the result string. Every row carries a value: a contact's nID, or
// for an internal user of "UserList.ini" the number of its section minus 65536.
class CONTACTS_EXPORT CSelContactsModel
{
public:
    struct Row
    {
        QString name;
        QString fax;
        int value = 0;
        bool selected = false;
    };
    static constexpr int kAllContacts = -1;
    static constexpr int kInternalUsers = -2;
    static constexpr int kUserBase = 65536;
    // Internal users' texts are cut to this many characters when picked.
    static constexpr int kMaxUserText = 63;

    // store: the picker's own contact store, open or not; userList: the path of "UserList.ini".
    CSelContactsModel(CContactList &store, QString userList);

    static bool IsInternalUser(int value) { return value >= -65535 && value <= -1; }

    // Loads the groups and the contacts of the open store and shows "All Contacts"; false
    // (with nothing loaded) when the groups cannot be read.
    bool Load();
    // After the store was re-opened: groups and contacts afresh; a recipient whose contact is
    // gone is dropped, the others show the contact's texts as they are now.
    bool Reload();

    const CContactGroupList &Groups() const { return m_groups; }
    int Filter() const { return m_filter; }
    void ShowContacts(int group);

    const std::vector<Row> &Contacts() const { return m_contacts; }
    const std::vector<Row> &Recipients() const { return m_recipients; }
    void SelectContacts(const QList<int> &rows) { select(m_contacts, rows); }
    void SelectRecipients(const QList<int> &rows) { select(m_recipients, rows); }

    // The selected rows move from one list to the other, in row order.
    void Add();
    void AddAll();
    void Remove();
    void RemoveAll();

    struct Buttons
    {
        bool add, addAll, remove, removeAll;
    };
    Buttons ButtonsState() const;

    // "name <number>;" per recipient in list order; the first entry of a number wins.
    QString BuildRecipients() const;

private:
    static void select(std::vector<Row> &rows, const QList<int> &selected);
    bool isRecipient(int value) const;
    // The picked texts of a contact row as the contact is now; false when it is gone.
    bool contactTexts(int id, QString &name, QString &fax) const;
    void moveSelected(std::vector<Row> &from, std::vector<Row> &to, bool toContacts);

    CContactList &m_store;
    QString m_userList;
    CContactGroupList m_groups;
    int m_filter = kAllContacts;
    std::vector<Row> m_contacts;
    std::vector<Row> m_recipients;
};
