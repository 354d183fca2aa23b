/*
 * Keeps the contacts of one database file in memory and writes changes through to it, over ADO or,
 * failing that, ODBC. Init opens the file, or creates it from a template, and Connect settles
 * which way is used; GetList then fills m_items, which owns the contacts. Writes pass through run,
 * which takes a stored query's name for ADO and the matching statement for ODBC, with one
 * parameter list for both. Adding, deleting and moving change the held list after the database
 * accepted the write, while UpdateContact leaves the held contact to its caller. DeInit closes
 * both ways and frees the contacts.
 */
#include "ContactList.h"

#include "ContactsModule.h"
#include "VCardReader.h"
#include "XLSSheet.h"

#include "common/ADOCommand.h"
#include "common/ADODatabase.h"
#include "common/ADOParameter.h"
#include "common/ADORecordset.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/kernel/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The statements of the ODBC way; they do what the file's stored queries of the same names do.
// Values are always bound, never pasted into the text, so apostrophes ("O'Brien") and imported
// text cannot break a statement.
const char16_t kGetContactList[]
    = u"SELECT Contacts.*, Groups.sName FROM Contacts LEFT JOIN Groups ON Groups.ID = "
      u"Contacts.nGroupID ORDER BY Contacts.ID";
// The 17 markers are filled by position from contactParams, so the columns here must stand in the
// same order as its entries. A column moved in one place alone would store values under the wrong
// names without an error.
const char16_t kAddContact[]
    = u"INSERT INTO Contacts (sFirstName, sLastName, sFormatName, sFaxNumH, sFaxNumW, sFaxNumO, "
      u"sPhoneNumH, sPhoneNumW, sMobileNum, sEmail, sCompany, sTitle, sDepartment, sAddress, "
      u"sPostCode, sRemark, nGroupID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The row this connection inserted last: another program adding a contact to the same file
// at the same moment cannot make it the wrong one.
const char16_t kGetLastID[] = u"SELECT last_insert_rowid() AS ID";
// The same 17 values in the same order as kAddContact, then the identifier for the WHERE clause,
// which UpdateContact appends last.
const char16_t kUpdateContact[]
    = u"UPDATE Contacts SET sFirstName = ?, sLastName = ?, sFormatName = ?, sFaxNumH = ?, "
      u"sFaxNumW = ?, sFaxNumO = ?, sPhoneNumH = ?, sPhoneNumW = ?, sMobileNum = ?, sEmail = ?, "
      u"sCompany = ?, sTitle = ?, sDepartment = ?, sAddress = ?, sPostCode = ?, sRemark = ?, "
      u"nGroupID = ? WHERE ID = ?";
const char16_t kDeleteContact[] = u"DELETE FROM Contacts WHERE ID = ?";
// The group comes first and the contact second; MoveToGroup passes its parameters in that order.
const char16_t kMoveToGroup[] = u"UPDATE Contacts SET nGroupID = ? WHERE ID = ?";
const char16_t kGetGroupList[] = u"SELECT ID, sName FROM Groups ORDER BY ID";
const char16_t kAddGroup[] = u"INSERT INTO Groups (sName) VALUES (?)";
const char16_t kUpdateGroup[] = u"UPDATE Groups SET sName = ? WHERE ID = ?";
const char16_t kDeleteGroup[] = u"DELETE FROM Groups WHERE ID = ?";
// SQLite leaves foreign keys off on every new connection; without them a group that still has
// contacts could be deleted and its contacts would point at nothing.
const char16_t kForeignKeysOn[] = u"PRAGMA foreign_keys = ON";

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A row of either way, read by column name.
class Row
{
public:
    // Keeps a pointer to the recordset and reads whatever row it stands on, so a Row is to be used
    // before the next MoveNext and must not outlive the recordset.
    explicit Row(CADORecordset *ado)
        : m_ado(ado)
    {}
    explicit Row(CRecordset *odbc)
        : m_odbc(odbc)
    {}
    QString text(const char *name) const
    {
        QString value;
        if (m_ado)
            m_ado->GetFieldValue(QString::fromLatin1(name), value);
        else
            m_odbc->GetFieldValue(QString::fromLatin1(name), value);
        return value;
    }
    // The two recordsets hand out numbers differently: ADO fills a long, ODBC a variant that is
    // then converted.
    int number(const char *name) const
    {
        if (m_ado) {
            long value = 0;
            m_ado->GetFieldValue(QString::fromLatin1(name), value);
            return static_cast<int>(value);
        }
        CDBVariant value;
        m_odbc->GetFieldValue(QString::fromLatin1(name), value);
        return value.GetInt();
    }

private:
    // One of the two is set, depending on the constructor; the readers test m_ado first and
    // otherwise take m_odbc for granted.
    CADORecordset *m_ado = nullptr;
    CRecordset *m_odbc = nullptr;
};

} // namespace

