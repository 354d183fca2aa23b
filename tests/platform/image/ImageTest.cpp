/*
 * Exercises CxImage, its file readers and writers and the TIFF coder beneath it, by checking
 * results against a source picture, against Qt's own reading of the same bytes, or against tags
 * read through libtiff. The usual path is a QImage drawn in code, wrapped by fromQImage, changed
 * or passed through encode and Decode, then compared through rgb, isBlack or raw grey levels.
 * Helpers in the unnamed namespaces produce input that CxImage would not write itself: fax
 * variants, tiled pages, unusual PNG kinds and damaged headers. Tests share no pictures, but the
 * log hook, the stderr descriptor and the GUI application belong to the whole process, so a test
 * that redirects them has to put them back. Settings such as the frame number, the codec option or
 * grey loading are made on the object before the call that uses them.
 */
#include "platform/image/ImageLog.h"
#include "platform/image/TiffCodec.h"
#include "platform/image/xImage.h"
#include "tests/support/FreshMemoryFill.h"
#include "tests/support/TempFolder.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// MakeBitmap needs a GUI application; made on first use, so that listing the tests needs none.
void ensureGuiApplication()
{
    // QGuiApplication keeps a reference to argc and the argv pointers for as long as it lives, so
    // these have static storage; as locals they would dangle once the function returned.
    static int argc = 1;
    static char arg0[] = "test_platform_image";
    static char *argv[] = {arg0, nullptr};
    // The platform plugin is chosen while the application is constructed, so the variable has to
    // be set before that. A value already in the environment wins, which lets the tests run
    // against a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Being a function-local static, the application is built by the first call; later calls find
    // it there and do nothing more.
    static QGuiApplication app(argc, argv);
}

// Index 0 is black and index 1 is white, and filling with 1 gives a blank white page. blackBox,
// writeWithLibtiff and the direct setPixel(x, y, 0) calls rely on this order of the table.
QImage monoPage(int w, int h)
{
    QImage img(w, h, QImage::Format_Mono);
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    img.fill(1);
    return img;
}

// The rectangle must lie inside the picture. QRect's right and bottom are inclusive, hence the <=
// in both loops: QRect(3, 5, 700, 3) blackens columns 3 to 702 and rows 5 to 7.
void blackBox(QImage &img, const QRect &r)
{
    // setPixel takes a palette index for a Format_Mono picture but a colour for a 32-bit one, so
    // the value depends on the format. An Indexed8 picture would read the colour as an index far
    // outside its table, so pass only mono or RGB pictures.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            img.setPixel(x, y, img.format() == QImage::Format_Mono ? 0 : qRgb(0, 0, 0));
}

// The resolutions are set after CreateFromHANDLE because that call takes over the ones stored in
// the QImage, as ScannerFrameCopyAndDestroy shows; set earlier, they would be replaced.
CxImage fromQImage(const QImage &img, int xdpi = 96, int ydpi = 96)
{
    CxImage image;
    // EXPECT and not ASSERT: a fatal assertion returns without a value and so cannot stand in a
    // function that returns one. A failure is recorded and the caller goes on with the image as it
    // is.
    EXPECT_TRUE(image.CreateFromHANDLE(img));
    image.SetXDPI(xdpi);
    image.SetYDPI(ydpi);
    return image;
}

// Brings pictures of different depth to one format, so that comparing two results compares the
// colours seen and not how they are stored. Transparency is lost here; tests that care about it
// compare in ARGB32 or look at the alpha directly.
QImage rgb(const CxImage &image)
{
    return image.GetImage().convertToFormat(QImage::Format_RGB32);
}

// Splits at the middle grey, so 127 counts as black and 128 does not. That suits bilevel results;
// tests of exact levels read the pixels themselves.
bool isBlack(const CxImage &image, int x, int y)
{
    return qGray(image.GetImage().pixel(x, y)) < 128;
}

// The colour test picture: 40 x 30, a few colours, each pixel determined by its place.
QImage colourPicture()
{
    // Five colours fit any palette, so GIF and other palette formats can hold the picture without
    // loss.
    QImage img(40, 30, QImage::Format_RGB32);
    const QRgb colours[]
        = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(12, 34, 56)};
    // Colours run in groups of three pixels and shift by two places from row to row, because 7 % 5
    // is 2. Pixel (4, 1) gives 4 / 3 + 7 = 8, and 8 % 5 = 3, which is white. A shifted row or
    // column therefore shows up in a comparison.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, colours[(x / 3 + y * 7) % 5]);
    return img;
}

// An empty array means that Encode failed; the reason stays in the image's GetLastError, which is
// why callers print it from the same object.
QByteArray encode(CxImage &image, DWORD format)
{
    BYTE *buffer = nullptr;
    int32_t size = 0;
    if (!image.Encode(buffer, size, format))
        return {};
    // The byte array copies the data, so the buffer can be released straight after. Encode hands
    // the buffer to the caller, who has to release it with free and not with delete.
    QByteArray bytes(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Reads one TIFF tag of page `page` straight through libtiff.
uint32_t tiffTag(const QString &path, int page, ttag_t tag)
{
    // Returns 0xFFFFFFFF when the file does not open and 0 when the page does not exist or the tag
    // is not one of the three handled below. Pages count from 0.
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return 0xFFFFFFFF;
    uint32_t value = 0;
    if (TIFFSetDirectory(tif, static_cast<tdir_t>(page))) {
        // libtiff stores these two tags through a pointer to a 16-bit value. Handing it the 32-bit
        // variable would fill only half of it, so they go through a variable of the right size.
        if (tag == TIFFTAG_COMPRESSION || tag == TIFFTAG_PHOTOMETRIC) {
            uint16_t v = 0;
            TIFFGetField(tif, tag, &v);
            value = v;
        } else if (tag == TIFFTAG_STRIPOFFSETS) {
            // For this tag the result is the number of strips, not an offset; a page in one piece
            // gives 1.
            value = TIFFNumberOfStrips(tif);
        }
    }
    TIFFClose(tif);
    return value;
}

} // namespace

// The expected numbers are written out as literals, so inserting or reordering a constant fails
// here even if the rest of the program still agrees with itself.
TEST(ImageFormatTest, FormatNumbersAreFixed)
{
    // Stored in signature files: these numbers never change.
    const std::pair<DWORD, DWORD> pinned[] = {
        {CXIMAGE_FORMAT_UNKNOWN, 0},
        {CXIMAGE_FORMAT_BMP, 1},
        {CXIMAGE_FORMAT_GIF, 2},
        {CXIMAGE_FORMAT_JPG, 3},
        {CXIMAGE_FORMAT_PNG, 4},
        {CXIMAGE_FORMAT_ICO, 5},
        {CXIMAGE_FORMAT_TIF, 6},
        {CXIMAGE_FORMAT_TGA, 7},
        {CXIMAGE_FORMAT_PCX, 8},
        {CXIMAGE_FORMAT_WBMP, 9},
        {CXIMAGE_FORMAT_WMF, 10},
        {CXIMAGE_FORMAT_JP2, 11},
        {CXIMAGE_FORMAT_JPC, 12},
        {CXIMAGE_FORMAT_PGX, 13},
        {CXIMAGE_FORMAT_PNM, 14},
        {CXIMAGE_FORMAT_RAS, 15},
    };
    for (const auto &[constant, value] : pinned)
        EXPECT_EQ(constant, value);
    // The lookup has to cope with upper and lower case and with several extensions for one format.
    // An unknown or empty extension gives the unknown format and not a default one.
    EXPECT_EQ(ImageFormatFromExtension("FAX"), CXIMAGE_FORMAT_TIF);
    EXPECT_EQ(ImageFormatFromExtension("jpeg"), CXIMAGE_FORMAT_JPG);
    EXPECT_EQ(ImageFormatFromExtension("emf"), CXIMAGE_FORMAT_WMF);
    EXPECT_EQ(ImageFormatFromExtension("ppm"), CXIMAGE_FORMAT_PNM);
    EXPECT_EQ(ImageFormatFromExtension("doc"), CXIMAGE_FORMAT_UNKNOWN);
    EXPECT_EQ(ImageFormatFromExtension(""), CXIMAGE_FORMAT_UNKNOWN);
}

// The pages differ in height, box position and vertical resolution, so a reader that mixes up
// pages, or applies the first page's tags to the others, cannot pass.
TEST(ImageTiffTest, ThreePagesRoundTripWithResolutionsAndTiff2PdfAcceptsThem)
{
    TempFolder folder;
    const int ydpi[] = {196, 98, 196};
    std::vector<CxImage> pages;
    for (int i = 0; i < 3; ++i) {
        QImage page = monoPage(1728, i == 1 ? 1100 : 2200);
        // The box moves with the page: its corner is (100, 50) on page 0, (400, 60) on page 1 and
        // (700, 70) on page 2.
        blackBox(page, QRect(100 + 300 * i, 50 + 10 * i, 200, 40));
        pages.push_back(fromQImage(page, 204, ydpi[i]));
        pages.back().SetCodecOption(TIFF_COMPRESSION_CCITTFAX4, CXIMAGE_FORMAT_TIF);
    }
    // The addresses are taken once the vector is complete. Taken inside the loop they could
    // dangle, since push_back may move the elements.
    CxImage *list[] = {&pages[0], &pages[1], &pages[2]};
    const QString path = folder.file("fax.tif");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The writer holds no picture of its own; the pages come from the list, and the object is
    // there for the call and its error text.
    CxImage writer;
    ASSERT_TRUE(writer.Encode(out, list, 3, CXIMAGE_FORMAT_TIF))
        << writer.GetLastError().toStdString();
    // Closing flushes what QFile still buffers, so the loads by path below see the whole file.
    out.close();

    for (int i = 0; i < 3; ++i) {
        CxImage page;
        // The frame is picked before loading, and Load then reads that one page while GetNumFrames
        // still reports the count for the file.
        page.SetFrame(i);
        ASSERT_TRUE(page.Load(path, CXIMAGE_FORMAT_UNKNOWN)) << i;
        EXPECT_EQ(page.GetNumFrames(), 3);
        EXPECT_EQ(page.GetType(), CXIMAGE_FORMAT_TIF);
        EXPECT_EQ(page.GetBpp(), 1);
        EXPECT_EQ(page.GetXDPI(), 204);
        EXPECT_EQ(page.GetYDPI(), ydpi[i]);
        EXPECT_EQ(rgb(page), rgb(pages[static_cast<size_t>(i)])) << "page " << i;
        // Fax pages: G4, min-is-white, one strip.
        EXPECT_EQ(tiffTag(path, i, TIFFTAG_COMPRESSION), COMPRESSION_CCITTFAX4);
        EXPECT_EQ(tiffTag(path, i, TIFFTAG_PHOTOMETRIC), PHOTOMETRIC_MINISWHITE);
        // tiffTag answers this tag with the strip count, so 1 means that the whole page is a
        // single strip.
        EXPECT_EQ(tiffTag(path, i, TIFFTAG_STRIPOFFSETS), 1u);
    }
    // Frames count from 0, so 3 is one past the last of three pages. The load has to fail and
    // leave no picture, rather than fall back to another page.
    CxImage beyond;
    beyond.SetFrame(3);
    EXPECT_FALSE(beyond.Load(path));
    EXPECT_FALSE(beyond.IsValid());

    // Lets an independent program judge the file. waitForFinished returns false if the program
    // cannot be started or needs more than 20 seconds, so the test requires tiff2pdf at this path.
    QProcess tiff2pdf;
    tiff2pdf.start("/usr/bin/tiff2pdf", {"-o", folder.file("fax.pdf"), path});
    ASSERT_TRUE(tiff2pdf.waitForFinished(20000));
    EXPECT_EQ(tiff2pdf.exitCode(), 0) << tiff2pdf.readAllStandardError().toStdString();
    const QByteArray pdf = folder.read("fax.pdf");
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The G4 data went into the PDF as it is.
    EXPECT_TRUE(pdf.contains("/CCITTFaxDecode"));
}

namespace {

// One way of storing the same bilevel page. group3Options matters only with Group 3 compression,
// fillOrder is the order of bits within a byte, and a rowsPerStrip equal to the page height gives
// a single strip.
struct FaxVariant
{
    const char *name;
    uint16_t compression;
    uint32_t group3Options;
    uint16_t fillOrder;
    uint32_t rowsPerStrip;
    uint16_t photometric;
};

// A bilevel page written by libtiff itself, the way other fax software writes them.
bool writeWithLibtiff(const QString &path, const QImage &page, const FaxVariant &v)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // The compression has to be set before the Group 3 options below, because libtiff knows that
    // tag only after the Group 3 codec is in place. This is also why the other variants leave it
    // out.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, v.compression);
    if (v.compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, v.group3Options);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, v.photometric);
    TIFFSetField(tif, TIFFTAG_FILLORDER, v.fillOrder);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, v.rowsPerStrip);
    // 204 x 98 dpi, stored per centimetre.
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 80.315f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 38.583f);
    // With this unit the two values above are dots per centimetre: 80.315 x 2.54 is 204.0 and
    // 38.583 x 2.54 is 98.0. A reader that ignored the unit would report about 80 x 39.
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    // Eight pixels to a byte, rounded up: a width of 1728 needs 216 bytes.
    std::vector<unsigned char> row(static_cast<size_t>((page.width() + 7) / 8));
    bool ok = true;
    // The loop stops at the first row libtiff refuses, and ok then carries the failure to the
    // caller.
    for (int y = 0; y < page.height() && ok; ++y) {
        const uchar *line = page.constScanLine(y); // 0 is black
        // monoPage stores black as 0. Min-is-black wants just that, while min-is-white wants black
        // as 1, so its bytes are inverted in a separate row buffer and the page itself stays
        // unchanged.
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = v.photometric == PHOTOMETRIC_MINISWHITE ? uchar(~line[i]) : line[i];
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

} // namespace

