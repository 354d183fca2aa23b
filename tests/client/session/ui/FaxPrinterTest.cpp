/*
 * Checks how fax TIFFs are placed on paper and printed. The geometry test calls PageRect with
 * plain numbers; the others write TIFF files with libtiff into a temporary folder and hand them to
 * CFaxPrinter. Successful prints go to a PDF, whose raw bytes are then searched for page objects,
 * so no real printer is needed. The failing cases look for a missing output file or a line in the
 * log.
 */
#include "client/session/ui/FaxPrinter.h"

#include "common/LogFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QPrinter>

#include <tiffio.h>

namespace {

// Qt allows one application object per process, so an existing one is kept. The static one made
// here stays until the process ends and serves the later tests too.
void EnsureGuiApp()
{
    if (QCoreApplication::instance())
        return;
    // A platform chosen from outside wins; otherwise the tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so these are
    // static like the application itself.
    static int argc = 1;
    static char name[] = "test_fax_printer";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

// A bilevel TIFF of `pages` frames, 1728 x 40, at the given resolution (0: no tag); with
// extraWidth a further frame that wide follows.
bool WriteFaxTiff(const QString &path, int pages, float xDpi, float yDpi, int extraWidth = 0)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    // The wide frame comes on top of `pages`: pages = 1 with an extraWidth gives two frames, and
    // the page number tags count both.
    const int frames = pages + (extraWidth > 0 ? 1 : 0);
    for (int p = 0; p < frames; ++p) {
        const int width = p < pages ? 1728 : extraWidth;
        // One bit per pixel, rounded up to whole bytes: (1728 + 7) / 8 = 216. 0xAA alternates set
        // and clear bits, so the page has something to draw.
        QByteArray row((width + 7) / 8, char(0xAA));
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 40);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 40);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, p, frames);
        if (xDpi > 0) {
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, xDpi);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, yDpi);
        }
        for (uint32_t y = 0; y < 40; ++y)
            TIFFWriteScanline(tif, row.data(), y, 0);
        // Ends this frame; the tags set in the next round belong to a new directory. Without it
        // the frames would not become separate pages.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return true;
}

// Searches the uncompressed text of the PDF. "/Type /Page" is also the start of "/Type /Pages",
// the page tree's node, so twelve characters are compared to leave that one out.
int PdfPages(const QByteArray &pdf)
{
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0;
         at = pdf.indexOf("/Type /Page", at + 1)) {
        if (pdf.mid(at, 12) != "/Type /Pages")
            ++pages;
    }
    return pages;
}

} // namespace

TEST(FaxPrinter, PageGeometry)
{
    // Heights follow the same path as widths: 1100 / 196 * 600 = 3367.3 -> 3367 * 0.976 = 3286. In
    // the last row 10 pixels at 100 dpi stay 10, times 0.976 is cut to 9, and (101 - 9) / 2 = 46
    // centres them. A page wider than the printable width gets a negative left edge, so both sides
    // overhang equally.
    const struct
    {
        int w, h;
        double xDpi, yDpi;
        int devX, devY, printable;
        QRect rect;
    } cases[] = {
        // 1728 / 204 * 600 = 5082.35 -> 5082 * 0.976 = 4960; (4800 - 4960) / 2 = -80.
        {1728, 1100, 204, 196, 600, 600, 4800, QRect(-80, 0, 4960, 3286)},
        {1728, 1100, 204, 98, 300, 300, 2400, QRect(-40, 0, 2480, 3286)},
        // No resolution: a fax page's, never a division by zero.
        {1728, 1100, 0, 0, 600, 600, 4800, QRect(-80, 0, 4960, 3286)},
        {10, 10, 100, 100, 100, 100, 101, QRect(46, 0, 9, 9)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CFaxPrinter::PageRect(c.w, c.h, c.xDpi, c.yDpi, c.devX, c.devY, c.printable), c.rect)
            << c.w << "x" << c.h << " at " << c.xDpi;
}

TEST(FaxPrinter, PrintsEveryFrameOnItsOwnPage)
{
    EnsureGuiApp();
    TempFolder folder;
    const QString tiff = folder.file(u"fax.tif"_qs);
    ASSERT_TRUE(WriteFaxTiff(tiff, 3, 204, 196));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file(u"out.pdf"_qs));
    ASSERT_TRUE(CFaxPrinter::PrintTo(printer, tiff));
    const QByteArray pdf = folder.read(u"out.pdf"_qs);
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_TRUE(pdf.contains("/Subtype /Image")); // the pages were drawn, not left blank
}

TEST(FaxPrinter, DamagedFilesPrintNothingOrBlankPages)
{
    EnsureGuiApp();
    TempFolder folder;
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The first four bytes are a valid little-endian TIFF signature; what follows is not a usable
    // directory.
    folder.write(u"junk.tif"_qs, QByteArray("II*\0junkjunkjunk", 16));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file(u"junk.pdf"_qs));
    EXPECT_FALSE(CFaxPrinter::PrintTo(printer, folder.file(u"junk.tif"_qs)));
    // The refusal has to come before printing starts, since a started PDF would leave a file
    // behind.
    EXPECT_FALSE(QFile::exists(folder.file(u"junk.pdf"_qs)));

    // A frame that cannot be loaded (here: too wide to decode) still gets its page, blank;
    // a file without resolutions prints all the same.
    const QString tiff = folder.file(u"two.tif"_qs);
    // One normal frame without resolution tags plus one 40000 pixels wide, hence two pages below.
    ASSERT_TRUE(WriteFaxTiff(tiff, 1, 0, 0, 40000));
    printer.setOutputFileName(folder.file(u"two.pdf"_qs));
    ASSERT_TRUE(CFaxPrinter::PrintTo(printer, tiff));
    EXPECT_EQ(PdfPages(folder.read(u"two.pdf"_qs)), 2);
}

TEST(FaxPrinter, UnknownPrinterIsLoggedAndNothingPrinted)
{
    EnsureGuiApp();
    TempFolder folder;
    const QString tiff = folder.file(u"fax.tif"_qs);
    ASSERT_TRUE(WriteFaxTiff(tiff, 1, 204, 196));
    {
        // The log lives in its own block, so it is closed before its file is read.
        CLogFile log(folder.file(u"Dunmere.log"_qs));
        CFaxPrinter::PrintFax(tiff, u"No Such Printer 4711"_qs, u"winspool"_qs);
    }
    EXPECT_TRUE(folder.read(u"Dunmere.log"_qs).contains("PrintFax CreateDC failed.\r\n"));
}