CContactList::CContactList() = default;

CContactList::~CContactList()
{
    DeInit();
}

// The pointer is null before Init and after DeInit, so it is tested before the database is asked.
bool CContactList::adoOpen() const
{
    return pADODatabase && pADODatabase->IsOpen();
}

bool CContactList::odbcOpen() const
{
    return pODBCDatabase && pODBCDatabase->IsOpen();
}

void CContactList::clearItems()
{
    m_items.clear();
}

// Opens the store and returns 1 on success. If a database is already open it returns 1 at once
// without looking at `path`, so changing to another file needs DeInit first.
int CContactList::Init(QString path)
{
    if (!pADODatabase)
        pADODatabase = std::make_unique<CADODatabase>();
    else if (pADODatabase->IsOpen())
        return 1;
    if (!pODBCDatabase)
        pODBCDatabase = std::make_unique<CDatabase>();
    else if (pODBCDatabase->IsOpen())
        return 1;
    // An empty path keeps the one remembered from before, which lets a closed store be opened
    // again without naming its file.
    if (!path.isEmpty())
        sDBPath = path;
    if (sDBPath.isEmpty())
        return 0;
    if (QFileInfo::exists(sDBPath))
        return Connect(sDBPath);

    // A new database: the template from beside the library, with the first group.
    const QFileInfo target(sDBPath);
    // The folder has to exist before the template can be copied into it.
    if (!MakeOwnerOnlyFolder(target.absolutePath()))
        return 0;
    // The copy is the user's own file, whatever mode the template was installed with; the
    // database's journals take their mode from it.
    if (!CopyToOwnerOnlyFile(ModuleInstallFolder() + QStringLiteral("Templates/Contacts.dat"),
                             sDBPath))
        return 0;
    const int result = Connect(sDBPath);
    // A new file alone gets this group; an existing one returned above. If adding it fails, the
    // store still counts as open, since the result is that of Connect.
    if (result)
        AddGroup(LoadContactString(50066));
    return result;
}

