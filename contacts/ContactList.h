#pragma once

#include "ContactsExport.h"

#include "ContactGroup.h"
#include "ContactItem.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CADODatabase;
class CDatabase;
class CXLSSheet;

// The address book's store: one account's contacts and groups in its "Contacts.dat" (an SQLite
// file created from the template "Templates/Contacts.dat" of the install folder), with every
// contact held in memory. The list owns the items it holds. Results are 1 for success and 0
// for failure unless said otherwise.
class CONTACTS_EXPORT CContactList
{
public:
    CContactList();
    virtual ~CContactList();
    CContactList(const CContactList &) = delete;
    CContactList &operator=(const CContactList &) = delete;

    // Opens the database at `path` (an empty path reuses sDBPath). A missing file is created
    // from the template with one group named "Business"; a file that exists but cannot be
    // opened is left as it is and gives 0. On an open list: nothing, 1.
    int Init(QString path);
    // Closes the connection and deletes every held item; Init may be called again. Returns 1.
    int DeInit();
    // Reloads every contact; 0 when there is none or the query fails.
    int GetList();
    // Reloads (0 when that gives 0), then appends "name <fax>" per contact in list order.
    int GetList(QStringList &out);
    // Replaces the content of `groups` by the groups of the file.
    int GetGroupList(CContactGroupList *groups);
    // The held contact with that id; null for a negative id or none.
    CContactItem *GetContactItem(int id);
    // Inserts the item, sets its nID and appends it to the list, which then owns it (on
    // failure it stays the caller's).
    int AddContact(CContactItem *item);
    int UpdateContact(CContactItem *item);
    // Deletes the row, then the held item with that id (if any).
    int DeleteContact(int id);
    int MoveToGroup(int id, int groupId);
    // The new group's id, or -1.
    int AddGroup(QString name);
    int UpdateGroup(CContactGroup *group);
    // 0 while a contact still belongs to the group.
    int DeleteGroup(CContactGroup *group);
    // Removes and deletes the held item with that id (memory only); 1 when one was found.
    int RemoveFromList(int id);
    // Adds one contact per data row of the sheet, by the sheet's column indexes, into the
    // group; returns the number added. Fields holding only blanks are taken as empty.
    int ImportXLS(CXLSSheet *sheet, int groupId, QString groupName);
    // Adds one contact per readable card of a vCard file into the group, all of them or none
    // (AddContacts); returns the number added, or -1 when the file cannot be read or holds no
    // readable card.
    int ImportVCard(QString path, int groupId, QString groupName);
    // Adds copies of the items into the group in one transaction: every one is stored, or none
    // (a refused write or a process killed half-way leaves the file as it was). Returns the
    // number added, 0 when none was.
    int AddContacts(const std::vector<CContactItem> &items, int groupId, QString groupName);

    // The display name and the preferred fax number of a contact.
    static void FormatContactString(const CContactItem *item, QString &name, QString &fax);

    // The held contacts, in list order.
    qsizetype GetCount() const { return static_cast<qsizetype>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    CContactItem *GetAt(qsizetype index) const { return m_items[static_cast<size_t>(index)].get(); }

    // "JET", "ACE" or "ODBC" once connected. The ADO-shaped way runs the file's stored
    // queries; the ODBC way (through the SQLite ODBC driver) runs this library's statements.
    QString sDBType;
    std::unique_ptr<CADODatabase> pADODatabase;
    std::unique_ptr<CDatabase> pODBCDatabase;
    // Nonzero: Connect skips the ADO-shaped way.
    int bUseODBC = 0;
    QString sDBPath;

protected:
    int Connect(QString path);
    int GetContactList();
    int GetLastID();
    static QString GetStringFromListByIndex(const QStringList *list, int index);

private:
    struct Param
    {
        const char16_t *name;
        QString text;
        int number;
        bool isText;
    };
    bool adoOpen() const;
    // "BEGIN IMMEDIATE", "COMMIT" or "ROLLBACK" on the open connection.
    bool transaction(const char16_t *sql);
    bool odbcOpen() const;
    void clearItems();
    // Runs an operation: the stored query `name` with named parameters on the ADO-shaped way,
    // `sql` with its '?' markers bound in the parameters' order on the ODBC way.
    bool run(const QString &name, const QString &sql, const std::vector<Param> &params);
    // The identifier of the row this connection inserted last.
    int lastId(const QString &name);
    static std::vector<Param> contactParams(const CContactItem &item);

    std::vector<std::unique_ptr<CContactItem>> m_items;
};
