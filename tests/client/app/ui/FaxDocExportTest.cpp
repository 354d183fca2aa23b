// The fax pane's document as the export and printing see it.

#include "client/app/ui/FaxDocExport.h"
#include "client/app/doc/FaxDoc.h"
#include "client/app/view/FaxListLauncher.h"
#include "client/store/FaxRecord.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

// Opens the picture the test names in the document, as the lists open a fax in the pane.
class PictureLauncher : public IFaxListLauncher
{
public:
    explicit PictureLauncher(CFaxDoc &doc)
        : m_doc(doc)
    {}
    void OpenFaxInFrame(CFaxRecord *record) override
    {
        opened = record;
        m_doc.OnOpenDocument(path);
    }
    void EmptyDocument() override { m_doc.OnNewDocument(); }
    int DocumentPageCount() const override { return m_doc.GetPageCount(); }

    QString path;
    CFaxRecord *opened = nullptr;

private:
    CFaxDoc &m_doc;
};

TEST(FaxDocExport, PagesOfTheOpenFaxAndNothingWithout)
{
    TestApplication();
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    CFaxDoc doc(folder.path());
    PictureLauncher launcher(doc);
    CFaxDocExport exporter(doc, launcher, folder.path(), u"ann"_qs);

    // No document: no pages, nothing written.
    QImage image;
    double dpiX = 0, dpiY = 0;
    EXPECT_EQ(exporter.PageCount(), 0);
    EXPECT_EQ(exporter.CurrentPage(), 0);
    EXPECT_FALSE(exporter.PageImage(0, &image, &dpiX, &dpiY));
    EXPECT_FALSE(exporter.ExportPages(folder.file(u"none.tif"_qs)));
    EXPECT_FALSE(QFileInfo::exists(folder.file(u"none.tif"_qs)));

    QImage page(320, 200, QImage::Format_Mono);
    page.fill(1);
    launcher.path = folder.file(u"page.png"_qs);
    ASSERT_TRUE(page.save(launcher.path));
    CFaxRecord record;
    exporter.OpenFax(&record);
    EXPECT_EQ(launcher.opened, &record);
    ASSERT_EQ(exporter.PageCount(), 1);
    ASSERT_TRUE(exporter.PageImage(0, &image, &dpiX, &dpiY));
    EXPECT_EQ(image.size(), QSize(320, 200));
    EXPECT_GT(dpiX, 0);
    EXPECT_GT(dpiY, 0);
    EXPECT_FALSE(exporter.PageImage(1, &image, &dpiX, &dpiY));
    EXPECT_FALSE(exporter.PageImage(-1, &image, &dpiX, &dpiY));
    EXPECT_TRUE(exporter.ExportPages(folder.file(u"out.tif"_qs)));
    EXPECT_GT(QFileInfo(folder.file(u"out.tif"_qs)).size(), 0);
}

// The copy for the mail program is never left beside the encrypted faxes: it waits, readable
// by its owner only, in the account's mail folder until the next start clears that folder.
TEST(FaxDocExport, ADecryptedCopyForMailIsOwnerOnlyAndNotBesideTheFax)
{
    TestApplication();
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    CFaxDoc doc(folder.path());
    PictureLauncher launcher(doc);
    CFaxDocExport exporter(doc, launcher, folder.path(), u"ann"_qs);
    QImage page(64, 32, QImage::Format_Mono);
    page.fill(0);
    launcher.path = folder.file(u"page.png"_qs);
    ASSERT_TRUE(page.save(launcher.path));
    launcher.OpenFaxInFrame(nullptr);

    CFaxRecord record;
    record.m_Receiver = u"ann"_qs;
    record.m_FileName = u"20261212.fax"_qs;
    const QString fax = record.GetFilePath(folder.path(), u"ann"_qs);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fax).path()));
    ASSERT_TRUE(doc.SaveFax(fax));
    const QString copy = exporter.SaveAsTif(record);
    EXPECT_EQ(copy, folder.file(u"FaxFiles/ann/Mail/20261212.tif"_qs));
    EXPECT_EQ(exporter.MailFolder(), folder.file(u"FaxFiles/ann/Mail/"_qs));
    EXPECT_FALSE(QImage(copy).isNull());
    EXPECT_FALSE(QFile::exists(fax.left(fax.size() - 4) + u".tif"_qs));
    EXPECT_EQ(QFile::permissions(copy) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFile::permissions(exporter.MailFolder())
                  & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());

    // A name that climbs out still names the file in the account's fax folder; one that
    // names nothing gives no copy.
    record.m_FileName = u"../20261212.fax"_qs;
    EXPECT_EQ(exporter.SaveAsTif(record), copy);
    record.m_FileName = u".."_qs;
    EXPECT_TRUE(exporter.SaveAsTif(record).isEmpty());

    exporter.RemoveMailCopies();
    EXPECT_FALSE(QFileInfo::exists(exporter.MailFolder()));
    EXPECT_TRUE(QFile::exists(fax));
}

} // namespace
