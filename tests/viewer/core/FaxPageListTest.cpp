#include "FakePageHost.h"

#include "viewer/core/FaxPage.h"
#include "viewer/core/FaxPageList.h"
#include "viewer/core/ImageObject.h"
#include "viewer/core/TextObject.h"

#include "common/FileCipher.h"
#include "common/IniFile.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TiffPages.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A bilevel fax page, white with a black box.
std::unique_ptr<CxImage> FaxImage(int w, int h, int xdpi, int ydpi, const QRect &black = QRect())
{
    QImage image(w, h, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    for (int y = black.top(); y <= black.bottom(); ++y)
        for (int x = black.left(); x <= black.right(); ++x)
            image.setPixel(x, y, 1);
    image.setDotsPerMeterX(qRound(xdpi / 0.0254));
    image.setDotsPerMeterY(qRound(ydpi / 0.0254));
    auto picture = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
    picture->CreateFromHANDLE(image);
    picture->SetXDPI(xdpi);
    picture->SetYDPI(ydpi);
    return picture;
}

// A colour picture of one colour: the conversion to black and white asks before it is made.
std::unique_ptr<CxImage> ColourImage(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    auto picture = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
    picture->CreateFromHANDLE(image);
    return picture;
}

bool IsBlack(const CxImage &image, int x, int y)
{
    return qGray(image.GetImage().pixel(x, y)) < 128;
}

QByteArray TiffOf(const std::vector<CxImage *> &pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CxImage writer(CXIMAGE_FORMAT_TIF);
    EXPECT_TRUE(writer.Encode(buffer, pages.data(), int(pages.size()), CXIMAGE_FORMAT_TIF));
    return buffer.data();
}

class FaxPageListTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TestApplication();
        LoadAppStrings(BuildBinFolder(), QStringLiteral("Lintrel"), 1033);
    }
    void SetUp() override
    {
        m_host.m_strOptions = m_folder.file("UserSetting.ini");
        CIniFile ini;
        ini.SetPathName(m_host.m_strOptions);
        ini.WriteBool(u"ImageConvertOptions", u"BWNoPrompt", TRUE);
    }
    void AddPage(CFaxPageList &list, std::unique_ptr<CxImage> image)
    {
        list.AddTail(std::make_unique<CFaxPage>(&m_host, std::move(image)));
    }

    TempFolder m_folder;
    CFakePageHost m_host;
    CMessageBoxSpy m_boxes;
};

TEST_F(FaxPageListTest, MultiPageTiffLoadsInFrameOrderAndCountsInTheBalloon)
{
    auto a = FaxImage(1728, 1000, 204, 196);
    auto b = FaxImage(1728, 1100, 204, 196);
    auto c = FaxImage(1728, 1200, 204, 98);
    ASSERT_TRUE(m_folder.write("three.tif", TiffOf({a.get(), b.get(), c.get()})));
    m_host.m_bPrinted = true;
    CFaxPageList list(&m_host);
    EXPECT_EQ(list.LoadImgFile(m_folder.file("three.tif")),
              QFileInfo(m_folder.file("three.tif")).size());
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetPage(0)->GetHeight(), 1000);
    EXPECT_EQ(list.GetPage(1)->GetHeight(), 1100);
    EXPECT_EQ(list.GetPage(2)->GetHeight(), 1200);
    EXPECT_EQ(list.GetPage(2)->GetFaxResolution(), CFaxPage::RES_STANDARD);
    EXPECT_EQ(m_host.m_balloons,
              QStringList({"Converting fax format (Page 1 of 3)",
                           "Converting fax format (Page 2 of 3)",
                           "Converting fax format (Page 3 of 3)"}));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// The conversion question of a multi-frame picture comes once for the file, whether its frames
