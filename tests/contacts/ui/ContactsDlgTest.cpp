/*
 * Drives the address book's dialogs through their real widgets, found by control number, and
 * checks both what they show and what they hand back. Each test starts with a database of its own
 * holding Ann and Bob, and some open a second CContactList on it to add or delete contacts outside
 * the dialog. Nobody is there to answer, so FakeBookUi plays scripted edits for the details
 * dialog, CMessageBoxSpy records message boxes and CMessageSpy receives the notices meant for the
 * owner window. Where a dialog does its work after show() or by a posted message, the test has to
 * run the event loop before it looks at the result.
 */
#include "contacts/ui/ContactsDlg.h"
#include "contacts/ContactsModule.h"
#include "contacts/XLSSheet.h"
#include "contacts/ui/ContactDetailsDlg.h"
#include "contacts/ui/GroupsDlg.h"
#include "contacts/ui/ImportContactsDlg.h"
#include "contacts/ui/SelContactsDlg.h"
#include "platform/messages/MessageSpy.h"
#include "platform/text/CodePage.h"
#include "platform/ui/MessageBoxSpy.h"

#include "tests/contacts/BookFixture.h"
#include "tests/contacts/SheetFixtures.h"
#include "tests/support/GuiTest.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace {

// The dialogs give each widget its control number as object name, so 5021 is found under "5021".
// The result is null when no child has that name or its class is not a T. A base class will do:
// the list 5021 is fetched both as QTreeView and as QTreeWidget.
template<typename T>
T *control(QWidget *dialog, int id)
{
    return dialog->findChild<T *>(QString::number(id));
}

// QPushButton::click() does nothing on a disabled button, so the check turns a silent no-op into a
// failure. A failed ASSERT leaves only this helper, and the calling test goes on. The button's
// handlers run before click() returns, which is why callers can check the outcome on the next
// line.
void click(QWidget *dialog, int id)
{
    QPushButton *button = control<QPushButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
}

// Counts the top-level rows. It uses the list without a null check, so the number must belong to a
// tree view.
int rowCount(QWidget *dialog, int id)
{
    return control<QTreeView>(dialog, id)->model()->rowCount();
}

// Holds what the dialog tests share: a folder with its own database, the message box recorder and
// the number of the first group. If an ASSERT in SetUp fails, GoogleTest skips the test's body, so
// the tests can rely on both contacts being stored.
class ContactsDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the first widget, because Qt widgets cannot be created without an
        // application object.
        TestApplication();
        CContactList seed;
        ASSERT_EQ(seed.Init(m_folder.database()), 1);
        CContactGroupList groups;
        seed.GetGroupList(&groups);
        m_group = groups.at(0)->nID;
        for (const char *name : {"Ann", "Bob"}) {
            auto *item = new CContactItem;
            item->sFirstName = QLatin1String(name);
            item->sCompany = QStringLiteral("Acme");
            // Both contacts get the same fax number on purpose. PickerBuildsTheRecipients depends
            // on it, and so does the order expected in the sorting test.
            item->sFaxNumW = QStringLiteral("0101");
            item->nGroupID = m_group;
            ASSERT_EQ(seed.AddContact(item), 1);
        }
    }

    BookFolder m_folder;
    CMessageBoxSpy m_boxes;
    int m_group = 0;
};

// The address book's own icon: a blue book with a white figure, on a clear background.
bool ShowsTheAddressBookIcon(const QWidget &dialog)
{
    const QImage icon = dialog.windowIcon().pixmap(32, 32).toImage();
    // QIcon::pixmap may return a smaller or null picture when the icon has no such size. The
    // pixels read below would then be out of range.
    if (icon.size() != QSize(32, 32))
        return false;
    const QRgb corner = icon.pixel(0, 31);
    const QRgb spine = icon.pixel(6, 28);
    const QRgb head = icon.pixel(17, 12);
    // A clear corner, a spine at least twice as blue as red and a nearly white head are enough to
    // tell this icon from others, without comparing the whole picture.
    return qAlpha(corner) == 0 && qBlue(spine) > 2 * qRed(spine) && qGray(head) > 240;
}

