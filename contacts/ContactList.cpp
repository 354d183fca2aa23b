#include "ContactList.h"

#include "ContactsModule.h"
#include "XLSSheet.h"

#include "common/ADOCommand.h"
#include "common/ADODatabase.h"
#include "common/ADOParameter.h"
#include "common/ADORecordset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The statements of the "ODBC" way; they do what the file's stored queries of the same names
// do. Values are always bound, never pasted into the text, so apostrophes ("O'Brien") and
// imported text cannot break a statement.
const char16_t kGetContactList[]
    = u"SELECT Contacts.*, Groups.sName FROM Contacts LEFT JOIN Groups ON Groups.ID = "
      u"Contacts.nGroupID ORDER BY Contacts.ID";
const char16_t kAddContact[]
    = u"INSERT INTO Contacts (sFirstName, sLastName, sFormatName, sFaxNumH, sFaxNumW, sFaxNumO, "
      u"sPhoneNumH, sPhoneNumW, sMobileNum, sEmail, sCompany, sTitle, sDepartment, sAddress, "
      u"sPostCode, sRemark, nGroupID) VALUES (@FirstName, @LastName, @FormatName, @FaxNumH, "
      u"@FaxNumW, @FaxNumO, @PhoneNumH, @PhoneNumW, @MobileNum, @Email, @Company, @Title, "
      u"@Department, @Address, @PostCode, @Remark, @GroupID)";
// The row this connection inserted last: another program adding a contact to the same file
// at the same moment cannot make it the wrong one.
const char16_t kGetLastID[] = u"SELECT last_insert_rowid() AS ID";
const char16_t kUpdateContact[]
    = u"UPDATE Contacts SET sFirstName = @FirstName, sLastName = @LastName, sFormatName = "
      u"@FormatName, sFaxNumH = @FaxNumH, sFaxNumW = @FaxNumW, sFaxNumO = @FaxNumO, sPhoneNumH = "
      u"@PhoneNumH, sPhoneNumW = @PhoneNumW, sMobileNum = @MobileNum, sEmail = @Email, sCompany "
      u"= @Company, sTitle = @Title, sDepartment = @Department, sAddress = @Address, sPostCode = "
      u"@PostCode, sRemark = @Remark, nGroupID = @GroupID WHERE ID = @ID";
const char16_t kDeleteContact[] = u"DELETE FROM Contacts WHERE ID = @ID";
const char16_t kMoveToGroup[] = u"UPDATE Contacts SET nGroupID = @nGroupID WHERE ID = @ID";
const char16_t kGetGroupList[] = u"SELECT ID, sName FROM Groups ORDER BY ID";
const char16_t kAddGroup[] = u"INSERT INTO Groups (sName) VALUES (@sName)";
const char16_t kUpdateGroup[] = u"UPDATE Groups SET sName = @sName WHERE ID = @ID";
const char16_t kDeleteGroup[] = u"DELETE FROM Groups WHERE ID = @ID";

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QString field(CADORecordset &rows, const char *name)
{
    QString value;
    rows.GetFieldValue(QString::fromLatin1(name), value);
    return value;
}

int intField(CADORecordset &rows, const char *name)
{
    long value = 0;
    rows.GetFieldValue(QString::fromLatin1(name), value);
    return static_cast<int>(value);
}

} // namespace

CContactList::CContactList() = default;

CContactList::~CContactList()
{
    DeInit();
}

bool CContactList::isOpen() const
{
    return pADODatabase && pADODatabase->IsOpen();
}

void CContactList::clearItems()
{
    m_items.clear();
}

