/*
 * Gives address-book tests a temporary program folder and stands in for the sub-dialogs with
 * scripted callbacks. While a BookFolder lives, the module folder points into its TempFolder, and
 * database() builds the per-account path under it. FakeBookUi answers EditContact from the front
 * of a queue and its other dialogs from optional callbacks, while RawSql reaches a file behind the
 * library's back.
 */
#include "BookFixture.h"

#include "contacts/ContactsModule.h"
#include "platform/text/CodePage.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

BookFolder::BookFolder()
{
    // The address books in a folder of the case's own; the template and the string table are
    // the library's, in the build's install folder.
    SetUserLanguage(1033);
    SetModuleFolder(m_folder.path());
}

BookFolder::~BookFolder()
{
    // Runs before m_folder is destroyed, so the setting never outlives the folder it names.
    SetModuleFolder(QString());
}

QString BookFolder::database(const QString &account) const
{
    return m_folder.file(QStringLiteral("FaxFiles/") + account + QStringLiteral("/Contacts.dat"));
}

FakeBookUi::Edit FakeBookUi::Save(std::function<void(CContactItem &)> change)
{
    return [change](CContactItem &item) {
        if (change)
            change(item);
        return true;
    };
}

FakeBookUi::Edit FakeBookUi::Cancel()
{
    return [](CContactItem &) { return false; };
}

bool FakeBookUi::EditContact(CContactItem &item, const CContactGroupList &list)
{
    // Recorded before the group is defaulted below, so `shown` holds what the caller passed in.
    shown.push_back(item);
    if (edits.empty())
        return false;
    Edit edit = edits.front();
    edits.pop_front();
    // The details dialog puts a contact without a known group into the first group.
    bool known = false;
    for (const auto &group : list)
        known = known || group->nID == item.nGroupID;
    if (!known && !list.empty())
        item.nGroupID = list.front()->nID;
    for (const auto &group : list) {
        if (group->nID == item.nGroupID)
            item.sGroupName = group->sName;
    }
    // The group name is already filled in, so a change of nGroupID made here does not refresh
    // sGroupName.
    return edit(item);
}

void FakeBookUi::EditGroups(CContactList &store, CContactGroupList &list)
{
    if (groups)
        groups(store, list);
}

bool FakeBookUi::ChooseColumns(CXLSSheet &sheet,
                               const CContactGroupList &,
                               int &groupId,
                               QString &groupName)
{
    return columns && columns(sheet, groupId, groupName);
}

void RawSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}
