/*
 * Runs the recipient picker's model against a real contact database and an account list file, both
 * in a temporary folder. The fixture fills these before it loads the model; tests then change the
 * filter, move rows between the offered contacts and the recipients, and compare names, values and
 * button states. Row order matters throughout, since rows are picked by index and the order
 * decides which duplicate number is kept.
 */
#include "contacts/SelContactsModel.h"

#include "BookFixture.h"

#include <gtest/gtest.h>

namespace {

using Row = CSelContactsModel::Row;

QStringList names(const std::vector<Row> &rows)
{
    QStringList out;
    for (const Row &row : rows)
        out.append(row.name);
    return out;
}

QList<int> values(const std::vector<Row> &rows)
{
    QList<int> out;
    for (const Row &row : rows)
        out.append(row.value);
    return out;
}

// Gives the index of the first row with this name, or -1 if none has it.
int rowOf(const std::vector<Row> &rows, const QString &name)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name == name)
            return int(i);
    }
    return -1;
}

// Groups A and B; Ann (A, fax 1), Bob (B, fax 1), Cy (A, no fax); two internal users.
class Picker : public ::testing::Test
{
protected:
    // The account file and the contacts must be in place before Load, which reads both. The first
    // group in the list comes with the new database, and only B is added here.
    void SetUp() override
    {
        m_folder.write("UserList.ini",
                       "[USER0001]\nNAME=zed\nEXT=801\n[USER0002]\nNAME=yan\nEXT=802\n");
        ASSERT_EQ(m_store.Init(m_folder.database()), 1);
        CContactGroupList groups;
        m_store.GetGroupList(&groups);
        m_a = groups.at(0)->nID;
        m_b = m_store.AddGroup(QStringLiteral("B"));
        add("Ann", m_a, "1");
        add("Bob", m_b, "1");
        add("Cy", m_a, "");
        ASSERT_TRUE(m_model.Load());
    }

    // A failed ASSERT leaves only this helper, not the test that called it.
    void add(const char *first, int group, const char *fax)
    {
        auto *item = new CContactItem;
        item->sFirstName = QLatin1String(first);
        item->nGroupID = group;
        item->sFaxNumW = QLatin1String(fax);
        ASSERT_EQ(m_store.AddContact(item), 1);
    }

    // The names must be on offer under the current filter. All indexes are looked up before Add,
    // because adding takes rows out of the list and shifts the others.
    void pick(const QStringList &which)
    {
        QList<int> rows;
        for (const QString &name : which)
            rows.append(rowOf(m_model.Contacts(), name));
        m_model.SelectContacts(rows);
        m_model.Add();
    }

    // Members are built in this order, and the model needs both the store and the folder's path,
    // so it has to follow them.
    BookFolder m_folder;
    CContactList m_store;
    CSelContactsModel m_model{m_store, m_folder.file("UserList.ini")};
    int m_a = 0;
    int m_b = 0;
};

TEST_F(Picker, FiltersShowUsersAndContacts)
{
    // Rows are inserted at the top: the last one read shows first.
    EXPECT_EQ(names(m_model.Contacts()), (QStringList{"Cy", "Bob", "Ann", "yan", "zed"}));
    // Internal users have negative values that rise with the section number: zed in USER0001 has
    // -65535 and yan in USER0002 has -65534. Group and contact tests can thus tell them from
    // contacts.
    EXPECT_EQ(values(m_model.Contacts()).mid(3), (QList<int>{-65534, -65535}));
    EXPECT_TRUE(m_model.Contacts()[0].selected);

    m_model.ShowContacts(CSelContactsModel::kInternalUsers);
    EXPECT_EQ(names(m_model.Contacts()), (QStringList{"yan", "zed"}));
    m_model.ShowContacts(m_a);
    EXPECT_EQ(names(m_model.Contacts()), (QStringList{"Cy", "Ann"}));

    // A contact whose group is gone shows under "All Contacts" only.
    RawSql(m_folder.database(), "PRAGMA foreign_keys=OFF; UPDATE Contacts SET nGroupID=999;");
    // The SQL went past the store, so its list is read again before the filter is applied.
    m_store.GetList();
    m_model.ShowContacts(CSelContactsModel::kInternalUsers);
    EXPECT_EQ(names(m_model.Contacts()), (QStringList{"yan", "zed"}));
}

// Each case replaces the account file and calls ShowContacts without a new Load, so the test also
// relies on the filter call reading the file again.
TEST_F(Picker, InternalUsersFromTheAccountList)
{
    struct Case
    {
        const char *ini;
        QStringList users;
    } cases[] = {
        {"", {}},
        // An account without an extension is left out; those after it still show.
        {"[USER0001]\nNAME=a\nEXT=1\n[USER0002]\nNAME=b\nEXT=2\n[USER0003]\nNAME=c\nEXT=\n"
         "[USER0004]\nNAME=d\nEXT=4\n",
         {"d", "b", "a"}},
        // The list ends at the first section without a name.
        {"[USER0001]\nNAME=a\nEXT=1\n[USER0003]\nNAME=c\nEXT=3\n", {"a"}},
    };
    for (const Case &c : cases) {
        // The first case writes nothing and so runs with no account file at all.
        QFile::remove(m_folder.file("UserList.ini"));
        if (*c.ini)
            m_folder.write("UserList.ini", c.ini);
        m_model.ShowContacts(CSelContactsModel::kInternalUsers);
        EXPECT_EQ(names(m_model.Contacts()), c.users) << c.ini;
    }
    // The file of the last case is still there, and its one user has the value of section 1.
    m_model.ShowContacts(CSelContactsModel::kInternalUsers);
    EXPECT_EQ(values(m_model.Contacts()), (QList<int>{-65535}));
}