TEST(ImageTiffTest, ReadsFaxPagesAsOtherSoftwareWritesThem)
{
    QImage page = monoPage(1728, 64);
    blackBox(page, QRect(3, 5, 700, 3));
    // Seven pixels wide, so its right edge falls inside a byte, and from row 20 to row 59, so it
    // runs across several strips in the variant with 10 rows each.
    blackBox(page, QRect(1000, 20, 7, 40));
    // The very last pixel of the page: a reader that loses the final row or the end of a row fails
    // on it.
    page.setPixel(1727, 63, 0);
    // The strip sizes 10 and 7 do not divide the 64 rows, so the last strip is short: 4 rows in
    // the one case and a single row in the other. The picture read must be the same for every
    // variant.
    const FaxVariant variants[] = {
        {"G3 1-D", COMPRESSION_CCITTFAX3, 0, FILLORDER_MSB2LSB, 64, PHOTOMETRIC_MINISWHITE},
        {"G3 2-D, fill bits",
         COMPRESSION_CCITTFAX3,
         GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS,
         FILLORDER_MSB2LSB,
         64,
         PHOTOMETRIC_MINISWHITE},
        {"G4, reversed bit order",
         COMPRESSION_CCITTFAX4,
         0,
         FILLORDER_LSB2MSB,
         64,
         PHOTOMETRIC_MINISWHITE},
        {"G4 in strips of 10 rows",
         COMPRESSION_CCITTFAX4,
         0,
         FILLORDER_MSB2LSB,
         10,
         PHOTOMETRIC_MINISWHITE},
        {"uncompressed min-is-black",
         COMPRESSION_NONE,
         0,
         FILLORDER_MSB2LSB,
         7,
         PHOTOMETRIC_MINISBLACK},
    };
    TempFolder folder;
    for (const FaxVariant &v : variants) {
        // The same name serves each turn; opening with "w" empties the file, so nothing of the
        // previous variant remains.
        const QString path = folder.file("variant.tif");
        ASSERT_TRUE(writeWithLibtiff(path, page, v)) << v.name;
        CxImage image;
        ASSERT_TRUE(image.Load(path, CXIMAGE_FORMAT_TIF))
            << v.name << ": " << image.GetLastError().toStdString();
        EXPECT_EQ(image.GetBpp(), 1) << v.name;
        EXPECT_EQ(image.GetXDPI(), 204) << v.name;
        EXPECT_EQ(image.GetYDPI(), 98) << v.name;
        EXPECT_EQ(rgb(image), page.convertToFormat(QImage::Format_RGB32)) << v.name;
    }
}

// bpp is the depth expected on reading back, which need not be that of the source: the palette
// picture goes in with 8 bits per pixel and is expected back with 24.
TEST(ImageTiffTest, CompressionsAndKindsRoundTrip)
{
    struct Case
    {
        const char *name;
        QImage picture;
        DWORD compression;
        int bpp;
    };
    QImage grey(30, 20, QImage::Format_Grayscale8);
    // The largest level is 29 * 8 + 19 = 251, so the ramp stays within a byte without wrapping.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            grey.scanLine(y)[x] = static_cast<uchar>(x * 8 + y);
    // A width of 37 leaves five pixels in the last byte of each row, which tests the handling of
    // the unused bits.
    QImage bilevel = monoPage(37, 11);
    blackBox(bilevel, QRect(3, 2, 9, 5));
    QImage indexed = colourPicture().convertToFormat(QImage::Format_Indexed8);
    const Case cases[] = {
        {"G3 bilevel", bilevel, TIFF_COMPRESSION_CCITTFAX3, 1},
        {"uncompressed bilevel", bilevel, TIFF_COMPRESSION_NONE, 1},
        {"LZW colour", colourPicture(), TIFF_COMPRESSION_DEFAULT, 24},
        {"PackBits colour", colourPicture(), TIFF_COMPRESSION_PACKBITS, 24},
        {"deflate grey", grey, TIFF_COMPRESSION_DEFLATE, 8},
        {"palette", indexed, TIFF_COMPRESSION_LZW, 24},
    };
    for (const Case &c : cases) {
        // Unequal resolutions, so that swapping the two on the way in or out is noticed.
        CxImage image = fromQImage(c.picture, 300, 150);
        image.SetCodecOption(c.compression);
        const QByteArray bytes = encode(image, CXIMAGE_FORMAT_TIF);
        ASSERT_FALSE(bytes.isEmpty()) << c.name;
        CxImage back;
        ASSERT_TRUE(back.Decode(reinterpret_cast<const BYTE *>(bytes.constData()),
                                static_cast<DWORD>(bytes.size()),
                                CXIMAGE_FORMAT_TIF))
            << c.name << ": " << back.GetLastError().toStdString();
        EXPECT_EQ(rgb(back), rgb(image)) << c.name;
        EXPECT_EQ(back.GetBpp(), c.bpp) << c.name;
        EXPECT_EQ(back.GetXDPI(), 300) << c.name;
        EXPECT_EQ(back.GetYDPI(), 150) << c.name;
    }
}

// By qGray the left half is about 58 and the right half about 241. Both lie far from the middle,
// so the result does not hang on the exact threshold used to make the page bilevel.
TEST(ImageTiffTest, G4OfAColourPageWritesItBilevel)
{
    QImage page(64, 16, QImage::Format_RGB32);
    page.fill(qRgb(250, 240, 230));
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 16; ++y)
            page.setPixel(x, y, qRgb(20, 40, 200));
    CxImage image = fromQImage(page, 204, 196);
    image.SetCodecOption(TIFF_COMPRESSION_CCITTFAX4);
    const QByteArray bytes = encode(image, CXIMAGE_FORMAT_TIF);
    CxImage back;
    ASSERT_TRUE(back.Decode(reinterpret_cast<const BYTE *>(bytes.constData()),
                            static_cast<DWORD>(bytes.size()),
                            CXIMAGE_FORMAT_TIF));
    EXPECT_EQ(back.GetBpp(), 1);
    EXPECT_TRUE(isBlack(back, 0, 0));
    EXPECT_FALSE(isBlack(back, 63, 15));
}

TEST(ImageCodecTest, EncodeDecodeByFormatNumber)
{
    // The bilevel flag picks the source picture and lossless decides whether pixels are compared.
    // JPEG changes colours, so only its type and size are checked; WBMP holds one bit per pixel,
    // so it appears only with the bilevel page.
    struct Case
    {
        DWORD format;
        bool bilevel;
        bool lossless;
    };
    const Case cases[] = {
        {CXIMAGE_FORMAT_BMP, false, true},
        {CXIMAGE_FORMAT_GIF, false, true},
        {CXIMAGE_FORMAT_GIF, true, true},
        {CXIMAGE_FORMAT_PNG, false, true},
        {CXIMAGE_FORMAT_PNG, true, true},
        {CXIMAGE_FORMAT_TIF, false, true},
        {CXIMAGE_FORMAT_TIF, true, true},
        {CXIMAGE_FORMAT_PNM, false, true},
        {CXIMAGE_FORMAT_PNM, true, true},
        {CXIMAGE_FORMAT_ICO, false, true},
        {CXIMAGE_FORMAT_WBMP, true, true},
        {CXIMAGE_FORMAT_JPG, false, false},
    };
    // 45 pixels do not fill whole bytes, so row padding is exercised in the formats that store
    // bits.
    QImage bilevel = monoPage(45, 21);
    blackBox(bilevel, QRect(4, 3, 20, 7));
    for (const Case &c : cases) {
        CxImage image = fromQImage(c.bilevel ? bilevel : colourPicture());
        const QByteArray bytes = encode(image, c.format);
        ASSERT_FALSE(bytes.isEmpty()) << c.format << ": " << image.GetLastError().toStdString();
        CxImage back;
        ASSERT_TRUE(back.Decode(reinterpret_cast<const BYTE *>(bytes.constData()),
                                static_cast<DWORD>(bytes.size()),
                                c.format))
            << c.format << ": " << back.GetLastError().toStdString();
        EXPECT_EQ(back.GetType(), c.format);
        EXPECT_EQ(back.GetWidth(), image.GetWidth());
        EXPECT_EQ(back.GetHeight(), image.GetHeight());
        if (c.lossless) {
            EXPECT_EQ(rgb(back), rgb(image)) << "format " << c.format << " bilevel " << c.bilevel;
        }
    }
    CxImage image = fromQImage(colourPicture());
    // The same image is used for the three attempts: a refused format has to give no bytes and an
    // error text, whether the number has a constant or, like 99, has none.
    for (DWORD unsupported : {CXIMAGE_FORMAT_PCX, CXIMAGE_FORMAT_JP2, DWORD(99)}) {
        EXPECT_TRUE(encode(image, unsupported).isEmpty());
        EXPECT_FALSE(image.GetLastError().isEmpty());
    }
}

