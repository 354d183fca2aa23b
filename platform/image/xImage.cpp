/*
 * Holds one picture with its resolution, type and transparency, and loads, edits, draws and saves
 * it. Loading picks a decoder by the content of the bytes first, the caller's type serving mostly
 * as a hint, and each decoder ends in adopt, which brings the picture into the layer's formats and
 * resets what belonged to the old one. Load and Decode then apply the size bound. The editing
 * methods rely on those formats: they branch on bilevel, grey, indexed or 32-bit pixels. Encoding
 * builds the whole output in memory before a buffer, device or file receives it.
 */
#include "xImage.h"

#include "GifEncoder.h"
#include "ImageLimits.h"
#include "MagickCodec.h"
#include "MetafileConverter.h"
#include "PgmReader.h"
#include "PixelOps.h"
#include "PngReader.h"
#include "TiffCodec.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QSaveFile>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// Null until installFilter has returned, so the filter tests it before calling. It keeps rules set
// by an earlier filter working.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

// Qt's image plugins report damaged files (libpng and libjpeg complaints) as warnings of the
// "qt.gui.imageio" categories, which end on stderr. A damaged picture is an expected input
// here: it becomes an invalid image with its reason in GetLastError.
void quietImageIo(QLoggingCategory *category)
{
    // The earlier filter runs first, so that the switches below have the last word for the image
    // categories.
    if (g_previousFilter)
        g_previousFilter(category);
    // Compares the first 14 characters, the length of the prefix, so subcategories match as well.
    // Critical messages are left on.
    if (qstrncmp(category->categoryName(), "qt.gui.imageio", 14) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtWarningMsg, false);
    }
}

// Both settings hold for the whole process, so they are made once, ahead of the first picture that
// reaches Qt's readers.
void setReaderLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QImageReader::setAllocationLimit(kImageAllocationLimitMB);
        g_previousFilter = QLoggingCategory::installFilter(quietImageIo);
    });
}

// Qt's reader names of the formats that go through Qt.
QByteArray qtReadFormat(DWORD type)
{
    // Types missing here give an empty name, and decodeWithQt then tries by content alone.
    switch (type) {
    case CXIMAGE_FORMAT_BMP:
        return "bmp";
    case CXIMAGE_FORMAT_GIF:
        return "gif";
    case CXIMAGE_FORMAT_JPG:
        return "jpeg";
    case CXIMAGE_FORMAT_PNG:
        return "png";
    case CXIMAGE_FORMAT_ICO:
        return "ico";
    case CXIMAGE_FORMAT_WBMP:
        return "wbmp";
    case CXIMAGE_FORMAT_PNM:
        return "ppm";
    default:
        return {};
    }
}

DWORD typeFromQtFormat(const QByteArray &format)
{
    const QByteArray f = format.toLower();
    if (f == "bmp")
        return CXIMAGE_FORMAT_BMP;
    if (f == "gif")
        return CXIMAGE_FORMAT_GIF;
    if (f == "jpeg" || f == "jpg")
        return CXIMAGE_FORMAT_JPG;
    if (f == "png")
        return CXIMAGE_FORMAT_PNG;
    if (f == "ico")
        return CXIMAGE_FORMAT_ICO;
    if (f == "tga")
        return CXIMAGE_FORMAT_TGA;
    if (f == "wbmp")
        return CXIMAGE_FORMAT_WBMP;
    // Compared by prefix because Qt also reports longer names for these, such as "ppmraw".
    if (f.startsWith("pbm") || f.startsWith("pgm") || f.startsWith("ppm"))
        return CXIMAGE_FORMAT_PNM;
    return CXIMAGE_FORMAT_UNKNOWN;
}

// An inch is 0.0254 metres: 3780 dots per metre give 96.01, so 96. Nothing stated, or a value so
// small that it rounds to 0, gives the default instead.
int dpiFromDpm(int dotsPerMeter)
{
    if (dotsPerMeter <= 0)
        return CxImage::kDefaultDpi;
    const int dpi = static_cast<int>(std::lround(dotsPerMeter * 0.0254));
    return dpi > 0 ? dpi : CxImage::kDefaultDpi;
}

int dpmFromDpi(int dpi)
{
    // Rounded to the nearest, so common values survive a save and load: 96 gives 3780, which
    // dpiFromDpm turns back into 96.
    return static_cast<int>(std::lround(dpi / 0.0254));
}