// Tries the ADO providers in turn and then ODBC, and returns 1 with sDBType set to the way that
// worked. A connection that is already open is kept as it is.
int CContactList::Connect(QString path)
{
    if (!pADODatabase)
        pADODatabase = std::make_unique<CADODatabase>();
    if (!pODBCDatabase)
        pODBCDatabase = std::make_unique<CDatabase>();
    if (adoOpen() || odbcOpen())
        return 1;
    // With bUseODBC set the ADO providers are not tried at all.
    if (!bUseODBC) {
        struct Provider
        {
            const char16_t *connect;
            const char16_t *kind;
        };
        static const Provider kProviders[] = {
            {u"Provider=Microsoft.Jet.OLEDB.4.0; Data Source=\"%1\";", u"JET"},
            {u"Provider=Microsoft.ACE.OLEDB.12.0; Data Source=\"%1\";", u"ACE"},
        };
        for (const Provider &p : kProviders) {
            if (!pADODatabase->Open(s(p.connect).arg(path)))
                continue;
            CADOCommand pragma(pADODatabase.get(), s(kForeignKeysOn), adCmdText);
            if (pragma.Execute()) {
                sDBType = s(p.kind);
                return 1;
            }
            pADODatabase->Close();
        }
    }
    const QString connect = CDatabase::SqliteConnectString(path);
    if (connect.isEmpty() || !pODBCDatabase->OpenEx(connect))
        return 0;
    // The driver opens any file; a file that is no database fails at its first read.
    bool usable = pODBCDatabase->ExecuteSQL(s(kForeignKeysOn));
    if (usable) {
        // This block ends the probe's life before the database may be closed below. Counting the
        // entries of sqlite_master makes the driver read the file, and works on a database without
        // tables too.
        CRecordset probe(pODBCDatabase.get());
        usable = probe.Open(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }
    // The connection must not stay open here: Init, Connect and run take an open database for a
    // usable one.
    if (!usable) {
        pODBCDatabase->Close();
        return 0;
    }
    sDBType = QStringLiteral("ODBC");
    return 1;
}

// May be called repeatedly. The contacts are freed, so pointers from GetContactItem or GetAt end
// here; sDBPath stays and can be used by the next Init.
int CContactList::DeInit()
{
    if (pADODatabase) {
        if (pADODatabase->IsOpen())
            pADODatabase->Close();
        pADODatabase.reset();
    }
    if (pODBCDatabase) {
        if (pODBCDatabase->IsOpen())
            pODBCDatabase->Close();
        pODBCDatabase.reset();
    }
    clearItems();
    return 1;
}

// Runs one writing statement on whichever database is open, ADO first. `name` is the stored query
// for ADO, `sql` the text for ODBC; the two must mean the same and take their parameters in the
// same order. False when a parameter cannot be set, the statement fails or nothing is open.
bool CContactList::run(const QString &name, const QString &sql, const std::vector<Param> &params)
{
    if (adoOpen()) {
        CADOCommand command(pADODatabase.get(), name, adCmdStoredProc);
        // Keeps the parameter objects alive until the command has run; without it each would be
        // destroyed at the end of its loop turn while the command may still need it.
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
    if (odbcOpen()) {
        std::vector<Variant> values;
        // The parameter names play no part here: each value goes to the marker at its own
        // position.
        for (const Param &p : params)
            values.push_back(p.isText ? Variant::Text(p.text) : Variant::Int(VT_I4, p.number));
        return pODBCDatabase->ExecuteSQL(sql, values);
    }
    return false;
}

// The values of a contact for the insert and update statements, in the order of their markers.
// Each entry has a name, a text, a number and a flag telling which of the two counts. sGroupName
// is left out because the name belongs to the Groups table, and nID because an insert has none yet
// and UpdateContact adds it.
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

// The identifier of the row inserted last, or -1. It must be asked on the same connection straight
// after the insert. `name` picks the stored query for ADO; the ODBC statement is the same for
// contacts and groups, since it reports the last insert into either table.
int CContactList::lastId(const QString &name)
{
    if (adoOpen()) {
        CADOCommand command(pADODatabase.get(), name, adCmdStoredProc);
        CADORecordset rows(pADODatabase.get());
        long id = -1;
        if (!rows.Execute(&command) || rows.IsEof() || !rows.GetFieldValue(QStringLiteral("ID"), id))
            return -1;
        return static_cast<int>(id);
    }
    if (odbcOpen()) {
        CRecordset rows(pODBCDatabase.get());
        CDBVariant id;
        if (!rows.Open(s(kGetLastID)) || rows.IsEOF()
            || !rows.GetFieldValue(QStringLiteral("ID"), id))
            return -1;
        return id.GetInt();
    }
    return -1;
}

int CContactList::GetLastID()
{
    return lastId(QStringLiteral("GetLastID"));
}

// GetContactList appends to the held list, so the list is emptied first; otherwise a second call
// would hold each contact twice. Pointers to the old contacts are no longer good afterwards.
int CContactList::GetList()
{
    clearItems();
    return GetContactList();
}

// Reads the contacts with their group names and appends them to m_items. One loader serves both
// ways because Row hides the difference between the recordsets.
int CContactList::GetContactList()
{
    auto load = [this](const Row &row) {
        auto item = std::make_unique<CContactItem>();
        item->nID = row.number("ID");
        item->sFirstName = row.text("sFirstName");
        item->sLastName = row.text("sLastName");
        item->sFormatName = row.text("sFormatName");
        item->sFaxNumH = row.text("sFaxNumH");
        item->sFaxNumW = row.text("sFaxNumW");
        item->sFaxNumO = row.text("sFaxNumO");
        item->sPhoneNumH = row.text("sPhoneNumH");
        item->sPhoneNumW = row.text("sPhoneNumW");
        item->sMobileNum = row.text("sMobileNum");
        item->sEmail = row.text("sEmail");
        item->sCompany = row.text("sCompany");
        item->sTitle = row.text("sTitle");
        item->sDepartment = row.text("sDepartment");
        item->sAddress = row.text("sAddress");
        item->sPostCode = row.text("sPostCode");
        item->sRemark = row.text("sRemark");
        // This sName comes from the joined Groups table. The statement for ODBC uses a left join,
        // so a contact whose group is not found is still listed.
        item->sGroupName = row.text("sName");
        item->nGroupID = row.number("nGroupID");
        m_items.push_back(std::move(item));
    };
    if (adoOpen()) {
        CADOCommand command(pADODatabase.get(), QStringLiteral("GetContactList"), adCmdStoredProc);
        CADORecordset rows(pADODatabase.get());
        if (!rows.Execute(&command))
            return 0;
        for (; !rows.IsEof(); rows.MoveNext())
            load(Row(&rows));
    } else if (odbcOpen()) {
        CRecordset rows(pODBCDatabase.get());
        if (!rows.Open(s(kGetContactList)))
            return 0;
        for (; !rows.IsEOF(); rows.MoveNext())
            load(Row(&rows));
    }
    // 0 means either a failure or no contacts at all; callers that need to know which cannot learn
    // it from this result.
    return m_items.empty() ? 0 : 1;
}

// Reloads the contacts and appends one line for each to `out`, which is not emptied first. A
// contact "Ann Lee" with the fax number 5551234 gives "Ann Lee <5551234>".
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

// Replaces the caller's groups with those of the database. Unlike the contact list, an empty
// result is a success and gives 1; 0 means no target, a failed query or no open database, and the
// old groups are gone in the latter two cases.
int CContactList::GetGroupList(CContactGroupList *groups)
{
    if (!groups)
        return 0;
    groups->clear();
    auto load = [groups](const Row &row) {
        auto group = std::make_unique<CContactGroup>();
        group->nID = row.number("ID");
        group->sName = row.text("sName");
        groups->push_back(std::move(group));
    };
    if (adoOpen()) {
        CADOCommand command(pADODatabase.get(), QStringLiteral("GetGroupList"), adCmdStoredProc);
        CADORecordset rows(pADODatabase.get());
        if (!rows.Execute(&command))
            return 0;
        for (; !rows.IsEof(); rows.MoveNext())
            load(Row(&rows));
        return 1;
    }
    if (odbcOpen()) {
        CRecordset rows(pODBCDatabase.get());
        if (!rows.Open(s(kGetGroupList)))
            return 0;
        for (; !rows.IsEOF(); rows.MoveNext())
            load(Row(&rows));
        return 1;
    }
    return 0;
}

// The returned contact still belongs to the list: it lasts until it is deleted or the list is read
// again or closed. An unknown or negative identifier gives null.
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

// On success the list takes over `item`, which must come from new, and the caller must let go of
// it without freeing it. On 0 the caller still owns it. Callers therefore pass get() of their
// unique_ptr and call release() after a success.
int CContactList::AddContact(CContactItem *item)
{
    if (!item || !run(QStringLiteral("AddContact"), s(kAddContact), contactParams(*item)))
        return 0;
    // Asked before anything else is inserted, as a later insert on this connection would change
    // the answer.
    item->nID = GetLastID();
    m_items.emplace_back(item);
    return 1;
}

// Writes the contact with the identifier in `item` to the database and nothing more. `item` may be
// a copy, so the caller brings the held contact up to date after a 1.
int CContactList::UpdateContact(CContactItem *item)
{
    if (!item)
        return 0;
    std::vector<Param> params = contactParams(*item);
    // Added last, to match the marker in the WHERE clause.
    params.push_back({u"@ID", QString(), item->nID, false});
    return run(QStringLiteral("UpdateContact"), s(kUpdateContact), params) ? 1 : 0;
}

// The database goes first: if it refuses, the contact also stays in memory. After a success,
// pointers to this contact are no longer good.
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
    // sGroupName keeps the old group's name, as this class holds no group list to look up the new
    // one; the caller sets it.
    if (CContactItem *item = GetContactItem(id))
        item->nGroupID = groupId;
    return 1;
}

// Returns the new group's identifier, or -1 if the insert failed or the identifier could not be
// read. Group lists already handed out do not change.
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

// Deletes the group's row in the database; the CContactGroup object stays with its owner. With
// foreign keys on, a group that still has contacts is refused and the result is 0.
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
            // Erasing frees the contact and makes the iterator unusable, so the loop is left at
            // once.
            m_items.erase(it);
            return 1;
        }
    }
    return 0;
}