// Ann and Bob share the number 1. Recipients keep the order of the offered list, not of the picks,
// so Bob comes before Ann and the built string holds him alone. Cy stays in it with an empty
// number, and zed is reached by his extension 801.
TEST_F(Picker, RecipientsStringTakesTheFirstEntryOfANumber)
{
    pick({"Ann", "Bob", "Cy", "zed"});
    EXPECT_EQ(names(m_model.Recipients()), (QStringList{"Cy", "Bob", "Ann", "zed"}));
    EXPECT_EQ(m_model.BuildRecipients(), QStringLiteral("Cy <>;Bob <1>;zed <801>;"));
    // Picked rows are no longer offered, under any filter.
    EXPECT_EQ(names(m_model.Contacts()), QStringList{"yan"});
    m_model.ShowContacts(m_a);
    EXPECT_TRUE(m_model.Contacts().empty());
}

TEST_F(Picker, RemovedRowsReturnOnlyWhereTheFilterShowsThem)
{
    pick({"Bob", "zed"});
    m_model.ShowContacts(m_a);
    m_model.RemoveAll();
    EXPECT_TRUE(m_model.Recipients().empty());
    // Bob is of group B and stays hidden; the internal user always returns.
    EXPECT_EQ(names(m_model.Contacts()), (QStringList{"Cy", "Ann", "zed"}));
    // The row that came back is selected, and those that were already on offer are not.
    EXPECT_TRUE(m_model.Contacts()[2].selected);
    EXPECT_FALSE(m_model.Contacts()[0].selected);
    m_model.ShowContacts(CSelContactsModel::kAllContacts);
    EXPECT_EQ(rowOf(m_model.Contacts(), "Bob") >= 0, true);
}

// A name of 80 characters arrives among the recipients with its first 63.
TEST_F(Picker, InternalUserTextsAreCut)
{
    const QString longName(80, u'n');
    m_folder.write("UserList.ini", "[USER0001]\nNAME=" + longName.toLatin1() + "\nEXT=9\n");
    m_model.ShowContacts(CSelContactsModel::kInternalUsers);
    m_model.AddAll();
    ASSERT_EQ(m_model.Recipients().size(), 1u);
    EXPECT_EQ(m_model.Recipients()[0].name, longName.left(63));
}

TEST_F(Picker, ButtonsFollowRowsAndSelections)
{
    using B = CSelContactsModel::Buttons;
    auto state = [this] {
        const B b = m_model.ButtonsState();
        return QList<bool>{b.add, b.addAll, b.remove, b.removeAll};
    };
    // Loading selects the first offered row, so adding is possible at once. AddAll empties that
    // list and leaves the moved rows selected; clearing their selection then turns off remove but
    // not removeAll, which needs only rows.
    EXPECT_EQ(state(), (QList<bool>{true, true, false, false}));
    m_model.AddAll();
    EXPECT_EQ(state(), (QList<bool>{false, false, true, true}));
    m_model.SelectRecipients({});
    EXPECT_EQ(state(), (QList<bool>{false, false, false, true}));
}

TEST_F(Picker, ContactsDeletedMeanwhileLeaveTheRecipients)
{
    pick({"Ann", "Bob"});
    // The address book deletes Bob and the group A's contact Ann is renamed.
    {
        // A second store on the same database plays the address book. The inner scope closes it
        // before the model's store is opened again.
        CContactList other;
        other.Init(m_folder.database());
        other.GetList();
        for (qsizetype i = 0; i < other.GetCount(); ++i) {
            CContactItem *item = other.GetAt(i);
            if (item->sFirstName == "Ann") {
                item->sFirstName = "Anna";
                other.UpdateContact(item);
            }
        }
        // Going from the end keeps the indexes still to come valid when a deletion shortens the
        // list.
        for (qsizetype i = other.GetCount() - 1; i >= 0; --i) {
            if (other.GetAt(i)->sFirstName == "Bob")
                other.DeleteContact(other.GetAt(i)->nID);
        }
        other.AddGroup(QStringLiteral("New"));
    }
    // Reopening the store comes before Reload, so the model compares its recipients with the
    // changed database. Bob then drops out, while Ann stays under her new name.
    m_store.DeInit();
    m_store.Init(m_folder.database());
    EXPECT_TRUE(m_model.Reload());
    EXPECT_EQ(m_model.Groups().size(), 3u);
    EXPECT_EQ(names(m_model.Recipients()), QStringList{"Anna"});
    EXPECT_EQ(m_model.BuildRecipients(), QStringLiteral("Anna <1>;"));
    m_model.RemoveAll();
    EXPECT_EQ(rowOf(m_model.Contacts(), "Anna") >= 0, true);
}

// The store is never initialised here: Load reports failure, and the model stays empty but usable.
TEST(PickerWithoutStore, NothingLoads)
{
    BookFolder folder;
    CContactList store;
    CSelContactsModel model(store, folder.file("UserList.ini"));
    EXPECT_FALSE(model.Load());
    EXPECT_TRUE(model.Contacts().empty());
    EXPECT_EQ(model.BuildRecipients(), QString());
}

} // namespace