uint32_t readBe32(const unsigned char *p)
{
    // The bytes are widened to unsigned before the shift; a byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t readLe32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Whether the file itself states its resolution, for the formats whose Qt reader takes one
// over: a PNG "pHYs" chunk in metres, a BMP info header's pixels per metre, a JPEG JFIF
// density in dots per inch or centimetre. GIF, TGA, ICO, WBMP and PNM have none.
bool statesResolution(const QByteArray &format, const unsigned char *data, size_t size)
{
    if (format == "png") {
        // Signature, then chunks of length, type, data and CRC; pHYs comes before IDAT.
        size_t pos = 8;
        // Each round needs the 8 bytes of length and type. IDAT or IEND ends the search, because
        // pHYs would have come before.
        while (pos + 8 <= size) {
            const uint32_t length = readBe32(data + pos);
            const unsigned char *type = data + pos + 4;
            if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
                return false;
            // The chunk holds two 4-byte densities and a unit byte, nine bytes in all. Unit 1 is
            // the metre; otherwise the numbers give only the pixel shape.
            if (std::memcmp(type, "pHYs", 4) == 0)
                return length >= 9 && pos + 8 + 9 <= size && data[pos + 8 + 8] == 1
                       && readBe32(data + pos + 8) > 0 && readBe32(data + pos + 12) > 0;
            // Written as subtractions so that a length near 4 GiB cannot overflow the position.
            // The 4 is the CRC after the data.
            if (length > size - pos - 8 || size - pos - 8 - length < 4)
                return false;
            // An IHDR of 13 bytes at position 8 moves on to 8 + 8 + 13 + 4 = 33.
            pos += 8 + size_t(length) + 4;
        }
        return false;
    }
    if (format == "bmp") {
        // File header (14 bytes), then an info header of at least 40 bytes whose pixels per
        // metre stand at 38 and 42; the 12-byte header of OS/2 has none.
        return size >= 46 && readLe32(data + 14) >= 40
               && (readLe32(data + 38) > 0 || readLe32(data + 42) > 0);
    }
    if (format == "jpeg" || format == "jpg") {
        // Markers up to the start of the scan; units 0 in JFIF give an aspect ratio only.
        size_t pos = 2;
        // Stops at the first byte that is no marker. The scan (0xDA) or the end of the picture
        // (0xD9) also ends the search, as the density stands before them.
        while (pos + 4 <= size && data[pos] == 0xFF) {
            const unsigned marker = data[pos + 1];
            if (marker == 0xDA || marker == 0xD9)
                return false;
            // The length counts its own two bytes but not the marker's, hence the step of 2 +
            // length below: a 16-byte segment at 2 leads to 20.
            const size_t length = (size_t(data[pos + 2]) << 8) | data[pos + 3];
            if (marker == 0xE0 && length >= 14 && pos + 2 + 14 <= size
                && std::memcmp(data + pos + 4, "JFIF\0", 5) == 0) {
                const unsigned char *d = data + pos + 4;
                // After the five bytes of the name and two of version come the unit, then the two
                // densities with the high byte first.
                const unsigned units = d[7];
                const unsigned x = (unsigned(d[8]) << 8) | d[9];
                const unsigned y = (unsigned(d[10]) << 8) | d[11];
                return (units == 1 || units == 2) && x > 0 && y > 0;
            }
            // A length below 2 cannot even cover its own field, so the segment chain is broken.
            if (length < 2)
                return false;
            pos += 2 + length;
        }
        return false;
    }
    return false;
}

bool isBilevel(const QImage &image)
{
    return image.format() == QImage::Format_Mono;
}

// The index of the darker entry of a bilevel picture.
int darkIndex(const QImage &mono)
{
    // With two equally dark entries index 0 is taken.
    return qGray(mono.color(0)) <= qGray(mono.color(1)) ? 0 : 1;
}

inline bool monoBit(const uchar *line, int x)
{
    // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5.
    return (line[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void setMonoBit(uchar *line, int x, bool on)
{
    const uchar mask = static_cast<uchar>(0x80 >> (x & 7));
    if (on)
        line[x >> 3] |= mask;
    else
        line[x >> 3] &= static_cast<uchar>(~mask);
}

// Quarter turn of a bilevel picture bit by bit: Qt's own rotation turns it into 32 bits.
QImage rotateMono(const QImage &src, bool right)
{
    // The colour table is carried over, so bits keep their meaning and are moved without looking
    // at which one is black. Turned right, the top left pixel (0, 0) goes to (h - 1, 0), the top
    // right corner.
    const int w = src.width();
    const int h = src.height();
    QImage dst(h, w, QImage::Format_Mono);
    dst.setColorTable(src.colorTable());
    // Only ones are copied, so the new picture has to start as zeros.
    dst.fill(0);
    for (int y = 0; y < h; ++y) {
        const uchar *line = src.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (!monoBit(line, x))
                continue;
            if (right) // (x, y) goes to (h - 1 - y, x)
                setMonoBit(dst.scanLine(x), h - 1 - y, true);
            else // (x, y) goes to (y, w - 1 - x)
                setMonoBit(dst.scanLine(w - 1 - x), y, true);
        }
    }
    return dst;
}

// Needs newHeight between 1 and the source height. Ten rows made four merge rows 0-1, 2-4, 5-6 and
// 7-9, so that every source row is used exactly once.
QImage reduceMonoRows(const QImage &src, int newHeight)
{
    QImage dst(src.width(), newHeight, QImage::Format_Mono);
    dst.setColorTable(src.colorTable());
    const bool blackIsOne = darkIndex(src) == 1;
    const int bytes = (src.width() + 7) / 8;
    // The 64-bit height keeps y * height from overflowing an int for tall pictures.
    const int64_t height = src.height();
    for (int y = 0; y < newHeight; ++y) {
        const int first = static_cast<int>(y * height / newHeight);
        const int last = std::max(first + 1, static_cast<int>((y + 1) * height / newHeight));
        uchar *out = dst.scanLine(y);
        std::memcpy(out, src.constScanLine(first), static_cast<size_t>(bytes));
        for (int row = first + 1; row < last; ++row) {
            const uchar *in = src.constScanLine(row);
            // Black wins in either polarity: where it is 1 the bits are joined with OR, where it
            // is 0 with AND. Eight pixels are merged at a time.
            for (int i = 0; i < bytes; ++i)
                out[i] = blackIsOne ? uchar(out[i] | in[i]) : uchar(out[i] & in[i]);
        }
    }
    return dst;
}

// Whether an uncompressed BMP holds every row its header promises. Qt's reader stops at the
// end of the data and leaves the rows it did not reach as the memory held them.
bool bmpRowsPresent(const unsigned char *data, size_t size)
{
    // Returns true for whatever it cannot judge, leaving the decision to Qt's reader; false means
    // that rows are definitely missing.
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        return true;
    const auto le16 = [data](size_t at) { return uint32_t(data[at] | (data[at + 1] << 8)); };
    const auto le32 = [&](size_t at) { return le16(at) | (le16(at + 2) << 16); };
    const uint32_t offset = le32(10);
    const uint32_t header = le32(14);
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    // The 12-byte header has 16-bit sizes, the later ones 32-bit sizes with a compression field.
    if (header == 12) {
        width = int16_t(le16(18));
        height = int16_t(le16(20));
        bits = le16(24);
    } else if (header >= 40 && size >= 34) {
        width = int32_t(le32(18));
        // A negative height marks rows stored from the top down. It is widened to 64 bits, so that
        // changing its sign cannot overflow.
        height = int32_t(le32(22));
        bits = le16(28);
        compression = le32(30);
    } else {
        return true;
    }
    // Run-length and embedded JPEG or PNG data: not rows of a known length.
    if ((compression != 0 && compression != 3) || width <= 0 || height == 0 || bits == 0
        || bits > 32 || !ImageSizeAllowed(width, height < 0 ? -height : height))
        return true;
    const int64_t rows = height < 0 ? -height : height;
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, or 30 bytes, stored as 32.
    // Five such rows from offset 54 need 54 + 4 * 32 + 30 = 212 bytes.
    const int64_t rowBytes = (width * bits + 31) / 32 * 4;
    // The last row's padding may be left out.
    const int64_t needed = int64_t(offset) + rowBytes * (rows - 1) + (width * bits + 7) / 8;
    return int64_t(size) >= needed;
}

// Whether the canvas a GIF's reader makes stays within the picture limits. The reader makes it
// as large as the file's logical screen (or its first frame's extent) before it decodes a
// single pixel, so a few bytes can ask for gigabytes: every size the file states is checked
// first. A screen beyond the limits is refused even where its frames are small (the reader
// believes all but the wildest claims, and no real GIF makes one). Asked by name, the reader
// takes any six bytes for the signature: named is true where it will be.
bool gifCanvasAllowed(const unsigned char *data,
                      size_t size,
                      const std::function<bool(int64_t, int64_t)> &allowed,
                      bool named = false)
{
    // The signature and screen descriptor take 13 bytes. Shorter data, or data that is no GIF and
    // will not be treated as one, passes unjudged.
    if (size < 13
        || (!named && std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return true;
    const auto le16 = [data](size_t at) { return int64_t(data[at] | (data[at + 1] << 8)); };
    int64_t width = le16(6);
    int64_t height = le16(8);
    size_t at = 13;
    // A global colour table follows the descriptor: 3 bytes for each of 2^(n+1) colours, at most 3
    // << 8 = 768.
    if (data[10] & 0x80)
        at += size_t(3) << ((data[10] & 7) + 1);
    bool frame = false;
    // A sub-block is a length byte and that many bytes, and a zero length ends the chain. The
    // position may run past the end on cut data, so the loops compare it with size before each
    // access.
    const auto skipSubBlocks = [&] {
        while (at < size && data[at] != 0)
            at += size_t(data[at]) + 1;
        ++at;
    };
    while (at < size) {
        if (data[at] == 0x21) { // an extension: its label, then its sub-blocks
            at += 2;
            skipSubBlocks();
        } else if (data[at] == 0x2C && at + 10 <= size) { // an image descriptor
            // The area reaches to the frame's offset plus its size: a frame at 100 with width 600
            // needs 700 even if the screen says 640. The largest extent over all frames is kept.
            width = std::max(width, le16(at + 1) + le16(at + 5));
            height = std::max(height, le16(at + 3) + le16(at + 7));
            frame = true;
            const unsigned flags = data[at + 9];
            at += 10;
            // The frame's own colour table, sized like the global one, lies between the descriptor
            // and the pixel data.
            if (flags & 0x80)
                at += size_t(3) << ((flags & 7) + 1);
            ++at; // the code size
            skipSubBlocks();
        } else {
            // The trailer, an unknown byte or a descriptor cut short: nothing further can be
            // followed, and what was found so far is judged.
            break;
        }
    }
    return !frame || allowed(width, height);
}

} // namespace

// The type is what encodeBytes falls back to when no format is asked for; a successful load
// replaces it.
CxImage::CxImage(DWORD imagetype)
    : m_type(imagetype)
{}

// Returns false in every case, so that methods can record a reason and leave in one statement.
bool CxImage::fail(const QString &reason)
{
    m_lastError = reason;
    return false;
}

// Drops the picture and what refers to it. The type, resolution, wanted frame and codec options
// stay, so a frame chosen before Load still counts in it.
bool CxImage::Destroy()
{
    m_image = QImage();
    m_transIndex = -1;
    m_transColorOn = false;
    m_selection = QRect();
    return true;
}

// Takes over the whole state, options and last error included. QImage shares the pixels until one
// side changes them, so the copy is cheap.
bool CxImage::Copy(const CxImage &src)
{
    *this = src;
    return true;
}

// The decoders hand over their pictures here. Transparency and selection are reset because they
// referred to the old pixels, and a resolution of zero or less becomes the default.
void CxImage::adopt(const QImage &image, int xdpi, int ydpi)
{
    m_image = NormaliseFormat(image);
    m_xdpi = xdpi > 0 ? xdpi : kDefaultDpi;
    m_ydpi = ydpi > 0 ? ydpi : kDefaultDpi;
    m_transIndex = -1;
    m_transColorOn = false;
    m_selection = QRect();
    if (m_image.format() == QImage::Format_Indexed8 || isBilevel(m_image)) {
        for (int i = 0; i < m_image.colorCount(); ++i) {
            // The first fully transparent palette entry becomes the transparent index; partly
            // transparent ones do not count.
            if (qAlpha(m_image.color(i)) == 0) {
                m_transIndex = i;
                break;
            }
        }
    }
    // Also clears the reason left by a decoder that was tried first and failed, such as an unnamed
    // TGA that Qt then reads.
    m_lastError.clear();
}

// The old picture is dropped first, so after a failure the object is empty rather than holding the
// previous file's picture.
bool CxImage::Load(const QString &path, DWORD imagetype)
{
    Destroy();
    m_numFrames = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open file: ") + file.errorString());
    const qint64 size = file.size();
    if (size <= 0)
        return fail(QStringLiteral("Empty file"));
    // Tested before reading, so that an oversized file takes no memory.
    if (size > kMaxImageFileBytes)
        return fail(QStringLiteral("File too large"));
    // A printed page (Ghostscript's grey map) goes straight into its picture.
    QImage plain;
    if (m_frame == 0 && PgmReadFile(file, plain)) {
        m_numFrames = 1;
        m_type = CXIMAGE_FORMAT_PNM;
        adopt(plain, kDefaultDpi, kDefaultDpi);
        return keepIfAllowed();
    }
    // Read, not mapped: a mapped file that another program shortens meanwhile would fault.
    const QByteArray bytes = file.read(size);
    if (bytes.isEmpty())
        return fail(QStringLiteral("Cannot read file: ") + file.errorString());
    return decodeBytes(reinterpret_cast<const unsigned char *>(bytes.constData()),
                       static_cast<size_t>(bytes.size()),
                       imagetype)
           && keepIfAllowed();
}

bool CxImage::Decode(const BYTE *buffer, DWORD size, DWORD imagetype)
{
    Destroy();
    m_numFrames = 0;
    if (!buffer || size == 0)
        return fail(QStringLiteral("Empty buffer"));
    return decodeBytes(buffer, size, imagetype) && keepIfAllowed();
}

// The product is formed in 64 bits: 70000 by 70000 is 4,900,000,000, which 32 bits cannot hold.
// m_maxPixels is this object's own bound on top of the general one.
bool CxImage::sizeAllowed(int64_t width, int64_t height) const
{
    return ImageSizeAllowed(width, height) && width * height <= m_maxPixels;
}

bool CxImage::keepIfAllowed()
{
    // The readers that tell no size before decoding are held to the bound afterwards.
    if (sizeAllowed(m_image.width(), m_image.height()))
        return true;
    // The picture is already adopted at this point, so it has to be dropped again for the failure
    // to leave the object empty.
    Destroy();
    return fail(QStringLiteral("Picture size out of bounds"));
}

// Tries the decoders in a fixed order: TIFF, the signatures MagickCodec knows, metafiles, TGA, and
// Qt for the rest. Formats with a clear signature go first, so a wrong type from the caller does
// not send them to the wrong reader.
bool CxImage::decodeBytes(const unsigned char *data, size_t size, DWORD imagetype)
{
    if (imagetype != CXIMAGE_FORMAT_UNKNOWN)
        m_type = imagetype;
    // TIFF goes to libtiff whatever the caller named, and never to Qt's TIFF plugin.
    if (IsTiff(data, size)) {
        TiffPage page;
        QString error;
        int pages = 0;
        const bool ok = TiffDecode(data, size, m_frame, page, pages, error);
        // Stored before the result is tested: asking for a page beyond the end fails but still
        // tells how many there are.
        m_numFrames = pages;
        if (!ok)
            return fail(error);
        m_type = CXIMAGE_FORMAT_TIF;
        adopt(page.image, page.xdpi, page.ydpi);
        return true;
    }
    const QByteArray coder = MagickCoderOf(data, size);
    if (!coder.isEmpty())
        return decodeWithMagick(coder, data, size, imagetype);
    if (IsEnhancedMetafile(data, size))
        return decodeMetafile(data, size);
    // TGA has no signature, so its header is recognised only where the caller names TGA or
    // names nothing: a WBMP can start with the same few bytes. Qt's plugin is never asked.
    const bool targa = (imagetype == CXIMAGE_FORMAT_TGA || imagetype == CXIMAGE_FORMAT_UNKNOWN)
                       && IsTarga(data, size);
    // An unnamed picture that only looked like TGA goes on to Qt when this fails. One named TGA
    // ends below with the reason decodeWithMagick has recorded.
    if (targa && decodeWithMagick("TGA", data, size, imagetype))
        return true;
    if (targa && imagetype == CXIMAGE_FORMAT_TGA)
        return false;
    return decodeWithQt(data, size, imagetype);
}

bool CxImage::decodeWithMagick(const QByteArray &coder,
                               const unsigned char *data,
                               size_t size,
                               DWORD imagetype)
{
    MagickPicture picture;
    const bool ok = MagickDecode(coder, data, size, m_frame, picture);
    // The frame count is taken over even from a failed decode, as with TIFF.
    m_numFrames = picture.frameCount;
    if (!ok)
        return fail(picture.error);
    if (coder == "PCX")
        m_type = CXIMAGE_FORMAT_PCX;
    else if (coder == "WMF")
        m_type = CXIMAGE_FORMAT_WMF;
    else if (coder == "PGX")
        m_type = CXIMAGE_FORMAT_PGX;
    else if (coder == "SUN")
        m_type = CXIMAGE_FORMAT_RAS;
    else if (coder == "TGA")
        m_type = CXIMAGE_FORMAT_TGA;
    // "j2k" files are numbered with "jp2" ones: a code stream keeps the number it was named with.
    else if (imagetype == CXIMAGE_FORMAT_JP2 || imagetype == CXIMAGE_FORMAT_JPC)
        m_type = imagetype;
    else
        m_type = coder == "JP2" ? CXIMAGE_FORMAT_JP2 : CXIMAGE_FORMAT_JPC;
    adopt(picture.image,
          picture.xdpi > 0 ? picture.xdpi : kDefaultDpi,
          picture.ydpi > 0 ? picture.ydpi : kDefaultDpi);
    return true;
}

// The converter draws the metafile on a page and returns it as PNG; that page is decoded like any
// other picture and then cut down to the part the metafile covers.
bool CxImage::decodeMetafile(const unsigned char *data, size_t size)
{
    QByteArray png;
    QString error;
    if (!CMetafileConverter::ToPng(data, size, png, error))
        return fail(error);
    if (!decodeWithQt(reinterpret_cast<const unsigned char *>(png.constData()),
                      size_t(png.size()),
                      CXIMAGE_FORMAT_PNG))
        return false;
    // The rectangle is asked for in pixels of the decoded page, so this has to follow the
    // decoding.
    const QRect picture = CMetafileConverter::PictureOnPage(data, size, m_image.size());
    // When the picture fills the page the crop and its copy are skipped.
    if (picture != m_image.rect() && !Crop(picture))
        return false;
    // Set last, because decodeWithQt has marked the picture as PNG.
    m_type = CXIMAGE_FORMAT_WMF;
    return true;
}

// Tries the quick readers, then the checks that need only the headers, then Qt by name and by
// content. Each failed attempt leaves its reason, and the last one is reported.
bool CxImage::decodeWithQt(const unsigned char *data, size_t size, DWORD imagetype)
{
    setReaderLimit();
    if (size > static_cast<size_t>(INT32_MAX))
        return fail(QStringLiteral("File too large"));
    // Wraps the caller's bytes without copying them; they have to stay valid while the device and
    // the readers below use them.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                               static_cast<qsizetype>(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    // Ghostscript's grey pages and the common kinds of PNG by the quicker ways; every other
    // picture goes to Qt's reader below.
    QImage plain;
    // The quick readers give a single picture, so a later frame goes past them to Qt.
    if (m_frame == 0 && PgmReadPlain(data, size, plain)) {
        m_numFrames = 1;
        m_type = CXIMAGE_FORMAT_PNM;
        adopt(plain, kDefaultDpi, kDefaultDpi);
        return true;
    }
    QImage png;
    if (m_frame == 0 && PngReadCommon(data, size, png, m_loadGrey)) {
        m_numFrames = 1;
        m_type = CXIMAGE_FORMAT_PNG;
        if (statesResolution("png", data, size))
            adopt(png, dpiFromDpm(png.dotsPerMeterX()), dpiFromDpm(png.dotsPerMeterY()));
        else
            adopt(png, kDefaultDpi, kDefaultDpi);
        return true;
    }
    QString reason = QStringLiteral("Unknown or unsupported picture format");
    const auto allowed = [this](int64_t width, int64_t height) {
        return sizeAllowed(width, height);
    };
    // Done before any reader exists, because making the canvas would already take the memory.
    if (!gifCanvasAllowed(data, size, allowed))
        return fail(QStringLiteral("Picture size out of bounds"));
    if (!bmpRowsPresent(data, size))
        return fail(QStringLiteral("Picture data cut short"));

    // The named format first; then whatever the content is (a mislabelled file still opens).
    std::vector<QByteArray> attempts;
    const QByteArray named = qtReadFormat(imagetype);
    if (!named.isEmpty())
        attempts.push_back(named);
    // An empty name stands for detection by content. It comes last, so a correctly named file is
    // read on the first attempt.
    attempts.push_back(QByteArray());
    for (const QByteArray &format : attempts) {
        // The attempt before may have moved the device, so each one starts from the first byte.
        device.seek(0);
        // The reader named GIF decodes in its check of whether it can read.
        if (format == "gif" && !gifCanvasAllowed(data, size, allowed, true)) {
            reason = QStringLiteral("Picture size out of bounds");
            continue;
        }
        QImageReader reader(&device, format);
        // Left on for a named format, Qt could quietly choose another reader than the one asked
        // for.
        reader.setDecideFormatFromContent(format.isEmpty());
        // The pixels stay as stored; an orientation noted in the file is not applied.
        reader.setAutoTransform(false);
        if (!reader.canRead())
            continue;
        const QByteArray found = reader.format();
        // libtiff reads TIFF (above); Qt's plugin would bypass the checks made there. Qt's TGA
        // plugin reads a sliver of TGA and complains on the standard error about the rest.
        if (found == "tiff" || found == "tif" || found == "tga")
            continue;
        const QSize declared = reader.size();
        // Refused by the declared size where the reader knows it, before pixels are decoded.
        // Readers that give none are caught by the test after reading.
        if (declared.isValid() && !sizeAllowed(declared.width(), declared.height())) {
            reason = QStringLiteral("Picture size out of bounds");
            continue;
        }
        const int count = reader.imageCount();
        // A count of zero or less means the reader does not know it, so the frame is then judged
        // by trying to reach it.
        if (m_frame > 0 && count > 0 && m_frame >= count) {
            m_numFrames = count;
            reason = QStringLiteral("No frame %1 in the picture").arg(m_frame);
            continue;
        }
        QImage image;
        // Qt's GIF reader cannot jump to a frame: the frames before it are read in order
        // (which also draws each frame over the ones before, as the animation shows it).
        bool skipped = true;
        if (m_frame > 0 && !reader.jumpToImage(m_frame)) {
            // Reads the frames before the wanted one: for frame 2 it reads 0 and 1, and the read
            // after the loop gives 2. The loop stops at the first failure, which means the file
            // has fewer frames.
            for (int i = 0; i < m_frame && skipped; ++i)
                skipped = reader.read(&image) && !image.isNull();
        }
        if (!skipped) {
            reason = QStringLiteral("No frame %1 in the picture").arg(m_frame);
            continue;
        }
        if (!reader.read(&image) || image.isNull()) {
            reason = reader.errorString();
            continue;
        }
        if (!sizeAllowed(image.width(), image.height())) {
            reason = QStringLiteral("Picture size out of bounds");
            continue;
        }
        // A decoded picture counts as one frame at least, even when the reader gives no count.
        m_numFrames = count > 0 ? count : 1;
        // The type comes from the reader that succeeded, so a mislabelled file ends up with its
        // real type.
        m_type = typeFromQtFormat(found);
        // Qt gives a picture whose file states no resolution its own default (not ours).
        if (statesResolution(found, data, size))
            adopt(image, dpiFromDpm(image.dotsPerMeterX()), dpiFromDpm(image.dotsPerMeterY()));
        else
            adopt(image, kDefaultDpi, kDefaultDpi);
        return true;
    }
    return fail(reason);
}

// The buffer comes from malloc, so the receiver releases it with free. On failure it is null with
// size 0.
bool CxImage::toMalloc(const QByteArray &bytes, BYTE *&buffer, int32_t &size)
{
    buffer = nullptr;
    size = 0;
    if (bytes.isEmpty())
        return false;
    buffer = static_cast<BYTE *>(std::malloc(static_cast<size_t>(bytes.size())));
    if (!buffer)
        return false;
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    size = static_cast<int32_t>(bytes.size());
    return true;
}

// Produces the file in memory. TIFF goes through encodePages as a list of one and GIF through its
// own encoder; the others use Qt's writer.
bool CxImage::encodeBytes(QByteArray &out, DWORD imagetype)
{
    out.clear();
    if (!IsValid())
        return fail(QStringLiteral("No picture"));
    if (imagetype == CXIMAGE_FORMAT_UNKNOWN)
        imagetype = m_type;
    if (imagetype == CXIMAGE_FORMAT_TIF) {
        CxImage *self = this;
        return encodePages(out, &self, 1, imagetype);
    }
    if (imagetype == CXIMAGE_FORMAT_GIF) {
        if (!EncodeGif(m_image, m_transIndex, out))
            return fail(QStringLiteral("Cannot write GIF"));
        m_lastError.clear();
        return true;
    }
    QByteArray format;
    QImage image = m_image;
    switch (imagetype) {
    case CXIMAGE_FORMAT_BMP:
        format = "bmp";
        break;
    case CXIMAGE_FORMAT_JPG:
        format = "jpeg";
        image = FlattenOnWhite(image); // JPEG has no alpha: transparent parts on white
        break;
    case CXIMAGE_FORMAT_PNG:
        format = "png";
        break;
    case CXIMAGE_FORMAT_ICO:
        format = "ico";
        break;
    case CXIMAGE_FORMAT_WBMP:
        format = "wbmp";
        break;
    case CXIMAGE_FORMAT_PNM:
        // The variant follows the pixels, so that a bilevel or grey picture is not blown up to
        // colour.
        format = isBilevel(image)                              ? "pbm"
                 : image.format() == QImage::Format_Grayscale8 ? "pgm"
                                                               : "ppm";
        break;
    default:
        return fail(QStringLiteral("Writing format %1 is not supported").arg(imagetype));
    }
    // Set on the local copy; the held picture is unchanged, since QImage detaches on the first
    // write.
    image.setDotsPerMeterX(dpmFromDpi(m_xdpi));
    image.setDotsPerMeterY(dpmFromDpi(m_ydpi));
    QBuffer device(&out);
    device.open(QIODevice::WriteOnly);
    QImageWriter writer(&device, format);
    if (imagetype == CXIMAGE_FORMAT_JPG)
        writer.setQuality(m_jpegQuality);
    if (!writer.write(image)) {
        // The writer may have produced part of the file before failing.
        out.clear();
        return fail(writer.errorString());
    }
    m_lastError.clear();
    return true;
}

// Several pages are possible in TIFF only. A single page of another type is handed to that page's
// encodeBytes, which comes back here with the TIFF type when the page itself is a TIFF and no
// format was named.
bool CxImage::encodePages(QByteArray &out, CxImage *const *pages, int pagecount, DWORD imagetype)
{
    out.clear();
    if (!pages || pagecount <= 0)
        return fail(QStringLiteral("No pages"));
    for (int i = 0; i < pagecount; ++i)
        if (!pages[i] || !pages[i]->IsValid())
            return fail(QStringLiteral("Page %1 has no picture").arg(i));
    if (imagetype != CXIMAGE_FORMAT_TIF) {
        if (pagecount != 1)
            return fail(QStringLiteral("Only TIFF holds several pages"));
        // The page records the reason in itself, so it is copied to the object the caller is
        // asking.
        if (!pages[0]->encodeBytes(out, imagetype))
            return fail(pages[0]->GetLastError());
        m_lastError.clear();
        return true;
    }
    std::vector<TiffPage> tiffPages;
    tiffPages.reserve(static_cast<size_t>(pagecount));
    for (int i = 0; i < pagecount; ++i) {
        // Each page brings its own resolution and compression, so one file can mix fax and colour
        // pages.
        const CxImage &page = *pages[i];
        tiffPages.push_back({page.m_image, page.m_xdpi, page.m_ydpi, page.m_tiffCompression});
    }
    QString error;
    if (!TiffEncode(tiffPages, out, error))
        return fail(error);
    m_lastError.clear();
    return true;
}

bool CxImage::Encode(BYTE *&buffer, int32_t &size, DWORD imagetype)
{
    buffer = nullptr;
    size = 0;
    QByteArray bytes;
    // The outputs were cleared first, so a failure in either step leaves a null buffer and size 0.
    return encodeBytes(bytes, imagetype) && toMalloc(bytes, buffer, size);
}

bool CxImage::Encode(QIODevice &out, DWORD imagetype)
{
    QByteArray bytes;
    if (!encodeBytes(bytes, imagetype))
        return false;
    // The picture is encoded completely before this, so a failed encoding writes nothing to the
    // device. A short write counts as a failure.
    if (out.write(bytes) != bytes.size())
        return fail(QStringLiteral("Write failed: ") + out.errorString());
    return true;
}

bool CxImage::Encode(
    BYTE *&buffer, int32_t &size, CxImage *const *pages, int pagecount, DWORD imagetype)
{
    buffer = nullptr;
    size = 0;
    QByteArray bytes;
    return encodePages(bytes, pages, pagecount, imagetype) && toMalloc(bytes, buffer, size);
}

bool CxImage::Encode(QIODevice &out, CxImage *const *pages, int pagecount, DWORD imagetype)
{
    QByteArray bytes;
    if (!encodePages(bytes, pages, pagecount, imagetype))
        return false;
    if (out.write(bytes) != bytes.size())
        return fail(QStringLiteral("Write failed: ") + out.errorString());
    return true;
}

bool CxImage::Save(const QString &path, DWORD imagetype)
{
    QByteArray bytes;
    if (!encodeBytes(bytes, imagetype))
        return false;
    // Written aside and renamed: an interrupted save never leaves half a picture.
    QSaveFile file(path);
    // The steps run in order and stop at the first failure. Without commit, QSaveFile discards
    // what it wrote and the old file stays in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")
                    + file.errorString());
    return true;
}

bool CxImage::CreateFromHANDLE(const QImage &frame)
{
    Destroy();
    if (frame.isNull())
        return fail(QStringLiteral("Empty frame"));
    // Held to the general limits only; this object's m_maxPixels is applied in Load and Decode.
    if (!ImageSizeAllowed(frame.width(), frame.height()))
        return fail(QStringLiteral("Picture size out of bounds"));
    m_type = CXIMAGE_FORMAT_BMP;
    m_numFrames = 1;
    adopt(frame, dpiFromDpm(frame.dotsPerMeterX()), dpiFromDpm(frame.dotsPerMeterY()));
    return true;
}

int CxImage::GetBpp() const
{
    switch (m_image.format()) {
    case QImage::Format_Invalid:
        return 0;
    case QImage::Format_Mono:
        return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
        return 8;
    // RGB32 and ARGB32 both report 24, although each pixel takes 32 bits in memory.
    default:
        return 24;
    }
}

void CxImage::SetCodecOption(DWORD option, DWORD imagetype)
{
    // Only TIFF has an option here; for other types the call does nothing. The value is not tested
    // until TiffEncode refuses a code it does not know.
    if (imagetype == CXIMAGE_FORMAT_TIF)
        m_tiffCompression = option;
}

DWORD CxImage::GetCodecOption(DWORD imagetype) const
{
    return imagetype == CXIMAGE_FORMAT_TIF ? m_tiffCompression : 0;
}

bool CxImage::Draw(QPainter *painter, const QRect &dest, const QRect *clip, bool smooth) const
{
    if (!painter || !IsValid() || dest.isEmpty())
        return false;
    QImage image = m_image;
    // The transparent colour is applied to a local copy, so the held pixels stay as they were.
    if (m_transColorOn) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        // The alpha bits are masked off on both sides, so only red, green and blue have to match.
        const QRgb key = m_transColor & RGB_MASK;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & RGB_MASK) == key)
                    line[x] = 0;
        }
    }
    // Saved and restored so that the clip and render hint set below do not stay with the caller's
    // painter.
    painter->save();
    // Intersected with the clip already set, so the drawing cannot spread beyond what the caller
    // allowed.
    if (clip)
        painter->setClipRect(*clip, Qt::IntersectClip);
    // Taken when either side shrinks. Enlarging, drawing at full size or drawing without smoothing
    // goes to the painter's own scaling.
    if (smooth && (dest.width() < image.width() || dest.height() < image.height())) {
        // Reduction by area averaging: a fax page shrunk to a thumbnail keeps its thin lines.
        // Qt reduces 1- and 8-bit pictures by picking pixels: average in 32 bits.
        const QImage wide = image.convertToFormat(
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        painter->drawImage(dest.topLeft(),
                           wide.scaled(dest.size(),
                                       Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation));
    } else {
        painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter->drawImage(dest, image);
    }
    painter->restore();
    return true;
}

