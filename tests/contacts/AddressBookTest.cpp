/*
 * Tests the address book against a real SQLite file: opening an account, creating, editing,
 * deleting and moving contacts, editing groups, and importing and exporting vCards and sheets. The
 * Book fixture seeds the file with one list, closes it and opens CAddressBook on another. A fake
 * user interface and two spies give queued answers and record what was asked; answers must be
 * queued before the call that uses them, and a details dialog without one counts as cancelled.
 * Results are read from the rows, the held list and a fresh look at the file. The last test kills
 * a forked process during an import.
 */
#include "contacts/AddressBook.h"
#include "common/LogFile.h"
#include "contacts/ContactsModule.h"
#include "contacts/DisplayOrder.h"
#include "contacts/GroupsEditor.h"
#include "contacts/ImportColumns.h"
#include "contacts/XLSSheet.h"
#include "platform/text/CodePage.h"
#include "platform/ui/FilePickerSpy.h"
#include "platform/ui/MessageBoxSpy.h"

#include "BookFixture.h"
#include "SheetFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Returns a new object that callers hand to AddContact; nothing in these tests deletes it.
CContactItem *contact(const QString &first, int group, const QString &faxW = QString())
{
    auto *item = new CContactItem;
    item->sFirstName = first;
    item->nGroupID = group;
    item->sFaxNumW = faxW;
    return item;
}

// Column 1 of a row is the name. Column 0 is the group, 2 the company and 3 the business fax, as
// the tests below read them.
QStringList rowNames(const CAddressBook &book)
{
    QStringList names;
    for (const auto &row : book.Rows())
        names.append(row.texts[1]);
    return names;
}

// An account "alice" with the groups Business (A) and Friends (B), two contacts in A and one
// in B, opened the way the dialog opens it.
class Book : public ::testing::Test
{
protected:
    // Seeds through a separate list and closes it, so m_book has to load everything from the file.
    void SetUp() override
    {
        CContactList seed;
        ASSERT_EQ(seed.Init(m_folder.database()), 1);
        CContactGroupList groups;
        seed.GetGroupList(&groups);
        // A new database already contains one group, which serves as A; AddGroup returns the id of
        // the second.
        m_a = groups.at(0)->nID;
        m_b = seed.AddGroup(QStringLiteral("Friends"));
        ASSERT_EQ(seed.AddContact(contact("Ann", m_a, "111")), 1);
        ASSERT_EQ(seed.AddContact(contact("Bob", m_a, "222")), 1);
        CContactItem *cy = contact("Cy", m_b, "333");
        // Stored as Cy's home phone, not as a fax, for the test that finds a contact by any of its
        // numbers.
        cy->sPhoneNumH = QStringLiteral("02099");
        ASSERT_EQ(seed.AddContact(cy), 1);
        seed.DeInit();
        ASSERT_TRUE(m_book.Open(QStringLiteral("alice")));
    }

    // The contacts as the file holds them now.
    QStringList stored()
    {
        // Opens the file with a second list, so changes that exist just in m_store do not show up
        // here.
        CContactList other;
        other.Init(m_folder.database());
        other.GetList();
        QStringList names;
        for (qsizetype i = 0; i < other.GetCount(); ++i)
            names.append(other.GetAt(i)->sFirstName);
        return names;
    }

    BookFolder m_folder;
    CMessageBoxSpy m_boxes;
    CFilePickerSpy m_picker;
    FakeBookUi m_ui;
    CContactList m_store;
    // Built from m_store and m_ui and therefore declared after them: members are initialised in
    // the order of declaration.
    CAddressBook m_book{m_store, m_ui};
    int m_a = 0;
    int m_b = 0;
};

