/*
 * Runs the address book's commands over a contact store and keeps the rows that the list shows.
 * Open connects the store, reads groups and contacts and builds the rows. Commands that change
 * selected contacts go from row to identifier, write to the store and touch the row after the
 * write went through. Rows hold identifiers and copied texts, not the contacts, so a changed
 * contact needs its row updated as well. A row's index is its place in m_rows, so removing one
 * shifts those behind it, and the loops here are built around that.
 */
#include "AddressBook.h"

#include "ContactList.h"
#include "ContactsModule.h"
#include "CsvExport.h"
#include "VCardReader.h"
#include "XLSSheet.h"

#include "platform/ui/FilePicker.h"
#include "platform/ui/FolderPicker.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

// Both references are kept, not copied: the store and the dialogs must outlive this object.
CAddressBook::CAddressBook(CContactList &store, IAddressBookUi &ui)
    : m_store(store)
    , m_ui(ui)
{}

CAddressBook::~CAddressBook() = default;

bool CAddressBook::Open(const QString &userName)
{
    if (userName.isEmpty())
        return false;
    const QString path = ModuleDataFolder() + QStringLiteral("FaxFiles/") + userName
                         + QStringLiteral("/Contacts.dat");
    // The result is not looked at here: with no open database GetGroupList returns 0, and that
    // ends Open below.
    m_store.Init(path);
    if (!m_store.GetGroupList(&m_groups))
        return false;
    showGroups();
    // An empty address book also gives 0 here, so the result cannot tell failure from no contacts
    // and is left alone.
    m_store.GetList();
    ShowContacts();
    return true;
}

// Rows hold identifiers rather than pointers, so none of them dangles when the store frees its
// contacts.
void CAddressBook::Close()
{
    m_groups.clear();
    m_rows.clear();
    m_store.DeInit();
}

bool CAddressBook::OpenNumber(const QString &number, const QString &address)
{
    // Without a number there is nothing to look up or create; true keeps the dialog open.
    if (number.isEmpty())
        return true;
    // Contacts are tried in store order, and within one contact the order of the array counts. The
    // comparison is exact: "010-1234" does not find "0101234".
    for (qsizetype i = 0; i < m_store.GetCount(); ++i) {
        CContactItem *item = m_store.GetAt(i);
        const QString *numbers[] = {&item->sFaxNumH,
                                    &item->sFaxNumW,
                                    &item->sPhoneNumH,
                                    &item->sPhoneNumW,
                                    &item->sMobileNum,
                                    &item->sFaxNumO};
        for (const QString *candidate : numbers) {
            if (*candidate != number)
                continue;
            // A contact that the filter hides has no row. The row count then stands for "no row",
            // which updateListItem ignores, so the contact can still be edited.
            size_t row = m_rows.size();
            for (size_t r = 0; r < m_rows.size(); ++r) {
                if (m_rows[r].id == item->nID)
                    row = r;
            }
            // modify gives -1 for a cancelled dialog, 0 for a refused write and 1 for a saved
            // contact, so a refused write still counts as opened.
            return modify(*item, row) >= 0;
        }
    }
    auto item = std::make_unique<CContactItem>();
    item->nGroupID = m_filter;
    // Mobile numbers here begin with 13 or 15.
    if (number.startsWith(QStringLiteral("13")) || number.startsWith(QStringLiteral("15")))
        item->sMobileNum = number;
    else
        item->sFaxNumW = number;
    item->sAddress = address;
    if (!m_ui.EditContact(*item, m_groups))
        return false;
    addContact(std::move(item), true, true);
    return true;
}

QString CAddressBook::GetGroupName(int id) const
{
    for (const auto &group : m_groups) {
        if (group->nID == id)
            return group->sName;
    }
    return QString();
}

// Goes back to showing all contacts and makes the first group the move target. With no groups the
// target is -1, which MoveToGroup turns away.
void CAddressBook::showGroups()
{
    m_filter = kAllContacts;
    m_moveTo = m_groups.empty() ? -1 : m_groups.front()->nID;
}

void CAddressBook::SetFilter(int group)
{
    m_filter = group;
    ShowContacts();
}

