#pragma once

#include "contacts/ContactsExport.h"
#include "contacts/GroupsEditor.h"

#include <QDialog>
#include <QString>

#include <functional>

class CContactList;
class QListWidget;

// The groups of the address book (template 5014): new, rename and delete.
class CONTACTS_EXPORT CGroupsDlg : public QDialog
{
public:
    CGroupsDlg(QWidget *parent, CContactList &store, CContactGroupList &groups);

    // How a name is asked; the group-name dialog unless a test sets another.
    std::function<bool(QString &name)> askName;

    void OnButtonNew();
    void OnButtonRename();
    void OnButtonDelete();

private:
    void fill(int select);

    CGroupsEditor m_editor;
    QListWidget *m_list;
};
