/*
 * Tests CContactList against real database files in temporary folders. The ContactStore fixture
 * opens a new book for each case, once per value of bUseODBC, and keeps the id of its single group
 * in m_business for the contacts and imports that follow. Cases change the book through the list,
 * then check the items in memory and, after GetList, what the file gives back. Some also reach the
 * same file through a second list or a bare SQLite connection. The ContactStoreInit cases make
 * their own lists, for failed opening, file modes and name formatting.
 */
#include "contacts/ContactList.h"
#include "contacts/ContactsModule.h"
#include "contacts/XLSSheet.h"
#include "platform/text/CodePage.h"

#include "SheetFixtures.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The result goes to AddContact, which on success keeps this very pointer instead of a copy, so
// the tests do not delete it.
CContactItem *newContact(const QString &first, const QString &last, int group)
{
    auto *c = new CContactItem;
    c->sFirstName = first;
    c->sLastName = last;
    c->nGroupID = group;
    return c;
}

// Runs `sql` on the file through a connection of its own, with foreign keys off.
void rawSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Every case runs on both ways to the file: the stored queries and the library's statements.
class ContactStore : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        SetUserLanguage(1033);
        m_path = m_folder.file(QStringLiteral("acct/sub/Contacts.dat"));
        // Chosen before Init opens the file; sDBType then reads "ODBC" for true and "JET" for
        // false.
        m_list.bUseODBC = GetParam() ? 1 : 0;
        ASSERT_EQ(m_list.Init(m_path), 1);
        CContactGroupList groups;
        ASSERT_EQ(m_list.GetGroupList(&groups), 1);
        ASSERT_EQ(groups.size(), 1u);
        m_business = groups[0]->nID;
    }

    TempFolder m_folder;
    QString m_path;
    // Declared after m_folder, so the list is destroyed first, while its folder still exists.
    CContactList m_list;
    int m_business = 0;
};

TEST_P(ContactStore, NewFileComesFromTheTemplateWithOneGroup)
{
    EXPECT_TRUE(QFileInfo::exists(m_path));
    EXPECT_EQ(m_list.sDBType, GetParam() ? u"ODBC"_qs : u"JET"_qs);
    CContactGroupList groups;
    ASSERT_EQ(m_list.GetGroupList(&groups), 1);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->sName, u"Business"_qs);

    // Init on an open list does nothing; after DeInit an empty path reopens the same file.
    EXPECT_EQ(m_list.Init(m_folder.file(u"other.dat"_qs)), 1);
    EXPECT_FALSE(QFileInfo::exists(m_folder.file(u"other.dat"_qs)));
    EXPECT_EQ(m_list.DeInit(), 1);
    EXPECT_EQ(m_list.pADODatabase, nullptr);
    EXPECT_EQ(m_list.Init(QString()), 1);
    // `groups` still holds the group read above; a size of 1 and not 2 shows that GetGroupList
    // replaces the contents.
    ASSERT_EQ(m_list.GetGroupList(&groups), 1);
    EXPECT_EQ(groups.size(), 1u);
}

TEST_P(ContactStore, EmptyBookReadsAsNoList)
{
    m_list.AddContact(newContact(u"X"_qs, {}, m_business));
    m_list.DeleteContact(m_list.GetAt(0)->nID);
    QStringList entries{u"kept"_qs};
    // No rows gives 0, the same value a closed store returns, and the overload with entries leaves
    // the caller's strings alone.
    EXPECT_EQ(m_list.GetList(), 0);
    EXPECT_TRUE(m_list.IsEmpty());
    EXPECT_EQ(m_list.GetList(entries), 0);
    EXPECT_EQ(entries, QStringList{u"kept"_qs});
}