// Replaces the whole selection: a row not named in the list is deselected, and an index beyond the
// rows has no effect.
void CAddressBook::SetSelection(const QList<int> &rows)
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].selected = rows.contains(static_cast<int>(i));
}

// The indexes come out in ascending order. Delete and MoveToGroup rely on this when they walk the
// list from its end.
QList<int> CAddressBook::Selection() const
{
    QList<int> rows;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].selected)
            rows.append(static_cast<int>(i));
    }
    return rows;
}

QStringList CAddressBook::rowTexts(const CContactItem &item) const
{
    QString name;
    QString fax;
    // The fax column shows one number: sFaxNumW if it is filled, else sFaxNumH, else sFaxNumO.
    CContactList::FormatContactString(&item, name, fax);
    return {item.sGroupName, name, item.sCompany, fax, item.sEmail};
}

// Rebuilds the rows from the contacts the store holds, without reading the database. The old
// selection is lost; the first row is selected instead.
void CAddressBook::ShowContacts()
{
    m_rows.clear();
    for (qsizetype i = 0; i < m_store.GetCount(); ++i)
        addListItem(*m_store.GetAt(i), false, false);
    if (!m_rows.empty())
        m_rows.front().selected = true;
}

void CAddressBook::addListItem(const CContactItem &item, bool deselect, bool select)
{
    // A contact outside the filter's group gets no row. This test comes before the deselecting, so
    // a hidden contact leaves the selection alone.
    if (m_filter != kAllContacts && m_filter != item.nGroupID)
        return;
    if (deselect) {
        for (Row &row : m_rows)
            row.selected = false;
    }
    m_rows.push_back({item.nID, rowTexts(item), select});
}

// Brings one row in line with its contact. A contact that no longer fits the filter loses its row,
// which moves the later rows up by one; otherwise the texts are replaced and the selection mark
// stays.
void CAddressBook::updateListItem(size_t row, const CContactItem &item)
{
    if (row >= m_rows.size())
        return;
    if (m_filter != kAllContacts && m_filter != item.nGroupID)
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
    else
        m_rows[row].texts = rowTexts(item);
}

bool CAddressBook::addContact(std::unique_ptr<CContactItem> item, bool deselect, bool select)
{
    // The store owns the item only once it was written; a refused one is freed here and gets
    // no row.
    if (!m_store.AddContact(item.get()))
        return false;
    // The store's list now holds this same pointer, so release gives up ownership without freeing,
    // and the reference stays good for building the row.
    const CContactItem &added = *item.release();
    addListItem(added, deselect, select);
    return true;
}

int CAddressBook::modify(CContactItem &item, size_t row)
{
    // The dialog works on a copy, so a cancel or a refused write leaves the held contact as it
    // was.
    CContactItem edited = item;
    if (!m_ui.EditContact(edited, m_groups))
        return -1;
    if (!m_store.UpdateContact(&edited))
        return 0;
    // UpdateContact writes to the database but does not touch the held list, so the new values are
    // copied into the held contact here, before its row is rebuilt from it.
    item = edited;
    updateListItem(row, item);
    return 1;
}

void CAddressBook::New()
{
    auto item = std::make_unique<CContactItem>();
    item->nGroupID = m_filter;
    if (m_ui.EditContact(*item, m_groups))
        addContact(std::move(item), true, true);
}

void CAddressBook::Modify()
{
    // Rows may leave the list as they are saved (a contact moved out of the filter's group), so
    // the selected contacts are taken by identifier first.
    QList<int> ids;
    for (int row : Selection())
        ids.append(m_rows[static_cast<size_t>(row)].id);
    for (int id : ids) {
        CContactItem *item = m_store.GetContactItem(id);
        if (!item)
            continue;
        // The row is searched anew for each contact, since an earlier save may have removed a row
        // and shifted the rest.
        size_t row = 0;
        while (row < m_rows.size() && m_rows[row].id != id)
            ++row;
        // A cancel ends the whole run. A refused write gives 0 and goes on to the next contact.
        if (modify(*item, row) < 0)
            break;
    }
}

