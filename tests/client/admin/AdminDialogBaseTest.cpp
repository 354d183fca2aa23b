/*
 * Checks how the base class of the admin dialogs moves and stretches controls on a resize, that
 * admin commands refuse to run offline, and that the advanced variables editor keeps a file's line
 * ends. The layout tests place controls at a starting size, anchor them and then resize, so the
 * expected geometry is the starting one plus the growth. The console tests put a spy in place of
 * message boxes, and the editor test keeps the server's files in an in-memory map. The offline
 * test changes the process-wide ClientContext and has to put it back.
 */
#include "FakeTransfers.h"

#include "client/admin/ui/AdminConsole.h"
#include "client/admin/ui/AdminDialogBase.h"
#include "client/admin/ui/AdvParamDlg.h"
#include "client/core/ClientContext.h"
#include "common/ui/ReportCtrl.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// A resizable dialog placed by geometry, as the list dialogs of the console are.
class ListDialog : public CAdminDialogBase
{
public:
    // Size and geometries are set before AnchorControls, because the anchors take the layout in
    // force at that moment as their base. The object names are the control ids as decimal text, so
    // id 1001 belongs to the widget named "1001".
    ListDialog()
    {
        resize(400, 300);
        auto *list = new QListWidget(this);
        list->setObjectName(u"1001"_qs);
        list->setGeometry(10, 10, 380, 240);
        auto *ok = new QPushButton(u"OK"_qs, this);
        ok->setObjectName(u"1"_qs);
        ok->setGeometry(310, 266, 80, 24);
        auto *refresh = new QPushButton(u"Refresh"_qs, this);
        refresh->setObjectName(u"1002"_qs);
        refresh->setGeometry(10, 265, 100, 20);
        AnchorControls({{1001, CAnchorLayout::Anchor::Stretch},
                        {1, CAnchorLayout::Anchor::BottomRight},
                        {1002, CAnchorLayout::Anchor::BottomLeft}});
    }
    QRect At(int id) const { return Control(id)->geometry(); }
};

TEST(AdminDialogBaseTest, AnchoredControlsFollowTheSize)
{
    TestApplication();
    ListDialog dialog;
    dialog.show();
    // Grows the dialog by 200 x 150. The stretched list gets both amounts as size (380+200,
    // 240+150), OK moves by both (310+200, 266+150), and Refresh moves down only (265+150).
    dialog.resize(600, 450);
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.At(1001).width() == 580; }));
    EXPECT_EQ(dialog.At(1001), QRect(10, 10, 580, 390));
    EXPECT_EQ(dialog.At(1), QRect(510, 416, 80, 24));
    EXPECT_EQ(dialog.At(1002), QRect(10, 415, 100, 20));
    // The size at which the controls were anchored becomes the minimum.
    EXPECT_EQ(dialog.minimumSize(), QSize(400, 300));
}

// A report list's columns are spread over its width whenever the dialog is resized, wider
// or narrower, in their proportions.
TEST(AdminDialogBaseTest, ReportListColumnsFollowTheWidth)
{
    TestApplication();
    class ReportDialog : public CAdminDialogBase
    {
    public:
        ReportDialog()
        {
            resize(420, 300);
            list = new CReportCtrl(this);
            list->setObjectName(u"1001"_qs);
            // The three widths add up to the list's 400 pixels, so the shares to keep are 50, 30
            // and 20 percent.
            list->InsertColumn(0, u"Address"_qs, 0, 200);
            list->InsertColumn(1, u"Server ID"_qs, 0, 120);
            list->InsertColumn(2, u"Status"_qs, 0, 80);
            list->setGeometry(10, 10, 400, 240);
            AnchorControls({{1001, CAnchorLayout::Anchor::Stretch}});
        }
        int Sum() const
        {
            int sum = 0;
            for (int c = 0; c < 3; ++c)
                sum += list->header()->sectionSize(c);
            return sum;
        }
        CReportCtrl *list;
    } dialog;
    dialog.show();
    for (const QSize size : {QSize(720, 450), QSize(500, 320)}) {
        SCOPED_TRACE(size.width());
        dialog.resize(size);
        // The list has a margin of 10 on either side, so a dialog of 720 gives a list of 700 and
        // one of 500 gives 480.
        ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.list->width() == size.width() - 20; }));
        // Each column's share is rounded down.
        EXPECT_NEAR(dialog.Sum(), dialog.list->viewport()->width(), 3);
        // The sum alone would also pass with equal columns; the strict order shows that the
        // proportions survived.
        EXPECT_GT(dialog.list->header()->sectionSize(0), dialog.list->header()->sectionSize(1));
        EXPECT_GT(dialog.list->header()->sectionSize(1), dialog.list->header()->sectionSize(2));
    }
}

// The main frame's entry: while offline nothing opens, with the offline notice.
TEST(AdminConsoleTest, OfflineRefuses)
{
    TestApplication();
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    CMessageBoxSpy spy;
    ClientContext::Instance().SetOffline(true);
    for (AdminCommand command :
         {AdminCommand::ServerInfo, AdminCommand::PublicSmtp, AdminCommand::SystemUpgrade})
        EXPECT_EQ(RunAdminCommand(command, nullptr), IDCANCEL);
    // Reset before the first ASSERT, which would leave the test on failure and keep the shared
    // context offline for the tests that follow.
    ClientContext::Instance().SetOffline(false);
    ASSERT_EQ(spy.Count(), 3u);
    for (const auto &call : spy.Calls()) {
        EXPECT_EQ(call.text, u"This feature is unavailable in offline state."_qs);
        EXPECT_EQ(call.caption, u"Orvane Message"_qs);
    }
}

// The advanced variables as the console shows them in its editor: Apply without an edit gives
// the server's file back byte for byte, CR LF or LF alike; an edited line keeps the file's ends.
TEST(AdminConsoleTest, AdvancedVariablesKeepTheServersLineEnds)
{
    TestApplication();
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    CMessageBoxSpy spy;
    const QString name = u"$STG_DIR$SvrAdvParam.cfg"_qs;
    // The raw UTF-16 bytes of the text, two per code unit, without a byte order mark or
    // terminator.
    const auto utf16 = [](const QString &text) {
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    for (const QString &ends : {u"\r\n"_qs, u"\n"_qs}) {
        TempFolder folder;
        CFakeTransfers transfers;
        const QString text = u"MaxLines=4"_qs + ends + u"RetryGap=30"_qs + ends
                             + u"Gr\u00fc\u00dfe=ja"_qs + ends;
        // The file has to be on the server before OnInitDialog, which fetches it into the editor.
        transfers.server.insert(name, utf16(text));
        CAdvParamDlg dialog(nullptr, transfers, folder.path() + u"/"_qs, [] { return false; });
        dialog.Logic().OnInitDialog();
        auto *editor = dialog.findChild<QPlainTextEdit *>();
        ASSERT_TRUE(editor);
        // The editor holds bare LF whichever ends the file had, so Apply has to restore CR LF from
        // what was loaded.
        EXPECT_EQ(editor->toPlainText(), QString(text).replace(u"\r\n"_qs, u"\n"_qs));
        dialog.Logic().OnApply();
        EXPECT_EQ(transfers.server.value(name), utf16(text));

        // "=4" occurs once in the text, so this edit changes the MaxLines line and nothing else.
        editor->setPlainText(editor->toPlainText().replace(u"=4"_qs, u"=5"_qs));
        dialog.Logic().OnApply();
        EXPECT_EQ(transfers.server.value(name), utf16(QString(text).replace(u"=4"_qs, u"=5"_qs)));
    }
}

} // namespace