int CContactList::Init(QString path)
{
    if (!pADODatabase)
        pADODatabase = std::make_unique<CADODatabase>();
    else if (pADODatabase->IsOpen())
        return 1;
    if (!path.isEmpty())
        sDBPath = path;
    if (sDBPath.isEmpty())
        return 0;
    if (QFileInfo::exists(sDBPath))
        return Connect(sDBPath);

    // A new database: the template from beside the library, with the first group.
    const QFileInfo target(sDBPath);
    if (!QDir().mkpath(target.absolutePath()))
        return 0;
    if (!QFile::copy(ModuleFolder() + QStringLiteral("Templates/Contacts.dat"), sDBPath))
        return 0;
    // The template may be installed read-only; the copy is the user's own file.
    QFile::setPermissions(sDBPath,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
    const int result = Connect(sDBPath);
    if (result)
        AddGroup(LoadContactString(50066));
    return result;
}

int CContactList::Connect(QString path)
{
    if (!pADODatabase)
        pADODatabase = std::make_unique<CADODatabase>();
    if (pADODatabase->IsOpen())
        return 1;
    bool open = false;
    if (!bUseODBC) {
        if (pADODatabase->Open(
                QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=\"%1\";").arg(path))) {
            sDBType = QStringLiteral("JET");
            open = true;
        } else if (pADODatabase->Open(
                       QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0; Data Source=\"%1\";")
                           .arg(path))) {
            sDBType = QStringLiteral("ACE");
            open = true;
        }
    }
    if (!open && pADODatabase->Open(QStringLiteral("Data Source=\"%1\";").arg(path))) {
        sDBType = QStringLiteral("ODBC");
        open = true;
    }
    if (!open)
        return 0;
    // The relation between contacts and groups is enforced only with foreign keys on, which
    // SQLite leaves off for every new connection: without it a group with contacts could be
    // deleted and its contacts would point at nothing.
    CADOCommand pragma(pADODatabase.get(), QStringLiteral("PRAGMA foreign_keys = ON"), adCmdText);
    if (!pragma.Execute()) {
        pADODatabase->Close();
        return 0;
    }
    return 1;
}

int CContactList::DeInit()
{
    if (pADODatabase) {
        if (pADODatabase->IsOpen())
            pADODatabase->Close();
        pADODatabase.reset();
    }
    clearItems();
    return 1;
}

bool CContactList::run(const QString &name, const QString &sql, const std::vector<Param> &params)
{
    if (!isOpen())
        return false;
    const bool storedQuery = sDBType != u"ODBC";
    CADOCommand command(pADODatabase.get(),
                        storedQuery ? name : sql,
                        storedQuery ? adCmdStoredProc : adCmdText);
    std::vector<std::unique_ptr<CADOParameter>> bound;
    for (const Param &p : params) {
        auto parameter = std::make_unique<CADOParameter>(p.isText ? adBSTR : adUnsignedInt,
                                                         1,
                                                         adParamInput,
                                                         QStringLiteral("[%1]").arg(s(p.name)));
        if (!(p.isText ? parameter->SetValue(p.text) : parameter->SetValue(p.number))
            || !command.AddParameter(parameter.get()))
            return false;
        bound.push_back(std::move(parameter));
    }
    return command.Execute();
}

std::vector<CContactList::Param> CContactList::contactParams(const CContactItem &item)
{
    return {
        {u"@FirstName", item.sFirstName, 0, true},
        {u"@LastName", item.sLastName, 0, true},
        {u"@FormatName", item.sFormatName, 0, true},
        {u"@FaxNumH", item.sFaxNumH, 0, true},
        {u"@FaxNumW", item.sFaxNumW, 0, true},
        {u"@FaxNumO", item.sFaxNumO, 0, true},
        {u"@PhoneNumH", item.sPhoneNumH, 0, true},
        {u"@PhoneNumW", item.sPhoneNumW, 0, true},
        {u"@MobileNum", item.sMobileNum, 0, true},
        {u"@Email", item.sEmail, 0, true},
        {u"@Company", item.sCompany, 0, true},
        {u"@Title", item.sTitle, 0, true},
        {u"@Department", item.sDepartment, 0, true},
        {u"@Address", item.sAddress, 0, true},
        {u"@PostCode", item.sPostCode, 0, true},
        {u"@Remark", item.sRemark, 0, true},
        {u"@GroupID", QString(), item.nGroupID, false},
    };
}

int CContactList::lastId(const QString &name)
{
    if (!isOpen())
        return -1;
    const bool storedQuery = sDBType != u"ODBC";
    CADOCommand command(pADODatabase.get(),
                        storedQuery ? name : s(kGetLastID),
                        storedQuery ? adCmdStoredProc : adCmdText);
    CADORecordset rows(pADODatabase.get());
    if (!rows.Execute(&command) || rows.IsEof())
        return -1;
    long id = -1;
    if (!rows.GetFieldValue(QStringLiteral("ID"), id))
        return -1;
    return static_cast<int>(id);
}