void CAddressBook::Delete()
{
    const QList<int> rows = Selection();
    // Goes from the last row to the first so that an erased row does not shift those still to
    // come. With rows 1 and 3 selected, 3 goes first and 1 still names the same contact. A contact
    // the store refuses to delete keeps its row.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const size_t row = static_cast<size_t>(rows[i]);
        if (m_store.DeleteContact(m_rows[row].id))
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
    }
}

void CAddressBook::MoveToGroup()
{
    const int target = m_moveTo;
    // Nothing to do when the shown group is itself the target, or when there is no target (-1).
    if (m_filter == target || target < 0)
        return;
    const QList<int> rows = Selection();
    // Backwards as in Delete, because updateListItem erases the row when a group filter is set.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const size_t row = static_cast<size_t>(rows[i]);
        const int id = m_rows[row].id;
        if (!m_store.MoveToGroup(id, target))
            continue;
        // The store has changed nGroupID but not the group's name, so the name is set here before
        // the row's texts are taken from the contact.
        if (CContactItem *item = m_store.GetContactItem(id)) {
            item->sGroupName = GetGroupName(target);
            updateListItem(row, *item);
        }
    }
}

void CAddressBook::EditGroups()
{
    m_ui.EditGroups(m_store, m_groups);
    // The store is opened afresh so that every contact shows its group's new name; the
    // contacts are read again before they are shown, since closing the store frees them.
    const QString path = m_store.sDBPath;
    m_store.DeInit();
    m_store.Init(path);
    if (!m_store.GetGroupList(&m_groups))
        m_groups.clear();
    // The filter returns to all contacts, as the group it named may have been deleted in the
    // dialog.
    showGroups();
    m_store.GetList();
    ShowContacts();
}

int CAddressBook::importGroup() const
{
    // With filter -1 and move target 3 the imports join group 3; with filter 5 they join group 5,
    // whatever the target.
    return m_filter == kAllContacts ? m_moveTo : m_filter;
}

namespace {

// Why a vCard file gave no contact, in a line of its own.
QString vcardFailure(CVCardReader::Failure failure)
{
    switch (failure) {
    case CVCardReader::kTooLarge:
        return LoadContactString(101701);
    case CVCardReader::kNoCard:
        return LoadContactString(101702);
    case CVCardReader::kNone: // read, but the store refused the contacts
        return LoadContactString(101703);
    case CVCardReader::kCannotRead:
        break;
    }
    return LoadContactString(101700);
}

} // namespace

bool CAddressBook::addCards(const std::vector<CContactItem> &cards,
                            int group,
                            const QString &groupName,
                            bool deselect)
{
    // The store appends new contacts at the end of its list, so the old count marks where they
    // begin: with 5 held and 3 cards stored, the new ones are at indexes 5, 6 and 7.
    const qsizetype before = m_store.GetCount();
    if (m_store.AddContacts(cards, group, groupName) < 1)
        return false;
    if (deselect) {
        for (Row &row : m_rows)
            row.selected = false;
    }
    for (qsizetype i = before; i < m_store.GetCount(); ++i)
        addListItem(*m_store.GetAt(i), false, true);
    return true;
}

void CAddressBook::ImportVcard()
{
    FileDialogRequest request;
    request.multiSelect = true;
    request.filter = LoadContactString(50062) + QStringLiteral(" (*.vcf)|*.vcf||");
    const QStringList paths = PickFiles(request);
    if (paths.isEmpty())
        return;
    const int group = importGroup();
    const QString groupName = GetGroupName(group);
    if (paths.size() == 1) {
        CVCardReader reader;
        if (!reader.Load(paths.front())) {
            ContactsMessageBox(ContactsFileMessage(50061, paths.front()) + u'\n'
                                   + vcardFailure(reader.LastFailure()),
                               MB_ICONERROR);
            return;
        }
        // One card goes through the details dialog; a file of several (a phone's or a mail
        // program's export of its address book) adds every card without asking.
        if (reader.m_cards.size() > 1) {
            if (!addCards(reader.m_cards, group, groupName, true))
                ContactsMessageBox(ContactsFileMessage(50061, paths.front()) + u'\n'
                                       + vcardFailure(CVCardReader::kNone),
                                   MB_ICONERROR);
            return;
        }
        // The reader and its cards end with this block, so the contact is copied to an object that
        // the store can take over. If the dialog is cancelled, the copy is freed.
        auto item = std::make_unique<CContactItem>(reader.m_cards.front());
        item->nGroupID = group;
        item->sGroupName = groupName;
        if (m_ui.EditContact(*item, m_groups))
            addContact(std::move(item), true, true);
        return;
    }
    // Several files: every card of every readable file is added without asking, each file's
    // cards all or none; the files passed over are told in one message at the end.
    QStringList passed;
    for (const QString &path : paths) {
        CVCardReader reader;
        // Stays kNone when the file was read but its cards were refused, and vcardFailure has a
        // text for that case.
        CVCardReader::Failure failure = CVCardReader::kNone;
        if (!reader.Load(path))
            failure = reader.LastFailure();
        else if (addCards(reader.m_cards, group, groupName, false))
            continue;
        passed.append(QFileInfo(path).fileName() + QStringLiteral(": ") + vcardFailure(failure));
    }
    if (!passed.isEmpty()) {
        ContactsMessageBox(LoadContactString(101704).replace(QStringLiteral("%d"),
                                                             QString::number(passed.size()))
                               + u'\n' + passed.join(u'\n'),
                           MB_ICONWARNING);
    }
}

