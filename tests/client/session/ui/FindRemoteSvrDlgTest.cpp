/*
 * Runs the dialog's search by hand, with a lambda in place of the real query that notes each ID it
 * is asked for and knows only AB12.
 */
#include "client/session/ui/FindRemoteSvrDlg.h"

#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

TEST(FindRemoteSvrDlg, FindShowsWhatTheQueryAnswers)
{
    TestApplication();
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    CMessageBoxSpy boxes;
    QStringList asked;
    CFindRemoteSvrDlg dlg(nullptr, [&](const QString &id) {
        asked << id;
        return id == QLatin1String("AB12") ? u"10.1.2.3"_qs : QString();
    });
    auto *edit = dlg.findChild<QLineEdit *>(u"1145"_qs);
    auto *result = dlg.findChild<QLabel *>(u"1172"_qs);
    ASSERT_TRUE(edit && result);
    EXPECT_EQ(edit->maxLength(), 8);

    // With the field still empty the user gets a message and the query is not called.
    dlg.OnFind();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Calls()[0].text.startsWith(u"Please enter the SN of server."_qs));
    EXPECT_TRUE(asked.isEmpty());

    // Typed in lower case, yet the lambda matches only "AB12": the dialog has to convert the entry
    // to upper case before it asks.
    edit->setText(u"ab12"_qs);
    dlg.OnFind();
    EXPECT_EQ(result->text(), u"Found remote server, IP: 10.1.2.3"_qs);
    EXPECT_EQ(dlg.m_strSvrAddr, u"10.1.2.3"_qs);

    edit->setText(u"zz"_qs);
    dlg.OnFind();
    EXPECT_EQ(result->text(), u"Remote server not found."_qs);
    // Two queries for three calls of OnFind, both in upper case.
    EXPECT_EQ(asked, (QStringList{u"AB12"_qs, u"ZZ"_qs}));
}