TEST_F(ContactsDialogs, AddressBookFlowsAndOneCloseNotice)
{
    CMessageSpy owner;
    FakeBookUi ui;
    {
        // The inner block destroys the dialog before the last count, so a notice sent by its
        // destructor would be counted too.
        CContactsDlg dlg(nullptr, &ui);
        dlg.hNotifyWnd = owner.GetSafeHwnd();
        dlg.sUserName = QStringLiteral("alice");
        dlg.show();
        // The list is filled only once the event loop runs after show(), so the rows cannot be
        // counted right away.
        ASSERT_TRUE(ProcessEventsUntil([&] { return rowCount(&dlg, 5021) == 2; }));
        EXPECT_EQ(control<QComboBox>(&dlg, 5017)->currentText(), LoadContactString(50059));
        EXPECT_TRUE(control<QPushButton>(&dlg, 5025)->isEnabled());

        // Queues the answer for the next details dialog: the fake applies this change to the
        // contact and saves it. It must be queued before the click that opens the dialog.
        ui.edits.push_back(FakeBookUi::Save([](CContactItem &c) { c.sFirstName = "Cy"; }));
        click(&dlg, 5023);
        EXPECT_EQ(rowCount(&dlg, 5021), 3);
        EXPECT_TRUE(SaveScreenshot(&dlg, QStringLiteral("ContactsDlg")));

        click(&dlg, 5026); // deletes the selected new row
        EXPECT_EQ(rowCount(&dlg, 5021), 2);
        // After the deletion no row is selected, so the controls that act on a selected contact
        // are disabled. The same button 5025 was enabled after the start.
        EXPECT_FALSE(control<QPushButton>(&dlg, 5025)->isEnabled());
        EXPECT_FALSE(control<QComboBox>(&dlg, 5022)->isEnabled());

        // Closes the dialog twice, by reject() and then by close(). The owner must still get only
        // one notice.
        dlg.reject();
        dlg.close();
        ASSERT_TRUE(owner.WaitFor(1, CAddressBook::kClosedNotice));
    }
    // The condition is never true, so this runs the event loop for its whole time limit of 50 and
    // gives a second notice the chance to arrive before the count.
    ProcessEventsUntil([] { return false; }, 50);
    EXPECT_EQ(owner.Count(CAddressBook::kClosedNotice), 1u);
    EXPECT_EQ(owner.Messages(CAddressBook::kClosedNotice)[0]->wParam, 0u);
}

TEST_F(ContactsDialogs, CancelAtStartClosesTheAddressBook)
{
    CMessageSpy owner;
    FakeBookUi ui; // no script: the details dialog is cancelled
    CContactsDlg dlg(nullptr, &ui);
    dlg.hNotifyWnd = owner.GetSafeHwnd();
    dlg.sUserName = QStringLiteral("alice");
    // With a fax number given, the address book opens the details of a new contact at once. This
    // number is expected in the mobile field, not in a fax field.
    dlg.sFaxNumber = QStringLiteral("13912345678");
    bool finished = false;
    // Connected before show(), as the dialog finishes by itself while events are processed and the
    // signal could otherwise be missed.
    QObject::connect(&dlg, &QDialog::finished, [&] { finished = true; });
    dlg.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }));
    EXPECT_FALSE(dlg.isVisible());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].sMobileNum, QStringLiteral("13912345678"));
    ASSERT_TRUE(owner.WaitFor(1, CAddressBook::kClosedNotice));
}