TEST(ImageCodecTest, GifKeepsAFullPaletteOverManyTableResets)
{
    // 256 colours of noise: the LZW table fills and is cleared many times.
    QImage noise(300, 200, QImage::Format_Indexed8);
    QList<QRgb> table;
    // Red equals the index, so no two entries share a colour and a single wrong index shows in the
    // comparison, even though rgb drops the palette.
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, 255 - i, (i * 37) & 255));
    noise.setColorTable(table);
    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // Unsigned arithmetic wraps by definition, which this generator relies on. The pixel
            // is taken from bit 16 upwards because the lowest bits of such a sequence repeat after
            // a short period.
            seed = seed * 1103515245u + 12345u;
            // Rows 0 to 99 use the full range of 256 indexes and the rest only 0 to 3, so the
            // coder meets data that hardly repeats and then data with longer repeats.
            noise.scanLine(y)[x] = static_cast<uchar>((seed >> 16) & (y < 100 ? 0xFF : 0x03));
        }
    CxImage image = fromQImage(noise);
    const QByteArray bytes = encode(image, CXIMAGE_FORMAT_GIF);
    CxImage back;
    ASSERT_TRUE(back.Decode(reinterpret_cast<const BYTE *>(bytes.constData()),
                            static_cast<DWORD>(bytes.size()),
                            CXIMAGE_FORMAT_GIF));
    EXPECT_EQ(rgb(back), rgb(image));
}

// The format number given to Decode is only a hint here: the bytes are PNG, the number says JPEG,
// and GetType must afterwards report what was really read.
TEST(ImageCodecTest, MislabelledPictureIsReadByItsContent)
{
    CxImage png = fromQImage(colourPicture());
    const QByteArray bytes = encode(png, CXIMAGE_FORMAT_PNG);
    CxImage image;
    ASSERT_TRUE(image.Decode(reinterpret_cast<const BYTE *>(bytes.constData()),
                             static_cast<DWORD>(bytes.size()),
                             CXIMAGE_FORMAT_JPG));
    EXPECT_EQ(image.GetType(), CXIMAGE_FORMAT_PNG);
    EXPECT_EQ(rgb(image), rgb(png));
}

namespace {

// A minimal little-endian TIFF: one uncompressed 8-bit grey strip, whatever the tags claim.
QByteArray handMadeTiff(uint32_t width,
                        uint32_t height,
                        uint32_t ifdOffset = 8,
                        uint32_t stripBytes = 16)
{
    QByteArray t;
    // Low byte first, as a little-endian TIFF has it; u32 builds on this by writing its low half
    // first. 0x1234 becomes the bytes 34 12.
    auto u16 = [&t](uint16_t v) { t.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](uint32_t v) {
        u16(uint16_t(v & 0xFFFF));
        u16(uint16_t(v >> 16));
    };
    t.append("II*", 3).append('\0');
    // Only the offset in the header changes with this argument. The directory itself is written
    // right behind the header, at byte 8, so any other value sends the reader to the wrong place.
    u32(ifdOffset);
    const uint16_t entries = 8;
    u16(entries);
    // Header, entry count, eight entries of 12 bytes and the offset of the next directory: 8 + 2 +
    // 96 + 4 = 110, where the pixels begin. Adding an entry below means raising the count above,
    // or the strip offset and the directory no longer match.
    const uint32_t dataOffset = 8 + 2 + entries * 12 + 4;
    // An entry is tag, type, a count of one and the value in four bytes, 12 in total. A 16-bit
    // value sits in the first two of those four bytes, which in little-endian order is what u32
    // writes for a small number.
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        u16(tag);
        u16(type);
        u32(1);
        u32(value);
    };
    // The entries go in ascending tag order, as TIFF asks. Samples per pixel is left out, and its
    // default in TIFF is one.
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, dataOffset);
    entry(278, 4, height);
    entry(279, 4, stripBytes);
    // A next-directory offset of zero ends the chain, so the file has one page.
    u32(0);
    // Sixteen bytes follow whatever the height or the strip size claims. They fill a 4 x 4 picture
    // exactly; a claim of 64 x 64 would need 4096.
    t.append(QByteArray(16, '\x80'));
    return t;
}

} // namespace

TEST(ImageDamageTest, DamagedFilesLoadAsInvalidQuietly)
{
    // A valid two-page fax to damage.
    QImage page = monoPage(1728, 300);
    blackBox(page, QRect(10, 10, 500, 100));
    CxImage p1 = fromQImage(page, 204, 98);
    CxImage p2 = fromQImage(page, 204, 98);
    CxImage *list[] = {&p1, &p2};
    BYTE *buffer = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(CxImage().Encode(buffer, size, list, 2, CXIMAGE_FORMAT_TIF));
    const QByteArray fax(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);

    // Bytes 4 to 7 of a TIFF hold the offset of the first directory. Read as little-endian the new
    // value is 0x7FFFFFF0, far past the end of the file.
    QByteArray wrongIfd = fax;
    wrongIfd[4] = '\xF0';
    wrongIfd[5] = '\xFF';
    wrongIfd[6] = '\xFF';
    wrongIfd[7] = '\x7F';
    CxImage png = fromQImage(colourPicture());
    const QByteArray pngBytes = encode(png, CXIMAGE_FORMAT_PNG);
    const QByteArray jpgBytes = encode(png, CXIMAGE_FORMAT_JPG);
    const QByteArray bmpBytes = encode(png, CXIMAGE_FORMAT_BMP);

    struct Case
    {
        const char *name;
        QByteArray bytes;
        int frame;
    };
    // Each entry has to fail in the same orderly way: no picture, but an error text. The two-page
    // file itself is sound; in the case of frame 7 it is only the request that goes too far.
    const Case cases[] = {
        {"truncated TIFF", fax.left(fax.size() / 2), 0},
        {"TIFF header only", fax.left(8), 0},
        {"wrong IFD offset", wrongIfd, 0},
        {"zero-size image", handMadeTiff(0, 0), 0},
        {"zero-height image", handMadeTiff(4, 0), 0},
        {"huge declared size", handMadeTiff(100000, 100000), 0},
        {"huge but under the side limit", handMadeTiff(30000, 30000), 0},
        {"strip shorter than declared", handMadeTiff(64, 64, 8, 16), 0},
        {"IFD offset inside the header", handMadeTiff(4, 4, 2), 0},
        {"frame beyond the last", fax, 7},
        {"garbage", QByteArray(300, '\x5A'), 0},
        {"JPEG header only", jpgBytes.left(20), 0},
        // Its reader would leave the rows it did not reach as the memory held them.
        {"BMP cut short", bmpBytes.left(bmpBytes.size() - 200), 0},
    };

    QStringList logged;
    // The hook writes into the local list through a reference, so it has to be removed before the
    // list goes out of scope; the nullptr call further down does that.
    SetImageLogHook([&logged](const QString &line) { logged.append(line); });
    TempFolder folder;
    // Text still buffered from before goes to the real stderr; without this flush it would land in
    // the capture file and look like output from the readers.
    std::fflush(stderr);
    const int savedStderr = dup(2);
    FILE *capture = std::fopen(QFile::encodeName(folder.file("stderr")).constData(), "w+");
    ASSERT_NE(capture, nullptr);
    // Descriptor 2 itself is redirected, not just the stream, so that C libraries writing to
    // stderr in their own way are caught too.
    dup2(fileno(capture), 2);
    for (const Case &c : cases) {
        CxImage image;
        image.SetFrame(c.frame);
        // Here the format is unknown and must be found from the content; the Load below gets the
        // same bytes from a file under the label TIFF. Damage has to be refused on both ways in.
        EXPECT_FALSE(image.Decode(reinterpret_cast<const BYTE *>(c.bytes.constData()),
                                  static_cast<DWORD>(c.bytes.size()),
                                  CXIMAGE_FORMAT_UNKNOWN))
            << c.name;
        EXPECT_FALSE(image.IsValid()) << c.name;
        EXPECT_FALSE(image.GetLastError().isEmpty()) << c.name;
        ASSERT_TRUE(folder.write(QStringLiteral("damaged.bin"), c.bytes));
        CxImage loaded;
        loaded.SetFrame(c.frame);
        EXPECT_FALSE(loaded.Load(folder.file("damaged.bin"), CXIMAGE_FORMAT_TIF)) << c.name;
    }
    CxImage missing;
    EXPECT_FALSE(missing.Load(folder.file("none.tif")));
    // A null pointer with length zero counts as bad input and has to be refused, not read.
    EXPECT_FALSE(missing.Decode(nullptr, 0, CXIMAGE_FORMAT_TIF));
    // The order matters: flush into the capture file first, then point descriptor 2 back, then
    // close the spare copy. The capture file is read by name only after fclose has written it out.
    std::fflush(stderr);
    dup2(savedStderr, 2);
    close(savedStderr);
    std::fclose(capture);
    SetImageLogHook(nullptr);
    EXPECT_TRUE(folder.read("stderr").isEmpty()) << folder.read("stderr").toStdString();
    EXPECT_FALSE(logged.isEmpty()); // libtiff's complaints reached the hook instead

    // libpng itself prints its errors (Qt's PNG reader leaves them to it); the picture is
    // invalid all the same.
    CxImage truncatedPng;
    EXPECT_FALSE(truncatedPng.Decode(reinterpret_cast<const BYTE *>(pngBytes.constData()),
                                     static_cast<DWORD>(pngBytes.size() / 2),
                                     CXIMAGE_FORMAT_PNG));
}

// A GIF's reader makes its canvas, as large as the file says, before any pixel: the sizes the
// file states are checked first, and a picture within the limits still opens.
TEST(ImageDamageTest, AGifAskingForAHugeCanvasIsRefusedBeforeIt)
{
    // One 1x1 frame at (left, top) on a logical screen of the given size, with a 2-colour
    // table; a graphics control block after it.
    const auto gif = [](int screenW, int screenH, int left, int top) {
        // The sizes are written as given, so a few bytes can claim a canvas of any size up to
        // 65535 a side. The append calls pass explicit lengths because the data contains zero
        // bytes, at which a plain string would end.
        QByteArray b("GIF89a");
        const auto le16 = [&b](int v) {
            b.append(char(v & 0xFF));
            b.append(char((v >> 8) & 0xFF));
        };
        le16(screenW);
        le16(screenH);
        b.append("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9);
        b.append(',');
        le16(left);
        le16(top);
        le16(1);
        le16(1);
        b.append("\x00\x02\x02\x44\x01\x00", 6);
        b.append("\x21\xf9\x04\x00\x00\x00\x00\x00;", 9);
        return b;
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"screen of one pixel", gif(1, 1, 0, 0), true},
        {"no screen size, as some writers leave it", gif(0, 0, 0, 0), true},
        {"screen taller than the side limit", gif(2584, 61440, 0, 0), false},
        {"screen within the sides, beyond the pixel limit", gif(30000, 30000, 0, 0), false},
        {"frame placed far beyond a small screen", gif(1, 1, 0, 65000), false},
    };
    // For the refused ones the message is compared as well: a plain decoding failure would also
    // return false, but would not show that the size check was what stopped it. The last case has
    // a tiny screen, yet its frame ends at row 65001.
    for (const auto &c : cases) {
        CxImage image;
        EXPECT_EQ(image.Decode(reinterpret_cast<const BYTE *>(c.bytes.constData()),
                               static_cast<DWORD>(c.bytes.size()),
                               CXIMAGE_FORMAT_UNKNOWN),
                  c.opens)
            << c.name;
        if (!c.opens) {
            EXPECT_EQ(image.GetLastError(), QStringLiteral("Picture size out of bounds")) << c.name;
        }
    }
}