bool CxImage::Draw2(QPainter *painter, const QRect &dest) const
{
    return Draw(painter, dest, nullptr, false);
}

QPixmap CxImage::MakeBitmap() const
{
    if (!IsValid())
        return {};
    return QPixmap::fromImage(m_image);
}

// Works only for pictures with a palette and for an entry that exists; pixels using the index
// change colour without being touched.
bool CxImage::SetPaletteColor(BYTE index, QRgb color)
{
    if ((m_image.format() != QImage::Format_Indexed8 && !isBilevel(m_image))
        || index >= m_image.colorCount())
        return false;
    m_image.setColor(index, color);
    // An entry that is no longer fully transparent cannot stay the transparent index.
    if (m_transIndex == index && qAlpha(color) != 0)
        m_transIndex = -1;
    return true;
}

// Only noted here and applied by Draw; the pixels, and what the encoders write, are unaffected.
// Destroy and adopt switch it off again.
void CxImage::SetTransColor(QRgb color)
{
    m_transColor = color;
    m_transColorOn = true;
}

bool CxImage::AlphaStrip()
{
    if (!IsValid())
        return false;
    if (m_image.format() == QImage::Format_Indexed8 || isBilevel(m_image)) {
        // Palette entries blended onto white; the pixels keep their indexes.
        for (int i = 0; i < m_image.colorCount(); ++i) {
            const QRgb c = m_image.color(i);
            const int a = qAlpha(c);
            // The 127 rounds to the nearest. Black with alpha 128 gives (255 * 127 + 127) / 255 =
            // 127; alpha 255 leaves the value and alpha 0 gives white.
            auto blend = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
            m_image.setColor(i, qRgb(blend(qRed(c)), blend(qGreen(c)), blend(qBlue(c))));
        }
        m_transIndex = -1;
    } else {
        m_image = FlattenOnWhite(m_image);
    }
    return true;
}