TEST_F(ContactsDialogs, DetailsDialogOffersDisplayOrders)
{
    CContactGroupList groups;
    groups.push_back(std::make_unique<CContactGroup>());
    groups.back()->nID = 7;
    groups.back()->sName = QStringLiteral("Seven");
    CContactItem item;
    item.sFirstName = "A";
    item.sLastName = "B";
    item.sCompany = "C";
    // Names no group in the list. The dialog then settles on the only group there is, and Save
    // returns its number 7 and its name.
    item.nGroupID = -1;
    CContactDetailsDlg dlg(nullptr, &groups);
    // The contact has to be loaded before OnInitDialog, which fills the controls from it. The
    // dialog is not shown; its methods are called directly.
    dlg.Load(item);
    ASSERT_TRUE(dlg.OnInitDialog());
    QComboBox *format = control<QComboBox>(&dlg, 5029);
    // First name, last name and company give eight suggestions. The contact has no display name
    // yet, so the first suggestion, "A B", is selected.
    EXPECT_EQ(format->count(), 8);
    EXPECT_EQ(format->currentText(), QStringLiteral("A B"));
    EXPECT_TRUE(SaveScreenshot(&dlg, QStringLiteral("ContactDetailsDlg")));

    // Typing a name builds the choices anew.
    QLineEdit *first = control<QLineEdit>(&dlg, 5027);
    // insert() adds text at the cursor, so the field is emptied first; otherwise the old "A" would
    // stay in the name.
    first->clear();
    first->insert(QStringLiteral("X"));
    EXPECT_EQ(format->currentText(), QStringLiteral("X B"));

    // The same order as in use: OnOK takes over the entries, then Save copies them into the
    // contact.
    dlg.OnOK();
    CContactItem saved;
    dlg.Save(saved);
    EXPECT_EQ(saved.sFormatName, QStringLiteral("X B"));
    EXPECT_EQ(saved.nGroupID, 7);
    EXPECT_EQ(saved.sGroupName, QStringLiteral("Seven"));

    // A contact with a display name keeps it; no group list: the dialog cancels itself.
    item.sFormatName = QStringLiteral("Boss");
    CContactDetailsDlg named(nullptr, &groups);
    named.Load(item);
    named.OnInitDialog();
    EXPECT_EQ(control<QComboBox>(&named, 5029)->currentText(), QStringLiteral("Boss"));
    CContactDetailsDlg orphan(nullptr, nullptr);
    // DoModal must return by itself here. If the dialog waited for an answer, the test would hang.
    EXPECT_EQ(orphan.DoModal(), IDCANCEL);
}

TEST_F(ContactsDialogs, ImportDialogNeedsAnAssignedColumn)
{
    // None of these headers names a contact field, so no column is assigned in advance and the
    // first OK has to be refused.
    m_folder.write("p.csv", "Col A,Col B,Col C\r\nDan,Lo,0123\r\n");
    CXLSSheet sheet;
    ASSERT_EQ(sheet.Open(m_folder.file("p.csv")), 1);
    // Open sets sSheet to the sheet to begin with. Its rows must be read before the dialog is
    // built, since the preview shows what the sheet object holds.
    ASSERT_EQ(sheet.ReadSheet(sheet.sSheet), 1);
    CContactGroupList groups;
    groups.push_back(std::make_unique<CContactGroup>());
    groups.back()->nID = 3;
    groups.back()->sName = QStringLiteral("Three");
    CImportContactsDlg dlg(nullptr, sheet, groups);
    dlg.show();
    EXPECT_TRUE(ShowsTheAddressBookIcon(dlg));
    EXPECT_EQ(control<QTabBar>(&dlg, 5052)->tabText(0), QStringLiteral("CSV"));
    QTableWidget *preview = control<QTableWidget>(&dlg, 5051);
    EXPECT_EQ(preview->columnCount(), 3);
    // Cells are kept as text: read as a number, the fax would lose its leading zero.
    EXPECT_EQ(preview->item(0, 2)->text(), QStringLiteral("0123"));

    dlg.OnOK();
    // OK without an assigned column shows one message and leaves the dialog open with nothing
    // accepted.
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text, LoadContactString(50086));
    EXPECT_TRUE(dlg.isVisible());

    // Headers that name no field leave their columns to the user; the file's header stays
    // above the field chosen.
    EXPECT_EQ(dlg.Columns().FreeMask(), CImportColumns::kAllFree);
    // Gives column 0 to the field with control number 5054, the first name. The choice shows up in
    // the preview's header and, after OK, in the sheet's own column table as XLS_FIRSTNAME.
    dlg.ChooseField(0, 5054);
    EXPECT_EQ(preview->horizontalHeaderItem(0)->text(), "Col A\n" + LoadContactString(50067));
    EXPECT_TRUE(SaveScreenshot(&dlg, QStringLiteral("ImportContactsDlg")));
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GroupId(), 3);
    EXPECT_EQ(sheet.m_nColumn[XLS_FIRSTNAME], 0);
}

