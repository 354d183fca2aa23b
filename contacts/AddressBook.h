#pragma once

#include "ContactsExport.h"

#include "ContactGroup.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CContactItem;
class CContactList;
class CXLSSheet;

// The sub-dialogs that the address book runs; the dialog gives its own, tests a script.
class IAddressBookUi
{
public:
    virtual ~IAddressBookUi() = default;
    // The details dialog on `item`: its sixteen texts and nGroupID go in; on Save the texts,
    // nGroupID and sGroupName come back and the result is true.
    virtual bool EditContact(CContactItem &item, const CContactGroupList &groups) = 0;
    // The groups dialog on the store and the group list.
    virtual void EditGroups(CContactList &store, CContactGroupList &groups) = 0;
    // The import dialog on a read sheet: true with the sheet's column indexes and the target
    // group chosen.
    virtual bool ChooseColumns(CXLSSheet &sheet,
                               const CContactGroupList &groups,
                               int &groupId,
                               QString &groupName)
        = 0;
};

// The address book's dialog without its window: the group filter, the rows of the contact list
// with their selection, and the commands. Writes that fail leave the rows as they were. Files
// are chosen through the file and folder pickers, messages go through the message box.
class CONTACTS_EXPORT CAddressBook
{
public:
    struct Row
    {
        int id = 0;
        // Group, name, company, fax number, e-mail.
        QStringList texts;
        bool selected = false;
    };
    static constexpr int kAllContacts = -1;
    // The number the close notice carries (posted to the notify window).
    static constexpr unsigned kClosedNotice = 0x400 + 901;

    CAddressBook(CContactList &store, IAddressBookUi &ui);
    ~CAddressBook();
    CAddressBook(const CAddressBook &) = delete;
    CAddressBook &operator=(const CAddressBook &) = delete;

    // Opens the account's "Contacts.dat" under the module folder and shows every group; false
    // (an empty book) for an empty account name or unreadable groups.
    bool Open(const QString &userName);
    // Opens the first contact with `number` among its fax and phone numbers, or creates one
    // (a number starting "13" or "15" is a mobile number, else a business fax) with `address`.
    // false when the user cancelled: the dialog is to close.
    bool OpenNumber(const QString &number, const QString &address);
    // Frees the groups and closes the store.
    void Close();

    const CContactGroupList &Groups() const { return m_groups; }
    QString GetGroupName(int id) const;
    int Filter() const { return m_filter; }
    void SetFilter(int group);
    int MoveTarget() const { return m_moveTo; }
    void SetMoveTarget(int group) { m_moveTo = group; }

    const std::vector<Row> &Rows() const { return m_rows; }
    void SetSelection(const QList<int> &rows);
    QList<int> Selection() const;
    // Modify, Delete, Move to and the move target are enabled while this holds.
    bool HasSelection() const { return !Selection().isEmpty(); }

    void ShowContacts();
    void New();
    void Modify();
    void Delete();
    void MoveToGroup();
    void EditGroups();
    void ImportVcard();
    void ExportVcard();
    void ImportSheet();
    void ExportCsv();

private:
    void showGroups();
    QStringList rowTexts(const CContactItem &item) const;
    void addListItem(const CContactItem &item, bool deselect, bool select);
    void updateListItem(size_t row, const CContactItem &item);
    // Stores a new contact and appends its row; false (the item freed) when the store refuses.
    bool addContact(std::unique_ptr<CContactItem> item, bool deselect, bool select);
    // Runs the details dialog on a copy and writes it; the held contact changes only when the
    // write succeeded.
    int modify(CContactItem &item, size_t row);
    // Stores the cards in the group, all or none, and appends their rows selected (the other
    // rows deselected first with `deselect`); false when none was stored.
    bool addCards(const std::vector<CContactItem> &cards,
                  int group,
                  const QString &groupName,
                  bool deselect);
    // The group that new contacts of an import join: the filter's, or the move target's when
    // the filter shows every contact.
    int importGroup() const;

    CContactList &m_store;
    IAddressBookUi &m_ui;
    CContactGroupList m_groups;
    int m_filter = kAllContacts;
    int m_moveTo = -1;
    std::vector<Row> m_rows;
};