int CContactList::GetLastID()
{
    return lastId(QStringLiteral("GetLastID"));
}

int CContactList::GetList()
{
    clearItems();
    return GetContactList();
}

int CContactList::GetContactList()
{
    if (!isOpen())
        return 0;
    const bool storedQuery = sDBType != u"ODBC";
    CADOCommand command(pADODatabase.get(),
                        storedQuery ? QStringLiteral("GetContactList") : s(kGetContactList),
                        storedQuery ? adCmdStoredProc : adCmdText);
    CADORecordset rows(pADODatabase.get());
    if (!rows.Execute(&command))
        return 0;
    int loaded = 0;
    for (; !rows.IsEof(); rows.MoveNext()) {
        auto item = std::make_unique<CContactItem>();
        item->nID = intField(rows, "ID");
        item->sFirstName = field(rows, "sFirstName");
        item->sLastName = field(rows, "sLastName");
        item->sFormatName = field(rows, "sFormatName");
        item->sFaxNumH = field(rows, "sFaxNumH");
        item->sFaxNumW = field(rows, "sFaxNumW");
        item->sFaxNumO = field(rows, "sFaxNumO");
        item->sPhoneNumH = field(rows, "sPhoneNumH");
        item->sPhoneNumW = field(rows, "sPhoneNumW");
        item->sMobileNum = field(rows, "sMobileNum");
        item->sEmail = field(rows, "sEmail");
        item->sCompany = field(rows, "sCompany");
        item->sTitle = field(rows, "sTitle");
        item->sDepartment = field(rows, "sDepartment");
        item->sAddress = field(rows, "sAddress");
        item->sPostCode = field(rows, "sPostCode");
        item->sRemark = field(rows, "sRemark");
        item->sGroupName = field(rows, "sName");
        item->nGroupID = intField(rows, "nGroupID");
        m_items.push_back(std::move(item));
        ++loaded;
    }
    return loaded > 0 ? 1 : 0;
}

int CContactList::GetList(QStringList &out)
{
    if (!GetList())
        return 0;
    for (const auto &item : m_items) {
        QString name, fax;
        FormatContactString(item.get(), name, fax);
        out.append(QStringLiteral("%1 <%2>").arg(name, fax));
    }
    return 1;
}

int CContactList::GetGroupList(CContactGroupList *groups)
{
    if (!groups)
        return 0;
    groups->clear();
    if (!isOpen())
        return 0;
    const bool storedQuery = sDBType != u"ODBC";
    CADOCommand command(pADODatabase.get(),
                        storedQuery ? QStringLiteral("GetGroupList") : s(kGetGroupList),
                        storedQuery ? adCmdStoredProc : adCmdText);
    CADORecordset rows(pADODatabase.get());
    if (!rows.Execute(&command))
        return 0;
    for (; !rows.IsEof(); rows.MoveNext()) {
        auto group = std::make_unique<CContactGroup>();
        group->nID = intField(rows, "ID");
        group->sName = field(rows, "sName");
        groups->push_back(std::move(group));
    }
    return 1;
}

CContactItem *CContactList::GetContactItem(int id)
{
    if (id < 0)
        return nullptr;
    for (const auto &item : m_items) {
        if (item->nID == id)
            return item.get();
    }
    return nullptr;
}

int CContactList::AddContact(CContactItem *item)
{
    if (!item || !run(QStringLiteral("AddContact"), s(kAddContact), contactParams(*item)))
        return 0;
    item->nID = GetLastID();
    m_items.emplace_back(item);
    return 1;
}

int CContactList::UpdateContact(CContactItem *item)
{
    if (!item)
        return 0;
    std::vector<Param> params = contactParams(*item);
    params.push_back({u"@ID", QString(), item->nID, false});
    return run(QStringLiteral("UpdateContact"), s(kUpdateContact), params) ? 1 : 0;
}