TEST(ImageOpsTest, CropKeepsTheRectangleClippedToThePicture)
{
    QImage img = colourPicture();
    CxImage image = fromQImage(img);
    ASSERT_TRUE(image.Crop(QRect(5, 4, 10, 6)));
    EXPECT_EQ(rgb(image), img.copy(5, 4, 10, 6));
    // The picture is 10 x 6 by now, so a 100 x 100 rectangle from (8, 3) keeps what lies inside: 2
    // columns and 3 rows.
    ASSERT_TRUE(image.Crop(QRect(8, 3, 100, 100)));
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 3);
    // A rectangle entirely outside is refused and the picture stays as the previous crop left it.
    EXPECT_FALSE(image.Crop(QRect(50, 50, 5, 5)));
    EXPECT_EQ(image.GetWidth(), 2);
    // Bilevel at an offset that is not a whole byte.
    QImage page = monoPage(40, 10);
    blackBox(page, QRect(13, 2, 3, 3));
    CxImage mono = fromQImage(page);
    // The box covers columns 13 to 15 and rows 2 to 4, so after cutting at (11, 1) it starts at
    // (2, 1) and ends at column 4. Columns 1 and 5 are its white neighbours; an error in shifting
    // bits would blacken one of them.
    ASSERT_TRUE(mono.Crop(QRect(11, 1, 9, 5)));
    EXPECT_EQ(mono.GetBpp(), 1);
    EXPECT_TRUE(isBlack(mono, 2, 1));
    EXPECT_FALSE(isBlack(mono, 1, 1));
    EXPECT_FALSE(isBlack(mono, 5, 1));
}

TEST(ImageOpsTest, QuarterTurnsMovePixelsAndSwapSides)
{
    QImage colour(3, 2, QImage::Format_RGB32);
    colour.fill(Qt::white);
    colour.setPixel(0, 0, qRgb(0, 0, 0));
    QImage mono = monoPage(3, 2);
    mono.setPixel(0, 0, 0);
    // Both depths run through the same checks, since a bilevel picture must turn without losing
    // its one-bit format.
    for (const QImage &source : {colour, mono}) {
        CxImage right = fromQImage(source, 204, 98);
        ASSERT_TRUE(right.RotateRight());
        EXPECT_EQ(right.GetWidth(), 2);
        EXPECT_EQ(right.GetHeight(), 3);
        // Turning right takes (x, y) to (height - 1 - y, x), so the black corner (0, 0) of the 3 x
        // 2 picture lands on (1, 0).
        EXPECT_TRUE(isBlack(right, 1, 0));
        EXPECT_FALSE(isBlack(right, 0, 0));
        EXPECT_EQ(right.GetXDPI(), 204); // resolutions are the caller's business
        CxImage left = fromQImage(source);
        ASSERT_TRUE(left.RotateLeft());
        // Turning left takes (x, y) to (y, width - 1 - x), so the same corner lands on (0, 2). The
        // right turn afterwards has to give back the source exactly.
        EXPECT_TRUE(isBlack(left, 0, 2));
        EXPECT_FALSE(isBlack(left, 1, 2));
        EXPECT_EQ(left.GetBpp(), source.format() == QImage::Format_Mono ? 1 : 24);
        ASSERT_TRUE(left.RotateRight());
        EXPECT_EQ(rgb(left), source.convertToFormat(QImage::Format_RGB32));
    }
}

