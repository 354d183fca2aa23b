#pragma once

#include "contacts/AddressBook.h"

class QWidget;

// The address book's sub-dialogs as the user sees them: the details, groups and import
// dialogs, modal over the address book.
class CAddressBookUi : public IAddressBookUi
{
public:
    explicit CAddressBookUi(QWidget *parent);

    bool EditContact(CContactItem &item, const CContactGroupList &groups) override;
    void EditGroups(CContactList &store, CContactGroupList &groups) override;
    bool ChooseColumns(CXLSSheet &sheet,
                       const CContactGroupList &groups,
                       int &groupId,
                       QString &groupName) override;

private:
    QWidget *m_parent;
};