TEST_P(ContactStore, AddUpdateMoveAndDelete)
{
    CContactItem *ann = newContact(u"Ann"_qs, u"O'Brien"_qs, m_business);
    ann->sFaxNumH = u"555"_qs;
    // Quotes, a semicolon and a comment mark have to be stored as plain text. Pasted into a
    // statement they would end the string early; the check after GetList expects them back
    // unchanged.
    ann->sRemark = u"it's \"quoted\"; DROP TABLE Contacts;--"_qs;
    ASSERT_EQ(m_list.AddContact(ann), 1);
    EXPECT_GT(ann->nID, 0);
    EXPECT_EQ(m_list.GetContactItem(ann->nID), ann);
    EXPECT_EQ(m_list.GetContactItem(-1), nullptr);
    CContactItem *bob = newContact(u"Bob"_qs, {}, m_business);
    ASSERT_EQ(m_list.AddContact(bob), 1);
    EXPECT_NE(bob->nID, ann->nID);
    // Kept as numbers because the checks after GetList look the contacts up again by id instead of
    // relying on the old pointers.
    const int annId = ann->nID, bobId = bob->nID;

    ann->sFormatName = u"Annie"_qs;
    ann->sFaxNumW = u"444"_qs;
    ASSERT_EQ(m_list.UpdateContact(ann), 1);

    const int friends = m_list.AddGroup(u"Friend's"_qs);
    ASSERT_GT(friends, m_business);
    ASSERT_EQ(m_list.MoveToGroup(bobId, friends), 1);
    EXPECT_EQ(bob->nGroupID, friends);

    QStringList entries;
    ASSERT_EQ(m_list.GetList(entries), 1);
    // Ann's display name "Annie" wins over her first and last name, and 444 in sFaxNumW wins over
    // 555 in sFaxNumH. Bob has no fax number, which leaves the brackets empty.
    EXPECT_EQ(entries, (QStringList{u"Annie <444>"_qs, u"Bob <>"_qs}));
    ASSERT_EQ(m_list.GetCount(), 2);
    const CContactItem *a = m_list.GetContactItem(annId);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sLastName, u"O'Brien"_qs);
    EXPECT_EQ(a->sRemark, u"it's \"quoted\"; DROP TABLE Contacts;--"_qs);
    EXPECT_EQ(a->sFaxNumH, u"555"_qs);
    EXPECT_EQ(a->sGroupName, u"Business"_qs);
    EXPECT_TRUE(a->sMobileNum.isEmpty());
    EXPECT_EQ(m_list.GetContactItem(bobId)->sGroupName, u"Friend's"_qs);

    // Another list on the same file deletes a contact it does not hold.
    CContactList other;
    other.bUseODBC = m_list.bUseODBC;
    ASSERT_EQ(other.Init(m_path), 1);
    EXPECT_EQ(other.DeleteContact(bobId), 1);
    EXPECT_EQ(m_list.DeleteContact(annId), 1);
    EXPECT_EQ(m_list.GetContactItem(annId), nullptr);
    // Reads the file again, so 0 means both rows are gone, the one deleted through `other`
    // included.
    EXPECT_EQ(m_list.GetList(), 0);
}

TEST_P(ContactStore, GroupWithContactsCannotBeDeleted)
{
    const int other = m_list.AddGroup(u"Other"_qs);
    CContactItem *c = newContact(u"Ann"_qs, {}, other);
    ASSERT_EQ(m_list.AddContact(c), 1);
    CContactGroup group;
    group.nID = other;
    group.sName = u"Renamed"_qs;
    ASSERT_EQ(m_list.UpdateGroup(&group), 1);
    // Refused while Ann is still in the group; the same call succeeds once she has been moved to
    // m_business.
    EXPECT_EQ(m_list.DeleteGroup(&group), 0);
    ASSERT_EQ(m_list.MoveToGroup(c->nID, m_business), 1);
    EXPECT_EQ(m_list.DeleteGroup(&group), 1);
    CContactGroupList groups;
    m_list.GetGroupList(&groups);
    ASSERT_EQ(groups.size(), 1u);
    // A contact cannot name a group that does not exist.
    CContactItem orphan;
    orphan.nGroupID = other;
    // The id is that of the group just deleted. A failed add must not keep the pointer, since
    // `orphan` lives on the stack, and the count stays at 1.
    EXPECT_EQ(m_list.AddContact(&orphan), 0);
    EXPECT_EQ(m_list.GetCount(), 1);
}

TEST_P(ContactStore, ContactOfAMissingGroupLoadsWithoutGroupName)
{
    ASSERT_EQ(m_list.AddContact(newContact(u"Ann"_qs, {}, m_business)), 1);
    // SQLite enforces foreign keys per connection, so this one can remove a group that a contact
    // still uses, which DeleteGroup refuses to do.
    rawSql(m_path, "DELETE FROM Groups");
    ASSERT_EQ(m_list.GetList(), 1);
    EXPECT_TRUE(m_list.GetAt(0)->sGroupName.isEmpty());
    EXPECT_EQ(m_list.GetAt(0)->nGroupID, m_business);
}

TEST_P(ContactStore, ClosedStoreFails)
{
    m_list.DeInit();
    CContactItem c;
    // AddGroup returns the new id on success, so its failure is -1 where the other calls give 0.
    EXPECT_EQ(m_list.AddGroup(u"x"_qs), -1);
    EXPECT_EQ(m_list.AddContact(&c), 0);
    EXPECT_EQ(m_list.DeleteContact(1), 0);
    EXPECT_EQ(m_list.GetList(), 0);
    CContactGroupList groups;
    EXPECT_EQ(m_list.GetGroupList(&groups), 0);
}