TEST(ImageOpsTest, ThresholdDitherAndMean)
{
    QImage ramp(256, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            ramp.scanLine(y)[x] = static_cast<uchar>(x);
    CxImage image = fromQImage(ramp);
    // Each level from 0 to 255 occurs equally often, so the mean is 255 / 2 = 127.5.
    EXPECT_FLOAT_EQ(image.Mean(), 127.5f);
    // The threshold itself belongs to white: 99 turns black and 100 stays white.
    ASSERT_TRUE(image.Threshold(100));
    EXPECT_EQ(image.GetBpp(), 1);
    EXPECT_TRUE(isBlack(image, 99, 0));
    EXPECT_FALSE(isBlack(image, 100, 0));
    EXPECT_EQ(image.GetImage().convertToFormat(QImage::Format_RGB32).pixel(200, 3),
              qRgb(255, 255, 255));
    // Every pixel of a row that ends inside a byte: those of the full bytes and the last few.
    QImage odd(21, 1, QImage::Format_Grayscale8);
    // The levels 99 and 100 lie on either side of the threshold, and 21 pixels make two full bytes
    // and five bits. The pattern of three does not line up with bytes, so a misplaced bit shows.
    for (int x = 0; x < 21; ++x)
        odd.scanLine(0)[x] = uchar(x % 3 == 0 ? 99 : 100);
    CxImage oddImage = fromQImage(odd);
    ASSERT_TRUE(oddImage.Threshold(100));
    for (int x = 0; x < 21; ++x)
        EXPECT_EQ(isBlack(oddImage, x, 0), x % 3 == 0) << x;

    QImage white(50, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_FLOAT_EQ(fromQImage(white).Mean(), 255.0f);
    QImage transparent(5, 5, QImage::Format_ARGB32);
    // Qt::transparent is black with no opacity. A mean of 255 therefore shows that transparent
    // pixels count as white paper and not as their hidden colour.
    transparent.fill(Qt::transparent);
    EXPECT_FLOAT_EQ(fromQImage(transparent).Mean(), 255.0f);

    struct DitherCase
    {
        int grey;
        int minBlack;
        int maxBlack;
    };
    // The square has 1024 pixels, and the black share should be (255 - grey) / 255. Grey 128 gives
    // about 510 and grey 64 about 767; the limits leave some 32 pixels of room for the dither
    // pattern, while pure white and pure black must be exact.
    for (const DitherCase c : {DitherCase{255, 0, 0},
                               DitherCase{0, 1024, 1024},
                               DitherCase{128, 480, 544},
                               DitherCase{64, 736, 800}}) {
        QImage flat(32, 32, QImage::Format_Grayscale8);
        flat.fill(c.grey);
        CxImage dithered = fromQImage(flat);
        ASSERT_TRUE(dithered.Dither(0));
        EXPECT_EQ(dithered.GetBpp(), 1);
        int black = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                black += isBlack(dithered, x, y);
        EXPECT_GE(black, c.minBlack) << c.grey;
        EXPECT_LE(black, c.maxBlack) << c.grey;
    }
}

TEST(ImageOpsTest, LightFollowsItsFormula)
{
    struct Case
    {
        long brightness;
        long contrast;
        int in;
        int out;
    };
    // The expected values follow (in - 128) * (100 + contrast) / 100 + 128 + brightness, held
    // within 0 to 255. For the last row that is 72 * 1.5 + 128 + 10 = 246; for 240 with brightness
    // 40 the sum 280 is cut to 255.
    const Case cases[] = {
        {0, 0, 100, 100},
        {40, 0, 100, 140},
        {40, 0, 240, 255},
        {-255, 0, 200, 0},
        {0, 100, 100, 72},
        {0, -100, 30, 128},
        {10, 50, 200, 246},
    };
    for (const Case &c : cases) {
        QImage grey(2, 2, QImage::Format_Grayscale8);
        grey.fill(c.in);
        QImage colour(2, 2, QImage::Format_ARGB32);
        // An alpha of 77 is neither clear nor opaque, so any change of the alpha channel by Light
        // is visible below.
        colour.fill(qRgba(c.in, c.in, c.in, 77));
        CxImage g = fromQImage(grey);
        CxImage rgba = fromQImage(colour);
        ASSERT_TRUE(g.Light(c.brightness, c.contrast));
        ASSERT_TRUE(rgba.Light(c.brightness, c.contrast));
        EXPECT_EQ(qGray(g.GetImage().pixel(1, 1)), c.out)
            << c.in << " " << c.brightness << " " << c.contrast;
        EXPECT_EQ(qRed(rgba.GetImage().pixel(1, 1)), c.out);
        EXPECT_EQ(qAlpha(rgba.GetImage().pixel(1, 1)), 77);
    }
    // A bilevel picture is lightened through its palette and stays bilevel.
    CxImage mono = fromQImage(monoPage(8, 8));
    // Neutral settings first: if they shifted anything, the level after the next call would not be
    // 255 - 40 = 215.
    mono.Light(0, 0);
    ASSERT_TRUE(mono.Light(-40));
    EXPECT_EQ(mono.GetBpp(), 1);
    EXPECT_EQ(qGray(mono.GetImage().pixel(0, 0)), 215);
}

TEST(ImageOpsTest, TrimRectIsTheBoxOfTheContent)
{
    QImage page(100, 80, QImage::Format_RGB32);
    page.fill(Qt::white);
    CxImage blank = fromQImage(page);
    // The rectangle starts out non-empty on purpose: a blank page has to report false and also
    // clear it.
    QRect rect(1, 1, 1, 1);
    EXPECT_FALSE(blank.GetTrimRect(rect));
    EXPECT_TRUE(rect.isEmpty());

    blackBox(page, QRect(20, 10, 20, 20));
    page.setPixel(70, 60, qRgb(200, 200, 200)); // light grey still counts as content
    page.setPixel(90, 5, qRgb(245, 245, 245));  // near white does not
    ASSERT_TRUE(fromQImage(page).GetTrimRect(rect));
    // Left and top come from the box, right and bottom from the light grey pixel. Had the
    // near-white pixel at (90, 5) counted, the top would be 5 and the right edge 90. The
    // constructor from two corners includes both.
    EXPECT_EQ(rect, QRect(QPoint(20, 10), QPoint(70, 60)));

    // The box starts at column 300, in the middle of a byte, so the search on a bilevel page has
    // to be exact to the pixel and not to the byte.
    QImage fax = monoPage(1728, 300);
    blackBox(fax, QRect(300, 120, 50, 7));
    ASSERT_TRUE(fromQImage(fax).GetTrimRect(rect));
    EXPECT_EQ(rect, QRect(300, 120, 50, 7));
}

TEST(ImageOpsTest, ResampleKeepsFaxPagesBilevel)
{
    QImage standard = monoPage(1728, 1100);
    blackBox(standard, QRect(0, 10, 1728, 1));
    CxImage page = fromQImage(standard, 204, 98);
    // Doubling the height turns source row 10 into rows 20 and 21 and leaves 22 white. The
    // resolution remains 98, so a caller that wants the page's physical size kept has to set it
    // afterwards.
    ASSERT_TRUE(page.Resample(1728, 2200));
    EXPECT_EQ(page.GetBpp(), 1);
    EXPECT_EQ(page.GetHeight(), 2200);
    EXPECT_TRUE(isBlack(page, 5, 20));
    EXPECT_TRUE(isBlack(page, 5, 21));
    EXPECT_FALSE(isBlack(page, 5, 22));
    EXPECT_EQ(page.GetYDPI(), 98);
    // Back to standard: one-pixel lines on odd and even rows both survive.
    blackBox(standard, QRect(0, 0, 1728, 1));
    page = fromQImage(standard, 204, 196);
    // Halving merges two rows into one, and a black pixel in either must survive: source rows 0
    // and 10 become rows 0 and 5, while row 6 comes from the white rows 12 and 13.
    ASSERT_TRUE(page.Resample(1728, 550));
    EXPECT_EQ(page.GetBpp(), 1);
    EXPECT_TRUE(isBlack(page, 5, 0));
    EXPECT_TRUE(isBlack(page, 5, 5)); // row 10 of the source
    EXPECT_FALSE(isBlack(page, 5, 6));
    // The counterpart with the line on an odd row: row 3 belongs to the pair 2 and 3, so it must
    // appear in row 1 only. A reduction that kept just the first row of each pair would lose it.
    QImage oddLine = monoPage(16, 8);
    blackBox(oddLine, QRect(0, 3, 16, 1));
    CxImage odd = fromQImage(oddLine);
    ASSERT_TRUE(odd.Resample(16, 4));
    EXPECT_TRUE(isBlack(odd, 0, 1));
    EXPECT_FALSE(isBlack(odd, 0, 0));
    EXPECT_FALSE(isBlack(odd, 0, 2));
    // A side that is too large or zero is refused, and the height checked below shows that the
    // page is still the earlier result.
    EXPECT_FALSE(page.Resample(100000, 10));
    EXPECT_FALSE(page.Resample(0, 10));
    EXPECT_EQ(page.GetHeight(), 550);

    CxImage colour = fromQImage(colourPicture());
    ASSERT_TRUE(colour.Resample(20, 15, 0));
    EXPECT_EQ(colour.GetWidth(), 20);
    EXPECT_EQ(colour.GetHeight(), 15);
}

namespace {

// A grey picture of w x h levels, row by row.
QImage greyLevels(int w, int h, const std::vector<int> &levels)
{
    // The vector holds the levels row by row and must have at least w * h entries, as it is
    // indexed without a check.
    QImage img(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.scanLine(y)[x] = uchar(levels[size_t(y * w + x)]);
    return img;
}

std::vector<int> levelsOf(const CxImage &image)
{
    // Reads one byte per pixel, so the image must be in an 8-bit format; on a bilevel or 32-bit
    // picture the bytes would not be grey levels.
    std::vector<int> levels;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            levels.push_back(image.GetImage().constScanLine(y)[x]);
    return levels;
}

} // namespace

// Each pixel is the mean of the area it covers; pixels split between two are shared by their
// share, the edge columns and rows count in full, and a flat picture stays flat.
TEST(ImageOpsTest, ShrinkGreyAveragesTheAreaEachPixelCovers)
{
    const auto ramp = [](int w, int h, int dx, int dy) {
        std::vector<int> levels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                levels.push_back(x * dx + y * dy);
        return levels;
    };
    struct Case
    {
        const char *what;
        QImage source;
        int w, h;
        std::vector<int> expected;
    };
    // For "halves" the first pixel is the mean of 0, 10, 60 and 70, which is 35. With two and a
    // half pixels each, the middle level 200 is split: (0 + 100 + 100) / 2.5 = 80 and (100 + 50 +
    // 250) / 2.5 = 160. The mean of 0 and 1 is expected as 1, so halves round up.
    const Case cases[] = {
        {"halves", greyLevels(4, 4, ramp(4, 4, 10, 60)), 2, 2, {35, 55, 155, 175}},
        {"one row, two and a half pixels each",
         greyLevels(5, 1, {0, 100, 200, 50, 250}),
         2,
         1,
         {80, 160}},
        {"one and a half pixels each",
         greyLevels(3, 3, {0, 90, 180, 0, 90, 180, 0, 90, 180}),
         2,
         2,
         {30, 150, 30, 150}},
        {"one column, the edge rows in full", greyLevels(1, 5, {0, 100, 200, 50, 250}), 1, 1, {120}},
        {"flat", greyLevels(7, 5, std::vector<int>(35, 77)), 3, 2, std::vector<int>(6, 77)},
        {"same size", greyLevels(3, 2, {1, 2, 3, 254, 255, 0}), 3, 2, {1, 2, 3, 254, 255, 0}},
        {"one row kept, columns merged", greyLevels(4, 1, {255, 255, 0, 1}), 2, 1, {255, 1}},
        {"rows merged along a long row",
         greyLevels(37, 2, ramp(37, 2, 6, 2)),
         37,
         1,
         [&ramp] {
             // The second row is 2 brighter than the first at each place, so the mean is the first
             // row plus 1. The width of 37 also tests a row whose length is no multiple of 8 or
             // 16.
             std::vector<int> means = ramp(37, 1, 6, 0);
             for (int &level : means)
                 level += 1;
             return means;
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CxImage picture = fromQImage(c.source, 300, 200);
        ASSERT_TRUE(picture.ShrinkGrey(c.w, c.h));
        EXPECT_EQ(picture.GetImage().format(), QImage::Format_Grayscale8);
        EXPECT_EQ(levelsOf(picture), c.expected);
        EXPECT_EQ(picture.GetXDPI(), 300);
        EXPECT_EQ(picture.GetYDPI(), 200);
    }

    // Other kinds go grey first: bilevel, transparency onto white, colour as GrayScale has it.
    QImage mono = monoPage(2, 1);
    // One black and one white pixel average 127.5, which rounds to 128. The transparent picture
    // below gives the same, because its clear pixel counts as white although its stored colour is
    // black.
    mono.setPixel(0, 0, 0);
    CxImage bilevel = fromQImage(mono);
    ASSERT_TRUE(bilevel.ShrinkGrey(1, 1));
    EXPECT_EQ(levelsOf(bilevel), std::vector<int>{128});
    QImage clear(2, 1, QImage::Format_ARGB32);
    clear.setPixel(0, 0, qRgba(0, 0, 0, 0));
    clear.setPixel(1, 0, qRgba(0, 0, 0, 255));
    CxImage transparent = fromQImage(clear);
    ASSERT_TRUE(transparent.ShrinkGrey(1, 1));
    EXPECT_EQ(levelsOf(transparent), std::vector<int>{128});
    QImage flatColour(6, 4, QImage::Format_RGB32);
    flatColour.fill(qRgb(200, 100, 50));
    CxImage colour = fromQImage(flatColour);
    // The copy is taken before shrinking and made grey by GrayScale, which supplies the reference
    // level. The picture is flat, so each of the 12 pixels must have that one level.
    CxImage grey = colour;
    ASSERT_TRUE(grey.GrayScale());
    ASSERT_TRUE(colour.ShrinkGrey(4, 3));
    EXPECT_EQ(levelsOf(colour), std::vector<int>(12, levelsOf(grey).front()));

    // A grey picture made smaller stays grey, by the same means.
    CxImage resampled = fromQImage(greyLevels(4, 4, ramp(4, 4, 10, 60)));
    ASSERT_TRUE(resampled.Resample(2, 2, 0));
    EXPECT_EQ(levelsOf(resampled), (std::vector<int>{35, 55, 155, 175}));

    // Larger, or no size at all, is refused and the picture stays.
    for (const QSize size : {QSize(5, 4), QSize(4, 5), QSize(0, 2), QSize(2, -1)}) {
        CxImage same = fromQImage(greyLevels(4, 4, ramp(4, 4, 10, 60)));
        EXPECT_FALSE(same.ShrinkGrey(size.width(), size.height()));
        EXPECT_EQ(same.GetWidth(), 4);
        EXPECT_EQ(same.GetHeight(), 4);
    }
    CxImage none;
    EXPECT_FALSE(none.ShrinkGrey(1, 1));
}

// Colour made grey is the luminance of its light, as Qt's own conversion gives it: at most one
// level apart anywhere, and black, white and the primaries where Qt has them.
TEST(ImageOpsTest, GreyLevelsOfColourAreTheLuminanceOfTheirLight)
{
    // 32 steps per channel give 32768 colours, laid out 32 to a row in 1024 rows: red runs along
    // the row, green changes with each row and blue every 32 rows.
    QImage cube(32, 32 * 32, QImage::Format_RGB32);
    for (int i = 0; i < 32 * 32 * 32; ++i) {
        // Even steps are multiples of 8 and odd ones have 7 added, so 1 gives 15 and 31 gives 255.
        // The steps thus reach both ends of the range and have varied low bits.
        const auto step = [](int v) { return std::min(255, v * 8 + (v & 1 ? 7 : 0)); };
        cube.setPixel(i % 32, i / 32, qRgb(step(i % 32), step(i / 32 % 32), step(i / 1024)));
    }
    const QImage qt = cube.convertToFormat(QImage::Format_Grayscale8);
    CxImage picture = fromQImage(cube);
    ASSERT_TRUE(picture.GrayScale());
    int worst = 0;
    for (int y = 0; y < cube.height(); ++y)
        for (int x = 0; x < cube.width(); ++x)
            worst = std::max(worst,
                             std::abs(int(picture.GetImage().constScanLine(y)[x])
                                      - int(qt.constScanLine(y)[x])));
    EXPECT_LE(worst, 1);

    QImage plain(6, 1, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(0, 0, 0),
                            qRgb(255, 255, 255),
                            qRgb(255, 0, 0),
                            qRgb(0, 255, 0),
                            qRgb(0, 0, 255),
                            qRgb(128, 128, 128)};
    for (int x = 0; x < 6; ++x)
        plain.setPixel(x, 0, colours[x]);
    CxImage few = fromQImage(plain);
    ASSERT_TRUE(few.GrayScale());
    const QImage qtFew = plain.convertToFormat(QImage::Format_Grayscale8);
    // Here no difference of one level is allowed: text and paper must stay pure black and white,
    // and the primaries must match Qt exactly.
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(few.GetImage().constScanLine(0)[x], qtFew.constScanLine(0)[x]) << x;
}

TEST(ImageOpsTest, MixDarkensWhereTheStampIsDark)
{
    QImage stampPicture(4, 4, QImage::Format_RGB32);
    stampPicture.fill(Qt::white);
    stampPicture.setPixel(1, 1, qRgb(0, 0, 0));
    const CxImage stamp = fromQImage(stampPicture);

    QImage pagePicture = monoPage(10, 10);
    pagePicture.setPixel(6, 6, 0); // under a white part of the stamp
    CxImage page = fromQImage(pagePicture);
    ASSERT_TRUE(page.Mix(stamp, 5, 5));
    EXPECT_EQ(page.GetBpp(), 1);
    EXPECT_TRUE(isBlack(page, 6, 6));
    EXPECT_TRUE(isBlack(page, 6, 6));
    // White in the stamp leaves the page as it was: (5, 5) lies under the stamp's white corner and
    // stays white.
    EXPECT_FALSE(isBlack(page, 5, 5));
    // At (8, -1) the stamp's black pixel (1, 1) falls on (9, 0), the last column of the first row,
    // while the parts beyond the page are dropped. An offset may therefore be negative.
    ASSERT_TRUE(page.Mix(stamp, 8, -1)); // clipped at the edges
    EXPECT_TRUE(isBlack(page, 9, 0));

    QImage colourPage(10, 10, QImage::Format_RGB32);
    colourPage.fill(qRgb(200, 100, 50));
    CxImage colour = fromQImage(colourPage);
    // On a colour page the stamp's black pixel turns (1, 1) black, and its white pixel over (2, 2)
    // keeps the page colour instead of covering it.
    ASSERT_TRUE(colour.Mix(stamp, 0, 0));
    EXPECT_EQ(colour.GetImage().pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(colour.GetImage().pixel(2, 2), qRgb(200, 100, 50));
}

TEST(ImageOpsTest, GreyScaleAlphaStripAndTransparency)
{
    CxImage colour = fromQImage(colourPicture());
    ASSERT_TRUE(colour.GrayScale());
    EXPECT_EQ(colour.GetBpp(), 8);

    QImage withAlpha(4, 1, QImage::Format_ARGB32);
    withAlpha.fill(qRgba(0, 0, 0, 255));
    // The clear pixel's hidden colour is black. White after AlphaStrip shows that the picture was
    // laid on white, not that the alpha was merely dropped.
    withAlpha.setPixel(3, 0, qRgba(0, 0, 0, 0));
    CxImage picture = fromQImage(withAlpha);
    ASSERT_TRUE(picture.AlphaStrip());
    EXPECT_FALSE(picture.GetImage().hasAlphaChannel());
    EXPECT_EQ(picture.GetImage().pixel(3, 0), qRgb(255, 255, 255));

    // A palette picture whose entry 1 is transparent: the printing code makes it white.
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgba(0, 255, 0, 0)});
    indexed.scanLine(0)[0] = 0;
    indexed.scanLine(0)[1] = 1;
    CxImage palette = fromQImage(indexed);
    // The transparent index is found from the palette's alpha. Giving that entry an opaque colour
    // removes the transparency, so the index goes to -1.
    EXPECT_EQ(palette.GetTransIndex(), 1);
    ASSERT_TRUE(palette.SetPaletteColor(1, qRgb(255, 255, 255)));
    EXPECT_EQ(palette.GetTransIndex(), -1);
    // From here white is the colour that Draw2 leaves out, a setting separate from the palette's
    // alpha; the drawing below shows that AlphaStrip does not clear it.
    palette.SetTransColor(qRgb(255, 255, 255));
    ASSERT_TRUE(palette.AlphaStrip());
    QImage paper(20, 10, QImage::Format_RGB32);
    paper.fill(qRgb(255, 0, 0));
    QPainter painter(&paper);
    // Two pixels stretched over 20 columns take ten each: column 2 shows the black one, and column
    // 17 belongs to the white one, where the red paper must show through.
    ASSERT_TRUE(palette.Draw2(&painter, QRect(0, 0, 20, 10)));
    painter.end();
    EXPECT_EQ(paper.pixel(2, 5), qRgb(0, 0, 0));
    EXPECT_EQ(paper.pixel(17, 5), qRgb(255, 0, 0)); // the transparent colour was not drawn
}

TEST(ImageOpsTest, DrawStretchesIntoTheRectangleAndClips)
{
    QImage twoPixels(2, 1, QImage::Format_RGB32);
    twoPixels.setPixel(0, 0, qRgb(0, 0, 0));
    twoPixels.setPixel(1, 0, qRgb(255, 255, 255));
    const CxImage image = fromQImage(twoPixels);
    QImage screen(40, 20, QImage::Format_RGB32);
    screen.fill(qRgb(0, 0, 255));
    QPainter painter(&screen);
    const QRect clip(0, 0, 30, 20);
    // The target covers columns 10 to 29 and rows 5 to 14, ten columns per source pixel. The
    // points checked lie in the black half, in the white half, just left of it and below it.
    ASSERT_TRUE(image.Draw(&painter, QRect(10, 5, 20, 10), &clip, false));
    painter.end();
    EXPECT_EQ(screen.pixel(12, 8), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(27, 8), qRgb(255, 255, 255));
    EXPECT_EQ(screen.pixel(9, 8), qRgb(0, 0, 255));
    EXPECT_EQ(screen.pixel(12, 16), qRgb(0, 0, 255));

    // Smoothing averages a reduced bilevel page into grey rather than dropping lines.
    QImage stripes = monoPage(64, 64);
    // Every second row is black. Each thumbnail row covers eight source rows, four of them black,
    // so true averaging comes near 128, whereas picking single rows would give pure black or
    // white.
    for (int y = 0; y < 64; y += 2)
        blackBox(stripes, QRect(0, y, 64, 1));
    QImage thumb(8, 8, QImage::Format_RGB32);
    QPainter thumbPainter(&thumb);
    ASSERT_TRUE(fromQImage(stripes).Draw(&thumbPainter, QRect(0, 0, 8, 8), nullptr, true));
    thumbPainter.end();
    EXPECT_NEAR(qGray(thumb.pixel(4, 4)), 128, 20);

    EXPECT_FALSE(CxImage().Draw(&painter, QRect(0, 0, 5, 5)));
    ensureGuiApplication();
    EXPECT_EQ(image.MakeBitmap().size(), QSize(2, 1));
}

TEST(ImageTest, ScannerFrameCopyAndDestroy)
{
    QImage frame = colourPicture();
    frame.setDotsPerMeterX(7874);  // 200 dpi
    frame.setDotsPerMeterY(11811); // 300 dpi
    CxImage scanned;
    // Dots per metre become whole dots per inch: 7874 * 0.0254 = 199.9996, rounded to 200, and
    // 11811 gives 300 in the same way.
    ASSERT_TRUE(scanned.CreateFromHANDLE(frame));
    EXPECT_EQ(scanned.GetXDPI(), 200);
    EXPECT_EQ(scanned.GetYDPI(), 300);
    EXPECT_EQ(scanned.GetNumFrames(), 1);
    // The object already holds a picture here. A refused frame must not leave the old one in
    // place, or a caller could take it for the new scan.
    EXPECT_FALSE(scanned.CreateFromHANDLE(QImage(40000, 2, QImage::Format_Mono)));
    EXPECT_FALSE(scanned.IsValid());

    CxImage original = fromQImage(frame, 204, 196);
    // The selection and the JPEG quality are set so that Copy can be seen to carry them along with
    // the pixels and the resolution.
    original.SelectionAddRect(QRect(1, 1, 3, 3));
    original.SetJpegQuality(10);
    CxImage copy;
    ASSERT_TRUE(copy.Copy(original));
    EXPECT_EQ(rgb(copy), rgb(original));
    EXPECT_EQ(copy.GetYDPI(), 196);
    EXPECT_TRUE(copy.SelectionIsValid());
    EXPECT_EQ(copy.GetJpegQuality(), 10);
    // Emptying the source must not touch the copy, and operations on the emptied one have to
    // report false.
    ASSERT_TRUE(original.Destroy());
    EXPECT_FALSE(original.IsValid());
    EXPECT_TRUE(copy.IsValid());
    EXPECT_FALSE(original.Crop(QRect(0, 0, 1, 1)));
}

namespace {

// An animated GIF of bilevel frames: each frame encoded alone, then their image blocks put
// one after the other behind the first frame's header and colour table (the same for all).
QByteArray animatedGif(const std::vector<QImage> &frames)
{
    QByteArray out;
    for (const QImage &frame : frames) {
        CxImage image = fromQImage(frame);
        const QByteArray gif = encode(image, CXIMAGE_FORMAT_GIF);
        // The low three bits of byte 10 hold n for a colour table of 2^(n + 1) entries, three
        // bytes each: n = 0 gives 3 << 1 = 6 bytes.
        const int tableBytes = 3 << ((static_cast<uchar>(gif[10]) & 7) + 1);
        // The header and the screen description take 6 + 7 = 13 bytes, followed by the colour
        // table. The first frame keeps them; for later frames they are skipped, so these must have
        // the same size and colours as the first.
        const int start = out.isEmpty() ? 0 : 13 + tableBytes;
        // The one-byte trailer ends a GIF for its readers. It has to go before another frame is
        // added, and the last frame brings the one that closes the file.
        out.chop(out.isEmpty() ? 0 : 1); // the trailer of the frames so far
        out += gif.mid(start);
    }
    return out;
}

// A bilevel TIFF stored in tiles, written straight through libtiff.
bool writeTiledTiff(const QString &path,
                    const QImage &mono,
                    uint16_t photometric,
                    uint16_t compression)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    const uint32_t w = static_cast<uint32_t>(mono.width());
    const uint32_t h = static_cast<uint32_t>(mono.height());
    // TIFF asks for tile sides that are multiples of 16, so this is the smallest tile possible.
    const uint32_t tw = 16, th = 16;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 100.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    bool ok = true;
    for (uint32_t y0 = 0; y0 < h; y0 += th) {
        for (uint32_t x0 = 0; x0 < w; x0 += tw) {
            // A tile has its full size even where it sticks out of the page: 2 bytes x 16 rows =
            // 32. The bits outside the page stay 0, which reads as black in min-is-black, so a
            // reader that does not cut them off shows it.
            std::vector<unsigned char> tile(tw / 8 * th, 0);
            for (uint32_t y = y0; y < std::min(y0 + th, h); ++y) {
                for (uint32_t x = x0; x < std::min(x0 + tw, w); ++x) {
                    const bool black = qGray(mono.pixel(int(x), int(y))) < 128;
                    // A bit is set for black in min-is-white and for white in min-is-black;
                    // comparing the two conditions covers both. The leftmost pixel is the highest
                    // bit, so column 3 of a tile sets 0x80 >> 3 = 0x10.
                    if (black == (photometric == PHOTOMETRIC_MINISWHITE))
                        tile[(y - y0) * (tw / 8) + (x - x0) / 8] |= 0x80 >> ((x - x0) % 8);
                }
            }
            // Once a tile fails, ok keeps the remaining ones from being written, and the caller
            // learns of it after the file is closed.
            ok = ok
                 && TIFFWriteEncodedTile(tif,
                                         TIFFComputeTile(tif, x0, y0, 0, 0),
                                         tile.data(),
                                         static_cast<tmsize_t>(tile.size()))
                        >= 0;
        }
    }
    TIFFClose(tif);
    return ok;
}

} // namespace

TEST(ImageFramesTest, EveryFrameOfAnAnimatedGif)
{
    std::vector<QImage> frames;
    for (int i = 0; i < 3; ++i) {
        QImage frame = monoPage(24, 8);
        // Each frame has its own third black, columns 8i to 8i + 7, so the picture itself tells
        // which frame was read. The check below samples two columns in each third.
        blackBox(frame, QRect(i * 8, 0, 8, 8));
        frames.push_back(frame);
    }
    TempFolder folder;
    ASSERT_TRUE(folder.write(u"anim.gif"_qs, animatedGif(frames)));
    for (int i = 0; i < 3; ++i) {
        CxImage image;
        image.SetFrame(i);
        ASSERT_TRUE(image.Load(folder.file(u"anim.gif"_qs)))
            << i << image.GetLastError().toStdString();
        EXPECT_EQ(image.GetNumFrames(), 3);
        EXPECT_EQ(image.GetType(), DWORD(CXIMAGE_FORMAT_GIF));
        for (int x = 0; x < 24; x += 4)
            EXPECT_EQ(isBlack(image, x, 3), x / 8 == i) << "frame " << i << " x " << x;
    }
    CxImage beyond;
    beyond.SetFrame(3);
    EXPECT_FALSE(beyond.Load(folder.file(u"anim.gif"_qs)));
    EXPECT_FALSE(beyond.IsValid());
    // Even though the load failed, the number of frames is known, so a caller can tell a wrong
    // frame number from a broken file.
    EXPECT_EQ(beyond.GetNumFrames(), 3);
}

TEST(ImageTiffTest, TiledBilevelPages)
{
    // 40 x 20 in tiles of 16 x 16: the right and bottom tiles are partly outside the page.
    QImage page = monoPage(40, 20);
    blackBox(page, QRect(3, 2, 20, 5));
    // This box crosses the tile borders at column 32 and row 16 and reaches the page's last
    // corner; the single pixel after it lies in the middle tile of the lower row.
    blackBox(page, QRect(30, 15, 10, 5));
    blackBox(page, QRect(17, 17, 1, 1));
    TempFolder folder;
    struct Case
    {
        uint16_t photometric, compression;
    } cases[] = {
        {PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4},
        {PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE},
        {PHOTOMETRIC_MINISWHITE, COMPRESSION_LZW},
    };
    for (const Case &c : cases) {
        const QString path = folder.file(u"tiled.tif"_qs);
        ASSERT_TRUE(writeTiledTiff(path, page, c.photometric, c.compression));
        CxImage image;
        ASSERT_TRUE(image.Load(path)) << c.compression << image.GetLastError().toStdString();
        EXPECT_EQ(image.GetBpp(), 1);
        EXPECT_EQ(image.GetXDPI(), 200);
        EXPECT_EQ(image.GetYDPI(), 100);
        // The sizes are compared first and fatally, so that a wrong size is reported as such
        // rather than as a difference in pixels.
        ASSERT_EQ(image.GetImage().size(), page.size());
        EXPECT_EQ(rgb(image), page.convertToFormat(QImage::Format_RGB32)) << c.compression;
    }
}

TEST(ImageTest, PicturesWithoutAResolutionGetTheDefault)
{
    QImage picture = colourPicture();
    picture.setDotsPerMeterX(5906);  // 150 dpi
    picture.setDotsPerMeterY(11811); // 300 dpi
    // Files are written by Qt here, so that reading the resolution is tested against another
    // writer's headers.
    auto qtBytes = [&](const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&buffer, format));
        return bytes;
    };
    const QByteArray png = qtBytes("png");
    const QByteArray bmp = qtBytes("bmp");
    const QByteArray jpg = qtBytes("jpeg");
    QByteArray pngNone = png;
    // A PNG chunk is length, name, data and checksum, 4 + 4 + 9 + 4 bytes for pHYs. The search
    // finds the name, so the cut starts four bytes earlier, at the length; otherwise the rest of
    // the file would no longer parse.
    pngNone.remove(pngNone.indexOf("pHYs") - 4, 4 + 4 + 9 + 4);
    QByteArray bmpNone = bmp;
    // Bytes 38 to 45 of a BMP hold the horizontal and vertical pixels per metre, four bytes each.
    // Zero there means that no resolution is stated.
    bmpNone.replace(38, 8, QByteArray(8, '\0'));
    QByteArray jpgNone = jpg;
    // Confirms that the file opens with a JFIF segment, for only then is byte 13 the density unit
    // changed in the next step.
    ASSERT_EQ(jpgNone.mid(6, 5), QByteArray("JFIF\0", 5));
    jpgNone[13] = '\0'; // density units 0: an aspect ratio, no resolution
    CxImage gifSource = fromQImage(picture, 150, 300);
    // GIF has no field for a resolution, so the 150 x 300 of the source is lost and the default is
    // expected back.
    const QByteArray gif = encode(gifSource, CXIMAGE_FORMAT_GIF);

    struct Case
    {
        const char *name;
        QByteArray bytes;
        int xdpi, ydpi;
    } cases[] = {
        {"png", png, 150, 300},
        {"bmp", bmp, 150, 300},
        {"jpeg", jpg, 150, 300},
        {"png without pHYs", pngNone, CxImage::kDefaultDpi, CxImage::kDefaultDpi},
        {"bmp without resolution", bmpNone, CxImage::kDefaultDpi, CxImage::kDefaultDpi},
        {"jpeg with an aspect ratio only", jpgNone, CxImage::kDefaultDpi, CxImage::kDefaultDpi},
        {"gif", gif, CxImage::kDefaultDpi, CxImage::kDefaultDpi},
    };
    // The table above uses the constant and would follow any change of it; this line pins the
    // number itself.
    EXPECT_EQ(CxImage::kDefaultDpi, 96);
    for (const Case &c : cases) {
        CxImage image;
        ASSERT_TRUE(image.Decode(reinterpret_cast<const BYTE *>(c.bytes.constData()),
                                 static_cast<DWORD>(c.bytes.size()),
                                 CXIMAGE_FORMAT_UNKNOWN))
            << c.name;
        EXPECT_EQ(image.GetXDPI(), c.xdpi) << c.name;
        EXPECT_EQ(image.GetYDPI(), c.ydpi) << c.name;
    }
}

namespace {

// depth is the number of bits per sample. The vertical resolution written is half of
// pixelsPerMetre, so the two axes differ whenever a resolution is present.
struct PngKind
{
    const char *name;
    int colour; // PNG_COLOR_TYPE_*
    int depth;
    bool interlaced = false;
    bool transparentKey = false; // a tRNS chunk
    bool gamma = false;          // a gAMA chunk
    uint32_t pixelsPerMetre = 0; // a pHYs chunk when not 0
    int width = 61;
    int height = 23;
};

void appendBytes(png_structp png, png_bytep data, size_t length)
{
    // libpng calls this for each piece of output; the pointer it hands back is the byte array
    // registered through png_set_write_fn.
    static_cast<QByteArray *>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// A picture of the kind asked for: colour and alpha varying across it.
QByteArray pngOf(const PngKind &kind)
{
    const int w = kind.width;
    const int h = kind.height;
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero.
    // The caller sees the failure as an empty array.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_IHDR(png,
                 info,
                 w,
                 h,
                 kind.depth,
                 kind.colour,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{0, 0, 0}, {200, 30, 30}, {30, 200, 30}, {255, 255, 255}};
    if (kind.colour == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 4);
    // Level 0 is the transparent one. It occurs in the picture, at (0, 0) for example, so the key
    // does make some pixels clear. Only the grey level is set, so the flag is meant for grey
    // kinds.
    png_color_16 key{};
    key.gray = 0;
    if (kind.transparentKey)
        png_set_tRNS(png, info, nullptr, 0, &key);
    if (kind.gamma)
        png_set_gAMA(png, info, 0.6);
    if (kind.pixelsPerMetre)
        png_set_pHYs(png, info, kind.pixelsPerMetre, kind.pixelsPerMetre / 2, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // Allows rows with one byte per sample even at depths 1 and 2; libpng packs the bits, so the
    // loop below needs no case of its own for them.
    png_set_packing(png);
    const int samples = png_get_channels(png, info);
    const int sampleBytes = kind.depth == 16 ? 2 : 1;
    // Seven passes for an interlaced picture, otherwise one. libpng wants all rows in each pass
    // and picks the pixels it needs, so the rows are generated afresh every time.
    const int passes = png_set_interlace_handling(png);
    std::vector<unsigned char> row(size_t(w * samples * sampleBytes));
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                for (int s = 0; s < samples; ++s) {
                    const int value = kind.colour == PNG_COLOR_TYPE_PALETTE
                                          ? (x + y) % 4
                                          : (x * 4 + y * 7 + s * 60) % 256;
                    unsigned char *at = &row[size_t((x * samples + s) * sampleBytes)];
                    at[0] = uchar(value);
                    // PNG stores 16-bit samples high byte first. The low byte differs from the
                    // high one, so a reader that swaps or repeats bytes gives another picture.
                    if (sampleBytes == 2)
                        at[1] = uchar(value ^ 0x5A);
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace

TEST(ImageCodecTest, PngOfEveryKindReadsAsQtReadsIt)
{
    // Some kinds take a quicker way through libpng and the others Qt's reader: the picture, its
    // format and its resolution are Qt's whichever way it took.
    const PngKind kinds[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, 8, false, false, false, 5906},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false, false, false, 11811},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"palette", PNG_COLOR_TYPE_PALETTE, 2},
        {"bilevel", PNG_COLOR_TYPE_GRAY, 1},
        {"16-bit rgb", PNG_COLOR_TYPE_RGB, 16},
        {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16},
        {"interlaced rgb", PNG_COLOR_TYPE_RGB, 8, true},
        {"grey with a transparent level", PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"rgb with a gamma", PNG_COLOR_TYPE_RGB, 8, false, false, true},
        {"a large rgb page", PNG_COLOR_TYPE_RGB, 8, false, false, false, 0, 2480, 1200},
    };
    for (const PngKind &kind : kinds) {
        const QByteArray bytes = pngOf(kind);
        ASSERT_FALSE(bytes.isEmpty()) << kind.name;
        QImage qt;
        // Qt's reader supplies the reference, so a kind that Qt itself cannot read stops the test
        // here.
        ASSERT_TRUE(qt.loadFromData(bytes, "png")) << kind.name;
        CxImage ours;
        ASSERT_TRUE(ours.Decode(reinterpret_cast<const BYTE *>(bytes.constData()),
                                DWORD(bytes.size()),
                                CXIMAGE_FORMAT_PNG))
            << kind.name;
        CxImage fromQt = fromQImage(qt);
        EXPECT_EQ(ours.GetImage().format(), fromQt.GetImage().format()) << kind.name;
        // Compared in ARGB32 so that alpha counts too, which rgb would drop.
        EXPECT_EQ(ours.GetImage().convertToFormat(QImage::Format_ARGB32),
                  fromQt.GetImage().convertToFormat(QImage::Format_ARGB32))
            << kind.name;
        // The same rounding as on loading: 5906 * 0.0254 is 150. Vertically 5906 / 2 = 2953 gives
        // 75, which shows swapped axes at once.
        const int xdpi = kind.pixelsPerMetre ? qRound(kind.pixelsPerMetre * 0.0254)
                                             : CxImage::kDefaultDpi;
        const int ydpi = kind.pixelsPerMetre ? qRound(kind.pixelsPerMetre / 2 * 0.0254)
                                             : CxImage::kDefaultDpi;
        EXPECT_EQ(ours.GetXDPI(), xdpi) << kind.name;
        EXPECT_EQ(ours.GetYDPI(), ydpi) << kind.name;
        EXPECT_EQ(ours.GetType(), DWORD(CXIMAGE_FORMAT_PNG)) << kind.name;

        // Read for a caller that makes it grey: the same grey levels and resolutions, an RGB
        // picture never in colour.
        CxImage grey;
        grey.SetLoadGrey(true);
        ASSERT_TRUE(grey.Decode(reinterpret_cast<const BYTE *>(bytes.constData()),
                                DWORD(bytes.size()),
                                CXIMAGE_FORMAT_PNG))
            << kind.name;
        // Only for plain 8-bit RGB is the grey format required straight after decoding. For the
        // other kinds grey loading may leave the picture as it was, so both are passed through
        // GrayScale before the levels are compared.
        if (kind.colour == PNG_COLOR_TYPE_RGB && kind.depth == 8 && !kind.interlaced
            && !kind.gamma) {
            EXPECT_EQ(grey.GetImage().format(), QImage::Format_Grayscale8) << kind.name;
        }
        CxImage greyOfOurs = ours;
        ASSERT_TRUE(greyOfOurs.GrayScale());
        ASSERT_TRUE(grey.GrayScale());
        EXPECT_EQ(grey.GetImage(), greyOfOurs.GetImage()) << kind.name;
        EXPECT_EQ(grey.GetXDPI(), xdpi) << kind.name;
        EXPECT_EQ(grey.GetYDPI(), ydpi) << kind.name;

        // Cut short inside its pixels, it is read as Qt reads it, or refused as Qt refuses it.
        const QByteArray cut = bytes.left(bytes.indexOf("IDAT") + 30);
        QImage qtCut;
        const bool qtRead = qtCut.loadFromData(cut, "png");
        for (const bool inGrey : {false, true}) {
            CxImage oursCut;
            oursCut.SetLoadGrey(inGrey);
            EXPECT_EQ(oursCut.Decode(reinterpret_cast<const BYTE *>(cut.constData()),
                                     DWORD(cut.size()),
                                     CXIMAGE_FORMAT_PNG),
                      qtRead)
                << kind.name << (inGrey ? " in grey" : "");
        }
    }
}

TEST(ImageCodecTest, GreyMapsReadAsQtReadsThem)
{
    // Ghostscript's pages take a quicker way than Qt's reader; every other form goes to Qt's.
    QByteArray pixels;
    // 21 different levels from 0 to 240, so a picture that starts one byte early or late is
    // noticed. A width of 7 also matters: QImage pads its rows to four bytes, while the file has
    // no padding.
    for (int i = 0; i < 7 * 3; ++i)
        pixels.append(char(i * 12));
    struct Case
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"as Ghostscript writes it",
         "P5\n# Image generated by GPL Ghostscript (device=pgmraw)\n7 3\n255\n" + pixels},
        {"without a comment", "P5\n7 3\n255\n" + pixels},
        {"comments everywhere", "P5\n#one\n7#two\n#three\n3 255\n" + pixels},
        {"a comment straight after the magic number", "P5#one\n7 3\n255\n" + pixels},
        {"a comment to a carriage return", "P5 #one\r7 3\n255\n" + pixels},
        {"blanks of every kind", "P5 \t7\r\n3  255\r" + pixels},
        {"a comment after the maximum", "P5\n7 3\n255#\n" + pixels},
        {"another maximum", "P5\n7 3\n100\n" + pixels},
        {"bytes after the pixels", "P5\n7 3\n255\n" + pixels + "more"},
        {"one byte short", "P5\n7 3\n255\n" + pixels.left(20)},
        {"no blank before the pixels", "P5\n7 3\n255" + pixels},
        {"a zero width", "P5\n0 3\n255\n" + pixels},
        {"a huge height", "P5\n7 999999\n255\n" + pixels},
        {"a page of grey", "P5\n1687 2292\n255\n" + QByteArray(1687 * 2292, '\x7f')},
    };
    for (const Case &c : cases) {
        QImage qt;
        const bool qtRead = qt.loadFromData(c.bytes, "pgm");
        CxImage ours;
        // Success is no requirement in itself; the answer must be the one Qt gives, and where both
        // refuse there is no picture to compare.
        ASSERT_EQ(ours.Decode(reinterpret_cast<const BYTE *>(c.bytes.constData()),
                              DWORD(c.bytes.size()),
                              CXIMAGE_FORMAT_PNM),
                  qtRead)
            << c.name;
        if (!qtRead)
            continue;
        CxImage fromQt = fromQImage(qt);
        EXPECT_EQ(ours.GetImage().format(), fromQt.GetImage().format()) << c.name;
        EXPECT_EQ(ours.GetImage(), fromQt.GetImage()) << c.name;
        EXPECT_EQ(ours.GetType(), DWORD(CXIMAGE_FORMAT_PNM)) << c.name;
        EXPECT_EQ(ours.GetXDPI(), CxImage::kDefaultDpi) << c.name;
    }
    // Read from a file, as the fax printer reads its pages, the same.
    TempFolder temp;
    // Repeats the cases through Load, since reading from a file may go another way than reading
    // from memory.
    for (const Case &c : cases) {
        ASSERT_TRUE(temp.write("page.pgm", c.bytes));
        QImage qt;
        const bool qtRead = qt.loadFromData(c.bytes, "pgm");
        CxImage ours;
        ASSERT_EQ(ours.Load(temp.file("page.pgm"), CXIMAGE_FORMAT_PNM), qtRead) << c.name;
        if (!qtRead)
            continue;
        EXPECT_EQ(ours.GetImage(), fromQImage(qt).GetImage()) << c.name;
        EXPECT_EQ(ours.GetType(), DWORD(CXIMAGE_FORMAT_PNM)) << c.name;
        CxImage copy;
        // The threshold is applied to a copy, so that the picture just compared stays as read; it
        // shows that the loaded page can be worked on further.
        copy.Copy(ours);
        EXPECT_TRUE(copy.Threshold(128)) << c.name;
        EXPECT_EQ(copy.GetWidth(), qt.width()) << c.name;
    }
}

