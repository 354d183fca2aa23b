// The picture formats read through ImageMagick's decoders (and TGA and WBMP through Qt's
// plugins), each from a fixture made here: ImageMagick writes a known picture in the format,
// the image layer reads it back by its file's extension, as the viewer and the renderer do.
#include "platform/image/xImage.h"
#include "tests/support/TempFolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>
#include <wand/MagickWand.h>

#include <cstdlib>

namespace {

constexpr int kWidth = 24;
constexpr int kHeight = 16;

// Four quadrants: red, green / blue, white; or four grey levels, two below the middle and two
// above it.
QRgb quadrant(int x, int y, bool colour)
{
    static const QRgb colours[4]
        = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    static const QRgb greys[4]
        = {qRgb(30, 30, 30), qRgb(90, 90, 90), qRgb(220, 220, 220), qRgb(250, 250, 250)};
    const int i = (y < kHeight / 2 ? 0 : 2) + (x < kWidth / 2 ? 0 : 1);
    return colour ? colours[i] : greys[i];
}

// The quadrant picture in ImageMagick's format `coder`, of the picture type and compression
// given (ImageMagick's choice when undefined).
QByteArray writeWithMagick(const char *coder,
                           bool colour = true,
                           ImageType type = UndefinedType,
                           CompressionType compression = UndefinedCompression)
{
    MagickWandGenesis();
    QByteArray rgb;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb c = quadrant(x, y, colour);
            rgb.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
    MagickWand *wand = NewMagickWand();
    PixelWand *background = NewPixelWand();
    PixelSetColor(background, "white");
    QByteArray out;
    if (MagickNewImage(wand, kWidth, kHeight, background)
        && MagickImportImagePixels(wand, 0, 0, kWidth, kHeight, "RGB", CharPixel, rgb.constData())
        && (type == UndefinedType || MagickSetImageType(wand, type))
        && (compression == UndefinedCompression || MagickSetImageCompression(wand, compression))
        && MagickSetImageFormat(wand, coder)) {
        size_t length = 0;
        unsigned char *blob = MagickGetImageBlob(wand, &length);
        if (blob)
            out = QByteArray(reinterpret_cast<const char *>(blob), qsizetype(length));
        MagickRelinquishMemory(blob);
    }
    DestroyPixelWand(background);
    DestroyMagickWand(wand);
    return out;
}

int grey(QRgb c)
{
    return qGray(c);
}

QByteArray le16(int v)
{
    QByteArray b;
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    return b;
}

QByteArray le32(int v)
{
    return le16(v & 0xffff) + le16((v >> 16) & 0xffff);
}

QByteArray record(int function, const QList<int> &params)
{
    QByteArray r = le32(3 + int(params.size())) + le16(function);
    for (int p : params)
        r += le16(p);
    return r;
}

// A placeable metafile of 100 x 100 units (one inch): a red square over the top-left quarter
// and a blue one over the bottom-right quarter.
QByteArray twoSquaresMetafile()
{
    QByteArray records;
    records += record(0x020B, {0, 0});                 // SetWindowOrg
    records += record(0x020C, {100, 100});             // SetWindowExt
    records += record(0x02FC, {0, 0x00ff, 0x0000, 0}); // CreateBrushIndirect: solid, red
    records += record(0x012D, {0});                    // SelectObject
    records += record(0x041B, {50, 50, 0, 0});         // Rectangle: bottom, right, top, left
    records += record(0x01F0, {0});                    // DeleteObject
    records += record(0x02FC, {0, 0x0000, 0x00ff, 0}); // CreateBrushIndirect: solid, blue
    records += record(0x012D, {0});                    // SelectObject
    records += record(0x041B, {100, 100, 50, 50});     // Rectangle
    records += record(0x0000, {});                     // EOF
    const int words = 9 + int(records.size()) / 2;
    QByteArray header = le16(1) + le16(9) + le16(0x0300) + le32(words) + le16(1) + le32(7)
                        + le16(0);
    QByteArray placeable = le32(int(0x9AC6CDD7)) + le16(0) + le16(0) + le16(0) + le16(100)
                           + le16(100) + le16(100) + le32(0);
    int checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= (uchar(placeable[i]) | (uchar(placeable[i + 1]) << 8));
    placeable += le16(checksum);
    return placeable + header + records;
}

} // namespace