TEST_F(Book, OpensEveryContactWithTheFirstRowSelected)
{
    EXPECT_EQ(rowNames(m_book), (QStringList{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(m_book.Selection(), QList<int>{0});
    EXPECT_EQ(m_book.Rows()[2].texts, (QStringList{"Friends", "Cy", QString(), "333", QString()}));
    // Before the user picks one, the first group is the target for moving.
    EXPECT_EQ(m_book.MoveTarget(), m_a);
    m_book.SetFilter(m_b);
    EXPECT_EQ(rowNames(m_book), QStringList{"Cy"});
}

TEST_F(Book, AnEmptyAccountOpensNothing)
{
    CContactList store;
    CAddressBook book(store, m_ui);
    EXPECT_FALSE(book.Open(QString()));
    EXPECT_TRUE(book.Rows().empty());
    // The untouched sDBType is the sign that Open gave up before it prepared the store.
    EXPECT_TRUE(store.sDBType.isEmpty());
}

TEST_F(Book, StartWithAnUnknownNumberCreatesAContact)
{
    // The number decides which field the new contact starts with: 13912345678 goes to the mobile
    // number and 02012345 to the business fax, while the other of the two fields stays empty.
    struct Case
    {
        const char *number;
        const char *mobile;
        const char *businessFax;
    } cases[] = {
        {"13912345678", "13912345678", ""},
        {"15000000001", "15000000001", ""},
        {"02012345", "", "02012345"},
    };
    for (const Case &c : cases) {
        // Emptied in each round, so that the size of 1 below counts this round's dialog alone.
        m_ui.shown.clear();
        m_ui.edits.push_back(FakeBookUi::Save());
        EXPECT_TRUE(m_book.OpenNumber(c.number, QStringLiteral("1 Main St")));
        ASSERT_EQ(m_ui.shown.size(), 1u) << c.number;
        EXPECT_EQ(m_ui.shown[0].sMobileNum, QLatin1String(c.mobile));
        EXPECT_EQ(m_ui.shown[0].sFaxNumW, QLatin1String(c.businessFax));
        EXPECT_EQ(m_ui.shown[0].sAddress, QStringLiteral("1 Main St"));
        // The new row is the only selected one.
        EXPECT_EQ(m_book.Selection(), QList<int>{int(m_book.Rows().size()) - 1});
    }
    // Three seeded contacts and one from each of the three cases.
    EXPECT_EQ(stored().size(), 6);

    // Cancel: nothing is stored and the dialog is to close.
    EXPECT_FALSE(m_book.OpenNumber(QStringLiteral("0755"), QString()));
    EXPECT_EQ(stored().size(), 6);
}

TEST_F(Book, StartWithAKnownNumberOpensThatContact)
{
    m_ui.edits.push_back(FakeBookUi::Save([](CContactItem &c) { c.sCompany = "Acme"; }));
    // Matched by the home phone. The contact is edited in place, so the file still holds three
    // names afterwards.
    EXPECT_TRUE(m_book.OpenNumber(QStringLiteral("02099"), QString()));
    ASSERT_EQ(m_ui.shown.size(), 1u);
    EXPECT_EQ(m_ui.shown[0].sFirstName, QStringLiteral("Cy"));
    EXPECT_EQ(m_book.Rows()[2].texts[2], QStringLiteral("Acme"));
    EXPECT_EQ(stored(), (QStringList{"Ann", "Bob", "Cy"}));

    EXPECT_FALSE(m_book.OpenNumber(QStringLiteral("02099"), QString())); // Cancel
}

TEST_F(Book, NewStoresTheContactInTheFiltersGroup)
{
    m_book.SetFilter(m_b);
    m_ui.edits.push_back(FakeBookUi::Save([](CContactItem &c) { c.sFirstName = "Dee"; }));
    m_book.New();
    // The dialog already opens with the filter's group set, before the user has saved anything.
    EXPECT_EQ(m_ui.shown.at(0).nGroupID, m_b);
    EXPECT_EQ(rowNames(m_book), (QStringList{"Cy", "Dee"}));
    // Selections are row numbers within the filtered list: Dee is the fourth contact of the file
    // but row 1 here.
    EXPECT_EQ(m_book.Selection(), QList<int>{1});
    m_book.New(); // Cancel
    EXPECT_EQ(stored(), (QStringList{"Ann", "Bob", "Cy", "Dee"}));
}

TEST_F(Book, RefusedWritesLeaveRowsAndHeldContactsAsTheyWere)
{
    // The triggers make SQLite abort every write to Contacts while reads go on working, so the
    // failure arises inside the open connection, as late as it can.
    RawSql(
        m_folder.database(),
        "CREATE TRIGGER no_insert BEFORE INSERT ON Contacts BEGIN SELECT RAISE(ABORT, 'x'); END;"
        "CREATE TRIGGER no_update BEFORE UPDATE ON Contacts BEGIN SELECT RAISE(ABORT, 'x'); END;"
        "CREATE TRIGGER no_delete BEFORE DELETE ON Contacts BEGIN SELECT RAISE(ABORT, 'x'); END;");
    m_ui.edits.push_back(FakeBookUi::Save());
    m_book.New();
    EXPECT_EQ(rowNames(m_book), (QStringList{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(m_store.GetCount(), 3);

    m_book.SetSelection({0});
    // The edit is accepted by the user and then refused by the database. The held contact must
    // still read Ann, so the change may reach it no earlier than the write has succeeded.
    m_ui.edits.push_back(FakeBookUi::Save([](CContactItem &c) { c.sFirstName = "Zed"; }));
    m_book.Modify();
    EXPECT_EQ(m_store.GetAt(0)->sFirstName, QStringLiteral("Ann"));
    EXPECT_EQ(m_book.Rows()[0].texts[1], QStringLiteral("Ann"));

    m_book.SetSelection({0, 1});
    m_book.Delete();
    EXPECT_EQ(rowNames(m_book), (QStringList{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(stored(), (QStringList{"Ann", "Bob", "Cy"}));
}

// Three rows are selected but two dialogs appear: the first is saved, the second is cancelled, and
// Cancel ends the run before Cy is shown. What was saved before the cancel stays.
TEST_F(Book, ModifyRunsOverTheSelectionUntilCancel)
{
    m_book.SetSelection({0, 1, 2});
    m_ui.edits.push_back(FakeBookUi::Save([](CContactItem &c) { c.sCompany = "One"; }));
    m_ui.edits.push_back(FakeBookUi::Cancel());
    m_book.Modify();
    EXPECT_EQ(m_ui.shown.size(), 2u);
    EXPECT_EQ(m_book.Rows()[0].texts[2], QStringLiteral("One"));
    EXPECT_EQ(m_book.Rows()[1].texts[2], QString());
}

TEST_F(Book, DeleteTakesEverySelectedRowWithoutAsking)
{
    // Two rows that are not neighbours: once row 0 is gone, the old row 2 is row 1, so deleting
    // must not work through stale row numbers.
    m_book.SetSelection({0, 2});
    m_book.Delete();
    EXPECT_EQ(rowNames(m_book), QStringList{"Bob"});
    EXPECT_EQ(stored(), QStringList{"Bob"});
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(Book, MoveToGroup)
{
    // Filter A, target B: the rows leave the list.
    m_book.SetFilter(m_a);
    m_book.SetSelection({0});
    m_book.SetMoveTarget(m_b);
    m_book.MoveToGroup();
    EXPECT_EQ(rowNames(m_book), QStringList{"Bob"});

    // Filter All: the row stays and shows its new group.
    m_book.SetFilter(CAddressBook::kAllContacts);
    // Row 1 is Bob in the list of all contacts. The move target is still B from above.
    m_book.SetSelection({1});
    m_book.MoveToGroup();
    EXPECT_EQ(rowNames(m_book), (QStringList{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(m_book.Rows()[1].texts[0], QStringLiteral("Friends"));
    EXPECT_EQ(m_store.GetContactItem(m_book.Rows()[1].id)->nGroupID, m_b);

    // Target equal to the filter: nothing happens.
    m_book.SetFilter(m_b);
    // By now Ann, Bob and Cy are all in B, so the filter shows three rows. Moving them to B must
    // not remove them from the list.
    m_book.SetSelection({0, 1, 2});
    m_book.MoveToGroup();
    EXPECT_EQ(m_book.Rows().size(), 3u);
}

TEST_F(Book, EditingGroupsShowsTheContactsAgain)
{
    // EditGroups calls this in place of the groups dialog. The editor takes positions in the group
    // list, not ids: 1 is Friends.
    m_ui.groups = [](CContactList &store, CContactGroupList &groups) {
        CGroupsEditor editor(store, groups);
        EXPECT_EQ(editor.Rename(1, QStringLiteral("Pals")), 1);
        EXPECT_EQ(editor.New(QStringLiteral("Family")), 1);
    };
    m_book.SetFilter(m_b);
    m_book.EditGroups();
    // The filter is set back to all contacts after editing, since the filtered group might no
    // longer exist.
    EXPECT_EQ(m_book.Filter(), CAddressBook::kAllContacts);
    EXPECT_EQ(rowNames(m_book), (QStringList{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(m_book.Rows()[2].texts[0], QStringLiteral("Pals"));
    ASSERT_EQ(m_book.Groups().size(), 3u);
    EXPECT_EQ(m_book.GetGroupName(m_b), QStringLiteral("Pals"));
}

TEST_F(Book, GroupsEditorRefusals)
{
    CContactGroupList groups;
    m_store.GetGroupList(&groups);
    CGroupsEditor editor(m_store, groups);
    const QString business = groups[0]->sName;
    // Three refusals: a new group with a name already in use, a rename to such a name, and
    // deleting Business while Ann and Bob are in it. The call returns 0 and shows one message.
    struct Case
    {
        std::function<int()> run;
        unsigned message;
    } cases[] = {
        {[&] { return editor.New(business); }, 50083},
        {[&] { return editor.Rename(1, QStringLiteral("Friends")); }, 50083},
        {[&] { return editor.Delete(0); }, 50064},
    };
    for (const Case &c : cases) {
        const size_t before = m_boxes.Count();
        EXPECT_EQ(c.run(), 0);
        ASSERT_EQ(m_boxes.Count(), before + 1);
        EXPECT_EQ(m_boxes.Calls().back().text, LoadContactString(c.message));
        EXPECT_EQ(m_boxes.Calls().back().caption, LoadContactString(50058));
    }
    // Names differing only in case are different groups.
    EXPECT_EQ(editor.New(business.toLower()), 1);
    EXPECT_EQ(groups.size(), 3u);

    // The last group is kept whatever it holds.
    CContactGroupList one;
    // A list of one group that has no contacts, so the refusal comes from its being the last one
    // and not from what it holds.
    one.push_back(std::make_unique<CContactGroup>());
    CGroupsEditor lone(m_store, one);
    EXPECT_EQ(lone.Delete(0), 0);
    EXPECT_EQ(m_boxes.Calls().back().text, LoadContactString(50063));

    // An empty group goes from the file and the list.
    EXPECT_EQ(editor.Delete(2), 1);
    CContactGroupList reread;
    m_store.GetGroupList(&reread);
    EXPECT_EQ(reread.size(), 2u);
}

// A third part doubles the choices from four to eight. Empty parts are not weeded out: with just
// "B" the list still has four entries, two of them equal, so a position keeps its meaning and
// kPreferred can be a fixed index. Without the first two parts there is nothing to choose, even if
// the third is given.
TEST(DisplayOrder, Choices)
{
    EXPECT_EQ(CDisplayOrder::Choices("A", "B", "C"),
              (QStringList{"AB", "BA", "A B", "B A", "C AB", "C BA", "C A B", "C B A"}));
    EXPECT_EQ(CDisplayOrder::Choices("A", "B", ""), (QStringList{"AB", "BA", "A B", "B A"}));
    EXPECT_EQ(CDisplayOrder::Choices("", "B", ""), (QStringList{"B", "B", " B", "B "}));
    EXPECT_TRUE(CDisplayOrder::Choices("", "", "C").isEmpty());
    EXPECT_EQ(CDisplayOrder::Choices("A", "B", "C")[CDisplayOrder::kPreferred], "A B");
}

TEST_F(Book, ImportOneVcardThroughTheDetailsDialog)
{
    m_folder.write("a.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ng;Eve\r\nEND:VCARD\r\n");
    m_book.SetMoveTarget(m_b); // the filter shows every contact: the move target's group
    // The picker hands out its queued answer when ImportVcard asks for files.
    m_picker.QueueFiles({m_folder.file("a.vcf")});
    m_ui.edits.push_back(FakeBookUi::Save());
    m_book.ImportVcard();
    ASSERT_EQ(m_ui.shown.size(), 1u);
    EXPECT_EQ(m_ui.shown[0].nGroupID, m_b);
    EXPECT_EQ(m_ui.shown[0].sFirstName, QStringLiteral("Eve"));
    // The card has no FN line, so the displayed name is put together from the N parts: "Ng;Eve"
    // becomes "Eve Ng".
    EXPECT_EQ(rowNames(m_book).last(), QStringLiteral("Eve Ng"));
    EXPECT_TRUE(m_picker.FileRequests().at(0).multiSelect);

    // A file that gives no contact is told, with the reason.
    m_folder.write("empty.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n");
    // Two ways to get nothing from a file: it cannot be opened, or it holds a card without any
    // data. Both use message 50061 and differ in the reason on its second line.
    const struct
    {
        const char *file;
        unsigned reason;
    } failures[] = {{"missing.vcf", 101700}, {"empty.vcf", 101702}};
    for (const auto &f : failures) {
        const size_t before = m_boxes.Count();
        m_picker.QueueFiles({m_folder.file(f.file)});
        m_book.ImportVcard();
        ASSERT_EQ(m_boxes.Count(), before + 1) << f.file;
        EXPECT_EQ(m_boxes.Calls().back().text,
                  ContactsFileMessage(50061, m_folder.file(f.file)) + u'\n'
                      + LoadContactString(f.reason));
        EXPECT_EQ(m_boxes.Calls().back().flags, MB_ICONERROR);
    }
    // Three seeded contacts and Eve; the failed imports added none.
    EXPECT_EQ(m_store.GetCount(), 4);
}

TEST_F(Book, ImportSeveralVcardsPassesOverUnreadableFiles)
{
    m_folder.write("a.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ng;Eve\r\nEND:VCARD\r\n");
    m_folder.write("b.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ng;Fay\r\nEND:VCARD\r\n");
    m_folder.write("none.vcf", "just text\r\n");
    m_book.SetFilter(m_b);
    // Good and bad files alternate, so b.vcf is read just if the missing file before it does not
    // end the import.
    m_picker.QueueFiles({m_folder.file("a.vcf"),
                         m_folder.file("gone.vcf"),
                         m_folder.file("b.vcf"),
                         m_folder.file("none.vcf")});
    m_book.ImportVcard();
    // With several files the details dialog is left out and the contacts go straight into the
    // filter's group.
    EXPECT_TRUE(m_ui.shown.empty());
    EXPECT_EQ(rowNames(m_book), (QStringList{"Cy", "Eve Ng", "Fay Ng"}));
    // Earlier selections stay; the new rows join them.
    EXPECT_EQ(m_book.Selection(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(m_book.Rows()[1].texts[0], QStringLiteral("Friends"));
    // The files passed over are named in one message at the end, each with its reason.
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text,
              LoadContactString(101704).replace("%d", "2") + "\ngone.vcf: "
                  + LoadContactString(101700) + "\nnone.vcf: " + LoadContactString(101702));
    EXPECT_EQ(m_boxes.Calls()[0].flags, MB_ICONWARNING);
}

// Exports of address books as users have them: one file, several cards.
TEST_F(Book, OneVcardFileOfSeveralCardsAddsEveryCard)
{
    // A phone's export of six contacts (3.0, UTF-8, folded lines, a photo).
    QByteArray phone;
    for (const char *name : {"Ada", "Ben", "Cai", "Dov", "Eli", "Flo"}) {
        phone += QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ng;") + name + ";;;\r\nFN:" + name
                 + " Ng\r\nTEL;TYPE=CELL:+44 7700 900" + name + "\r\n"
                 + "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\r\n AAAQABAAD/\r\nEND:VCARD\r\n";
    }
    // A web mail's export of three (grouped properties, no blank line between cards).
    const QByteArray webMail = "BEGIN:VCARD\nVERSION:3.0\nFN:Gil Ortiz\nN:Ortiz;Gil;;;\n"
                               "item1.EMAIL;TYPE=INTERNET:gil@example.org\nitem1.X-ABLabel:\n"
                               "END:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:Hal\nN:;Hal;;;\n"
                               "TEL;TYPE=WORK,FAX:0207 946 0000\nEND:VCARD\nBEGIN:VCARD\n"
                               "VERSION:3.0\nFN:Ivy\nEMAIL:ivy@example.org\nEND:VCARD\n";
    // A 2.1 export of two: the business fax written TEL;FAX,WORK, a quoted-printable name.
    const QByteArray old = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Roe;Jo\r\nTEL;FAX,WORK:555 0101\r\n"
                           "TEL;VOICE,HOME:555 0102\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
                           "N;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCller;Kai\r\n"
                           "TEL;WORK;FAX:555 0103\r\nEND:VCARD\r\n";
    // The samples differ in more than their source: the web mail file ends its lines with a bare
    // LF, Hal has no family name and Ivy has no N line at all, so her name must come from FN.
    m_folder.write("phone.vcf", phone);
    m_folder.write("webmail.vcf", webMail);
    m_folder.write("old.vcf", old);
    const struct
    {
        const char *file;
        QStringList rows;
    } cases[] = {
        {"phone.vcf", {"Ada Ng", "Ben Ng", "Cai Ng", "Dov Ng", "Eli Ng", "Flo Ng"}},
        {"webmail.vcf", {"Gil Ortiz", "Hal", "Ivy"}},
        {"old.vcf", {"Jo Roe", "Kai Müller"}},
    };
    for (const auto &c : cases) {
        // The store grows from case to case, so the number of added contacts is taken as a
        // difference.
        const qsizetype before = m_store.GetCount();
        m_picker.QueueFiles({m_folder.file(c.file)});
        m_book.ImportVcard();
        EXPECT_TRUE(m_ui.shown.empty()) << c.file;
        EXPECT_EQ(m_boxes.Count(), 0u) << c.file;
        EXPECT_EQ(m_store.GetCount() - before, c.rows.size()) << c.file;
        // The new rows, and only they, are selected.
        QStringList selected;
        for (const int row : m_book.Selection())
            selected.append(m_book.Rows()[size_t(row)].texts[1]);
        EXPECT_EQ(selected, c.rows) << c.file;
    }
    // Three seeded contacts, then 6, 3 and 2 from the files.
    EXPECT_EQ(stored().size(), 14);
    // Contacts keep the order of import: 0 to 2 are seeded, 3 to 8 come from the phone, 9 to 11
    // from the web mail and 12 to 13 from the old export.
    const CContactItem *jo = m_store.GetAt(12);
    EXPECT_EQ(jo->sFaxNumW, QStringLiteral("555 0101"));
    EXPECT_EQ(jo->sPhoneNumH, QStringLiteral("555 0102"));
    EXPECT_EQ(m_store.GetAt(13)->sFaxNumW, QStringLiteral("555 0103"));
    EXPECT_EQ(m_store.GetAt(10)->sFaxNumW, QStringLiteral("0207 946 0000"));
    EXPECT_EQ(m_store.GetAt(9)->sEmail, QStringLiteral("gil@example.org"));
}

// The record has one field for most kinds of number and one e-mail address: the preferred
// value takes it, the others go to the notes.
TEST_F(Book, NumbersWithoutAFieldAreKeptInTheNotes)
{
    m_folder.write("many.vcf",
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lo;Max\r\nNOTE:Met in Leeds\r\n"
                   "TEL;TYPE=CELL:07700 900001\r\nTEL;TYPE=CELL,PREF:07700 900002\r\n"
                   "TEL;TYPE=HOME:0113 496 0001\r\nTEL;TYPE=HOME:0113 496 0002\r\n"
                   "TEL;TYPE=HOME:0113 496 0001\r\n"
                   "EMAIL:max@home.example\r\nEMAIL;TYPE=INTERNET,PREF:max@work.example\r\n"
                   "TEL;TYPE=WORK:1\r\n"
                   "TEL;TYPE=FAX:1\r\nTEL;TYPE=FAX:2\r\nTEL;TYPE=FAX:3\r\nTEL;TYPE=FAX:4\r\n"
                   "END:VCARD\r\n");
    m_picker.QueueFiles({m_folder.file("many.vcf")});
    m_ui.edits.push_back(FakeBookUi::Save());
    m_book.ImportVcard();
    ASSERT_EQ(m_store.GetCount(), 4);
    const CContactItem &max = *m_store.GetAt(3);
    // The second mobile number is marked as preferred and displaces the first, which goes to the
    // notes.
    EXPECT_EQ(max.sMobileNum, QStringLiteral("07700 900002"));
    // No home number is marked, so the first one given takes the field. The second goes to the
    // notes, and the third repeats the first and is dropped.
    EXPECT_EQ(max.sPhoneNumH, QStringLiteral("0113 496 0001"));
    EXPECT_EQ(max.sEmail, QStringLiteral("max@work.example"));
    // One line for calls and faxes is both numbers.
    EXPECT_EQ(max.sPhoneNumW, QStringLiteral("1"));
    // Fax numbers without a place fill the other, business and home fields in that order. The
    // fourth finds all three taken and ends up in the notes.
    EXPECT_EQ((QStringList{max.sFaxNumO, max.sFaxNumW, max.sFaxNumH}), (QStringList{"1", "2", "3"}));
    // A number given twice as the same kind is kept once.
    EXPECT_EQ(max.sRemark,
              QStringList({"Met in Leeds",
                           LoadContactString(50072) + ": 07700 900001",
                           LoadContactString(50070) + ": 0113 496 0002",
                           LoadContactString(50054) + ": max@home.example",
                           LoadContactString(50079) + ": 4"})
                  .join('\n'));
}

// A card that names no character set and is not UTF-8 is read by the code page its letters fit;
// the log says which card was read with which.
TEST_F(Book, CardsWithoutCharsetAreReadByTheirCodePage)
{
    const QString logPath = m_folder.file("Dunmere.log");
    // Lives through the whole test, as the log lines are written during the imports and read back
    // from the file after each one.
    CLogFile log(logPath);
    const struct
    {
        const char *codePage;
        QString first, last, address;
        const char *logged;
    } cases[] = {
        // Polish: "ń" is no Spanish "ñ", "ł" no superscript.
        {"CP1250", u"Paweł"_qs, u"Wiśniewski"_qs, u"Gdańsk"_qs, "code page CP1250\r\n"},
        {"CP1252", u"José"_qs, u"Muñoz"_qs, u"A Coruña"_qs, "code page CP1252\r\n"},
        {"CP1251", u"Пётр"_qs, u"Иванов"_qs, u"Москва"_qs, "code page CP1251\r\n"},
        // "ð" is a letter in every Latin code page: no guess is sure, the language's own is
        // taken and the log says so.
        {"CP1252", u"Ana"_qs, u"Roða"_qs, u"Reykjavík"_qs, "code page CP1252 (not sure)\r\n"},
    };
    for (const auto &c : cases) {
        // The encoded bytes go into the card without a CHARSET parameter, so the reader has
        // nothing but the letters to go by. The third part of ADR is the street address.
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:"
                                + EncodeCodePage(c.last, c.codePage) + ";"
                                + EncodeCodePage(c.first, c.codePage) + "\r\nADR;WORK:;;"
                                + EncodeCodePage(c.address, c.codePage) + ";;;;\r\nEND:VCARD\r\n";
        m_folder.write("card.vcf", card);
        m_ui.shown.clear();
        m_picker.QueueFiles({m_folder.file("card.vcf")});
        // No edit is queued, so the dialog is cancelled and nothing is stored. The test looks at
        // what the dialog was given.
        m_book.ImportVcard();
        ASSERT_EQ(m_ui.shown.size(), 1u) << c.codePage;
        EXPECT_EQ(m_ui.shown[0].sFirstName, c.first) << c.codePage;
        EXPECT_EQ(m_ui.shown[0].sLastName, c.last) << c.codePage;
        EXPECT_EQ(m_ui.shown[0].sAddress, c.address) << c.codePage;
        const QByteArray logged = m_folder.read("Dunmere.log");
        // The log grows with every case, so just its end is compared.
        EXPECT_TRUE(logged.endsWith(QFile::encodeName(m_folder.file("card.vcf"))
                                    + ": card 1 read with " + c.logged))
            << logged.constData();
    }
}

// Export and import give back every field of the contact: the vCard of the export and the
// CSV file through the columns the import dialog pre-selects from its header.
TEST_F(Book, ExportedContactsImportWithEveryField)
{
    CContactItem full;
    full.sFirstName = u"Zoë"_qs;
    full.sLastName = QStringLiteral("Lee");
    full.sFormatName = QStringLiteral("Dr Zoë Lee");
    full.sCompany = QStringLiteral("Acme");
    full.sDepartment = QStringLiteral("R&D");
    full.sTitle = QStringLiteral("Chemist");
    // The semicolon and comma separate values in the two file formats and must come back as part
    // of the text, as must the line break and equals sign in the remark below.
    full.sAddress = QStringLiteral("Flat 2; 1 High St, Leeds");
    full.sPostCode = QStringLiteral("LS1 4AP");
    full.sFaxNumH = QStringLiteral("0113 496 0100");
    full.sFaxNumW = QStringLiteral("0113 496 0101");
    full.sFaxNumO = QStringLiteral("0113 496 0102");
    full.sPhoneNumH = QStringLiteral("0113 496 0103");
    full.sPhoneNumW = QStringLiteral("0113 496 0104");
    full.sMobileNum = QStringLiteral("07700 900100");
    full.sEmail = QStringLiteral("zoe@example.org");
    full.sRemark = QStringLiteral("First line;\nsecond = line");
    full.nGroupID = m_a;
    // Pointers to the members let one loop compare all the text fields listed here. A field
    // missing from this list would not be checked.
    QString CContactItem::*const fields[] = {&CContactItem::sFirstName,
                                             &CContactItem::sLastName,
                                             &CContactItem::sFormatName,
                                             &CContactItem::sCompany,
                                             &CContactItem::sDepartment,
                                             &CContactItem::sTitle,
                                             &CContactItem::sAddress,
                                             &CContactItem::sPostCode,
                                             &CContactItem::sFaxNumH,
                                             &CContactItem::sFaxNumW,
                                             &CContactItem::sFaxNumO,
                                             &CContactItem::sPhoneNumH,
                                             &CContactItem::sPhoneNumW,
                                             &CContactItem::sMobileNum,
                                             &CContactItem::sEmail,
                                             &CContactItem::sRemark};
    // The store gets a copy; full stays unchanged as the value to compare with.
    ASSERT_EQ(m_store.AddContact(new CContactItem(full)), 1);
    // The contact went into the store behind the book's back, so the rows have to be rebuilt
    // before row 3 exists.
    m_book.ShowContacts();
    m_book.SetSelection({3});

    QDir().mkpath(m_folder.file("cards"));
    m_picker.QueueFolder(m_folder.file("cards/"));
    m_book.ExportVcard();
    // The exported file is named after the contact's formatted name.
    m_picker.QueueFiles({m_folder.file("cards/Dr Zoë Lee.vcf")});
    // A single card goes through the details dialog, which needs a queued Save or the contact
    // would not be stored.
    m_ui.edits.push_back(FakeBookUi::Save());
    m_book.ImportVcard();

    m_picker.QueueFiles({m_folder.file("out.csv")});
    m_book.ExportCsv();
    // Replaces the column dialog. Preselect matches the header and rows of the sheet to fields, so
    // the round trip depends on the export writing headers it can recognise.
    m_ui.columns = [this](CXLSSheet &sheet, int &groupId, QString &groupName) {
        CImportColumns columns;
        columns.Reset(sheet.nColumns);
        columns.Preselect(sheet.lstHeader, sheet.lstRows);
        groupId = m_a;
        groupName = QStringLiteral("Business");
        return columns.Apply(sheet);
    };
    m_picker.QueueFiles({m_folder.file("out.csv")});
    m_book.ImportSheet();

    // Three seeded contacts, the original at index 3, the one from the vCard at 4 and the one from
    // the CSV file at 5.
    ASSERT_EQ(m_store.GetCount(), 6);
    EXPECT_EQ(m_boxes.Count(), 0u);
    for (const qsizetype back : {4, 5}) {
        for (auto field : fields)
            EXPECT_EQ(m_store.GetAt(back)->*field, full.*field) << back;
    }
}

// Assigns first name to column 0 and business fax to column 2 and takes group B.
struct MapColumns
{
    int group;
    // Called in place of the column dialog. Reset comes first because it sets how many columns
    // Choose accepts. Column 1 stays unassigned, so last names are not imported. Apply writes the
    // mapping into the sheet, and its result tells the import whether to go on.
    bool operator()(CXLSSheet &sheet, int &groupId, QString &groupName) const
    {
        CImportColumns columns;
        columns.Reset(sheet.nColumns);
        columns.Choose(0, 5054);
        columns.Choose(2, 5060);
        groupId = group;
        groupName = QStringLiteral("Friends");
        return columns.Apply(sheet);
    }
};

TEST_F(Book, ImportSheetsWithAColumnMapping)
{
    m_folder.write("p.csv", "First,Last,Fax\r\nDan,Lo,0123\r\n,,\r\nGus,Ma,\r\n");
    m_folder.write("p.xlsx", MakeTestXlsx());
    m_folder.write("p.xls", MakeTestXls());
    m_ui.columns = MapColumns{m_b};
    struct Case
    {
        const char *file;
        QStringList added;
    } cases[] = {
        // The blank line of the CSV file gives no contact; the number keeps its leading zero.
        {"p.csv", {"Dan", "Gus"}},
        {"p.xlsx", {"Ann", "Bob"}},
        {"p.xls", {"Ann"}},
    };
    for (const Case &c : cases) {
        // The contacts from this index on are the ones the current file added.
        const qsizetype before = m_store.GetCount();
        m_picker.QueueFiles({m_folder.file(c.file)});
        m_book.ImportSheet();
        QStringList added;
        for (qsizetype i = before; i < m_store.GetCount(); ++i) {
            added.append(m_store.GetAt(i)->sFirstName);
            EXPECT_EQ(m_store.GetAt(i)->nGroupID, m_b);
        }
        EXPECT_EQ(added, c.added) << c.file;
        // No filter is set, so the list must show as many rows as the store has contacts.
        EXPECT_EQ(m_book.Rows().size(), size_t(m_store.GetCount()));
    }
    // Index 3 is Dan, the first contact imported after the three seeded ones.
    EXPECT_EQ(m_store.GetAt(3)->sFaxNumW, QStringLiteral("0123"));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(Book, ImportSheetFailuresAreTold)
{
    m_folder.write("bad.xlsx", "not a zip");
    m_folder.write("empty.csv", "First,Last,Fax\r\n,,\r\n");
    m_ui.columns = MapColumns{m_b};
    // A file that is damaged or missing gives message 50078. One that can be read but whose single
    // row is blank gives 50061.
    struct Case
    {
        const char *file;
        unsigned message;
    } cases[] = {
        {"bad.xlsx", 50078},
        {"missing.csv", 50078},
        {"empty.csv", 50061},
    };
    for (const Case &c : cases) {
        const size_t before = m_boxes.Count();
        m_picker.QueueFiles({m_folder.file(c.file)});
        m_book.ImportSheet();
        ASSERT_EQ(m_boxes.Count(), before + 1) << c.file;
        EXPECT_EQ(m_boxes.Calls().back().text,
                  ContactsFileMessage(c.message, m_folder.file(c.file)));
    }
    // None of the failed imports may leave a contact behind.
    EXPECT_EQ(m_store.GetCount(), 3);
}

TEST_F(Book, ExportsTheSelection)
{
    m_book.SetSelection({0, 2});
    m_picker.QueueFiles({m_folder.file("out.csv")});
    m_book.ExportCsv();
    const QList<QByteArray> lines = m_folder.read("out.csv").split('\n');
    ASSERT_EQ(lines.size(), 4); // header, two rows, the end
    // The CSV file lists the selection from the bottom up: row 2, Cy, comes before row 0, Ann.
    EXPECT_TRUE(lines[1].startsWith("\"Cy\""));
    EXPECT_TRUE(lines[2].startsWith("\"Ann\""));
    const FileDialogRequest request = m_picker.FileRequests().at(0);
    EXPECT_TRUE(request.save && request.overwritePrompt);
    EXPECT_EQ(request.defaultExtension, QStringLiteral("csv"));

    m_picker.QueueFolder(m_folder.file("cards/"));
    QDir().mkpath(m_folder.file("cards"));
    m_book.ExportVcard();
    EXPECT_EQ(QDir(m_folder.file("cards")).entryList(QDir::Files),
              (QStringList{"Ann.vcf", "Cy.vcf"}));

    // A file that cannot be written is told.
    m_picker.QueueFiles({m_folder.file("no/such/folder/out.csv")});
    m_book.ExportCsv();
    // The count also shows that the two successful exports above were silent.
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text,
              ContactsFileMessage(50078, m_folder.file("no/such/folder/out.csv")));
}

TEST(ImportColumns, EachFieldGoesToOneColumn)
{
    BookFolder folder;
    const QString untitled = LoadContactString(50074);
    const QString first = LoadContactString(50067);
    CImportColumns columns;
    columns.Reset(3);
    EXPECT_EQ(columns.Titles(), (QStringList{untitled, untitled, untitled}));

    EXPECT_TRUE(columns.Choose(0, 5054)); // first name
    EXPECT_EQ(columns.Title(0), first);
    EXPECT_FALSE(columns.IsEnabled(5054));
    // First name already belongs to column 0, so it cannot be given to column 1 as well and that
    // column stays as it was.
    EXPECT_FALSE(columns.Choose(1, 5054));
    EXPECT_TRUE(columns.IsEnabled(5065));

    // Another field for the column frees the first name.
    EXPECT_TRUE(columns.Choose(0, 5055));
    EXPECT_TRUE(columns.IsEnabled(5054));
    EXPECT_EQ(columns.Title(0), LoadContactString(50071));

    // "Ignore" frees it and the column is untitled again.
    EXPECT_TRUE(columns.Choose(1, 5054));
    EXPECT_TRUE(columns.Choose(1, 5065));
    EXPECT_EQ(columns.Title(1), untitled);
    EXPECT_TRUE(columns.IsEnabled(5054));
    // Column 0 still holds the field chosen with 5055, so its bit, number 7, is the one missing
    // from the mask.
    EXPECT_EQ(columns.FreeMask(), CImportColumns::kAllFree & ~(1u << 7));

    CXLSSheet sheet;
    EXPECT_TRUE(columns.Apply(sheet));
    // Apply turns the choices round: from the field of each column to the column of each field,
    // with -1 for a field that no column has.
    EXPECT_EQ(sheet.m_nColumn[XLS_LASTNAME], 0);
    EXPECT_EQ(sheet.m_nColumn[XLS_FIRSTNAME], -1);

    CImportColumns none;
    none.Reset(2);
    // A marker value: Apply without any choice must return false and leave the sheet's mapping
    // alone, so the 5 has to survive.
    sheet.m_nColumn[XLS_LASTNAME] = 5;
    EXPECT_FALSE(none.Apply(sheet));
    EXPECT_EQ(sheet.m_nColumn[XLS_LASTNAME], 5);
    // Two columns have the numbers 0 and 1, so 2 is out of range; in the next line the column is
    // valid but the field id is unknown.
    EXPECT_FALSE(none.Choose(2, 5054));
    EXPECT_FALSE(none.Choose(0, 1234));
}

} // namespace

namespace {

// The contacts a reader of the file sees now; -1 while the file is locked for a commit.
qsizetype committedContacts(const QString &path)
{
    sqlite3 *db = nullptr;
    qsizetype count = -1;
    // Opened for reading alone, so that polling does not change the database while another process
    // writes to it.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Contacts", -1, &statement, nullptr)
                == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        // The statement must be finalized before the connection is closed, or the close fails.
        // Both calls accept null, and SQLite wants a handle closed even when opening it failed.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// A process killed while it imports a file of many cards leaves the file with all of them or
// none. The kill comes while the import writes (its journal beside the database), some time
// after it began, or as soon as a reader sees part of the cards stored.
TEST(VcardImportKilled, AddsAllCardsOrNone)
{
    BookFolder folder;
    {
        // Confined to a block so that this list is gone before the fork: an SQLite connection must
        // not be carried into a child process.
        CContactList seed;
        ASSERT_EQ(seed.Init(folder.database()), 1);
    }
    // Large enough to keep the import writing for a while, which gives the kill a chance to land
    // in the middle.
    constexpr int kCards = 3000;
    QByteArray cards;
    for (int i = 0; i < kCards; ++i)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Card;" + QByteArray::number(i)
                 + "\r\nTEL;TYPE=WORK,FAX:555 " + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    ASSERT_TRUE(folder.write("many.vcf", cards));
    const QString database = folder.database();
    // SQLite names its rollback journal after the database with "-journal" added. Its presence is
    // taken as the sign that a transaction is writing.
    const QString journal = database + QStringLiteral("-journal");

    int killedWriting = 0;
    for (const int delayMs : {100, 600}) {
        // A journal a reader left behind is no hot one (it would have been rolled back).
        QFile::remove(journal);
        // Counted anew in each round, because the first one may have added all the cards or none.
        const qsizetype before = committedContacts(database);
        ASSERT_GE(before, 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child makes its own book and picker. It leaves through _exit, so neither its
        // destructors nor the test framework's exit handling, inherited from the parent, run a
        // second time.
        if (child == 0) {
            CFilePickerSpy picker;
            FakeBookUi ui;
            CContactList store;
            CAddressBook book(store, ui);
            if (!book.Open(QStringLiteral("alice")))
                _exit(2);
            picker.QueueFiles({folder.file("many.vcf")});
            book.ImportVcard();
            _exit(0);
        }
        QElapsedTimer timer, writing;
        timer.start();
        int status = 0;
        pid_t ended = 0;
        // With WNOHANG, waitpid returns 0 while the child is running, so the loop ends when the
        // import finishes by itself, when it is killed below, or after 60 seconds.
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && timer.elapsed() < 60000) {
            if (!QFileInfo::exists(journal))
                continue;
            // The delay counts from the first sight of the journal, not from the fork, so the time
            // spent reading the cards does not use it up.
            if (!writing.isValid())
                writing.start();
            // A count above the old one during the import means that cards are already committed,
            // perhaps just some of them, so the kill must not wait for the delay. A locked file
            // gives -1, which is never above before.
            if (writing.elapsed() >= delayMs || committedContacts(database) > before) {
                kill(child, SIGKILL);
                // Waits until the child is really gone, so that its file locks are released before
                // the database is opened again.
                ended = waitpid(child, &status, 0);
                break;
            }
        }
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the import did not end";
        }
        // A child that finished before the kill exited normally and is not counted.
        killedWriting += WIFSIGNALED(status) ? 1 : 0;

        // Opening the file again rolls a half-written import back.
        CContactList check;
        ASSERT_EQ(check.Init(database), 1);
        check.GetList();
        const qsizetype added = check.GetCount() - before;
        // Any number between 0 and 3000 would mean that the import was committed in pieces.
        EXPECT_TRUE(added == 0 || added == kCards) << added;
    }
    // If both imports had ended before the kill, the checks above would have passed without
    // testing anything, so at least one kill must have hit.
    EXPECT_GT(killedWriting, 0);
}

} // namespace
