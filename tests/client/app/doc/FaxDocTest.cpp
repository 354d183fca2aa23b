/*
 * Tests the fax document on real files in a temporary folder: opening and decrypting, paging,
 * rotating, saving back, and exporting as pictures, TIFF or OCR input. Pages are built with known
 * sizes and resolutions, written in plain or encrypted form, and read back through a second
 * document or an image reader, so the checks see what is on disk. The key follows from the path of
 * the file, which is why the folders in the test paths matter. Message boxes go to a spy, whose
 * count tells whether the user was told of a failure.
 */
#include "FaxFixtures.h"

#include "client/app/doc/FaxDoc.h"
#include "client/core/ClientContext.h"
#include "common/FileCipher.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <QImageReader>

#include <gtest/gtest.h>

namespace {

// The account of every test here: the account pass phrase is kept for the whole process.
const QString kAccount = u"u"_qs;

class FaxDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The document is given the program folder but no account, so the name must be set before
        // an account file is opened.
        ClientContext::Instance().SetCurrentUserName(kAccount);
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    }
    QString Prog() const { return m_folder.path(); }
    QString AccountKey() const { return GetFileCipherKey(kAccount); }
    // A 3-page fine fax, encrypted under `relative` with the pass phrase.
    QString PutFax(const QString &relative, const QString &passPhrase) const
    {
        const QString path = Prog() + relative;
        // FaxPage takes width, height and the two resolutions, across and down. Crypted undoes
        // itself when applied again with the same key, so the tests use it in both directions.
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(WriteFile(path,
                              Crypted(G4Tiff({FaxPage(1728, 300, 204, 196),
                                              FaxPage(1728, 200, 204, 98),
                                              FaxPage(1728, 100, 204, 196)}),
                                      passPhrase)));
        return path;
    }

    TempFolder m_folder;
    CMessageBoxSpy m_boxes;
};

TEST_F(FaxDocTest, ZoomStepsAndTheirLimits)
{
    CFaxDoc doc(Prog());
    EXPECT_FLOAT_EQ(doc.GetZoom(), 0.5f);
    // Each step multiplies by 1.2: 0.5 times 1.2 five times over is 1.244.
    for (int i = 0; i < 5; ++i)
        doc.ZoomIn();
    EXPECT_NEAR(doc.GetZoom(), 1.244, 0.001);
    // The limit is tested before the step. From 1.792 the step is still taken and ends at 2.150,
    // from where the next one is refused.
    const double expected[] = {1.493, 1.792, 2.150, 2.150}; // the last one refused
    for (double e : expected) {
        doc.ZoomIn();
        EXPECT_NEAR(doc.GetZoom(), e, 0.001);
    }
    doc.SetZoom(0.5f);
    float last = doc.GetZoom();
    // Twenty is more than enough: dividing by 1.2, the fifth step gives 0.201, the sixth 0.167,
    // and the rest are refused.
    for (int i = 0; i < 20; ++i)
        doc.ZoomOut();
    // The step is taken while above 0.2, so the value ends below it, and stays.
    last = doc.GetZoom();
    EXPECT_LT(last, 0.2f);
    EXPECT_GT(last, 0.2f * 0.8333333f);
    doc.ZoomOut();
    EXPECT_FLOAT_EQ(doc.GetZoom(), last);
}

TEST_F(FaxDocTest, FormatNumbersByExtension)
{
    // The extension is compared without regard to case and has to be in the file name itself: in
    // "a.b/c" the dot belongs to the folder, so the result is 0, as for an unknown extension.
    const std::pair<const char *, DWORD> cases[] = {
        {"a.fax", 6},
        {"a.FAX", 6},
        {"a.tif", 6},
        {"a.tiff", 6},
        {"a.jpeg", 3},
        {"a.jpg", 3},
        {"a.png", 4},
        {"a.bmp", 1},
        {"a.gif", 2},
        {"a.ras", 15},
        {"a.pgm", 14},
        {"a", 0},
        {"", 0},
        {"a.b/c", 0},
        {"a.doc", 0},
        {"dir.x/a.pcx", 8},
    };
    for (const auto &[path, format] : cases)
        EXPECT_EQ(CFaxDoc::FormatFromPath(QString::fromLatin1(path)), format) << path;
}