// are made at once or while the first page shows, and is not asked for frames that need no
// conversion.
TEST_F(FaxPageListTest, AFileOfManyColourFramesAsksTheConversionOnce)
{
    CIniFile ini;
    ini.SetPathName(m_host.m_strOptions);
    ini.WriteBool(u"ImageConvertOptions", u"BWNoPrompt", FALSE);
    auto red = ColourImage(300, 200, qRgb(255, 0, 0));
    auto green = ColourImage(300, 200, qRgb(0, 255, 0));
    auto blue = ColourImage(300, 200, qRgb(0, 0, 255));
    auto fax = FaxImage(1728, 2000, 204, 196);
    ASSERT_TRUE(m_folder.write("colour.tif", TiffOf({red.get(), green.get(), blue.get()})));
    ASSERT_TRUE(m_folder.write("mixed.tif", TiffOf({fax.get(), red.get(), green.get()})));
    struct Case
    {
        const char *file;
        int firstPages;
    };
    const Case cases[] = {{"colour.tif", INT_MAX}, {"colour.tif", 1}, {"mixed.tif", 1}};
    for (const Case &item : cases) {
        SCOPED_TRACE(testing::Message() << item.file << " " << item.firstPages);
        m_host.m_nConvertPrompts = 0;
        CFaxPageList list(&m_host);
        ASSERT_GT(list.LoadImgFile(m_folder.file(item.file), item.firstPages), 0);
        while (list.HasPending())
            list.LoadPending(1);
        EXPECT_EQ(list.GetCount(), 3);
        EXPECT_EQ(m_host.m_nConvertPrompts, 1);
    }
    // Another file asks again.
    m_host.m_nConvertPrompts = 0;
    CFaxPageList list(&m_host);
    list.LoadImgFile(m_folder.file("colour.tif"));
    list.LoadImgFile(m_folder.file("colour.tif"));
    EXPECT_EQ(list.GetCount(), 6);
    EXPECT_EQ(m_host.m_nConvertPrompts, 2);
}

TEST_F(FaxPageListTest, AFileOfManyLandscapeFramesAsksTheRotationOnce)
{
    CIniFile ini;
    ini.SetPathName(m_host.m_strOptions);
    ini.WriteBool(u"ImageConvertOptions", u"RotatePageNoPrompt", FALSE);
    // Wider than a fax page and lying: each frame is offered for turning.
    auto wide = FaxImage(2400, 1000, 204, 196);
    ASSERT_TRUE(m_folder.write("wide.tif", TiffOf({wide.get(), wide.get(), wide.get()})));
    for (const int firstPages : {INT_MAX, 1}) {
        SCOPED_TRACE(firstPages);
        m_host.m_nRotatePrompts = 0;
        CFaxPageList list(&m_host);
        ASSERT_GT(list.LoadImgFile(m_folder.file("wide.tif"), firstPages), 0);
        while (list.HasPending())
            list.LoadPending(1);
        EXPECT_EQ(list.GetCount(), 3);
        EXPECT_EQ(m_host.m_nRotatePrompts, 1);
    }
    // Another file asks again.
    m_host.m_nRotatePrompts = 0;
    CFaxPageList list(&m_host);
    list.LoadImgFile(m_folder.file("wide.tif"));
    list.LoadImgFile(m_folder.file("wide.tif"));
    EXPECT_EQ(m_host.m_nRotatePrompts, 2);
}