TEST_P(ContactStore, ImportSheetByColumnMapping)
{
    TempFolder files;
    ASSERT_TRUE(files.write(u"book.xlsx"_qs, MakeTestXlsx()));
    ASSERT_TRUE(files.write(u"book.xls"_qs, MakeTestXls()));
    // Our own export's blanks for empty fields, and a row shorter than the header.
    ASSERT_TRUE(files.write(u"book.csv"_qs, "First,Last,Fax\r\n\"Cy\",\" \",\"777\"\r\nDee\r\n"));
    // A spreadsheet's ';' file in UTF-8 without a byte-order mark, with rows that hold
    // nothing in the chosen columns.
    ASSERT_TRUE(
        files.write(u"semi.csv"_qs,
                    "First;Last;Fax;Note\r\nZo\xC3\xAB;Ng;1;\r\n;;;\r\n\" \";\" \";\" \";x\r\n"
                    ";;2;\r\n"));
    struct Case
    {
        QString file;
        QStringList expected; // "first|last|fax" per contact
    } cases[] = {
        {u"book.xlsx"_qs, {u"Ann||0123"_qs, u"Bob|Lee|555"_qs}},
        {u"book.xls"_qs, {u"Ann|Lee|1234"_qs}},
        {u"book.csv"_qs, {u"Cy||777"_qs, u"Dee||"_qs}},
        {u"semi.csv"_qs, {u"Zoë|Ng|1"_qs, u"||2"_qs}},
    };
    for (const Case &k : cases) {
        CXLSSheet sheet;
        ASSERT_EQ(sheet.Open(files.file(k.file)), 1);
        ASSERT_EQ(sheet.ReadSheet(sheet.sSheet), 1);
        sheet.m_nColumn[XLS_FIRSTNAME] = 0;
        sheet.m_nColumn[XLS_LASTNAME] = 1;
        sheet.m_nColumn[XLS_FAXNUMW] = 2;
        sheet.m_nColumn[XLS_EMAIL] = 7; // beyond the row: empty
        // The list keeps growing over the four files; contacts from this one start at the old
        // count.
        const qsizetype before = m_list.GetCount();
        // Returns the number of contacts added. Of the four data rows in semi.csv two count: ";;;"
        // is empty, and the row of blanks has its "x" only in the fourth column, which is not
        // mapped. A fax number alone is enough, as "||2" shows.
        EXPECT_EQ(m_list.ImportXLS(&sheet, m_business, u"Business"_qs), k.expected.size());
        QStringList got;
        for (qsizetype i = before; i < m_list.GetCount(); ++i) {
            const CContactItem *c = m_list.GetAt(i);
            got.append(c->sFirstName + u'|' + c->sLastName + u'|' + c->sFaxNumW);
            EXPECT_TRUE(c->sEmail.isEmpty());
            EXPECT_EQ(c->nGroupID, m_business);
            EXPECT_EQ(c->sGroupName, u"Business"_qs);
        }
        EXPECT_EQ(got, k.expected) << k.file.toStdString();
    }
    // Rows that cannot be added are not counted.
    CXLSSheet sheet;
    ASSERT_EQ(sheet.Open(files.file(u"book.csv"_qs)), 1);
    ASSERT_EQ(sheet.ReadSheet(sheet.sSheet), 1);
    EXPECT_EQ(m_list.ImportXLS(&sheet, m_business + 100, u"None"_qs), 0);
}

TEST_P(ContactStore, ImportVCardAddsEveryCard)
{
    ASSERT_TRUE(m_folder.write(u"two.vcf"_qs,
                               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nTEL;TYPE=FAX:1\r\n"
                               "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bob\r\n"
                               "END:VCARD\r\n"));
    EXPECT_EQ(m_list.ImportVCard(m_folder.file(u"two.vcf"_qs), m_business, u"Business"_qs), 2);
    ASSERT_EQ(m_list.GetCount(), 2);
    EXPECT_EQ(m_list.GetAt(0)->sFirstName, u"Ann"_qs);
    // N holds the family name first, so "Lee;Ann" gives the first name Ann. A FAX number marked
    // neither home nor work lands in sFaxNumO.
    EXPECT_EQ(m_list.GetAt(0)->sFaxNumO, u"1"_qs);
    EXPECT_EQ(m_list.GetAt(1)->sFormatName, u"Bob"_qs);
    EXPECT_EQ(m_list.GetAt(1)->nGroupID, m_business);
    // Loads the cards from the file, to show they were stored and not just appended in memory.
    ASSERT_EQ(m_list.GetList(), 1);
    EXPECT_EQ(m_list.GetCount(), 2);
    EXPECT_EQ(m_list.GetAt(1)->sGroupName, u"Business"_qs);

    // A file without a readable card, or none at all, adds nothing and says so.
    ASSERT_TRUE(m_folder.write(u"none.vcf"_qs, "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n"));
    // A card with nothing but its version counts as unreadable. The result is -1, unlike
    // ImportXLS, which returns 0 when no row is added.
    EXPECT_EQ(m_list.ImportVCard(m_folder.file(u"none.vcf"_qs), m_business, {}), -1);
    EXPECT_EQ(m_list.ImportVCard(m_folder.file(u"missing.vcf"_qs), m_business, {}), -1);
    EXPECT_EQ(m_list.GetCount(), 2);
}