TEST(ImageTiffTest, FaxPagesCodedAheadWriteTheSameFile)
{
    QImage letter = monoPage(1728, 2200);
    blackBox(letter, QRect(100, 80, 1500, 40));
    blackBox(letter, QRect(1720, 2100, 8, 100));
    // 1001 pixels are 125 bytes and one bit. The second box below covers columns 999 and 1000, the
    // end of a full byte and that lone bit.
    QImage odd = monoPage(1001, 37);
    blackBox(odd, QRect(0, 0, 1001, 1));
    blackBox(odd, QRect(999, 5, 2, 30));
    QImage minIsWhite = odd;
    // Inverting the bits and swapping the table leaves the same visible picture stored the other
    // way round. A coder that looked only at the bits would write it as a negative.
    minIsWhite.invertPixels();
    minIsWhite.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // The numbers are those of TIFF's compression tag: 4 for G4 and 3 for G3.
    for (unsigned compression : {4u, 3u}) {
        std::vector<TiffPage> plain;
        std::vector<TiffPage> ahead;
        for (const QImage &page : {letter, odd, minIsWhite}) {
            // An empty strip leaves the coding to TiffEncode; the other list brings strips coded
            // beforehand. Comparing the whole files proves that it makes no difference to the
            // bytes.
            plain.push_back({page, 204, 196, compression, {}});
            QByteArray strip;
            QString error;
            ASSERT_TRUE(TiffCodeFaxStrip(page, compression, strip, error)) << error.toStdString();
            ahead.push_back({page, 204, 196, compression, strip});
        }
        QByteArray written;
        QByteArray writtenAhead;
        QString error;
        ASSERT_TRUE(TiffEncode(plain, written, error));
        ASSERT_TRUE(TiffEncode(ahead, writtenAhead, error));
        EXPECT_EQ(writtenAhead, written) << "compression " << compression;
    }
    QByteArray strip;
    QString error;
    // Only bilevel pictures and the two fax codings are accepted. A refusal has to give a reason
    // and leave the strip empty, so that no half-coded data is taken for a page.
    EXPECT_FALSE(TiffCodeFaxStrip(colourPicture(), 4, strip, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(TiffCodeFaxStrip(letter, 5, strip, error)); // LZW
    EXPECT_TRUE(strip.isEmpty());
}

// A G4 strip damaged in the middle: libtiff stops decoding at the bad code but may hand the strip
// back at full length. The rows it did not write are white, whatever the memory held: the page
// reads the same under two different fills of fresh memory.
TEST(ImageDamageTest, RowsADamagedFaxStripLeavesOutAreWhite)
{
    if (!FreshMemoryFill::Available())
        GTEST_SKIP() << "needs the AddressSanitizer build";
    QImage page = monoPage(1728, 400);
    blackBox(page, QRect(100, 20, 1500, 360));
    QByteArray strip;
    QString error;
    ASSERT_TRUE(TiffCodeFaxStrip(page, 4, strip, error)) << error.toStdString();
    struct Case
    {
        int offset; // of the zeros in the strip
        int length;
    };
    // Damage near the start, in the middle and in the last eight bytes. The zeros replace as many
    // bytes as they cover, so the strip keeps its length and the file's tags still fit.
    const Case cases[] = {{52, 6}, {int(strip.size()) / 2, 4}, {int(strip.size()) - 8, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        QByteArray damaged = strip;
        damaged.replace(c.offset, c.length, QByteArray(c.length, '\0'));
        QByteArray file;
        // The damaged strip is passed as one coded ahead, so it reaches the file without being
        // coded again from the sound page.
        ASSERT_TRUE(TiffEncode({{page, 204, 196, 4, damaged}}, file, error));
        QImage decoded[2];
        // Bytes the decoder leaves unwritten would show the fill, and two different fills then
        // give two different pictures.
        const unsigned char fills[] = {0x00, 0xAA};
        for (int i = 0; i < 2; ++i) {
            CxImage image;
            {
                // The fill is confined to the decoding by these braces, so the conversion for the
                // comparison runs without it.
                FreshMemoryFill fill(fills[i]);
                image.Decode(reinterpret_cast<const BYTE *>(file.constData()),
                             DWORD(file.size()),
                             CXIMAGE_FORMAT_TIF);
            }
            // The result of Decode is not asserted, because what counts is the picture left
            // behind. If there is none the slot stays null, and two null pictures would be equal,
            // hence the check that the first one exists.
            if (image.IsValid())
                decoded[i] = image.GetImage().convertToFormat(QImage::Format_RGB32);
        }
        ASSERT_FALSE(decoded[0].isNull());
        EXPECT_TRUE(decoded[0] == decoded[1]);
        // Below the box the page was white, and the damage cannot have made it black.
        for (int y = 385; y < 400; ++y)
            for (int x = 0; x < 1728; x += 8)
                ASSERT_EQ(decoded[1].pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    }
}