bool CxImage::Crop(const QRect &rect)
{
    if (!IsValid())
        return fail(QStringLiteral("No picture"));
    // A rectangle given from any corner to its opposite is put in order first, then cut to the
    // picture, so one that sticks out gives the part inside.
    const QRect area = rect.normalized().intersected(m_image.rect());
    if (area.isEmpty())
        return fail(QStringLiteral("Crop rectangle outside the picture"));
    m_image = m_image.copy(area);
    m_selection = QRect();
    return true;
}

bool CxImage::RotateLeft()
{
    if (!IsValid())
        return fail(QStringLiteral("No picture"));
    // Qt's y axis points down, so a positive angle turns clockwise and a left turn is -90. The
    // result is brought back to a layer format, because Qt may return another one.
    m_image = isBilevel(m_image) ? rotateMono(m_image, false)
                                 : NormaliseFormat(m_image.transformed(QTransform().rotate(-90)));
    m_selection = QRect();
    return true;
}

bool CxImage::RotateRight()
{
    if (!IsValid())
        return fail(QStringLiteral("No picture"));
    m_image = isBilevel(m_image) ? rotateMono(m_image, true)
                                 : NormaliseFormat(m_image.transformed(QTransform().rotate(90)));
    m_selection = QRect();
    return true;
}