TEST_F(FaxDocTest, RoundTripByPathWithTheAccountOrTheSharedBoxKey)
{
    // Files below FaxFiles/Public use the key of the shared box, and the third case shows that the
    // folder is matched without regard to case.
    struct Case
    {
        const char *relative;
        bool sharedBox;
    };
    const Case cases[] = {
        {"FaxFiles/u/Recv/x.fax", false},
        {"FaxFiles/Public/Recv/x.fax", true},
        {"FAXFILES/PUBLIC/Recv/x.fax", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.relative);
        const QString key = c.sharedBox ? SharedBoxCipherKey() : AccountKey();
        const QString path = PutFax(QString::fromLatin1(c.relative), key);
        CFaxDoc doc(Prog());
        int updates = 0;
        // Adds one for a page hint and nothing for other hints.
        doc.SetUpdateHandler([&](int hint) { updates += hint == CFaxDoc::HINT_PAGE; });
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.GetPageCount(), 3);
        EXPECT_EQ(doc.PageLabel(), u"1/3"_qs);
        EXPECT_GE(updates, 1);

        doc.PrevPage(); // already on the first
        EXPECT_EQ(doc.GetPageIndex(), 0);
        doc.NextPage();
        EXPECT_EQ(doc.PageLabel(), u"2/3"_qs);
        // Turns the second page alone, so that the file read back can show both a changed page and
        // untouched ones.
        doc.RotateRight();
        EXPECT_TRUE(doc.IsModified());
        doc.NextPage();
        doc.NextPage(); // already on the last
        EXPECT_EQ(doc.PageLabel(), u"3/3"_qs);

        doc.OnNewDocument(); // saves the rotation back
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.GetPageCount(), 0);
        EXPECT_EQ(doc.PageLabel(), QString());

        // Still encrypted, under the same key.
        const QByteArray stored = ReadFile(path);
        // The stored bytes must not look like a TIFF until they are decrypted, which shows that
        // saving did not leave the fax in plain form.
        EXPECT_FALSE(IsTiff(reinterpret_cast<const unsigned char *>(stored.constData()),
                            size_t(stored.size())));
        const QByteArray plain = Crypted(stored, key);
        ASSERT_TRUE(IsTiff(reinterpret_cast<const unsigned char *>(plain.constData()),
                           size_t(plain.size())));

        // A new document reads the file again, so the checks do not rest on pages still in memory.
        CFaxDoc again(Prog());
        ASSERT_TRUE(again.OnOpenDocument(path));
        ASSERT_EQ(again.GetPageCount(), 3);
        const CxImage *page2 = again.GetPage(1);
        // Turning swaps the resolutions along with the sides: 1728 x 200 at 204 x 98 becomes 200 x
        // 1728 at 98 x 204. Otherwise the page would appear distorted.
        EXPECT_EQ(page2->GetWidth(), 200);
        EXPECT_EQ(page2->GetHeight(), 1728);
        EXPECT_EQ(page2->GetXDPI(), 98);
        EXPECT_EQ(page2->GetYDPI(), 204);
        // The other pages kept their own resolutions.
        EXPECT_EQ(again.GetPage(0)->GetYDPI(), 196);
        EXPECT_EQ(again.GetPage(2)->GetHeight(), 100);
        EXPECT_EQ(m_boxes.Count(), 0u);
    }
}

TEST_F(FaxDocTest, DamagedOrWronglyKeyedFilesLeaveNoPages)
{
    const QByteArray fax = G4Tiff({FaxPage(1728, 300, 204, 196), FaxPage(1728, 300, 204, 196)});
    struct Case
    {
        const char *name;
        QByteArray bytes; // null: no file
        bool told;        // the decoder's reason in a message box
    };
    // A missing file fails quietly, while a file that is there but cannot be decoded gives a
    // message. The last two have the right key, so they fail on their content and not on the
    // decryption.
    const Case cases[] = {
        {"missing", QByteArray(), false},
        {"wrong key", Crypted(fax, SharedBoxCipherKey()), true},
        {"truncated", Crypted(fax.left(60), GetFileCipherKey(kAccount)), true},
        {"noise", Crypted(QByteArray(5000, 'x'), GetFileCipherKey(kAccount)), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The path lies in the account's own folder, so the document picks the account key. That
        // is what makes the shared key the wrong one.
        const QString path = Prog() + u"FaxFiles/u/Recv/"_qs + QString::fromLatin1(c.name)
                             + u".fax"_qs;
        if (!c.bytes.isNull()) {
            ASSERT_TRUE(WriteFile(path, c.bytes));
        }
        // The spy collects over all the cases, so the count is compared with its value before this
        // one.
        const size_t before = m_boxes.Count();
        CFaxDoc doc(Prog());
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.GetPageCount(), 0);
        EXPECT_EQ(doc.GetCurrentPage(), nullptr);
        EXPECT_TRUE(doc.GetPathName().isEmpty());
        ASSERT_EQ(m_boxes.Count(), before + (c.told ? 1 : 0));
        if (c.told) {
            EXPECT_FALSE(m_boxes.Calls().back().text.isEmpty());
        }
        // Commands on the empty document do nothing and do not crash.
        doc.RotateLeft();
        doc.NextPage();
        EXPECT_FALSE(doc.IsModified());
        EXPECT_FALSE(doc.ExportPages(Prog() + u"out.png"_qs));
    }
}