// Printed content merged into a draft while the draft is asked how to convert a page (the
// question runs an event loop, where the merge is handled): the draft keeps all its pages in
// order, and the printed ones follow.
TEST_F(FaxPageListTest, PrintedContentMergedWhileTheDraftAsksFollowsTheDraftsPages)
{
    CIniFile ini;
    ini.SetPathName(m_host.m_strOptions);
    ini.WriteBool(u"ImageConvertOptions", u"BWNoPrompt", FALSE);
    auto red = ColourImage(300, 200, qRgb(255, 0, 0));
    auto green = ColourImage(300, 200, qRgb(0, 255, 0));
    auto fax = FaxImage(1728, 2000, 204, 196);
    auto a = FaxImage(1728, 1000, 204, 196, QRect(100, 100, 300, 300));
    auto b = FaxImage(1728, 1100, 204, 196, QRect(100, 100, 300, 300));
    auto c = FaxImage(1728, 1200, 204, 196, QRect(100, 100, 300, 300));
    ASSERT_TRUE(m_folder.write("printed.tif", TiffOf({a.get(), b.get(), c.get()})));
    // The question comes for the first page, or for a page made after the first one shows.
    ASSERT_TRUE(m_folder.write("colour.tif", TiffOf({red.get(), green.get(), red.get()})));
    ASSERT_TRUE(m_folder.write("mixed.tif", TiffOf({fax.get(), red.get(), green.get()})));
    struct Case
    {
        const char *draft;
        std::vector<int> heights;
    };
    const Case cases[] = {{"colour.tif", {2200, 2200, 2200, 1000, 1100, 1200}},
                          {"mixed.tif", {2000, 2200, 2200, 1000, 1100, 1200}}};
    for (const Case &item : cases) {
        SCOPED_TRACE(item.draft);
        m_host.m_bPrinted = false;
        CFaxPageList list(&m_host);
        int merges = 0;
        m_host.m_onConvert = [&] {
            if (merges++ > 0)
                return;
            m_host.m_bPrinted = true;
            EXPECT_GT(list.LoadImgFile(m_folder.file("printed.tif")), 0);
        };
        ASSERT_GT(list.LoadImgFile(m_folder.file(item.draft), 1), 0);
        while (list.HasPending())
            list.LoadPending(1);
        m_host.m_onConvert = nullptr;
        EXPECT_EQ(merges, 1);
        std::vector<int> heights;
        for (int i = 0; i < list.GetCount(); ++i)
            heights.push_back(list.GetPage(i)->GetHeight());
        EXPECT_EQ(heights, item.heights);
        EXPECT_EQ(list.ExpectedCount(), 6);
    }
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// Files whose pages are not fax pages already: every page is made a page of its own, whatever
// its width, and none is left behind.
TEST_F(FaxPageListTest, EveryPageOfAFileOfOddWidthsLoads)
{
    // A scan of five pages, as the TIFF writer makes it.
    std::vector<std::unique_ptr<CxImage>> scan;
    std::vector<CxImage *> scanPages;
    for (int i = 0; i < 5; ++i) {
        scan.push_back(FaxImage(1240, 1754, 150, 150, QRect(100 + 40 * i, 100, 200, 200)));
        scanPages.push_back(scan.back().get());
    }
    ASSERT_TRUE(m_folder.write("scan.tif", TiffOf(scanPages)));
    // Three G4 pages 1700 wide, recompressed by tiffcp.
    auto a = FaxImage(1700, 2000, 200, 200);
    auto b = FaxImage(1700, 2100, 200, 200);
    auto c = FaxImage(1700, 2200, 200, 200);
    ASSERT_TRUE(m_folder.write("raw.tif", TiffOf({a.get(), b.get(), c.get()})));
    const QString tiffcp = QStandardPaths::findExecutable(QStringLiteral("tiffcp"));
    ASSERT_FALSE(tiffcp.isEmpty()) << "tiffcp (libtiff-tools) is needed";
    ASSERT_EQ(QProcess::execute(tiffcp,
                                {QStringLiteral("-c"),
                                 QStringLiteral("g4"),
                                 m_folder.file("raw.tif"),
                                 m_folder.file("g4.tif")}),
              0);
    ASSERT_EQ(ReadTiff(m_folder.file("g4.tif")).size(), 3u);
    ASSERT_EQ(ReadTiff(m_folder.file("g4.tif"))[0].compression, COMPRESSION_CCITTFAX4);

    struct Case
    {
        const char *file;
        int pages;
    };
    std::vector<Case> cases = {{"scan.tif", 5}, {"g4.tif", 3}};
    // An animation of 31 frames, from ImageMagick where it is installed.
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (!convert.isEmpty()) {
        QStringList args{QStringLiteral("-size"), QStringLiteral("40x30")};
        for (int i = 0; i < 31; ++i)
            args << QStringLiteral("xc:gray%1").arg(i * 3);
        args << m_folder.file("frames.gif");
        ASSERT_EQ(QProcess::execute(convert, args), 0);
        cases.push_back({"frames.gif", 31});
    }
    for (const Case &item : cases) {
        SCOPED_TRACE(item.file);
        CFaxPageList list(&m_host);
        EXPECT_GT(list.LoadImgFile(m_folder.file(item.file)), 0);
        ASSERT_EQ(list.GetCount(), item.pages);
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.GetPage(i)->GetWidth(), CFaxPage::kFaxWidth) << i;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(list.SaveTiff(out, CFaxPageList::QUALITY_FINE));
        ASSERT_TRUE(m_folder.write("saved.tif", out.data()));
        EXPECT_EQ(ReadTiff(m_folder.file("saved.tif")).size(), size_t(item.pages));
    }
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(FaxPageListTest, PgxPictureOpensAsOnePage)
{
    // An 8-bit grey PGX of 40 x 30 written byte by byte (ImageMagick decodes it).
    QByteArray pgx("PG ML + 8 40 30\n");
    pgx += QByteArray(40 * 30, '\x80');
    ASSERT_TRUE(m_folder.write("scan.pgx", pgx));
    CFaxPageList list(&m_host);
    EXPECT_EQ(list.LoadImgFile(m_folder.file("scan.pgx")), pgx.size());
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(FaxPageListTest, FailuresLoadNothingAndSayWhyOnceNamingTheFile)
{
    ASSERT_TRUE(m_folder.write("broken.png", QByteArrayLiteral("\x89PNG\r\n\x1a\n garbage")));
    ASSERT_TRUE(m_folder.write("locked.fax", QByteArray(100, 'x')));
    CFaxPageList list(&m_host);
    EXPECT_EQ(list.LoadImgFile(m_folder.file("broken.png")), 0);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_TRUE(m_boxes.Calls().back().text.startsWith(m_folder.file("broken.png") + u"\n\n"_qs
                                                       + LoadString(CFaxPageList::IDS_DATA_ERROR)))
        << m_boxes.Calls().back().text.toStdString();

    EXPECT_EQ(list.LoadImgFile(m_folder.file("locked.fax")), 0); // nobody logged in
    ASSERT_EQ(m_boxes.Count(), 2u);
    EXPECT_EQ(m_boxes.Calls().back().text, "You need to login to open the fax file.");
    EXPECT_EQ(list.LoadImgFile(m_folder.file("missing.tif")), 0);
    ASSERT_EQ(m_boxes.Count(), 3u);
    EXPECT_EQ(m_boxes.Calls().back().text,
              m_folder.file("missing.tif") + u"\n\nThe file does not exist or cannot be read."_qs);
    EXPECT_EQ(list.LoadImgFile(m_folder.file("noextension")), 0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(FaxPageListTest, ATruncatedTiffIsSaidOnceNamingTheFile)
{
    // The file ends inside its first directory, as a download cut short leaves it.
    auto a = FaxImage(1728, 1000, 204, 196);
    const QByteArray whole = TiffOf({a.get()});
    const quint32 ifd = qFromLittleEndian<quint32>(whole.constData() + 4);
    ASSERT_TRUE(m_folder.write("cut.tif", whole.left(qsizetype(ifd) + 6)));
    CFaxPageList list(&m_host);
    EXPECT_EQ(list.LoadImgFile(m_folder.file("cut.tif")), 0);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_TRUE(m_boxes.Calls().back().text.startsWith(m_folder.file("cut.tif") + u"\n\n"_qs
                                                       + LoadString(CFaxPageList::IDS_DATA_ERROR)))
        << m_boxes.Calls().back().text.toStdString();
    EXPECT_EQ(list.GetCount(), 0);
}

// ".fax" files are decrypted with the key of their box: the shared box's under
// "FaxFiles/Public/", whatever the case of the folder names, the account's elsewhere.
TEST_F(FaxPageListTest, FaxFilesDecryptWithTheKeyOfTheirBox)
{
    m_host.m_strUser = QStringLiteral("alice");
    auto page = FaxImage(1728, 800, 204, 196, QRect(10, 10, 20, 20));
    const QByteArray plain = TiffOf({page.get()});
    struct Case
    {
        const char *path;
        QString key;
    };
    const Case cases[] = {
        {"FaxFiles/Public/a.fax", SharedBoxCipherKey()},
        {"faxfiles/public/b.fax", SharedBoxCipherKey()},
        {"FaxFiles/alice/c.fax", GetFileCipherKey(QStringLiteral("alice"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        QByteArray bytes = plain;
        DWORD length = DWORD(bytes.size());
        CFileCipher cipher;
        ASSERT_TRUE(cipher.Encrypt(reinterpret_cast<unsigned char *>(bytes.data()), &length, c.key));
        ASSERT_TRUE(m_folder.write(c.path, bytes));
        CFaxPageList list(&m_host);
        EXPECT_GT(list.LoadImgFile(m_folder.file(c.path)), 0);
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_TRUE(IsBlack(*list.GetHead()->GetImageObject()->GetImage(), 15, 15));
    }
}

TEST_F(FaxPageListTest, FaxResolutionOfAPage)
{
    struct Case
    {
        int w, h, xdpi, ydpi, resolution;
    };
    const Case cases[] = {
        {1728, 1100, 204, 98, CFaxPage::RES_STANDARD},
        {1100, 1728, 98, 204, CFaxPage::RES_STANDARD},
        {1728, 2200, 204, 196, CFaxPage::RES_FINE},
        {1700, 1100, 204, 98, CFaxPage::RES_FINE},
        {1100, 1728, 204, 98, CFaxPage::RES_FINE},
    };
    for (const Case &c : cases) {
        CFaxPage page(&m_host, FaxImage(c.w, c.h, c.xdpi, c.ydpi));
        EXPECT_EQ(page.GetFaxResolution(), c.resolution) << c.w << "x" << c.h;
    }
}

// The written file is what a fax line takes: every page 1728 wide, G4, 204 dpi across and the
// quality's rows; tiff2pdf accepts it.
TEST_F(FaxPageListTest, SaveTiffWritesFaxPagesInTheChosenQuality)
{
    for (int quality : {CFaxPageList::QUALITY_STANDARD, CFaxPageList::QUALITY_FINE}) {
        SCOPED_TRACE(quality);
        CFaxPageList list(&m_host);
        AddPage(list, FaxImage(1728, 2200, 204, 196, QRect(0, 2100, 1728, 100)));
        AddPage(list, FaxImage(1728, 1100, 204, 98));
        AddPage(list, FaxImage(2200, 1728, 196, 204, QRect(0, 0, 100, 1728))); // on its side
        const QString path = m_folder.file(QStringLiteral("out%1.tif").arg(quality));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(list.SaveTiff(file, quality));
        file.close();

        const bool standard = quality == CFaxPageList::QUALITY_STANDARD;
        const std::vector<TiffFilePage> pages = ReadTiff(path);
        ASSERT_EQ(pages.size(), 3u);
        const uint32_t heights[]
            = {standard ? 1100u : 2200u, standard ? 1100u : 2200u, standard ? 1100u : 2200u};
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].width, 1728u);
            EXPECT_EQ(pages[i].height, heights[i]);
            EXPECT_EQ(pages[i].compression, COMPRESSION_CCITTFAX4);
            EXPECT_FLOAT_EQ(pages[i].xres, 204.0f);
            EXPECT_FLOAT_EQ(pages[i].yres, standard ? 98.0f : 196.0f);
        }
        // The pages in the list keep their geometry.
        EXPECT_EQ(list.GetPage(0)->GetHeight(), 2200);
        EXPECT_EQ(list.GetPage(2)->GetWidth(), 2200);

        // Turned right: the black column at the left of the lying page comes to the top.
        CxImage third;
        third.SetFrame(2);
        ASSERT_TRUE(third.Load(path, CXIMAGE_FORMAT_TIF));
        EXPECT_TRUE(IsBlack(third, 800, 10));
        EXPECT_FALSE(IsBlack(third, 800, third.GetHeight() - 10));

        const QString tiff2pdf = QStandardPaths::findExecutable(QStringLiteral("tiff2pdf"));
        if (!tiff2pdf.isEmpty()) {
            QProcess process;
            process.start(tiff2pdf, {QStringLiteral("-o"), path + ".pdf", path});
            ASSERT_TRUE(process.waitForFinished(60000));
            EXPECT_EQ(process.exitCode(), 0);
            EXPECT_TRUE(QFile(path + ".pdf").size() > 0);
        }
    }
    CFaxPageList empty(&m_host);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(empty.SaveTiff(buffer, 2));
}

// A page the user turned onto its side is saved turned back the way the user turned it, never
// upside down; one turned twice stays as the user left it.
TEST_F(FaxPageListTest, SaveTurnsAPageTheUserTurnedBackUpright)
{
    struct Case
    {
        const char *turns;
        bool boxTopLeft;
    };
    const Case cases[] = {{"R", true}, {"L", true}, {"RR", false}, {"RRR", true}, {"", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.turns);
        CFaxPageList list(&m_host);
        AddPage(list, FaxImage(1728, 2200, 204, 196, QRect(0, 0, 200, 200)));
        for (const char *turn = c.turns; *turn; ++turn) {
            if (*turn == 'R')
                list.GetPage(0)->RotateRight();
            else
                list.GetPage(0)->RotateLeft();
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(list.SaveTiff(out, CFaxPageList::QUALITY_FINE));
        CxImage saved;
        ASSERT_TRUE(saved.Decode(reinterpret_cast<const BYTE *>(out.data().constData()),
                                 DWORD(out.data().size()),
                                 CXIMAGE_FORMAT_TIF));
        ASSERT_EQ(saved.GetWidth(), 1728);
        EXPECT_EQ(IsBlack(saved, 20, 20), c.boxTopLeft);
        EXPECT_EQ(IsBlack(saved, 1700, saved.GetHeight() - 20), !c.boxTopLeft);
    }
}

// The lower part of a split page keeps the turns the page had: turned once more onto its side,
// it is saved the way the user turned it, like any page.
TEST_F(FaxPageListTest, TheLowerPartOfASplitPageKeepsItsTurns)
{
    CFaxPageList list(&m_host);
    AddPage(list, FaxImage(1728, 2200, 204, 196, QRect(0, 0, 200, 200)));
    list.GetPage(0)->RotateRight();
    list.GetPage(0)->RotateRight();
    // Upside down, the box is at the bottom right, in the lower part.
    ASSERT_TRUE(list.SplitPage(list.GetPage(0), 1100));
    ASSERT_EQ(list.GetCount(), 2);
    list.RemoveAt(0);
    list.GetPage(0)->RotateRight();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(list.SaveTiff(out, CFaxPageList::QUALITY_FINE));
    CxImage saved;
    ASSERT_TRUE(saved.Decode(reinterpret_cast<const BYTE *>(out.data().constData()),
                             DWORD(out.data().size()),
                             CXIMAGE_FORMAT_TIF));
    ASSERT_EQ(saved.GetWidth(), 1728);
    // Four quarter turns in all: the top of the page as it came, box at the top left.
    EXPECT_TRUE(IsBlack(saved, 20, 20));
    EXPECT_FALSE(IsBlack(saved, 1700, saved.GetHeight() - 20));
}

TEST_F(FaxPageListTest, FlattenDrawsAnnotationsIntoOneBilevelImage)
{
    CFaxPage page(&m_host, FaxImage(1728, 2200, 204, 196));
    CImageObject *before = page.GetImageObject();
    ASSERT_TRUE(page.Flatten());
    EXPECT_EQ(page.GetImageObject(), before); // nothing to flatten: untouched

    auto text = std::make_unique<CTextObject>();
    text->m_strText = QStringLiteral("XXXX");
    text->PlaceAt(300, 400);
    const QRect where = text->GetRect();
    page.AddObject(std::move(text));
    EXPECT_EQ(page.HitTest(where.center().x(), where.center().y()), page.GetAt(1));
    ASSERT_TRUE(page.Flatten());
    ASSERT_EQ(page.GetCount(), 1);
    const CxImage &image = *page.GetImageObject()->GetImage();
    EXPECT_EQ(image.GetBpp(), 1);
    EXPECT_EQ(image.GetYDPI(), 196);
    int black = 0;
    for (int y = where.top(); y <= where.bottom(); ++y)
        for (int x = where.left(); x <= where.right(); ++x)
            black += IsBlack(image, x, y);
    EXPECT_GT(black, 50);
}

// On a standard page an annotation is drawn as the view shows it, with square pixels, and
// lands at half its height on the page's own rows.
TEST_F(FaxPageListTest, FlattenOnAStandardPageKeepsTheAnnotationsPlace)
{
    CFaxPage page(&m_host, FaxImage(1728, 1100, 204, 98));
    auto text = std::make_unique<CTextObject>();
    text->m_strText = QStringLiteral("XXXX");
    text->PlaceAt(300, 400);
    const QRect where = text->GetRect();
    page.AddObject(std::move(text));
    ASSERT_TRUE(page.Flatten());
    const CxImage &image = *page.GetImageObject()->GetImage();
    EXPECT_EQ(image.GetHeight(), 1100);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = where.left(); x <= where.right(); ++x) {
            if (!IsBlack(image, x, y))
                continue;
            (y >= where.top() && y <= where.top() + where.height() * 2) ? ++inside : ++outside;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(FaxPageListTest, SplitPutsTheLowerPartAfterThePage)
{
    CFaxPageList list(&m_host);
    AddPage(list, FaxImage(1728, 2200, 204, 196, QRect(0, 1500, 10, 10)));
    AddPage(list, FaxImage(1728, 1000, 204, 196));
    CFaxPage *first = list.GetHead();
    ASSERT_TRUE(list.SplitPage(first, 1200));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetPage(0)->GetHeight(), 1200);
    EXPECT_EQ(list.GetPage(1)->GetHeight(), 1000);
    EXPECT_EQ(list.GetPage(1)->GetYDPI(), 196);
    EXPECT_TRUE(IsBlack(*list.GetPage(1)->GetImageObject()->GetImage(), 5, 305));
    EXPECT_EQ(list.GetPage(2)->GetHeight(), 1000);

    EXPECT_FALSE(list.SplitPage(first, 0));
    EXPECT_FALSE(list.SplitPage(first, 1200));
    CFaxPage stranger(&m_host, FaxImage(1728, 100, 204, 196));
    EXPECT_FALSE(list.SplitPage(&stranger, 50));

    list.SwapPages(0, 2);
    EXPECT_EQ(list.GetPage(2), first);
    list.SwapPages(0, 7);
    EXPECT_EQ(list.GetPage(2), first);
}

TEST_F(FaxPageListTest, SaveAsGivesSquarePixelsAndGreyJpeg)
{
    CFaxPage standard(&m_host, FaxImage(1728, 1100, 204, 98, QRect(0, 0, 50, 50)));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    ASSERT_TRUE(standard.SaveAs(png, CXIMAGE_FORMAT_PNG));
    QImage written = QImage::fromData(png.data(), "PNG");
    EXPECT_EQ(written.size(), QSize(1728, 2200));
    EXPECT_EQ(standard.GetHeight(), 1100); // the page itself stays standard

    CFaxPage lying(&m_host, FaxImage(1100, 1728, 98, 204));
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    ASSERT_TRUE(lying.SaveAs(jpeg, CXIMAGE_FORMAT_JPG));
    written = QImage::fromData(jpeg.data(), "JPEG");
    EXPECT_EQ(written.size(), QSize(2200, 1728));
    EXPECT_TRUE(written.isGrayscale());
}

class StampTest : public FaxPageListTest
{
protected:
    // A black square stamp.
    static CxImage Stamp(int size = 200)
    {
        CxImage stamp;
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::black);
        stamp.CreateFromHANDLE(image);
        return stamp;
    }
};

TEST_F(StampTest, TrialTellsASealOnlyNearAnEdgeOfSeveralPages)
{
    CFaxPageList list(&m_host);
    AddPage(list, FaxImage(1728, 2200, 204, 196));
    const CxImage stamp = Stamp();
    EXPECT_EQ(list.StampImage(0, 864, 20, stamp, CFaxPageList::STAMP_TRIAL), 1); // one page
    AddPage(list, FaxImage(1728, 2200, 204, 196));
    AddPage(list, FaxImage(1728, 1100, 204, 98));
    struct Case
    {
        int page, x, y, result;
    };
    const Case cases[] = {
        {0, 864, 99, 3},    // top, just inside half the stamp
        {0, 864, 100, 1},   // ... just outside
        {0, 864, 1100, 1},  // middle
        {0, 5, 1100, 3},    // left
        {0, 1720, 1100, 3}, // right
        {0, 864, 2150, 3},  // bottom
        {2, 864, 60, 1},    // standard page: 60 rows count 120
        {2, 864, 40, 3},
        {5, 864, 40, 0}, // no such page
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.StampImage(c.page, c.x, c.y, stamp, CFaxPageList::STAMP_TRIAL), c.result)
            << c.page << " " << c.x << "," << c.y;
    // A trial draws nothing.
    EXPECT_FALSE(IsBlack(*list.GetHead()->GetImageObject()->GetImage(), 864, 20));
}

TEST_F(StampTest, SealPutsOneStripOnEachPageAgainstTheEdge)
{
    CFaxPageList list(&m_host);
    AddPage(list, FaxImage(1728, 2200, 204, 196));
    AddPage(list, FaxImage(1728, 1100, 204, 98));
    EXPECT_EQ(list.StampImage(0, 1720, 1000, Stamp(), 0), 2);
    const CxImage &fine = *list.GetPage(0)->GetImageObject()->GetImage();
    const CxImage &standard = *list.GetPage(1)->GetImageObject()->GetImage();
    // Strips of 100 columns against the right edge, centred on row 1000.
    EXPECT_TRUE(IsBlack(fine, 1727, 1000));
    EXPECT_TRUE(IsBlack(fine, 1628, 901));
    EXPECT_FALSE(IsBlack(fine, 1627, 1000));
    EXPECT_FALSE(IsBlack(fine, 1700, 1101));
    // ... on the standard page halved in height: 100 rows, centred on row 1000.
    EXPECT_TRUE(IsBlack(standard, 1727, 951));
    EXPECT_FALSE(IsBlack(standard, 1727, 900));
    EXPECT_FALSE(IsBlack(standard, 1627, 1000));
}

// In a corner the top edge wins a tie against the left: strips are cut across, not down.
TEST_F(StampTest, TiesGoToTheEarlierEdge)
{
    CFaxPageList list(&m_host);
    AddPage(list, FaxImage(1728, 2200, 204, 196));
    AddPage(list, FaxImage(1728, 2200, 204, 196));
    EXPECT_EQ(list.StampImage(0, 10, 10, Stamp(), 0), 2);
    const CxImage &image = *list.GetHead()->GetImageObject()->GetImage();
    EXPECT_TRUE(IsBlack(image, 105, 50));
    EXPECT_FALSE(IsBlack(image, 50, 105));
}

TEST_F(StampTest, AwayFromTheEdgesTheStampIsPlacedWhole)
{
    CFaxPageList list(&m_host);
    AddPage(list, FaxImage(1728, 1100, 204, 98));
    AddPage(list, FaxImage(1728, 2200, 204, 196));
    EXPECT_EQ(list.StampImage(0, 864, 20, Stamp(), 0), 2); // near the top: a seal
    CFaxPageList single(&m_host);
    AddPage(single, FaxImage(1728, 1100, 204, 98));
    EXPECT_EQ(single.StampImage(0, 864, 500, Stamp(), 0), 1);
    const CxImage &image = *single.GetHead()->GetImageObject()->GetImage();
    // 200 x 200 square pixels are 200 x 100 on a standard page.
    EXPECT_TRUE(IsBlack(image, 765, 451));
    EXPECT_TRUE(IsBlack(image, 963, 548));
    EXPECT_FALSE(IsBlack(image, 864, 445));
    EXPECT_FALSE(IsBlack(image, 864, 555));
}

TEST_F(FaxPageListTest, PrintFitDrawsAtNinetySevenPointSixPerCentCentredWithinThePrintableArea)
{
    struct Case
    {
        int w, h, xdpi, ydpi, devX, devY;
        QSize printable;
        QRect rect;
    };
    const Case cases[] = {
        // Room enough: 97.6 per cent, centred.
        {1728, 2200, 204, 196, 100, 100, QSize(1000, 1300), QRect(86, 0, 827, 1096)},
        // A page wider than the printable width is made as wide as it, never cut.
        {1728, 2200, 204, 196, 300, 300, QSize(2400, 3400), QRect(0, 0, 2400, 3180)},
        {1728, 1100, 204, 98, 600, 600, QSize(4800, 7000), QRect(0, 0, 4800, 6361)},
        // Too long: as high as the printable height, centred across.
        {1728, 2200, 204, 196, 300, 300, QSize(2600, 3000), QRect(168, 0, 2264, 3000)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CFaxPage::PrintFitRect(c.w, c.h, c.xdpi, c.ydpi, c.devX, c.devY, c.printable),
                  c.rect);

    // On a 100 dpi device: a black page lying on its side is turned upright and drawn there.
    CFaxPage page(&m_host, FaxImage(2200, 1728, 196, 204, QRect(0, 0, 2200, 1728)));
    QImage device(1000, 1300, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(100 / 0.0254));
    device.setDotsPerMeterY(qRound(100 / 0.0254));
    device.fill(Qt::white);
    {
        QPainter painter(&device);
        page.PrintFit(&painter);
    }
    EXPECT_EQ(qGray(device.pixel(90, 5)), 0);
    EXPECT_EQ(qGray(device.pixel(900, 1090)), 0);
    EXPECT_EQ(qGray(device.pixel(80, 5)), 255);
    EXPECT_EQ(qGray(device.pixel(500, 1100)), 255);
}

} // namespace