// An index below 0 or past the end gives an empty text. ImportXLS relies on this for rows shorter
// than the others.
QString CContactList::GetStringFromListByIndex(const QStringList *list, int index)
{
    if (!list || index < 0 || index >= list->size())
        return QString();
    return list->at(index);
}

// Turns each sheet row into a contact, using the column numbers in m_nColumn, and returns how many
// were stored. Rows are stored one by one without a transaction, so a refused row is passed over
// and those before it remain.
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
        // A row with nothing in the chosen columns (a blank line of the spreadsheet, a
        // trailer row) is no contact.
        bool any = false;
        // Looks at all the chosen columns, so a single filled cell is enough to make the row a
        // contact.
        for (const int column : sheet->m_nColumn)
            any = any || !GetStringFromListByIndex(&row, column).trimmed().isEmpty();
        if (!any)
            continue;
        item->nGroupID = groupId;
        item->sGroupName = groupName;
        if (AddContact(item.get())) {
            // The list owns the contact now; without this it would be freed a second time.
            item.release();
            ++added;
        }
    }
    return added;
}

// -1 when the file gave no cards to read, 0 when the store took none, else the number of cards
// added, all of them or nothing.
int CContactList::ImportVCard(QString path, int groupId, QString groupName)
{
    CVCardReader reader;
    if (!reader.Load(path))
        return -1;
    return AddContacts(reader.m_cards, groupId, groupName);
}

