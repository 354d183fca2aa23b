#pragma once

#include "contacts/AddressBook.h"
#include "contacts/ContactItem.h"
#include "contacts/ContactList.h"

#include "tests/support/TempFolder.h"

#include <QString>

#include <deque>
#include <functional>
#include <vector>

// A program folder of its own for the address-book library: the built template and string
// tables linked in, "FaxFiles/<account>/Contacts.dat" created on first use.
class BookFolder
{
public:
    BookFolder();
    ~BookFolder();

    QString path() const { return m_folder.path(); }
    QString file(const QString &name) const { return m_folder.file(name); }
    bool write(const QString &name, const QByteArray &bytes) const
    {
        return m_folder.write(name, bytes);
    }
    QByteArray read(const QString &name) const { return m_folder.read(name); }
    QString database(const QString &account = QStringLiteral("alice")) const;

private:
    TempFolder m_folder;
};

// The sub-dialogs of the address book as a script: each EditContact takes the next step (none
// left: Cancel) and records what the dialog was given.
class FakeBookUi : public IAddressBookUi
{
public:
    using Edit = std::function<bool(CContactItem &item)>;
    // Saves the contact as it is, or after `change`.
    static Edit Save(std::function<void(CContactItem &)> change = {});
    static Edit Cancel();

    bool EditContact(CContactItem &item, const CContactGroupList &groups) override;
    void EditGroups(CContactList &store, CContactGroupList &groups) override;
    bool ChooseColumns(CXLSSheet &sheet,
                       const CContactGroupList &groups,
                       int &groupId,
                       QString &groupName) override;

    std::deque<Edit> edits;
    std::vector<CContactItem> shown;
    std::function<void(CContactList &, CContactGroupList &)> groups;
    std::function<bool(CXLSSheet &, int &groupId, QString &groupName)> columns;
};

// Runs `sql` on a database file through a connection of its own.
void RawSql(const QString &path, const char *sql);