int CContactList::DeleteContact(int id)
{
    if (!run(QStringLiteral("DeleteContact"), s(kDeleteContact), {{u"@ID", QString(), id, false}}))
        return 0;
    RemoveFromList(id);
    return 1;
}

int CContactList::MoveToGroup(int id, int groupId)
{
    if (!run(QStringLiteral("MoveToGroup"),
             s(kMoveToGroup),
             {{u"@nGroupID", QString(), groupId, false}, {u"@ID", QString(), id, false}}))
        return 0;
    if (CContactItem *item = GetContactItem(id))
        item->nGroupID = groupId;
    return 1;
}

int CContactList::AddGroup(QString name)
{
    if (!run(QStringLiteral("AddGroup"), s(kAddGroup), {{u"@sName", name, 0, true}}))
        return -1;
    return lastId(QStringLiteral("GetLastGroupID"));
}

int CContactList::UpdateGroup(CContactGroup *group)
{
    if (!group)
        return 0;
    return run(QStringLiteral("UpdateGroup"),
               s(kUpdateGroup),
               {{u"@sName", group->sName, 0, true}, {u"@ID", QString(), group->nID, false}})
               ? 1
               : 0;
}

int CContactList::DeleteGroup(CContactGroup *group)
{
    if (!group)
        return 0;
    return run(QStringLiteral("DeleteGroup"),
               s(kDeleteGroup),
               {{u"@ID", QString(), group->nID, false}})
               ? 1
               : 0;
}

int CContactList::RemoveFromList(int id)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if ((*it)->nID == id) {
            m_items.erase(it);
            return 1;
        }
    }
    return 0;
}

QString CContactList::GetStringFromListByIndex(const QStringList *list, int index)
{
    if (!list || index < 0 || index >= list->size())
        return QString();
    return list->at(index);
}

int CContactList::ImportXLS(CXLSSheet *sheet, int groupId, QString groupName)
{
    if (!sheet)
        return 0;
    int added = 0;
    for (const QStringList &row : sheet->lstRows) {
        auto get = [&](XLSField f) {
            QString value = GetStringFromListByIndex(&row, sheet->m_nColumn[f]);
            // Our own export writes an empty field as a single blank; taken as it stands it
            // would become a display name " " or a fax number " " that wins over a real one.
            if (value.trimmed().isEmpty())
                value.clear();
            return value;
        };
        auto item = std::make_unique<CContactItem>();
        item->sFirstName = get(XLS_FIRSTNAME);
        item->sLastName = get(XLS_LASTNAME);
        item->sFormatName = get(XLS_FORMATNAME);
        item->sFaxNumH = get(XLS_FAXNUMH);
        item->sFaxNumW = get(XLS_FAXNUMW);
        item->sPhoneNumH = get(XLS_PHONENUMH);
        item->sPhoneNumW = get(XLS_PHONENUMW);
        item->sMobileNum = get(XLS_MOBILENUM);
        item->sEmail = get(XLS_EMAIL);
        item->sCompany = get(XLS_COMPANY);
        item->sTitle = get(XLS_TITLE);
        item->sDepartment = get(XLS_DEPARTMENT);
        item->sFaxNumO = get(XLS_FAXNUMO);
        item->sAddress = get(XLS_ADDRESS);
        item->sPostCode = get(XLS_POSTCODE);
        item->sRemark = get(XLS_REMARK);
        item->nGroupID = groupId;
        item->sGroupName = groupName;
        if (AddContact(item.get())) {
            item.release();
            ++added;
        }
    }
    return added;
}

void CContactList::FormatContactString(const CContactItem *item, QString &name, QString &fax)
{
    name.clear();
    fax.clear();
    if (!item)
        return;
    if (!item->sFormatName.isEmpty()) {
        name = item->sFormatName;
    } else {
        name = item->sFirstName;
        if (!item->sLastName.isEmpty())
            name += u' ' + item->sLastName;
    }
    if (!item->sFaxNumW.isEmpty())
        fax = item->sFaxNumW;
    else if (!item->sFaxNumH.isEmpty())
        fax = item->sFaxNumH;
    else
        fax = item->sFaxNumO;
}
