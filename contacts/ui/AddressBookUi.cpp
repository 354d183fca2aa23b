/*
 * Runs each sub-dialog modally over m_parent. The contact, or the group id and name, are written
 * back only after the user accepts, so cancelling leaves the caller's values as they were;
 * EditGroups() hands over the store and the groups and reports no result.
 */
#include "AddressBookUi.h"

#include "ContactDetailsDlg.h"
#include "GroupsDlg.h"
#include "ImportContactsDlg.h"

#include "platform/ui/MessageBox.h"

CAddressBookUi::CAddressBookUi(QWidget *parent)
    : m_parent(parent)
{}

bool CAddressBookUi::EditContact(CContactItem &item, const CContactGroupList &groups)
{
    CContactDetailsDlg dlg(m_parent, &groups);
    dlg.Load(item);
    if (dlg.DoModal() != IDOK)
        return false;
    dlg.Save(item);
    return true;
}

void CAddressBookUi::EditGroups(CContactList &store, CContactGroupList &groups)
{
    CGroupsDlg dlg(m_parent, store, groups);
    dlg.exec();
}

bool CAddressBookUi::ChooseColumns(CXLSSheet &sheet,
                                   const CContactGroupList &groups,
                                   int &groupId,
                                   QString &groupName)
{
    CImportContactsDlg dlg(m_parent, sheet, groups);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    groupId = dlg.GroupId();
    groupName = dlg.GroupName();
    return true;
}