TEST_F(ContactsDialogs, PickerBuildsTheRecipients)
{
    // Adds a third possible recipient who is not in the database. The file must exist before
    // OnInitDialog, which builds the list from both sources, so three rows are expected.
    m_folder.write("UserList.ini", "[USER0001]\nNAME=zed\nEXT=801\n");
    CSelContactsDlg dlg;
    dlg.sUserName = QStringLiteral("alice");
    ASSERT_EQ(dlg.OnInitDialog(), 1);
    dlg.show();
    EXPECT_EQ(rowCount(&dlg, 5002), 3);
    EXPECT_EQ(control<QComboBox>(&dlg, 5043)->count(), 3);
    // Moves everybody from the list 5002 to the recipients in 5003. The button is then disabled,
    // since nothing is left to move.
    click(&dlg, 5005); // >>
    EXPECT_EQ(rowCount(&dlg, 5002), 0);
    EXPECT_EQ(rowCount(&dlg, 5003), 3);
    EXPECT_FALSE(control<QPushButton>(&dlg, 5005)->isEnabled());
    EXPECT_TRUE(SaveScreenshot(&dlg, QStringLiteral("SelContactsDlg")));

    // The address book deletes Bob meanwhile.
    dlg.editContacts = [this] {
        CContactList other;
        other.Init(m_folder.database());
        other.GetList();
        other.DeleteContact(other.GetAt(1)->nID);
    };
    // Runs editContacts and then brings both lists up to date. Bob has to vanish from the
    // recipients already picked, not only from the source list, which leaves Ann and zed.
    click(&dlg, 5011);
    EXPECT_EQ(rowCount(&dlg, 5003), 2);
    click(&dlg, IDOK);
    // Bob, who shared Ann's number and came first, is gone: Ann's entry stands.
    EXPECT_EQ(dlg.sRecipients, QStringLiteral("Ann <0101>;zed <801>;"));
}

} // namespace

namespace {

TEST_F(ContactsDialogs, GroupsDialogKeepsTheListInStep)
{
    CContactList store;
    ASSERT_EQ(store.Init(m_folder.database()), 1);
    CContactGroupList groups;
    store.GetGroupList(&groups);
    CGroupsDlg dlg(nullptr, store, groups);
    // The answers to the two name questions below, the same name twice so that the second is
    // refused. When none is left, askName returns false, which stands for a cancelled question.
    std::deque<QString> names = {QStringLiteral("Family"), QStringLiteral("Family")};
    dlg.askName = [&names](QString &name) {
        if (names.empty())
            return false;
        name = names.front();
        names.pop_front();
        return true;
    };
    QListWidget *list = control<QListWidget>(&dlg, 5044);
    dlg.show();
    click(&dlg, 5045);
    // The database starts with one group, so "Family" is the second and becomes the current row,
    // index 1. The repeated name brings a message and no third row.
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 1);
    click(&dlg, 5045); // the same name again
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(m_boxes.Calls().back().text, LoadContactString(50083));
    EXPECT_TRUE(SaveScreenshot(&dlg, QStringLiteral("GroupsDlg")));

    list->setCurrentRow(0); // the group that holds Ann and Bob
    click(&dlg, 5026);
    // A group that still has contacts is not deleted; a message says so and both rows stay.
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(m_boxes.Calls().back().text, LoadContactString(50064));
    list->setCurrentRow(1);
    click(&dlg, 5026);
    EXPECT_EQ(list->count(), 1);
    // The dialog works on the caller's group list as well as on the database, so the deleted group
    // must be gone from here too.
    EXPECT_EQ(groups.size(), 1u);
}

} // namespace

namespace {

TEST_F(ContactsDialogs, ImportDialogShowsEachSheetOfAWorkbook)
{
    m_folder.write("p.xlsx", MakeTestXlsx());
    CXLSSheet sheet;
    ASSERT_EQ(sheet.Open(m_folder.file("p.xlsx")), 1);
    ASSERT_EQ(sheet.ReadSheet(sheet.sSheet), 1);
    CContactGroupList groups;
    CImportContactsDlg dlg(nullptr, sheet, groups);
    QTabBar *tabs = control<QTabBar>(&dlg, 5052);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("People"));
    QTableWidget *preview = control<QTableWidget>(&dlg, 5051);
    EXPECT_EQ(preview->rowCount(), 2);
    // Assigns a field on the first sheet so that there is something to forget when the sheet
    // changes.
    dlg.ChooseField(0, 5054);