// In test names the suffix /0 is the run with false ("JET") and /1 the run with true ("ODBC").
INSTANTIATE_TEST_SUITE_P(BothWays, ContactStore, ::testing::Values(false, true));

TEST(ContactStoreInit, FilesThatCannotBeOpenedStayAsTheyAre)
{
    TempFolder folder;
    // The length is given because the literal starts with a zero byte, at which the constructor
    // would otherwise stop. It is 4 bytes plus the 15 of the text, 19 in all; keep it in step with
    // the literal.
    const QByteArray garbage = QByteArray("\0\x01\0\0Standard Jet DB", 19) + QByteArray(2000, 'x');
    ASSERT_TRUE(folder.write(u"Contacts.dat"_qs, garbage));
    for (int useOdbc : {0, 1}) {
        CContactList list;
        list.bUseODBC = useOdbc;
        EXPECT_EQ(list.Init(folder.file(u"Contacts.dat"_qs)), 0);
        // A failed Init must not replace or repair the file. The second round also depends on
        // this, as it opens the same one.
        EXPECT_EQ(folder.read(u"Contacts.dat"_qs), garbage);
        EXPECT_TRUE(list.sDBType.isEmpty());
        EXPECT_EQ(list.GetList(), 0);
        EXPECT_EQ(list.AddGroup(u"x"_qs), -1);
    }
}

TEST(ContactStoreInit, MissingTemplateGivesNoDatabase)
{
    TempFolder module;
    TempFolder folder;
    SetModuleInstallFolder(module.path());
    CContactList list;
    // EXPECT and not ASSERT, so that a failure still reaches the reset below; otherwise later
    // tests would look for the template in this case's temporary folder.
    EXPECT_EQ(list.Init(folder.file(u"Contacts.dat"_qs)), 0);
    SetModuleInstallFolder(QString());
    EXPECT_FALSE(QFileInfo::exists(folder.file(u"Contacts.dat"_qs)));
}

TEST(ContactStoreInit, FormatContactString)
{
    struct Case
    {
        const char16_t *display, *first, *last, *w, *h, *o, *name, *fax;
    } cases[] = {
        {u"", u"Ann", u"", u"", u"", u"", u"Ann", u""},
        {u"", u"", u"Lee", u"", u"2", u"3", u" Lee", u"2"},
        {u"X", u"Ann", u"Lee", u"1", u"2", u"3", u"X", u"1"},
        {u"", u"Ann", u"Lee", u"", u"", u"3", u"Ann Lee", u"3"},
        {u"", u"", u"", u"", u"", u"", u"", u""},
    };
    for (const Case &k : cases) {
        CContactItem c;
        c.sFormatName = QString::fromUtf16(k.display);
        c.sFirstName = QString::fromUtf16(k.first);
        c.sLastName = QString::fromUtf16(k.last);
        c.sFaxNumW = QString::fromUtf16(k.w);
        c.sFaxNumH = QString::fromUtf16(k.h);
        c.sFaxNumO = QString::fromUtf16(k.o);
        // Starting from "old" shows that both outputs are overwritten even when the contact is
        // empty, as in the last row.
        QString name = u"old"_qs, fax = u"old"_qs;
        // A display name is used as it is; otherwise a non-empty last name is added after a space,
        // so "Lee" alone becomes " Lee" while "Ann" alone gets no space. The fax is the first
        // non-empty one of W, H and O: "", "2", "3" gives "2".
        CContactList::FormatContactString(&c, name, fax);
        EXPECT_EQ(name, QString::fromUtf16(k.name));
        EXPECT_EQ(fax, QString::fromUtf16(k.fax));
    }
}

} // namespace

TEST(ContactStoreInit, NewBookIsTheUsersAloneWhateverTheTemplatesMode)
{
    // Under this mask ordinary creation gives files 0644 and folders 0755, so the 0600 and 0700
    // below cannot come from the mask.
    ScopedUmask mask(022);
    TempFolder folder;
    const QString path = folder.file(u"FaxFiles/alice/Contacts.dat"_qs);
    CContactList list;
    ASSERT_EQ(list.Init(path), 1);
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(ModeOf(folder.file(u"FaxFiles/alice"_qs)), 0700);
    // The journal of a change takes its mode from the database.
    EXPECT_GE(list.AddGroup(u"Friends"_qs), 0);
    EXPECT_EQ(ModeOf(path), 0600);
}