// Picks the method by picture kind: row merging for bilevel pages losing height only, grey
// averaging for reductions of grey, and Qt's scaling for the rest.
bool CxImage::Resample(int newx, int newy, int mode)
{
    if (!IsValid())
        return fail(QStringLiteral("No picture"));
    if (!ImageSizeAllowed(newx, newy))
        return fail(QStringLiteral("Picture size out of bounds"));
    if (newx == m_image.width() && newy == m_image.height())
        return true;
    if (isBilevel(m_image) && newx == m_image.width() && newy < m_image.height()) {
        // A fine fax page made standard: each row takes every source row it covers, black
        // winning, so that a line one pixel high is not dropped with the rows in between.
        m_image = reduceMonoRows(m_image, newy);
        m_selection = QRect();
        return true;
    }
    // Bilevel pictures are scaled by picking pixels, since averaging would produce greys they
    // cannot hold.
    const bool nearest = mode == 1 || isBilevel(m_image);
    if (!nearest && m_image.format() == QImage::Format_Grayscale8 && newx <= m_image.width()
        && newy <= m_image.height())
        return ShrinkGrey(newx, newy);
    QImage scaled = m_image.scaled(newx,
                                   newy,
                                   Qt::IgnoreAspectRatio,
                                   nearest ? Qt::FastTransformation : Qt::SmoothTransformation);
    // Should Qt hand back another format for a bilevel picture, it is brought back to one bit at
    // the middle level.
    if (isBilevel(m_image) && !isBilevel(scaled))
        scaled = BilevelFromGrey(GreyLevels(scaled), 128);
    if (scaled.isNull())
        return fail(QStringLiteral("Out of memory"));
    m_image = NormaliseFormat(scaled);
    m_selection = QRect();
    return true;
}