TEST_F(FaxDocTest, ExportAsPicturesNamesEveryPageAndSquaresItsPixels)
{
    const QString path = Prog() + u"FaxFiles/u/Recv/x.fax"_qs;
    ASSERT_TRUE(WriteFile(path,
                          Crypted(G4Tiff({FaxPage(1728, 300, 204, 196),
                                          FaxPage(1728, 200, 204, 98),
                                          FaxPage(200, 1728, 98, 204)}),
                                  AccountKey())));
    CFaxDoc doc(Prog());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    QDir().mkpath(Prog() + u"out"_qs);

    // Exporting onto the open file would overwrite the source. This and the unsupported .bmp are
    // refused without a message, as the box count further down confirms.
    EXPECT_FALSE(doc.ExportPages(path)); // onto itself
    EXPECT_FALSE(doc.ExportPages(Prog() + u"out/a.bmp"_qs));

    ASSERT_TRUE(doc.ExportPages(Prog() + u"out/a.png"_qs));
    // The coarser direction is doubled: 200 rows at 98 dpi become 400, and on the third page 200
    // columns at 98 become 400. The first page, 204 x 196, counts as square enough and keeps its
    // 300 rows.
    const QSize sizes[] = {{1728, 300}, {1728, 400}, {400, 1728}};
    for (int i = 0; i < 3; ++i) {
        // Each page gets a file of its own, numbered from 1: a.png gives a_P01.png to a_P03.png.
        const QString name = Prog() + u"out/a_P0%1.png"_qs.arg(i + 1);
        SCOPED_TRACE(name.toStdString());
        CxImage png;
        ASSERT_TRUE(png.Load(name, CXIMAGE_FORMAT_PNG));
        EXPECT_EQ(QSize(png.GetWidth(), png.GetHeight()), sizes[i]);
    }
    CxImage standard;
    ASSERT_TRUE(standard.Load(Prog() + u"out/a_P02.png"_qs));
    // The resolution has to follow the doubled rows, from 98 to 196, or the picture would print at
    // twice its height.
    EXPECT_EQ(standard.GetYDPI(), 196);

    ASSERT_TRUE(doc.ExportPages(Prog() + u"out/b.jpg"_qs));
    const QImage jpeg(Prog() + u"out/b_P01.jpg"_qs);
    ASSERT_FALSE(jpeg.isNull());
    EXPECT_TRUE(jpeg.isGrayscale());
    EXPECT_FALSE(QFile::exists(Prog() + u"out/b_P04.jpg"_qs));
    EXPECT_EQ(m_boxes.Count(), 0u);

    // Into a folder that does not exist: the user is told.
    EXPECT_FALSE(doc.ExportPages(Prog() + u"nowhere/c.png"_qs));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text, u"Failed to save file"_qs);
}

TEST_F(FaxDocTest, ExportAsTiffTurnsLandscapePagesAndKeepsEachPageHeight)
{
    const QString path = Prog() + u"in.tif"_qs;
    ASSERT_TRUE(WriteFile(path,
                          G4Tiff({FaxPage(1728, 300, 204, 98),
                                  FaxPage(1728, 300, 204, 196),
                                  FaxPage(2000, 1728, 196, 204)})));
    CFaxDoc doc(Prog());
    ASSERT_TRUE(doc.OnOpenDocument(path)); // a plain TIFF needs no key
    ASSERT_TRUE(doc.ExportPages(Prog() + u"out.tif"_qs));
    CFaxDoc out(Prog());
    ASSERT_TRUE(out.OnOpenDocument(Prog() + u"out.tif"_qs));
    ASSERT_EQ(out.GetPageCount(), 3);
    // The first two pages keep their own vertical resolution. The third lies on its side, 2000 x
    // 1728 at 196 x 204, and is turned to 1728 x 2000 at 204 x 196.
    const int heights[] = {98, 196, 196};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.GetPage(i)->GetXDPI(), 204) << i;
        EXPECT_EQ(out.GetPage(i)->GetYDPI(), heights[i]) << i;
    }
    EXPECT_EQ(out.GetPage(2)->GetWidth(), 1728);
    EXPECT_EQ(out.GetPage(2)->GetHeight(), 2000);
}

