// The address book's main dialog and its contact details dialog in each checked language.

#include "LanguageScope.h"
#include "WindowCheck.h"

#include "contacts/ui/ContactDetailsDlg.h"
#include "contacts/ui/ContactsDlg.h"
#include "tests/contacts/BookFixture.h"
#include "tests/support/GuiTest.h"

#include "platform/ui/MessageBoxSpy.h"

#include <gtest/gtest.h>

#include <QTreeView>

namespace {

// Each test runs once per language id, and that id picks the string table the dialogs are built
// with. A table that did not load ends the test in SetUp, before a dialog opens.
class ContactsLangTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(m_strings.Loaded());
    }

    // Before the tables: the folder sets the language back to 1033.
    BookFolder m_folder;
    // GetParam() can be used in this initializer because GoogleTest sets the parameter before it
    // constructs the fixture.
    LanguageScope m_strings{BuildBinFolder(), u"Contacts"_qs, GetParam()};
    CMessageBoxSpy m_boxes;
};

TEST_P(ContactsLangTest, AddressBook)
{
    CContactList seed;
    ASSERT_EQ(seed.Init(m_folder.database()), 1);
    CContactGroupList groups;
    seed.GetGroupList(&groups);
    for (const char *name : {"Ann", "Bob"}) {
        auto *item = new CContactItem;
        item->sFirstName = QLatin1String(name);
        item->sCompany = u"Acme"_qs;
        item->sFaxNumW = u"0101"_qs;
        // Both contacts join the first group the new book lists, so at(0) relies on that list not
        // being empty.
        item->nGroupID = groups.at(0)->nID;
        ASSERT_EQ(seed.AddContact(item), 1);
    }
    FakeBookUi ui;
    CContactsDlg dialog(nullptr, &ui);
    dialog.sUserName = u"alice"_qs;
    dialog.show();
    auto *list = dialog.findChild<QTreeView *>(u"5021"_qs);
    ASSERT_TRUE(list);
    // Events are processed until both seeded contacts, Ann and Bob, are rows, so the window is not
    // checked with a half-filled list.
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->model()->rowCount() == 2; }));
    WindowCheck::Expect(&dialog, u"Contacts"_qs, GetParam(), u"main"_qs);
    dialog.reject();
}

TEST_P(ContactsLangTest, ContactDetails)
{
    CContactGroupList groups;
    groups.push_back(std::make_unique<CContactGroup>());
    // The same id as the contact's nGroupID below, so the contact belongs to a group in the list;
    // no database is involved here.
    groups.back()->nID = 7;
    groups.back()->sName = u"Customers"_qs;
    CContactItem item;
    item.sFirstName = u"Anna"_qs;
    item.sLastName = u"Berg"_qs;
    item.sCompany = u"Acme"_qs;
    item.nGroupID = 7;
    CContactDetailsDlg dialog(nullptr, &groups);
    dialog.Load(item);
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.show();
    WindowCheck::Expect(&dialog, u"Contacts"_qs, GetParam(), u"details"_qs);
    dialog.reject();
}

INSTANTIATE_TEST_SUITE_P(Languages, ContactsLangTest, ::testing::ValuesIn(kCheckedLanguages));

} // namespace