bool CxImage::ShrinkGrey(int newx, int newy)
{
    if (!IsValid())
        return fail(QStringLiteral("No picture"));
    // Only reductions: each new pixel needs at least one old pixel in both directions.
    if (newx < 1 || newy < 1 || newx > m_image.width() || newy > m_image.height())
        return fail(QStringLiteral("Picture size out of bounds"));
    // The leading :: calls the free function from PixelOps; without it the method would find its
    // own name.
    QImage grey = ::ShrinkGrey(m_image, newx, newy);
    if (grey.isNull())
        return fail(QStringLiteral("Out of memory"));
    m_image = grey;
    m_transIndex = -1;
    m_selection = QRect();
    return true;
}

bool CxImage::GrayScale()
{
    if (!IsValid())
        return fail(QStringLiteral("No picture"));
    // For a bilevel picture only the two palette entries turn grey and the format stays at one
    // bit. Others become 8-bit grey without a palette, so the transparent index no longer applies.
    if (isBilevel(m_image)) {
        for (int i = 0; i < m_image.colorCount(); ++i) {
            const int g = qGray(m_image.color(i));
            m_image.setColor(i, qRgb(g, g, g));
        }
        return true;
    }
    m_image = GreyLevels(m_image);
    m_transIndex = -1;
    return true;
}

