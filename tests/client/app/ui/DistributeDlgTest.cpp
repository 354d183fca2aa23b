/*
 * Drives the distribute dialog with no server behind it. A lambda takes the place of sending the
 * user-list request, and each test then plays the answer by calling the dialog's own handlers. The
 * order is Start(), then one answer, then accept() or a failure that closes the dialog. The
 * receiver list is read after that. Errors go to a recorder in place of a message box, so the
 * exact text and caption can be compared.
 */
#include "client/app/ui/DistributeDlg.h"

#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

namespace {

QStringList Names(const QTreeWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// Button states: choose, unchoose, choose all, unchoose all.
std::vector<bool> States(const CDistributeDlg &d)
{
    return {d.Button(1045)->isEnabled(),
            d.Button(1128)->isEnabled(),
            d.Button(1129)->isEnabled(),
            d.Button(1130)->isEnabled()};
}

// The application comes before the dialog that the fixture holds.
struct WithApplication
{
    WithApplication() { TestApplication(); }
};

// Bases are constructed in the order listed, and before the members, so TestApplication() has run
// by the time dlg, a widget, is built. Making the application in SetUp() would be too late.
class DistributeDlgTest : public WithApplication, public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
        dlg.SetErrorBox([this](const QString &text, const QString &caption) {
            errors << text + u'|' + caption;
        });
    }
    int requests = 0;
    bool accepted = true;
    QStringList errors;
    // Declared last because its callback uses requests and accepted through this: they are
    // initialised before the dialog and destroyed after it.
    CDistributeDlg dlg{[this] {
        ++requests;
        return accepted;
    }};
};

TEST_F(DistributeDlgTest, MovesUsersBetweenTheListsAndReturnsTheChosen)
{
    ASSERT_TRUE(dlg.Start());
    EXPECT_EQ(requests, 1);
    // Until a list arrives there is nobody to move, so all four buttons are disabled.
    EXPECT_EQ(States(dlg), (std::vector<bool>{false, false, false, false}));
    const QStringList users{u"ann"_qs, u"bob"_qs, u"cy"_qs};
    dlg.OnUserList(&users);
    EXPECT_EQ(Names(dlg.AvailableList()), users);
    // The first user is selected.
    EXPECT_EQ(States(dlg), (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(SaveScreenshot(&dlg, u"client_distribute"_qs));

    // ">>" and "<<" move the selected users; the others move them all.
    EXPECT_EQ(dlg.Button(1045)->text(), u">>"_qs);
    EXPECT_EQ(dlg.Button(1128)->text(), u"<<"_qs);
    EXPECT_EQ(dlg.Button(1129)->text(), u"All >>"_qs);
    EXPECT_EQ(dlg.Button(1130)->text(), u"<< All"_qs);
    dlg.Button(1045)->click();
    EXPECT_EQ(Names(dlg.ChosenList()), QStringList{u"ann"_qs});
    EXPECT_EQ(Names(dlg.AvailableList()), (QStringList{u"bob"_qs, u"cy"_qs}));
    // Ann takes her selection along, so "<<" becomes enabled. Nobody is selected on the left any
    // more, which disables ">>" although bob and cy are still there.
    EXPECT_EQ(States(dlg), (std::vector<bool>{false, true, true, true}));

    dlg.Button(1129)->click();
    EXPECT_EQ(Names(dlg.ChosenList()), (QStringList{u"ann"_qs, u"bob"_qs, u"cy"_qs}));
    EXPECT_EQ(States(dlg), (std::vector<bool>{false, true, false, true}));

    // A newer list never shows the chosen users again.
    const QStringList again{u"cy"_qs, u"dee"_qs};
    dlg.OnUserList(&again);
    EXPECT_EQ(Names(dlg.AvailableList()), QStringList{u"dee"_qs});

    dlg.ChosenList()->clearSelection();
    // Row 1 is bob in ann, bob, cy. He goes back to the end of the available list, after dee,
    // which leaves ann and cy for the receiver string "ann,cy".
    dlg.ChosenList()->topLevelItem(1)->setSelected(true);
    dlg.Button(1128)->click();
    EXPECT_EQ(Names(dlg.AvailableList()), (QStringList{u"dee"_qs, u"bob"_qs}));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ReceiverList(), u"ann,cy"_qs);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DistributeDlgTest, OkWithNobodyChosenGivesAnEmptyList)
{
    ASSERT_TRUE(dlg.Start());
    const QStringList users{u"ann"_qs};
    dlg.OnUserList(&users);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ReceiverList(), QString());
}

TEST_F(DistributeDlgTest, FailuresEndWithCancel)
{
    struct Case
    {
        int what;
        QString error;
    };
    const QString caption = u"|Orvane Message"_qs;
    const Case cases[] = {
        {0, u"Send command failed"_qs + caption},     // the request cannot go
        {1, u"Failed to get user list"_qs + caption}, // the server refused the list
        {2, u"Send command failed"_qs + caption},     // no answer before the end
        {3, QString()},                               // the connection closed
    };
    for (const Case &c : cases) {
        CDistributeDlg d([&] { return c.what != 0; });
        QStringList seen;
        d.SetErrorBox([&](const QString &t, const QString &cap) { seen << t + u'|' + cap; });
        // A new QDialog already has the result Rejected. Setting -1 first proves that the failure
        // itself rejected the dialog.
        d.setResult(-1);
        EXPECT_EQ(d.Start(), c.what != 0);
        if (c.what == 1)
            d.OnUserList(nullptr);
        else if (c.what == 2)
            d.OnNoReply();
        else if (c.what == 3)
            d.OnConnectionClosed();
        EXPECT_EQ(d.result(), QDialog::Rejected) << c.what;
        // An empty error means no box at all, not a box without text.
        EXPECT_EQ(seen, c.error.isEmpty() ? QStringList() : QStringList{c.error});
        EXPECT_TRUE(d.ReceiverList().isEmpty());
    }
}

} // namespace
