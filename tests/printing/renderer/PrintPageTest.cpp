/*
 * Checks how pictures become fax pages 1728 columns wide and how such pages are saved as one TIFF.
 * Page() paints black boxes on white, Normalise turns, scales, centres and cuts that picture in
 * place, and BlackBox() or single pixels show where the content went. The PrintDoc tests build
 * their pages with PageOf(), which goes past Normalise, so size, resolution and black-and-white
 * form must be right before AddPage.
 */
#include "printing/renderer/PrintPage.h"
#include "printing/renderer/PrintDoc.h"

#include "tests/support/TempFolder.h"
#include "tests/support/TiffPages.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A white page with black boxes where the content is.
CxImage Page(int width, int height, const QList<QRect> &content, int xdpi = 204, int ydpi = 196)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const QRect &box : content)
        painter.fillRect(box, Qt::black);
    painter.end();
    CxImage page;
    page.CreateFromHANDLE(image);
    page.SetXDPI(xdpi);
    page.SetYDPI(ydpi);
    return page;
}

// first and last both belong to the window, so 0 to 2199 means 2200 rows. first is negative where
// a page lower than the window is lined up at its bottom: 2156 rows give 2155 - 2199 = -44.
struct WindowCase
{
    const char *what;
    QRect content;
    int height;
    long long first;
    long long last;
};

} // namespace

TEST(PrintPage, VerticalWindow)
{
    // m is half of what the page has beyond 2200 rows: (2339 - 2200) / 2 = 69. Content from row
    // 100 starts the window at min(69, 100 - 80) = 20; from row 50 the result would be negative
    // and becomes 0. Content nearer the bottom is measured from there: rows 2200 to 2299 leave 39
    // below, so the window ends at 2338. Content of 2100 rows with 80 on both sides needs 2260, so
    // the window grows to 20 to 2279.
    const WindowCase cases[] = {
        {"short letter at the top", QRect(0, 50, 10, 300), 2339, 0, 2199},
        {"top 100: starts at min(m, top - 80)", QRect(0, 100, 10, 300), 2339, 20, 2219},
        {"top 300: m decides", QRect(0, 300, 10, 300), 2339, 69, 2268},
        {"bottom-heavy, little below", QRect(0, 2200, 10, 100), 2339, 139, 2338},
        {"bottom-heavy, room below", QRect(0, 1800, 10, 300), 2339, 2338 - 69 - 2199, 2338 - 69},
        {"tall content keeps 80 rows", QRect(0, 100, 10, 2100), 2339, 20, 2279},
        {"tall content clamped", QRect(0, 10, 10, 2320), 2339, 0, 2338},
        // Ghostscript's pages at 196 rows an inch: A4 2292 rows, Letter 2156, landscape A4
        // 1621 and landscape Letter 1666, with a line of text an inch from an edge. A page
        // higher than the window is cut evenly; a lower one loses no margin.
        {"A4, a line at the top", QRect(0, 196, 10, 30), 2292, 46, 2245},
        {"A4, a full page of text", QRect(0, 196, 10, 1900), 2292, 46, 2245},
        {"A4, a line at the bottom", QRect(0, 2066, 10, 30), 2292, 2245 - 2199, 2245},
        {"Letter, a line at the top", QRect(0, 196, 10, 30), 2156, 0, 2199},
        {"Letter, a line at the bottom", QRect(0, 1930, 10, 30), 2156, 2155 - 2199, 2155},
        {"landscape A4, a line at the top", QRect(0, 196, 10, 30), 1621, 0, 2199},
        {"landscape Letter, a line at the bottom", QRect(0, 1440, 10, 30), 1666, 1665 - 2199, 1665},
        {"low picture, content in the middle", QRect(0, 500, 10, 100), 1000, 999 - 2199, 999},
    };
    for (const WindowCase &c : cases) {
        // No case expects -1, so a value that VerticalWindow leaves unset fails the test.
        long long first = -1;
        long long last = -1;
        CPrintPage::VerticalWindow(c.content, c.height, &first, &last);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(last, c.last) << c.what;
    }
}

