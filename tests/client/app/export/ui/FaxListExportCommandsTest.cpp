// The export and print commands on the fax lists over a real database: the selected rows are
// what is exported, and the print marks reach the database, the server and the tray.
#include "../../view/FaxListFixture.h"
#include "../ExportFakes.h"

#include "client/app/export/FaxListPrintMarks.h"
#include "client/app/export/FaxPrintJob.h"
#include "client/app/export/ui/FaxListExportCommands.h"
#include "client/app/view/FaxListIds.h"
#include "platform/ui/FilePickerSpy.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace FaxListIds;

namespace {

class FaxListExportCommandsTest : public ::testing::Test, public FaxListFixture
{
protected:
    void SetUp() override { TestApplication(); }
};

} // namespace

TEST_F(FaxListExportCommandsTest, SaveAsExportsTheSelectedRows)
{
    FaxRow row;
    row.fileName = u"one.fax"_qs;
    const int one = Add(row);
    row.fileName = u"two.fax"_qs;
    row.dateTime = u"2026-03-04 05:06:08"_qs;
    const int two = Add(row);
    row.fileName = u"three.fax"_qs;
    Add(row);
    Open();
    Select(IDC_LIST_RECV, {RowOf(IDC_LIST_RECV, one), RowOf(IDC_LIST_RECV, two)});

    FakeExportDoc doc;
    for (CFaxRecord *r : CFaxListExportCommands::Selected(C()))
        doc.faxes[r].pages = 1;
    ASSERT_EQ(doc.faxes.size(), 2u);
    CFaxListExportCommands::Services services;
    services.doc = &doc;
    CFaxListExportCommands commands(services);
    TempFolder out;
    CFilePickerSpy picker;
    picker.QueueFiles({out.file(u"batch.tif"_qs)});
    EXPECT_TRUE(commands.OnExportCommand(ID_FILE_SAVE_AS, C()));
    EXPECT_EQ(QDir(out.file(u"batch"_qs)).entryList(QDir::Files),
              (QStringList{u"20260304050607_From_bob_To_alice.tif"_qs,
                           u"20260304050608_From_bob_To_alice.tif"_qs}));
    ASSERT_EQ(picker.FileRequests().size(), 1u);
    EXPECT_TRUE(picker.FileRequests()[0].overwritePrompt);

    // Other commands, and any command without a document, go on to the other fax commands.
    EXPECT_FALSE(commands.OnExportCommand(ID_DELETE, C()));
    CFaxListExportCommands noDoc({});
    EXPECT_FALSE(noDoc.OnExportCommand(ID_FILE_SAVE_AS, C()));
}

TEST_F(FaxListExportCommandsTest, PrintMarksReachTheDatabase)
{
    const int fax = Add(FaxRow());
    Open();
    Select(IDC_LIST_RECV, {RowOf(IDC_LIST_RECV, fax)});
    FakeExportDoc doc;
    CFaxListPrintMarks marks(C(), server, ui);
    CFaxPrintJob job(doc, CFaxListExportCommands::Selected(C()), true);
    job.EndPrinting(false, marks, u"alice"_qs);
    EXPECT_EQ(Column(fax, "STATUS"), u"15"_qs);
    EXPECT_EQ(Column(fax, "REMARK"), u"alice Printed "_qs);
    ASSERT_EQ(server.reports.size(), 1u);
    EXPECT_EQ(server.reports[0], std::make_pair(fax, u"printed"_qs));
    EXPECT_EQ(ui.trayResets, 1); // no unread fax is left
}