bool CxImage::Light(long brightness, long contrast)
{
    if (!IsValid())
        return fail(QStringLiteral("No picture"));
    if (brightness == 0 && contrast == 0)
        return true;
    uchar table[256];
    // Contrast is a percentage around the middle level 128, and brightness is added after it. With
    // contrast 50 and brightness 10, level 200 gives 72 * 1.5 + 138 = 246, while 20 gives -24 and
    // is clamped to 0.
    const double factor = (100.0 + static_cast<double>(contrast)) / 100.0;
    for (int v = 0; v < 256; ++v) {
        const double out = (v - 128) * factor + 128.0 + static_cast<double>(brightness);
        table[v] = static_cast<uchar>(std::clamp(std::lround(out), 0L, 255L));
    }
    const int width = m_image.width();
    const int height = m_image.height();
    switch (m_image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
        // Pictures with a palette change in their table alone, whatever their size.
        for (int i = 0; i < m_image.colorCount(); ++i) {
            const QRgb c = m_image.color(i);
            m_image.setColor(i, qRgba(table[qRed(c)], table[qGreen(c)], table[qBlue(c)], qAlpha(c)));
        }
        break;
    case QImage::Format_Grayscale8:
        for (int y = 0; y < height; ++y) {
            uchar *line = m_image.scanLine(y);
            for (int x = 0; x < width; ++x)
                line[x] = table[line[x]];
        }
        break;
    default:
        // The remaining formats are handled as 32-bit pixels, which holds because pictures are
        // brought into a layer format when they come in. Alpha is kept.
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb c = line[x];
                line[x] = qRgba(table[qRed(c)], table[qGreen(c)], table[qBlue(c)], qAlpha(c));
            }
        }
        break;
    }
    return true;
}