TEST_F(FaxDocTest, DecryptedCopyInTheFolderGivenForOwnerOnly)
{
    const QString path = PutFax(u"FaxFiles/Public/Recv/x.fax"_qs, SharedBoxCipherKey());
    const QString mail = Prog() + u"Mail/"_qs;
    ASSERT_TRUE(QDir().mkpath(mail));
    CFaxDoc doc(Prog());
    // The document has nothing open here: the copy is made straight from the path, and the key is
    // again chosen by the folder.
    const QString copy = doc.SaveAsTif(path, mail);
    EXPECT_EQ(copy, mail + u"x.tif"_qs);
    // The copy holds the decrypted bytes as they are, not pages that were decoded and encoded
    // again.
    EXPECT_EQ(ReadFile(copy), Crypted(ReadFile(path), SharedBoxCipherKey()));
    // Qt reports the rights of the owner and of the current user separately, and here they are the
    // same person. The absence of group and other flags is what keeps the decrypted fax private.
    EXPECT_EQ(QFile::permissions(copy),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(QFile::exists(Prog() + u"FaxFiles/Public/Recv/x.tif"_qs));

    // Under the wrong key the bytes are no TIFF: no copy.
    const QString wrong = Prog() + u"FaxFiles/Public/Recv/y.fax"_qs;
    // A sound fax, but encrypted with the account key and placed in the public folder, where the
    // shared key is tried.
    ASSERT_TRUE(WriteFile(wrong, Crypted(G4Tiff({FaxPage(1728, 50, 204, 196)}), AccountKey())));
    EXPECT_EQ(doc.SaveAsTif(wrong, mail), QString());
    EXPECT_FALSE(QFile::exists(mail + u"y.tif"_qs));
    EXPECT_EQ(doc.SaveAsTif(Prog() + u"none.fax"_qs, mail), QString());
}

TEST_F(FaxDocTest, OcrExportCutsHeadAndTailAndMakesFinePages)
{
    const QString path = Prog() + u"in.tif"_qs;
    ASSERT_TRUE(WriteFile(path,
                          G4Tiff({FaxPage(1728, 400, 204, 98),
                                  FaxPage(1728, 400, 204, 196),
                                  FaxPage(1000, 1728, 98, 204)})));
    CFaxDoc doc(Prog());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The OCR export writes TIFF, so another extension is refused.
    EXPECT_FALSE(doc.ExportForOcr(Prog() + u"ocr.png"_qs, false));

    struct Case
    {
        bool cut;
        bool firstOnly;
        std::vector<QSize> sizes;
    };
    const Case cases[] = {
        {true, false, {{1728, 736}, {1728, 336}, {1936, 1728}}},
        {false, false, {{1728, 800}, {1728, 400}, {2000, 1728}}},
        {true, true, {{1728, 736}}},
    };
    for (const Case &c : cases) {
        // The document stays open over all the cases, so the setting must be read at each export.
        // Without the entry nothing is cut.
        WriteFile(Prog() + u"UserSetting.ini"_qs,
                  c.cut ? "[OcrOptions]\nAutoCutHeadTail=1\n" : "[OcrOptions]\n");
        ASSERT_TRUE(doc.ExportForOcr(Prog() + u"ocr.tif"_qs, c.firstOnly));
        CFaxDoc out(Prog());
        ASSERT_TRUE(out.OnOpenDocument(Prog() + u"ocr.tif"_qs));
        ASSERT_EQ(size_t(out.GetPageCount()), c.sizes.size());
        for (int i = 0; i < out.GetPageCount(); ++i) {
            const CxImage *p = out.GetPage(i);
            EXPECT_EQ(QSize(p->GetWidth(), p->GetHeight()), c.sizes[size_t(i)]) << c.cut << i;
            EXPECT_EQ(p->GetXDPI(), 204);
            EXPECT_EQ(p->GetYDPI(), 196);
        }
    }
}

TEST_F(FaxDocTest, APlainPictureIsSavedBackInItsOwnFormat)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 30));
    const QString path = Prog() + u"photo.png"_qs;
    ASSERT_TRUE(picture.save(path, "PNG"));
    CFaxDoc doc(Prog());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The turn makes the document modified, so that OnNewDocument has something to write back. It
    // also turns 120 x 80 into 80 x 120, which proves that the file was really rewritten.
    doc.RotateLeft();
    doc.OnNewDocument();
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage back = reader.read();
    EXPECT_EQ(back.size(), QSize(80, 120));
    EXPECT_EQ(back.pixel(5, 5), qRgb(200, 30, 30)); // colour kept, not thresholded
}

TEST_F(FaxDocTest, OcrButtonAsksTheMainWindow)
{
    CFaxDoc doc(Prog());
    std::vector<UINT> posted;
    doc.SetCommandPoster([&](UINT id) { posted.push_back(id); });
    // The button's command is not carried out here but posted on as ID_OCR. An unknown command
    // returns false and posts nothing, so the list holds a single entry.
    EXPECT_TRUE(doc.OnCommand(CFaxDoc::ID_FAX_OCR));
    EXPECT_FALSE(doc.OnCommand(12345));
    EXPECT_EQ(posted, std::vector<UINT>{CFaxDoc::ID_OCR});
}

} // namespace