TEST(ImageFormatsTest, EachFormatLoadsByItsExtension)
{
    struct Case
    {
        const char *coder;
        const char *extension;
        DWORD type;
        bool colour;    // false: the format keeps grey levels (PGX) or black and white (WBMP) only
        bool signature; // the content tells the format (TGA and WBMP files have no signature)
    };
    // ImageMagick writes TGA run-length encoded, which Qt's plugin cannot read.
    const Case cases[] = {
        {"PCX", "pcx", CXIMAGE_FORMAT_PCX, true, true},
        {"TGA", "tga", CXIMAGE_FORMAT_TGA, true, false},
        {"WBMP", "wbmp", CXIMAGE_FORMAT_WBMP, false, false},
        {"JP2", "jp2", CXIMAGE_FORMAT_JP2, true, true},
        {"J2K", "j2k", CXIMAGE_FORMAT_JP2, true, true},
        {"J2K", "jpc", CXIMAGE_FORMAT_JPC, true, true},
        {"J2K", "j2c", CXIMAGE_FORMAT_JPC, true, true},
        {"PGX", "pgx", CXIMAGE_FORMAT_PGX, false, true},
        {"SUN", "ras", CXIMAGE_FORMAT_RAS, true, true},
    };
    TempFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        const QByteArray bytes = writeWithMagick(c.coder, c.colour);
        ASSERT_FALSE(bytes.isEmpty());
        const QString path = folder.file(QStringLiteral("page.") + QLatin1String(c.extension));
        ASSERT_TRUE(folder.write(QFileInfo(path).fileName(), bytes));

        CxImage image;
        ASSERT_TRUE(image.Load(path, ImageFormatFromExtension(QFileInfo(path).suffix())))
            << image.GetLastError().toStdString();
        EXPECT_EQ(image.GetType(), c.type);
        EXPECT_EQ(image.GetNumFrames(), 1);
        ASSERT_EQ(image.GetWidth(), kWidth);
        ASSERT_EQ(image.GetHeight(), kHeight);
        const QImage pixels = image.GetImage().convertToFormat(QImage::Format_RGB32);
        // Sample the middle of each quadrant (JPEG 2000 is written lossless by default).
        for (int qy : {kHeight / 4, 3 * kHeight / 4})
            for (int qx : {kWidth / 4, 3 * kWidth / 4}) {
                const QRgb want = quadrant(qx, qy, c.colour);
                const QRgb got = pixels.pixel(qx, qy);
                if (c.colour) {
                    EXPECT_EQ(got, want) << qx << "," << qy;
                } else if (c.type == CXIMAGE_FORMAT_PGX) {
                    EXPECT_NEAR(grey(got), grey(want), 2) << qx << "," << qy;
                } else {
                    EXPECT_EQ(grey(got) >= 128, grey(want) >= 128) << qx << "," << qy;
                }
            }

        // The same bytes from memory, named as another format, are read by their content.
        if (c.signature) {
            CxImage fromMemory;
            ASSERT_TRUE(fromMemory.Decode(reinterpret_cast<const BYTE *>(bytes.constData()),
                                          DWORD(bytes.size()),
                                          CXIMAGE_FORMAT_BMP))
                << fromMemory.GetLastError().toStdString();
            EXPECT_EQ(fromMemory.GetWidth(), kWidth);
            EXPECT_EQ(fromMemory.GetType(),
                      c.type == CXIMAGE_FORMAT_JP2 && QByteArray(c.coder) == "J2K"
                          ? CXIMAGE_FORMAT_JPC
                          : c.type);
        }
    }
}