float CxImage::Mean() const
{
    if (!IsValid())
        return 0.0f;
    const QImage grey = GreyLevels(m_image);
    double sum = 0.0;
    const int width = grey.width();
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        // Each row is summed in integers and only then added to the double, which is exact and
        // faster than adding every pixel in floating point.
        uint64_t row = 0;
        for (int x = 0; x < width; ++x)
            row += line[x];
        sum += static_cast<double>(row);
    }
    return static_cast<float>(sum / (static_cast<double>(grey.width()) * grey.height()));
}

bool CxImage::Threshold(BYTE level)
{
    if (!IsValid())
        return fail(QStringLiteral("No picture"));
    m_image = BilevelFromGrey(GreyLevels(m_image), level);
    m_transIndex = -1;
    return true;
}

bool CxImage::Dither(long method)
{
    (void) method; // every method is Floyd-Steinberg
    if (!IsValid())
        return fail(QStringLiteral("No picture"));
    const QImage grey = GreyLevels(m_image);
    const int w = grey.width();
    QImage mono(grey.size(), QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    // Errors in sixteenths, one row ahead; two spare cells on each side spare the edge tests.
    std::vector<int> current(static_cast<size_t>(w) + 2, 0);
    // Pixel x uses cell x + 1. Cell 0 takes what the first pixel passes to the left and cell w + 1
    // what the last one passes to the right; neither is read back as a pixel.
    std::vector<int> next(static_cast<size_t>(w) + 2, 0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *in = grey.constScanLine(y);
        uchar *out = mono.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The shares are kept multiplied by 16 and divided only here, so that small errors add
            // up instead of being lost one by one.
            const int value = in[x] + current[static_cast<size_t>(x) + 1] / 16;
            const int target = value >= 128 ? 255 : 0;
            if (target)
                setMonoBit(out, x, true);
            const int error = value - target;
            // The weights 7, 3, 5 and 1 add up to 16, so the whole error is passed on. Two greys
            // of 100: the first turns black with error 100, the second gets 700 / 16 = 43, reaches
            // 143 and turns white with error -112.
            current[static_cast<size_t>(x) + 2] += error * 7;
            next[static_cast<size_t>(x)] += error * 3;
            next[static_cast<size_t>(x) + 1] += error * 5;
            next[static_cast<size_t>(x) + 2] += error;
        }
        // The row below becomes the current one, and the reused buffer has to be cleared because
        // errors are added to it.
        current.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
    m_image = mono;
    m_transIndex = -1;
    return true;
}

// Finds the smallest rectangle holding every pixel darker than kTrimLevel. The picture is not
// changed; Crop can be given the result.
bool CxImage::GetTrimRect(QRect &rect) const
{
    rect = QRect();
    if (!IsValid())
        return false;
    const QImage grey = GreyLevels(m_image);
    const int w = grey.width();
    int left = w;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        int first = 0;
        while (first < w && line[first] >= kTrimLevel)
            ++first;
        if (first == w)
            continue;
        int last = w - 1;
        // Needs no test against the left edge: the pixel at first is dark, so the search ends
        // there at the latest.
        while (line[last] >= kTrimLevel)
            --last;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    // No dark pixel at all: the result is false with an empty rectangle.
    if (top < 0)
        return false;
    rect = QRect(QPoint(left, top), QPoint(right, bottom));
    return true;
}

bool CxImage::Mix(const CxImage &src, int x, int y)
{
    if (!IsValid() || !src.IsValid())
        return fail(QStringLiteral("No picture"));
    // The part of the source that falls inside this picture. With y = -5 it starts at row 0 here,
    // which is row 5 of the source. No overlap is no error: there is nothing to draw.
    const QRect area = QRect(x, y, src.GetWidth(), src.GetHeight()).intersected(m_image.rect());
    if (area.isEmpty())
        return true;
    const QImage srcGrey = GreyLevels(src.m_image);
    if (isBilevel(m_image)) {
        // Dark pixels get the index of the darker palette entry. Light ones are skipped, so what
        // was black before stays black.
        const bool dark = darkIndex(m_image) == 1;
        for (int py = area.top(); py <= area.bottom(); ++py) {
            const uchar *in = srcGrey.constScanLine(py - y);
            uchar *out = m_image.scanLine(py);
            for (int px = area.left(); px <= area.right(); ++px)
                if (in[px - x] < 128)
                    setMonoBit(out, px, dark);
        }
        return true;
    }
    if (m_image.format() == QImage::Format_Grayscale8) {
        for (int py = area.top(); py <= area.bottom(); ++py) {
            const uchar *in = srcGrey.constScanLine(py - y);
            uchar *out = m_image.scanLine(py);
            // The darker of the two levels is kept, so white parts of the source leave the picture
            // as it was.
            for (int px = area.left(); px <= area.right(); ++px)
                out[px] = std::min(out[px], in[px - x]);
        }
        return true;
    }
    // QPainter cannot paint on a picture with an 8-bit palette, so it is widened first; the
    // transparent index goes with the palette.
    if (m_image.format() == QImage::Format_Indexed8) {
        m_image = m_image.convertToFormat(m_image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                    : QImage::Format_RGB32);
        m_transIndex = -1;
    }
    QPainter painter(&m_image);
    // Keeps the darker value channel by channel. Transparent parts of the source are laid on white
    // first and so change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Darken);
    painter.drawImage(x, y, FlattenOnWhite(src.m_image));
    return true;
}