void CAddressBook::ExportVcard()
{
    const QList<int> rows = Selection();
    if (rows.isEmpty())
        return;
    const QString folder = PickFolder(0, QString(), QString());
    if (folder.isEmpty())
        return;
    // Shared by all the exports of this run, so that equal names do not overwrite each other. Rows
    // are taken from the last up: with "Ann" in rows 0 and 2, row 2 becomes "Ann.vcf" and row 0
    // "Ann (2).vcf".
    QStringList written;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (const CContactItem *item = m_store.GetContactItem(m_rows[size_t(rows[i])].id))
            item->ExportVCard(folder, &written);
    }
}

void CAddressBook::ExportCsv()
{
    FileDialogRequest request;
    request.save = true;
    request.overwritePrompt = true;
    request.defaultExtension = QStringLiteral("csv");
    request.fileName = LoadContactString(50076);
    request.filter = QStringLiteral("*.csv|*.csv||");
    const QStringList paths = PickFiles(request);
    if (paths.isEmpty())
        return;
    QList<const CContactItem *> selected;
    for (int row : Selection())
        selected.append(m_store.GetContactItem(m_rows[size_t(row)].id));
    bool written = false;
    // Binary mode, because the rows already end in "\r\n" and text mode on Windows would write an
    // extra "\r".
    if (FILE *file = std::fopen(QFile::encodeName(paths.front()).constData(), "wb")) {
        written = ExportContactsCSV(file, selected) != 0;
        // fclose stands first in the condition so that the file is closed even after a failed
        // export. Its result counts too, since buffered data may fail to reach the disk only then.
        written = std::fclose(file) == 0 && written;
    }
    if (!written)
        ContactsMessageBox(ContactsFileMessage(50078, paths.front()), MB_ICONERROR);
}

void CAddressBook::ImportSheet()
{
    FileDialogRequest request;
    request.filter
        = QStringLiteral("*.*|*.csv;*.xls;*.xlsx|*.csv|*.csv|*.xls|*.xls|*.xlsx|*.xlsx||");
    const QStringList paths = PickFiles(request);
    if (paths.isEmpty())
        return;
    const QString &path = paths.front();
    CXLSSheet sheet;
    // A workbook that cannot be opened is told the user like a sheet that cannot be read.
    if (!sheet.Open(path) || !sheet.ReadSheet(sheet.sSheet)) {
        ContactsMessageBox(ContactsFileMessage(50078, path), MB_ICONERROR);
        return;
    }
    int group = -1;
    QString groupName;
    // The dialog sets the group and its name here; a cancel leaves the store untouched.
    if (!m_ui.ChooseColumns(sheet, m_groups, group, groupName))
        return;
    if (m_store.ImportXLS(&sheet, group, groupName) < 1) {
        ContactsMessageBox(ContactsFileMessage(50061, path), MB_ICONERROR);
        return;
    }
    // The rows are rebuilt as a whole, so the selection moves to the first row, and contacts
    // imported into a group other than the filter's stay hidden.
    ShowContacts();
}