    // Another sheet: read, shown afresh, its columns chosen by its own header alone.
    tabs->setCurrentIndex(1);
    // The dialog reads into the caller's sheet object, so the new sheet's name, header and rows
    // are seen here. Changing the tab triggers this at once, without running events.
    EXPECT_EQ(sheet.sSheet, sheet.lstSheets[1]);
    // The field is free again, so the choice made on the first sheet was not carried over. The new
    // sheet's "Name" header picks another field for column 0.
    EXPECT_TRUE(dlg.Columns().IsEnabled(5054));
    EXPECT_EQ(preview->horizontalHeaderItem(0)->text(), "Name\n" + LoadContactString(50068));
    EXPECT_EQ(preview->columnCount(), sheet.nColumns);
    EXPECT_EQ(preview->rowCount(), int(sheet.lstRows.size()));
}

} // namespace

namespace {

// The headers of usual exports pick their fields, whatever the case and the user-interface
// language; a field goes to the first column that names it. A bare "Title" is the job title
// only when no "Job Title" column says otherwise and it holds no forms of address.
TEST_F(ContactsDialogs, ImportDialogPreselectsFieldsTheHeaderNames)
{
    struct Case
    {
        const char *csv;
        // A column of -1 means that no column may be assigned to the field.
        std::vector<std::pair<int, int>> fields; // field, expected column
        // With -1 there is no such column to check.
        int untitled;                            // a column left to the user
    };
    // In the first table "Fax Number" in column 2 beats the later "fax" in column 6. In the third,
    // "Ms", an empty cell and "DR." are all forms of address or blank, so its "Title" stays
    // unassigned. In the last, one "Buyer" is enough to make it the job title, although "Mr."
    // follows.
    const Case cases[] = {
        {"FIRST NAME,Surname,Fax Number,E-mail Address,Notes,Favourite colour,fax\r\n"
         "Dan,Lo,0123,dan@example.org,met,red,0999\r\n",
         {{XLS_FIRSTNAME, 0},
          {XLS_LASTNAME, 1},
          {XLS_FAXNUMW, 2},
          {XLS_EMAIL, 3},
          {XLS_REMARK, 4},
          {XLS_FORMATNAME, -1}},
         5},
        // As mail programs export: the form of address first, the job title later.
        {"Title,First Name,Last Name,Job Title\r\nMr.,Ann,Lee,Buyer\r\n",
         {{XLS_TITLE, 3}, {XLS_FIRSTNAME, 1}, {XLS_LASTNAME, 2}},
         0},
        {"Title,Last Name,Fax\r\nMs,Lee,01\r\n,Bo,02\r\nDR.,Cy,03\r\n",
         {{XLS_TITLE, -1}, {XLS_LASTNAME, 1}},
         0},
        // Our own export: "Title" is the job title.
        {"First Name,Title,Fax\r\nAnn,Buyer,01\r\nBo,Mr.,02\r\n",
         {{XLS_TITLE, 1}, {XLS_FIRSTNAME, 0}},
         -1},
    };
    for (const Case &c : cases) {
        m_folder.write("p.csv", c.csv);
        // The labels of the fields change with the language, while the English headers must be
        // recognised in both.
        for (const int language : {1033, 3082}) {
            SetUserLanguage(language);
            // A new sheet for each round, because OK writes the chosen columns into it and they
            // would carry over into the next.
            CXLSSheet sheet;
            ASSERT_EQ(sheet.Open(m_folder.file("p.csv")), 1);
            ASSERT_EQ(sheet.ReadSheet(sheet.sSheet), 1);
            CContactGroupList groups;
            CImportContactsDlg dlg(nullptr, sheet, groups);
            QTableWidget *preview = control<QTableWidget>(&dlg, 5051);
            for (const auto &[field, column] : c.fields) {
                // A field without a column has no header to look at, and -1 is no valid index. Its
                // entry in the column table is still checked after OK.
                if (column < 0)
                    continue;
                // Finds the field's entry for the number of its label, from which the expected
                // header text is built. The result is used unchecked, so a field listed with a
                // column must occur in kFields.
                const auto *chosen = std::find_if(std::begin(CImportColumns::kFields),
                                                  std::end(CImportColumns::kFields),
                                                  [field](const CImportColumns::Field &f) {
                                                      return f.field == field;
                                                  });
                EXPECT_EQ(preview->horizontalHeaderItem(column)->text(),
                          sheet.lstHeader[column] + "\n" + LoadContactString(chosen->label))
                    << c.csv;
            }
            if (c.untitled >= 0) {
                EXPECT_EQ(preview->horizontalHeaderItem(c.untitled)->text(),
                          sheet.lstHeader[c.untitled] + "\n"
                              + LoadContactString(CImportColumns::kUnassignedLabel))
                    << c.csv;
            }
            dlg.OnOK();
            EXPECT_EQ(dlg.result(), QDialog::Accepted) << language;
            for (const auto &[field, column] : c.fields)
                EXPECT_EQ(sheet.m_nColumn[field], column)
                    << c.csv << language << " field " << field;
        }
    }
    // The fixture does not reset the language, so the test has to do it for those that follow.
    SetUserLanguage(1033);
    // The preselected columns alone satisfy OK, so the message about a missing assignment must not
    // have appeared.
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// The address book's list sorts by a click on a column's title, numbers by value, and the
// selection still names the contacts it shows; its columns fill the list's width.
TEST_F(ContactsDialogs, AddressBookListSortsAndRefitsItsColumns)
{
    {
        CContactList store;
        ASSERT_EQ(store.Init(m_folder.database()), 1);
        // As text "10" sorts before "9", by value after it, so this pair shows which comparison is
        // used. "9" is stored last, which matters for the Modify check below.
        for (const char *fax : {"10", "9"}) {
            auto *item = new CContactItem;
            item->sFirstName = QStringLiteral("zed");
            item->sFaxNumW = QLatin1String(fax);
            item->nGroupID = m_group;
            ASSERT_EQ(store.AddContact(item), 1);
        }
    }
    FakeBookUi ui;
    CContactsDlg dlg(nullptr, &ui);
    dlg.sUserName = QStringLiteral("alice");
    dlg.show();
    EXPECT_TRUE(ShowsTheAddressBookIcon(dlg));
    ASSERT_TRUE(ProcessEventsUntil([&] { return rowCount(&dlg, 5021) == 4; }));
    auto *list = control<QTreeWidget>(&dlg, 5021);
    auto column = [list](int c) {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.append(list->topLevelItem(i)->text(c));
        return texts;
    };
    QHeaderView *header = list->header();
    // Sends the header's signal directly in place of a mouse click. By value "0101" is 101 and
    // comes after 10; as text it would come first.
    emit header->sectionClicked(3); // fax numbers
    EXPECT_EQ(column(3), (QStringList{"9", "10", "0101", "0101"}));
    emit header->sectionClicked(1); // names, without regard to case
    EXPECT_EQ(column(1), (QStringList{"Ann", "Bob", "zed", "zed"}));
    // A second click on the same column reverses the order, whereas a click on a different column
    // starts ascending.
    emit header->sectionClicked(1);
    EXPECT_EQ(column(1), (QStringList{"zed", "zed", "Bob", "Ann"}));

    // The row shown first is the last contact stored ("9"): Modify edits that one.
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    // "Zoe" also tests the order afterwards: without regard to case it stays above "zed" in the
    // descending list, while a comparison by character code would put "zed" first.
    ui.edits.push_back(FakeBookUi::Save([](CContactItem &c) { c.sFirstName = "Zoe"; }));
    click(&dlg, 5025);
    ASSERT_EQ(ui.shown.size(), 1u);
    // The contact passed to the details dialog must be the one in the clicked row. If rows were
    // matched to contacts by their position before sorting, another contact would be opened.
    EXPECT_EQ(ui.shown[0].sFaxNumW, QStringLiteral("9"));
    // The list shown again keeps its order.
    EXPECT_EQ(column(1), (QStringList{"Zoe", "zed", "Bob", "Ann"}));

    // One wide and one narrow size, so the columns have to both grow and shrink.
    for (const int width : {900, 600}) {
        dlg.resize(width, dlg.height());
        ASSERT_TRUE(ProcessEventsUntil([&] { return list->viewport()->width() > 0; }));
        // Gives the event loop time to deliver the resize before the column widths are added up.
        ProcessEventsUntil([] { return false; }, 50);
        int sum = 0;
        for (int c = 0; c < list->columnCount(); ++c)
            sum += header->sectionSize(c);
        // An exact match leaves neither an empty strip beside the last column nor anything to
        // scroll sideways.
        EXPECT_EQ(sum, list->viewport()->width()) << width;
    }
    dlg.reject();
}

} // namespace
