// The download dialog against the fax-server simulator: a server file and fax records by
// index arrive whole, and a download cut off in the middle leaves no file that looks complete.
#include "client/admin/ScriptedMessageSink.h"
#include "client/app/export/ui/DownloadDlg.h"
#include "client/core/ClientContext.h"
#include "platform/ui/StringTable.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <optional>

namespace {

// The same 128 characters go into the simulator's account argument and into the client context, so
// the login matches on both sides.
const QString kStored = QString(128, QLatin1Char('a'));

// Both folders hold a file of the same name. The simulator serves the one in files and the dialog
// writes to the one in local, so their contents must differ for a test to tell which one it reads
// back.
class DownloadSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        LoadAppStrings(BuildBinFolder(), QStringLiteral("Dunmere"), 1033);
        // 13 is odd, so the pattern runs through all 256 byte values before it repeats. Zeros and
        // line ends are among them, and a download that treated the data as text would show up in
        // the comparison.
        content = QByteArray(5000, '\0');
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i * 13);
        ASSERT_TRUE(files.write(u"backup.dat"_qs, content));
        ASSERT_TRUE(local.write(u"backup.dat"_qs, "the old backup"));
    }
    // Returns false when the simulator does not start, and the client context is then left as it
    // was. A test has to call this before it builds a dialog, since the server address is set
    // here.
    bool Start(QStringList more = {})
    {
        more << QStringLiteral("--account") << QStringLiteral("admin:") + kStored + u":1"_qs
             << QStringLiteral("--files") << files.path();
        sim.emplace();
        if (!sim->start(more))
            return false;
        ClientContext &context = ClientContext::Instance();
        context.SetCurrentServerAddress(sim->address());
        context.SetCurrentUserName(QStringLiteral("admin"));
        context.SetCurrentPassword(kStored);
        context.SetOffline(false);
        return true;
    }
    DownloadParams Params() const
    {
        DownloadParams p;
        p.title = u"Backup"_qs;
        p.localPath = local.file(u"backup.dat"_qs);
        p.status = u"Downloading the backup"_qs;
        p.serverFile = u"backup.dat"_qs;
        return p;
    }

    QByteArray content;
    TempFolder files;
    TempFolder local;
    // Optional, so that a test can end the server with reset() while a dialog is still
    // downloading.
    std::optional<FaxSimProcess> sim;
    CScriptedMessageSink boxes;
};

} // namespace

TEST_F(DownloadSimTest, ServerFileReplacesTheTarget)
{
    ASSERT_TRUE(Start());
    CDownloadDlg dialog(Params());
    dialog.SetMessageSink(&boxes);
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&] { finished = true; });
    // Left hidden: Qt paints a progress bar with pooled threads that the race detector cannot
    // see into.
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Progress(), 100);
    EXPECT_EQ(local.read(u"backup.dat"_qs), content);
    EXPECT_FALSE(QFile::exists(local.file(u"backup.dat.tmp"_qs)));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DownloadSimTest, FaxRecordsByIndexComeInBatches)
{
    ASSERT_TRUE(Start());
    DownloadParams p = Params();
    // The same parameters now ask by index: no server file, but the records 1 to 40.
    p.serverFile.clear();
    for (int i = 1; i <= 40; ++i)
        p.indexes.push_back(i);
    CDownloadDlg dialog(p);
    dialog.SetMessageSink(&boxes);
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&] { finished = true; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(local.read(u"backup.dat"_qs).size(), 40 * 1024);
    // A list that starts at 33 and ends at 40 shows that the 40 records were not asked for in one
    // request; these are the last eight.
    EXPECT_TRUE(sim->log().contains(u"<IDX_LIST>33,34,35,36,37,38,39,40</IDX_LIST>"_qs));
}

TEST_F(DownloadSimTest, CutOffDownloadLeavesTheOldFile)
{
    // The server announces more than it sends, then goes away in the middle.
    ASSERT_TRUE(Start({u"--cmd-file-len"_qs, u"9000"_qs}));
    CDownloadDlg dialog(Params());
    dialog.SetMessageSink(&boxes);
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&] { finished = true; });
    // The file has 5000 bytes and 9000 were announced, so at this point the dialog has the whole
    // content and still waits for 4000 more.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.Logic().Received() >= 5000; }));
    EXPECT_FALSE(finished);
    sim.reset();
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(local.read(u"backup.dat"_qs), "the old backup");
    EXPECT_FALSE(QFile::exists(local.file(u"backup.dat.tmp"_qs)));
}