// Takes the SQL text of a transaction step. ADO runs it as it stands; for ODBC it is mapped to the
// database's own calls, where any text other than a BEGIN or exactly "COMMIT" rolls back.
bool CContactList::transaction(const char16_t *sql)
{
    if (adoOpen()) {
        CADOCommand command(pADODatabase.get(), s(sql), adCmdText);
        return command.Execute();
    }
    if (odbcOpen()) {
        const QString text = s(sql);
        if (text.startsWith(u"BEGIN"))
            return pODBCDatabase->BeginTrans();
        if (text == u"COMMIT")
            return pODBCDatabase->CommitTrans();
        return pODBCDatabase->Rollback();
    }
    return false;
}

// Stores copies of all the contacts in the given group, or none of them, and returns their number
// or 0. The single transaction covers the rows in the file, and the remembered list length covers
// those in memory.
int CContactList::AddContacts(const std::vector<CContactItem> &items, int groupId, QString groupName)
{
    // An empty list is turned away before a transaction is begun, so there is none left to end.
    if (items.empty() || !transaction(u"BEGIN IMMEDIATE"))
        return 0;
    // Marks where the new contacts start. With 10 held and the third of five refused, the list has
    // grown to 12; the rollback removes two rows from the file, and resize frees the two contacts
    // and returns the list to 10.
    const size_t before = m_items.size();
    bool ok = true;
    for (const CContactItem &card : items) {
        auto item = std::make_unique<CContactItem>(card);
        item->nGroupID = groupId;
        item->sGroupName = groupName;
        if (!AddContact(item.get())) {
            ok = false;
            break;
        }
        item.release();
    }
    // A failed commit is handled like a refused contact and falls through to the rollback.
    if (ok && transaction(u"COMMIT"))
        return static_cast<int>(items.size());
    // Nothing of it was stored: the held items go with the rows.
    transaction(u"ROLLBACK");
    m_items.resize(before);
    return 0;
}

// Picks the name and fax number to show. Both outputs are emptied first, so a null contact gives
// two empty texts.
void CContactList::FormatContactString(const CContactItem *item, QString &name, QString &fax)
{
    name.clear();
    fax.clear();
    if (!item)
        return;
    // The display name wins over first and last name: "Dr. Lee" is shown even when the other two
    // hold "Ann" and "Lee"; without it they give "Ann Lee".
    if (!item->sFormatName.isEmpty()) {
        name = item->sFormatName;
    } else {
        name = item->sFirstName;
        if (!item->sLastName.isEmpty())
            name += u' ' + item->sLastName;
    }
    // The first filled number is taken; with none filled, the last branch leaves the text empty.
    if (!item->sFaxNumW.isEmpty())
        fax = item->sFaxNumW;
    else if (!item->sFaxNumH.isEmpty())
        fax = item->sFaxNumH;
    else
        fax = item->sFaxNumO;
}