// Qt's TGA plugin reads only uncompressed true-colour files that end in the TGA 2.0 footer, and
// says "QTgaHandler::canRead(): Image type ... not supported" on the standard error for every
// other kind. Every kind is read through ImageMagick, named by its extension or recognised by
// its header, and Qt says nothing.
TEST(ImageFormatsTest, TargaOfEveryKindIsReadWithoutAskingQt)
{
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages.append(text); });
    const struct
    {
        const char *what;
        ImageType type;
        CompressionType compression;
        int header; // the image type byte of the TGA header
        bool colour;
    } cases[] = {
        {"colour-mapped", PaletteType, NoCompression, 1, true},
        {"true colour", TrueColorType, NoCompression, 2, true},
        {"grey", GrayscaleType, NoCompression, 3, false},
        {"colour-mapped run-length", PaletteType, RLECompression, 9, true},
        {"true colour run-length", TrueColorType, RLECompression, 10, true},
        {"grey run-length", GrayscaleType, RLECompression, 11, false},
    };
    TempFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = writeWithMagick("TGA", c.colour, c.type, c.compression);
        ASSERT_GT(bytes.size(), 18);
        ASSERT_EQ(int(uchar(bytes[2])), c.header);
        ASSERT_TRUE(folder.write("page.tga", bytes));

        CxImage named;
        ASSERT_TRUE(named.Load(folder.file("page.tga"), ImageFormatFromExtension("tga")))
            << named.GetLastError().toStdString();
        CxImage unnamed;
        ASSERT_TRUE(unnamed.Decode(reinterpret_cast<const BYTE *>(bytes.constData()),
                                   DWORD(bytes.size()),
                                   CXIMAGE_FORMAT_UNKNOWN))
            << unnamed.GetLastError().toStdString();
        for (const CxImage *image : {&named, &unnamed}) {
            EXPECT_EQ(image->GetType(), CXIMAGE_FORMAT_TGA);
            ASSERT_EQ(image->GetWidth(), kWidth);
            ASSERT_EQ(image->GetHeight(), kHeight);
            const QImage pixels = image->GetImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(pixels.pixel(kWidth / 4, kHeight / 4),
                      quadrant(kWidth / 4, kHeight / 4, c.colour));
            EXPECT_EQ(pixels.pixel(3 * kWidth / 4, 3 * kHeight / 4),
                      quadrant(3 * kWidth / 4, 3 * kHeight / 4, c.colour));
        }
    }
    // A damaged run-length file named TGA fails without falling back to Qt's plugin.
    const QByteArray rle = writeWithMagick("TGA", true, TrueColorType, RLECompression);
    CxImage cut;
    EXPECT_FALSE(
        cut.Decode(reinterpret_cast<const BYTE *>(rle.constData()), 20, CXIMAGE_FORMAT_TGA));
    EXPECT_FALSE(cut.IsValid());
    qInstallMessageHandler(previous);
    EXPECT_EQ(messages.filter(QStringLiteral("Tga"), Qt::CaseInsensitive), QStringList());
}

TEST(ImageFormatsTest, MetafileIsDrawn)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write("drawing.wmf", twoSquaresMetafile()));
    CxImage image;
    ASSERT_TRUE(image.Load(folder.file("drawing.wmf"), ImageFormatFromExtension("wmf")))
        << image.GetLastError().toStdString();
    EXPECT_EQ(image.GetType(), CXIMAGE_FORMAT_WMF);
    ASSERT_GT(image.GetWidth(), 10);
    ASSERT_GT(image.GetHeight(), 10);
    const QImage pixels = image.GetImage().convertToFormat(QImage::Format_ARGB32);
    const int w = pixels.width();
    const int h = pixels.height();
    EXPECT_EQ(pixels.pixel(w / 4, h / 4), qRgb(255, 0, 0));
    EXPECT_EQ(pixels.pixel(3 * w / 4, 3 * h / 4), qRgb(0, 0, 255));
    // Where nothing is drawn: white or transparent.
    const QRgb empty = pixels.pixel(3 * w / 4, h / 4);
    EXPECT_TRUE(qAlpha(empty) == 0 || grey(empty) > 240) << std::hex << empty;
}

TEST(ImageFormatsTest, DamagedOrRefusedFilesLeaveNoPicture)
{
    const QByteArray jp2 = writeWithMagick("JP2");
    ASSERT_GT(jp2.size(), 60);
    // A PCX header that claims 60000 x 60000 pixels.
    QByteArray hugePcx(128, '\0');
    hugePcx[0] = 0x0a;
    hugePcx[1] = 5;
    hugePcx[2] = 1;
    hugePcx[3] = 8;
    hugePcx.replace(8, 4, le16(59999) + le16(59999));
    hugePcx[65] = 3;
    hugePcx.replace(66, 2, le16(60000));
    hugePcx += QByteArray(64, '\x11');
    const struct
    {
        const char *what;
        QByteArray bytes;
        DWORD type;
    } cases[] = {
        {"truncated JPEG 2000", jp2.left(jp2.size() / 2), CXIMAGE_FORMAT_JP2},
        {"oversized PCX", hugePcx, CXIMAGE_FORMAT_PCX},
        {"metafile header only", twoSquaresMetafile().left(40), CXIMAGE_FORMAT_WMF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CxImage image;
        EXPECT_FALSE(image.Decode(reinterpret_cast<const BYTE *>(c.bytes.constData()),
                                  DWORD(c.bytes.size()),
                                  c.type));
        EXPECT_FALSE(image.IsValid());
        EXPECT_FALSE(image.GetLastError().isEmpty());
    }
    // A frame beyond the last is refused, and the frame count still given.
    CxImage image;
    image.SetFrame(1);
    EXPECT_FALSE(image.Decode(reinterpret_cast<const BYTE *>(jp2.constData()),
                              DWORD(jp2.size()),
                              CXIMAGE_FORMAT_JP2));
    EXPECT_EQ(image.GetNumFrames(), 1);
}
