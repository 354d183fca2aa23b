// Save As and Save to share: the time-and-party names, one fax to the typed name, several into
// a folder named after it, and PDF through the temporary TIFF and the converter.
#include "ExportFakes.h"

#include "../../admin/AdminTestViews.h"
#include "client/app/export/FaxExport.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

struct FakeUi : IFaxExportUi
{
    QString answer;
    QString folder, fileName, title;
    QStringList messages;
    QString SaveFileName(const QString &f, const QString &n, const QString &t) override
    {
        folder = f;
        fileName = n;
        title = t;
        return answer;
    }
    void Message(const QString &text) override { messages << text; }
};

class FaxExportTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadClientStrings(); }

    CFaxExport Make()
    {
        return CFaxExport(ui, doc, [this](const QString &tiff, const QString &pdf) {
            conversions << tiff + u" -> "_qs + pdf;
            // The temporary TIFF and its sidecar exist while the converter runs.
            EXPECT_TRUE(QFileInfo::exists(tiff));
            if (failConversion)
                return false;
            QFile out(pdf);
            return out.open(QIODevice::WriteOnly) && out.write("%PDF") == 4;
        });
    }
    QStringList Files(const QString &sub) const
    {
        return QDir(folder.file(sub)).entryList(QDir::Files, QDir::Name);
    }

    TempFolder folder;
    FakeUi ui;
    FakeExportDoc doc;
    QStringList conversions;
    bool failConversion = false;
};

} // namespace

TEST_F(FaxExportTest, TimeAndPartyNames)
{
    struct Case
    {
        const char *phone, *cid, *sender, *receiver, *expected;
    };
    const Case cases[] = {
        // A sent fax: from the sender to the number dialled.
        {"5550100", "", "alice", "bob", "20261212090507_From_alice_To_5550100"},
        // A received fax: from the caller to the receiver, the sender when no caller id came.
        {"", "5550199", "alice", "bob", "20261212090507_From_5550199_To_bob"},
        {"", "", "alice", "bob", "20261212090507_From_alice_To_bob"},
        // The caller id comes from outside: it can never lead out of the folder.
        {"", "../../etc/x", "alice", "bob", "20261212090507_From_.._.._etc_x_To_bob"},
        // Nobody to name: the part stays empty.
        {"", "", "", "", "20261212090507_From__To_"},
    };
    for (const Case &c : cases) {
        CFaxRecord r = MakeRecord(u"a.fax"_qs, 1, QString::fromUtf8(c.phone));
        r.m_Cid = QString::fromUtf8(c.cid);
        r.m_Sender = QString::fromUtf8(c.sender);
        r.m_Receiver = QString::fromUtf8(c.receiver);
        EXPECT_EQ(CFaxExport::TimeAndPartyName(r), QString::fromUtf8(c.expected)) << c.cid;
    }
}

TEST_F(FaxExportTest, SeveralFaxesGoIntoAFolderNamedAfterTheChoice)
{
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 2);
    CFaxRecord b = MakeRecord(u"b.fax"_qs, 1, u"5550100"_qs);
    CFaxRecord c = MakeRecord(u"c.fax"_qs, 0); // no pages: skipped
    CFaxRecord d = MakeRecord(u"d.fax"_qs, 1); // same second and parties as a
    doc.faxes[&a].pages = 2;
    doc.faxes[&b].pages = 1;
    doc.faxes[&d].pages = 1;
    ui.answer = folder.file(u"out/batch.pdf"_qs);
    Make().SaveAs({&a, &b, &c, &d});

    EXPECT_EQ(doc.opened, (QStringList{u"a.fax"_qs, u"b.fax"_qs, u"c.fax"_qs, u"d.fax"_qs}));
    EXPECT_EQ(Files(u"out/batch"_qs),
              (QStringList{u"20261212090507_From_alice_To_5550100.pdf"_qs,
                           u"20261212090507_From_alice_To_bob.pdf"_qs,
                           u"20261212090507_From_alice_To_bob_2.pdf"_qs}));
    EXPECT_EQ(conversions.size(), 3);
    EXPECT_TRUE(conversions[0].startsWith(
        folder.file(u"out/batch/20261212090507_From_alice_To_bob_CvrtTemp.tif -> "_qs)));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.title.isEmpty());
}

TEST_F(FaxExportTest, PerPagePicturesTakeANumberToo)
{
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 1);
    CFaxRecord b = MakeRecord(u"b.fax"_qs, 1);
    doc.faxes[&a].pages = 1;
    doc.faxes[&b].pages = 1;
    // The first fax's pages are already there, as the document writes them.
    ASSERT_TRUE(folder.write(u"pics/20261212090507_From_alice_To_bob_P01.png"_qs, "x"));
    ui.answer = folder.file(u"pics.png"_qs);
    Make().SaveAs({&a, &b});
    EXPECT_EQ(doc.exported,
              (QStringList{folder.file(u"pics/20261212090507_From_alice_To_bob_2.png"_qs),
                           folder.file(u"pics/20261212090507_From_alice_To_bob_3.png"_qs)}));
}

TEST_F(FaxExportTest, OneFaxGoesToTheChosenName)
{
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 1);
    doc.faxes[&a].pages = 1;
    doc.open = &a;
    // The extension test ignores case.
    ui.answer = folder.file(u"scan.PDF"_qs);
    Make().SaveAs({&a});
    EXPECT_EQ(conversions.size(), 1);
    EXPECT_EQ(Files(QString()), QStringList{u"scan.PDF"_qs});

    conversions.clear();
    ui.answer = folder.file(u"scan.tif"_qs);
    Make().SaveAs({&a});
    EXPECT_TRUE(conversions.isEmpty());
    EXPECT_EQ(doc.exported.last(), ui.answer);
    // A single fax is the one already open: it is not opened again.
    EXPECT_TRUE(doc.opened.isEmpty());
}

TEST_F(FaxExportTest, FailedConversionIsReportedAndLeavesNothing)
{
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 1);
    doc.faxes[&a].pages = 1;
    doc.open = &a;
    failConversion = true;
    ui.answer = folder.file(u"scan.pdf"_qs);
    Make().SaveAs({&a});
    EXPECT_EQ(ui.messages, QStringList{u"CvrtTiff2Pdf Error"_qs});
    EXPECT_TRUE(Files(QString()).isEmpty()); // no PDF, no temporary TIFF
}

TEST_F(FaxExportTest, CancelledDialogWritesNothing)
{
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 1);
    doc.faxes[&a].pages = 1;
    Make().SaveAs({&a, &a});
    EXPECT_TRUE(doc.opened.isEmpty());
    EXPECT_TRUE(doc.exported.isEmpty());
}

TEST_F(FaxExportTest, SaveToShareStartsOnTheShare)
{
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 1);
    CFaxRecord b = MakeRecord(u"b.fax"_qs, 1);
    Make().SaveToShare({&a}, folder.path());
    EXPECT_EQ(ui.title, u"Fax Share"_qs);
    EXPECT_EQ(ui.folder, folder.path());
    EXPECT_EQ(ui.fileName, u"20261212090507_From_alice_To_bob"_qs);

    // Several faxes: no name; a share that is not mounted: the dialog's own folder.
    Make().SaveToShare({&a, &b}, folder.file(u"not-mounted/"_qs));
    EXPECT_TRUE(ui.fileName.isEmpty());
    EXPECT_TRUE(ui.folder.isEmpty());

    EXPECT_TRUE(CFaxExport::ShareFolder(u"192.168.1.9:3006"_qs)
                    .endsWith(u"/gvfs/smb-share:server=192.168.1.9,share=faxshare/"_qs));
}