// The leftmost and rightmost black columns of a fax page, and its first and last black rows.
static QRect BlackBox(const CxImage &page)
{
    const QImage image = page.GetImage();
    // left starts past the last column and right before the first, so the first black pixel sets
    // both. Rows are read downwards, so top is set once and bottom keeps the latest black row.
    int left = image.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) >= 128)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    // A QRect made from two corners includes both, so columns 225 to 1502 are 1278 wide. A page
    // without black gives an empty rectangle.
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST(PrintPage, PagesKeepTheirWidthAndAreCutInHeightOnly)
{
    // Ghostscript's rasters at 204 x 196 dpi: A4 is 1686 x 2292, Letter 1734 x 2156.
    const struct
    {
        const char *what;
        int width, height;
        QRect content;
        // A4 is moved right by (1728 - 1686) / 2 = 21, so column 204 lands at 225; its window
        // starts at row 46, so row 196 lands at 150. Letter is scaled by 1728 / 1734 instead: 2156
        // rows become 2148, column 204 becomes 203, and no rows are cut because 2148 is below
        // 2200.
        int wantHeight;
        QRect wantBlack; // where the content lands; empty: not checked
    } cases[] = {
        {"A4 of text, 1 inch margins: centred, not enlarged",
         1686,
         2292,
         QRect(204, 196, 1278, 1900),
         2200,
         QRect(225, 150, 1278, 1900)},
        {"A4 with one line at the top",
         1686,
         2292,
         QRect(204, 196, 600, 30),
         2200,
         QRect(225, 150, 600, 30)},
        {"Letter with one line at the top keeps its margin",
         1734,
         2156,
         QRect(204, 196, 600, 30),
         2156 * 1728 / 1734,
         QRect(QPoint(203, 195), QPoint(800, 224))},
        {"Letter, a little wider than the fax: scaled down",
         1734,
         2156,
         QRect(0, 0, 1734, 2156),
         2156 * 1728 / 1734,
         QRect()},
        {"exactly the fax width keeps its width, cut in height",
         1728,
         2339,
         QRect(136, 60, 1592, 40),
         2200,
         QRect(136, 60, 1592, 40)},
        {"a strip 104 pixels wide is centred",
         104,
         3000,
         QRect(0, 0, 104, 3000),
         3000,
         QRect(812, 0, 104, 3000)},
        {"A3 portrait: the whole width scaled down",
         2386,
         3300,
         QRect(0, 0, 2386, 3300),
         3300 * 1728 / 2386,
         QRect()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CxImage page = Page(c.width, c.height, {c.content});
        ASSERT_TRUE(CPrintPage::Normalise(page, ImageConvertOptions()));
        EXPECT_EQ(page.GetWidth(), 1728);
        // Narrow pages get white margins and are not enlarged: stretched to 1728 columns, the
        // strip's 3000 rows would become 49846.
        EXPECT_EQ(page.GetHeight(), c.wantHeight);
        EXPECT_LE(page.GetHeight(), std::max(c.height, c.height * 1728 / c.width));
        EXPECT_EQ(page.GetBpp(), 1);
        EXPECT_EQ(page.GetXDPI(), 204);
        EXPECT_EQ(page.GetYDPI(), 196);
        if (!c.wantBlack.isEmpty()) {
            EXPECT_EQ(BlackBox(page), c.wantBlack);
        }
    }
}

TEST(PrintPage, WhatCannotBeAFaxPageIsRefused)
{
    // Taller than any fax page even once it is fitted to the width.
    CxImage tall = Page(1000, 17000, {QRect(0, 0, 1000, 17000)});
    EXPECT_FALSE(CPrintPage::Normalise(tall, ImageConvertOptions()));
    CxImage empty;
    EXPECT_FALSE(CPrintPage::Normalise(empty, ImageConvertOptions()));
}

TEST(PrintPage, LandscapeIsTurnedLeftAndKeepsItsSize)
{
    // Content filling a 2400 x 1700 page, marked at its top-left corner.
    CxImage page
        = Page(2400, 1700, {QRect(0, 0, 2400, 4), QRect(0, 1696, 2400, 4), QRect(0, 0, 200, 200)});
    // The thin strips make the content reach every edge, so no rows are cut although 2400 is more
    // than 2200. The turned page is 1700 wide and gets (1728 - 1700) / 2 = 14 white columns on
    // each side.
    ASSERT_TRUE(CPrintPage::Normalise(page, ImageConvertOptions()));
    EXPECT_EQ(page.GetWidth(), 1728);
    EXPECT_EQ(page.GetHeight(), 2400);
    // Turned left: the top-left corner is now at the bottom left, 14 columns in.
    const QImage image = page.GetImage();
    // A turn to the right would put the mark at the top right and leave this first pixel white.
    // The second pixel lies in the 14 columns of margin, the third in the white inside of the
    // page.
    EXPECT_EQ(qGray(image.pixel(14 + 50, image.height() - 50)), 0);
    EXPECT_NE(qGray(image.pixel(5, image.height() - 50)), 0);
    EXPECT_NE(qGray(image.pixel(image.width() - 300, image.height() - 300)), 0);
}

TEST(PrintPage, BlackAndWhiteFollowsTheMethod)
{
    struct
    {
        // Methods 0 and 1 give a one-bit page, 2 and -1 leave it in 24-bit colour, so code that
        // needs one bit cannot count on Normalise alone.
        int method;
        int bpp;
    } cases[] = {{0, 1}, {1, 1}, {2, 24}, {-1, 24}};
    for (const auto &c : cases) {
        CxImage page = Page(1728, 2200, {QRect(100, 100, 500, 500)});
        ImageConvertOptions options;
        options.DefaultBWMethod = c.method;
        CPrintPage::Normalise(page, options);
        EXPECT_EQ(page.GetBpp(), c.bpp) << c.method;
    }
}

TEST(PrintPage, ResolutionRule)
{
    struct
    {
        // A page 1728 wide stands upright: 300 dpi becomes 204 across and 196 down, while 98 down
        // is kept. A page 1728 high lies on its side and has the two swapped, so 300 x 300 becomes
        // 196 x 204.
        int width, height, xdpi, ydpi, wantX, wantY;
    } cases[] = {
        {1728, 2200, 300, 300, 204, 196},
        {1728, 1100, 204, 98, 204, 98},
        {2200, 1728, 98, 300, 98, 204},
        {2200, 1728, 300, 300, 196, 204},
    };
    for (const auto &c : cases) {
        CxImage page = Page(c.width, c.height, {QRect(0, 0, c.width, c.height)}, c.xdpi, c.ydpi);
        CPrintPage::Normalise(page, ImageConvertOptions());
        EXPECT_EQ(page.GetXDPI(), c.wantX) << c.width << "x" << c.height;
        EXPECT_EQ(page.GetYDPI(), c.wantY) << c.width << "x" << c.height;
    }
}

TEST(PrintPage, LoadTakesTheFormatFromTheExtension)
{
    TempFolder temp;
    CxImage picture = Page(300, 200, {QRect(10, 10, 50, 50)});
    ASSERT_TRUE(picture.Save(temp.file("page.png"), CXIMAGE_FORMAT_PNG));
    // Both copies hold the same bytes as page.png, so Load can only refuse them for their names:
    // one has no '.', the other nothing after it.
    ASSERT_TRUE(QFile::copy(temp.file("page.png"), temp.file("noextension")));
    ASSERT_TRUE(QFile::copy(temp.file("page.png"), temp.file("page.")));
    const ImageConvertOptions options;
    EXPECT_TRUE(CPrintPage().Load(temp.file("page.png"), options));
    EXPECT_FALSE(CPrintPage().Load(temp.file("noextension"), options));
    EXPECT_FALSE(CPrintPage().Load(temp.file("page."), options));
    EXPECT_FALSE(CPrintPage().Load(temp.file("missing.png"), options));
    temp.write("junk.png", "not a picture");
    EXPECT_FALSE(CPrintPage().Load(temp.file("junk.png"), options));
}

TEST(PrintPage, LoadsPicturesThatImageMagickDecodes)
{
    // Two small pictures written byte by byte: a Sun raster (24-bit, rows of blue, green, red)
    // and a PGX (8-bit grey), each 40 x 30 with a black top half.
    auto be32 = [](uint32_t v) {
        QByteArray b;
        for (int shift : {24, 16, 8, 0})
            b.append(char((v >> shift) & 0xff));
        return b;
    };
    // The header gives 40 * 30 * 3 = 3600 bytes of pixels, which the loop below adds as 30 rows of
    // 120.
    QByteArray ras = be32(0x59a66a95) + be32(40) + be32(30) + be32(24) + be32(40 * 30 * 3) + be32(1)
                     + be32(0) + be32(0);
    QByteArray pgx("PG ML + 8 40 30\n");
    for (int y = 0; y < 30; ++y) {
        ras += QByteArray(40 * 3, y < 15 ? '\0' : '\xff');
        pgx += QByteArray(40, y < 15 ? '\0' : '\xff');
    }
    TempFolder temp;
    ASSERT_TRUE(temp.write("page.ras", ras));
    ASSERT_TRUE(temp.write("page.pgx", pgx));
    for (const char *name : {"page.ras", "page.pgx"}) {
        CPrintPage page;
        ASSERT_TRUE(page.Load(temp.file(name), ImageConvertOptions())) << name;
        // Made a fax page: centred on the fax width, never enlarged, the black half on top.
        EXPECT_EQ(page.Image().GetWidth(), 1728) << name;
        EXPECT_EQ(page.Image().GetHeight(), 30) << name;
        const QImage image = page.Image().GetImage();
        // The picture fills columns 844 to 883, as (1728 - 40) / 2 = 844, so column 864 runs
        // through its black and white halves. Column 40 would be black in row 5 if the picture had
        // been stretched over the fax width.
        EXPECT_EQ(qGray(image.pixel(864, 5)), 0) << name;
        EXPECT_EQ(qGray(image.pixel(864, 25)), 255) << name;
        EXPECT_EQ(qGray(image.pixel(40, 5)), 255) << name;
    }
}

namespace {

// Neither Load nor Normalise touches the image here, so the test itself decides the size, dpi and
// depth that the document gets.
std::unique_ptr<CPrintPage> PageOf(CxImage image)
{
    auto page = std::make_unique<CPrintPage>();
    page->Image().Copy(image);
    return page;
}

} // namespace

TEST(PrintDoc, SavesOneG4FileOfFaxPages)
{
    TempFolder temp;
    CPrintDoc doc;
    EXPECT_FALSE(doc.SaveToFile(temp.file("none.tif")));
    EXPECT_FALSE(QFile::exists(temp.file("none.tif")));

    CxImage standard = Page(1728, 1100, {QRect(10, 10, 100, 100)}, 204, 98);
    // G4 compresses one-bit images only, and these pages have not been through Normalise, so they
    // are made black and white here.
    standard.Threshold(128);
    // 2200 columns at 196 dpi and 1728 rows at 204 dpi are a fax page on its side; turned upright,
    // the same pixels are 1728 x 2200 at 204 x 196, with no scaling.
    CxImage turned = Page(2200, 1728, {QRect(10, 10, 100, 100)}, 196, 204);
    turned.Threshold(128);
    doc.AddPage(PageOf(standard));
    doc.AddPage(PageOf(turned));
    temp.write("out/old.tif", "an older fax");
    const QString path = temp.file("out/deeper/fax.tif");
    ASSERT_TRUE(doc.SaveToFile(path));

    const auto pages = ReadTiff(path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].width, 1728u);
    EXPECT_EQ(pages[0].height, 2200u); // 98 dpi doubled
    EXPECT_EQ(pages[1].width, 1728u);  // turned right
    EXPECT_EQ(pages[1].height, 2200u);
    for (const TiffFilePage &p : pages) {
        EXPECT_EQ(p.compression, COMPRESSION_CCITTFAX4);
        EXPECT_FLOAT_EQ(p.xres, 204);
        EXPECT_FLOAT_EQ(p.yres, 196);
    }

    // The file is replaced, not appended to.
    ASSERT_TRUE(doc.SaveToFile(path));
    // Appending would give four pages here.
    EXPECT_EQ(ReadTiff(path).size(), 2u);
}

TEST(PrintDoc, RefusesToReplaceWhatIsNotOurs)
{
    TempFolder temp;
    CPrintDoc doc;
    CxImage page = Page(1728, 2200, {QRect(10, 10, 100, 100)});
    page.Threshold(128);
    doc.AddPage(PageOf(page));

    temp.write("victim", "someone's file");
    ASSERT_EQ(symlink(QFile::encodeName(temp.file("victim")).constData(),
                      QFile::encodeName(temp.file("link.tif")).constData()),
              0);
    // Writing through the link would change victim, whose content is compared at the end of the
    // test.
    EXPECT_FALSE(doc.SaveToFile(temp.file("link.tif")));
    EXPECT_FALSE(doc.SaveToFile(QStringLiteral("relative/fax.tif")));
    // Giving a file to another account needs root, so for other users this part is left out.
    if (geteuid() == 0) {
        temp.write("other.tif", "another account's file");
        ASSERT_EQ(chown(QFile::encodeName(temp.file("other.tif")).constData(), 65534, 65534), 0);
        EXPECT_FALSE(doc.SaveToFile(temp.file("other.tif")));
        EXPECT_EQ(temp.read("other.tif"), QByteArray("another account's file"));
    }
    EXPECT_EQ(temp.read("victim"), QByteArray("someone's file"));
}

TEST(PrintPage, GreyPagesComeOutAsThroughTheStepsOneByOne)
{
    // Ghostscript's grey pages take a shorter way; it must give the same fax page as the colour
    // page of the same picture, which goes step by step.
    const struct
    {
        int contrast, brightness, width;
    } cases[] = {{1, 1, 1686}, {50, 60, 1686}, {-100, 1, 1500}, {-40, 100, 1728}, {1, 1, 104}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.contrast << " " << c.brightness << " " << c.width);
        QImage picture(c.width, 2292, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Greys fill rows 301 to 1499, the rest is white. As 7 shares no factor with 256,
                // any 256 neighbouring columns hold every grey once, so pixels fall on both sides
                // of a threshold. For x = 10, y = 301 the sum is 973 and the grey 205.
                const int v = y > 300 && y < 1500 ? (x * 7 + y * 3) % 256 : 255;
                picture.setPixel(x, y, qRgb(v, v, v));
            }
        }
        ImageConvertOptions options;
        options.ThresholdContrast = c.contrast;
        options.ThresholdBrightness = c.brightness;
        CxImage colour;
        ASSERT_TRUE(colour.CreateFromHANDLE(picture));
        CxImage grey;
        ASSERT_TRUE(grey.CreateFromHANDLE(picture.convertToFormat(QImage::Format_Grayscale8)));
        ASSERT_TRUE(CPrintPage::Normalise(colour, options));
        ASSERT_TRUE(CPrintPage::Normalise(grey, options));
        // Images of different formats never compare equal in Qt, so both are brought to one format
        // first.
        EXPECT_EQ(grey.GetImage().convertToFormat(QImage::Format_Grayscale8),
                  colour.GetImage().convertToFormat(QImage::Format_Grayscale8));
        EXPECT_EQ(grey.GetXDPI(), colour.GetXDPI());
        EXPECT_EQ(grey.GetYDPI(), colour.GetYDPI());
    }
}
