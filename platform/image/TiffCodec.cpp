/*
 * Reads and writes TIFF files held in memory by giving libtiff callbacks over a byte buffer
 * instead of a file. Decoding checks the signature, opens a handle, selects the page and tests its
 * size before any pixel memory is taken; one-bit pages are then copied bit for bit, other kinds go
 * through libtiff's RGBA reader. Encoding checks the pages first, writes them one after another
 * into a growing buffer and hands it over after the handle has closed. Each call has its own
 * context, where the error callback leaves the text that ends up in the returned reason.
 */
#include "TiffCodec.h"

#include "ImageLimits.h"
#include "ImageLog.h"
#include "PixelOps.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// libtiff may allocate this much in one block for one file (strips, tables).
constexpr tmsize_t kMaxTiffAlloc = 256 * 1024 * 1024;
// More pages than this is no fax; libtiff itself stops near here as well.
constexpr int kMaxTiffPages = 65535;

// What the handlers of one open file collect: the last error, reported by GetLastError.
struct TiffContext
{
    // Each new error overwrites the one before, so a reason quotes the latest message only; the
    // earlier ones are in the log.
    QString lastError;
};

QString formatMessage(const char *module, const char *fmt, va_list ap)
{
    // A longer message is cut at 511 characters; vsnprintf still ends it with a zero.
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    const QString message = QString::fromLocal8Bit(text);
    if (module && *module)
        return QString::fromLocal8Bit(module) + QStringLiteral(": ") + message;
    return message;
}

int errorHandler(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    const QString message = formatMessage(module, fmt, ap);
    // The user pointer is the TiffContext given to TiffHandle. Warnings are logged but not stored,
    // so that a picture which merely drew a warning does not colour a later reason.
    if (user)
        static_cast<TiffContext *>(user)->lastError = message;
    ImageLog(QStringLiteral("libtiff error: ") + message);
    return 1; // handled: nothing reaches stderr
}

int warningHandler(TIFF *, void *, const char *module, const char *fmt, va_list ap)
{
    ImageLog(QStringLiteral("libtiff warning: ") + formatMessage(module, fmt, ap));
    return 1;
}

// Messages libtiff emits without a file handle (and any other user of libtiff in the process)
// go to the same hook instead of stderr.
void globalError(const char *module, const char *fmt, va_list ap)
{
    // There is no context to store into here, so such a message shows up in the log but not in the
    // reason a caller gets.
    ImageLog(QStringLiteral("libtiff error: ") + formatMessage(module, fmt, ap));
}

void globalWarning(const char *module, const char *fmt, va_list ap)
{
    ImageLog(QStringLiteral("libtiff warning: ") + formatMessage(module, fmt, ap));
}

// The two handlers are process-wide settings of libtiff, so they are set once however many handles
// are opened and from whichever thread comes first.
void installGlobalHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(globalError);
        TIFFSetWarningHandler(globalWarning);
    });
}

// A TIFF in memory, for reading (fixed bytes) or writing (growing bytes).
struct MemoryFile
{
    // Exactly one of data and out is in use: the callbacks take a non-null out as the sign of a
    // file being written. Neither buffer is owned, so both must outlive the TIFF handle.
    const unsigned char *data = nullptr; // reading
    QByteArray *out = nullptr;           // writing
    toff_t size = 0;
    toff_t pos = 0;
};

// Copies at most what is left before the end and moves the position by that much. With 10 bytes
// left a request for 16 returns 10, and at or past the end it returns 0, which libtiff sees as a
// short read.
tmsize_t memRead(thandle_t h, void *buf, tmsize_t n)
{
    auto *f = static_cast<MemoryFile *>(h);
    // The growing buffer can move when it is resized, so its address is fetched anew for each call
    // rather than kept.
    const unsigned char *bytes
        = f->out ? reinterpret_cast<const unsigned char *>(f->out->constData()) : f->data;
    if (n <= 0 || f->pos >= f->size)
        return 0;
    const toff_t count = std::min<toff_t>(static_cast<toff_t>(n), f->size - f->pos);
    std::memcpy(buf, bytes + f->pos, count);
    f->pos += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t memWrite(thandle_t h, void *buf, tmsize_t n)
{
    auto *f = static_cast<MemoryFile *>(h);
    if (!f->out || n < 0)
        return 0;
    // The file is held below 2 GiB: a write that would end beyond INT32_MAX stores nothing and
    // returns 0, which libtiff treats as a failed write.
    const toff_t end = f->pos + static_cast<toff_t>(n);
    if (end > static_cast<toff_t>(INT32_MAX))
        return 0;
    // Libtiff may seek past the end and write there; the gap is filled with zeros. A write inside
    // the file, such as patching an offset in an earlier directory, leaves the length alone.
    if (end > static_cast<toff_t>(f->out->size()))
        f->out->resize(static_cast<qsizetype>(end), '\0');
    std::memcpy(f->out->data() + f->pos, buf, static_cast<size_t>(n));
    f->pos = end;
    // The size follows the buffer, because memSeek from the end and memSize answer from this
    // field.
    f->size = static_cast<toff_t>(f->out->size());
    return n;
}

toff_t memSeek(thandle_t h, toff_t offset, int whence)
{
    auto *f = static_cast<MemoryFile *>(h);
    // offset is unsigned; libtiff passes negative relative moves as their two's complement.
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = f->pos;
    else if (whence == SEEK_END)
        base = f->size;
    // The unsigned sum wraps as intended: at position 100 a move of -20 arrives as 2^64 - 20 and
    // gives 80. A move to before the start wraps to a huge number and is refused by the bound
    // below.
    const toff_t target = base + offset;
    if (target > (static_cast<toff_t>(1) << 40))
        return static_cast<toff_t>(-1);
    // A target past the end is accepted; memRead then returns 0 and memWrite fills the gap.
    f->pos = target;
    return target;
}

int memClose(thandle_t)
{
    // Nothing to release: the bytes belong to whoever made the MemoryFile.
    return 0;
}

toff_t memSize(thandle_t h)
{
    return static_cast<MemoryFile *>(h)->size;
}

int memMap(thandle_t h, void **base, toff_t *size)
{
    auto *f = static_cast<MemoryFile *>(h);
    // A buffer being written may move as it grows, so no fixed address can be lent to libtiff. For
    // reading, the caller's bytes themselves are the mapping, which is why memUnmap has nothing to
    // do.
    if (f->out)
        return 0;
    *base = const_cast<unsigned char *>(f->data);
    *size = f->size;
    return 1;
}

void memUnmap(thandle_t, void *, toff_t) {}

// An open TIFF with its options and handlers, closed on scope exit.
class TiffHandle
{
public:
    // Libtiff keeps the addresses of file and context until TIFFClose, so both must be declared
    // before the handle and live longer. A failed open leaves a null pointer, which callers test
    // through get().
    TiffHandle(MemoryFile &file, const char *mode, TiffContext &context)
    {
        installGlobalHandlers();
        TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
        // Bounds a single block, so that sizes claimed by a damaged file cannot make libtiff ask
        // for arbitrary amounts of memory.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAlloc);
        TIFFOpenOptionsSetErrorHandlerExtR(options, errorHandler, &context);
        TIFFOpenOptionsSetWarningHandlerExtR(options, warningHandler, &context);
        m_tif = TIFFClientOpenExt("memory",
                                  mode,
                                  &file,
                                  memRead,
                                  memWrite,
                                  memSeek,
                                  memClose,
                                  memSize,
                                  memMap,
                                  memUnmap,
                                  options);
        // The options are needed only during the open call; libtiff has taken its own copy of them
        // by then.
        TIFFOpenOptionsFree(options);
    }
    ~TiffHandle()
    {
        // For a file being written, closing can still write to the buffer through memWrite, so the
        // bytes are complete only after this.
        if (m_tif)
            TIFFClose(m_tif);
    }
    TiffHandle(const TiffHandle &) = delete;
    TiffHandle &operator=(const TiffHandle &) = delete;
    TIFF *get() const { return m_tif; }

private:
    TIFF *m_tif = nullptr;
};

// Turns a stored resolution into whole dots per inch, with 0 for unknown. A value of 77 per
// centimetre gives 77 * 2.54 = 195.58, so 196.
int toDpi(float value, uint16_t unit)
{
    // Written as a negated comparison so that NaN fails it too; infinity is caught by the second
    // test. Rounding either of them to an integer would give no usable number.
    if (!(value > 0.0f) || !std::isfinite(value))
        return 0;
    double dpi = unit == RESUNIT_CENTIMETER ? value * 2.54 : value;
    if (dpi > 100000.0)
        return 0;
    return static_cast<int>(std::lround(dpi));
}

// Returns false on every path, so a caller can leave with one statement. The libtiff message, when
// there is one, follows in brackets after the reason.
bool fail(QString &error, const TiffContext &context, const QString &reason)
{
    error = context.lastError.isEmpty()
                ? reason
                : reason + QStringLiteral(" (") + context.lastError + QLatin1Char(')');
    return false;
}

// Whole bytes of each row turned over (padding bytes left), as QImage::invertPixels does,
// eight bytes at a time where the rows have no padding (a fax page's 1728 pixels).
void invertMono(QImage &image)
{
    // Only the bytes that carry pixels are counted: a width of 1700 needs 213 bytes, while QImage
    // pads its rows to 216.
    const size_t used = (size_t(image.width()) + 7) / 8;
    const size_t line = size_t(image.bytesPerLine());
    uchar *bits = image.bits();
    if (used != line) {
        for (int y = 0; y < image.height(); ++y) {
            uchar *row = bits + size_t(y) * line;
            for (size_t i = 0; i < used; ++i)
                row[i] = uchar(~row[i]);
        }
        return;
    }
    // Without padding the rows lie end to end and can be treated as one run of bytes. A 1728 pixel
    // row is 216 bytes both in use and in memory, so a fax page takes this way.
    const size_t total = line * size_t(image.height());
    size_t i = 0;
    for (; i + 8 <= total; i += 8) {
        uint64_t word;
        // Copying through a word variable keeps the access legal for any alignment; compilers turn
        // it into a plain load and store.
        std::memcpy(&word, bits + i, 8);
        word = ~word;
        std::memcpy(bits + i, &word, 8);
    }
    // The last total % 8 bytes, left over when the length is no multiple of eight.
    for (; i < total; ++i)
        bits[i] = uchar(~bits[i]);
}

// Bilevel strips straight into a Mono image: no 32-bit detour for fax pages, and no copy where
// the picture's rows are laid out as the file's.
bool readBilevel(TIFF *tif, uint32_t width, uint32_t height, uint16_t photometric, QImage &image)
{
    image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_Mono);
    if (image.isNull())
        return false;
    const tmsize_t stripSize = TIFFStripSize(tif);
    const tmsize_t rowBytes = TIFFScanlineSize(tif);
    const tmsize_t neededRow = (static_cast<tmsize_t>(width) + 7) / 8;
    uint32_t rowsPerStrip = 0;
    // Without the tag libtiff's default is the largest 32-bit number, meaning one strip for the
    // page; the clamp to the height below turns that into a usable row count.
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (stripSize <= 0 || rowBytes < neededRow || rowsPerStrip == 0)
        return false;
    rowsPerStrip = std::min(rowsPerStrip, height);
    // Both ways below take rowBytes for each row of a strip, so a strip size smaller than that
    // would lead to reads past the scratch buffer.
    if (stripSize < rowBytes * static_cast<tmsize_t>(rowsPerStrip))
        return false;
    // The picture starts white, in the file's sense of the bits: a damaged strip can come back
    // from libtiff at full length with rows it never wrote ("Premature EOL"), and those rows,
    // like those of a short strip, are blank then, never what the memory held.
    const uint whiteBit = photometric == PHOTOMETRIC_MINISWHITE ? 0 : 1;
    image.fill(whiteBit);
    // Direct decoding needs equal row lengths. Width 1728 has 216 bytes in file and picture; width
    // 1700 has 213 against 216, so each of its rows is copied on its own from the scratch strip.
    const bool direct = rowBytes == static_cast<tmsize_t>(image.bytesPerLine());
    std::vector<unsigned char> strip(direct ? 0 : static_cast<size_t>(stripSize));
    const uint32_t strips = TIFFNumberOfStrips(tif);
    uint32_t row = 0;
    for (uint32_t s = 0; s < strips && row < height; ++s) {
        // The last strip may be shorter: 2200 rows in strips of 1000 come as 1000, 1000 and 200.
        const uint32_t rows = std::min(rowsPerStrip, height - row);
        if (direct) {
            uchar *into = image.scanLine(static_cast<int>(row));
            // Limits what libtiff may write to the rows still inside the picture, which matters
            // for the last strip.
            const tmsize_t wanted = rowBytes * static_cast<tmsize_t>(rows);
            const tmsize_t got = TIFFReadEncodedStrip(tif, s, into, wanted);
            // Only a negative count is a failure. A short strip is accepted, and the rows it does
            // not reach stay white from the fill above.
            if (got < 0)
                return false;
        } else {
            // Refilled for each strip; otherwise a short strip would show rows of the one before
            // it.
            std::fill(strip.begin(), strip.end(), whiteBit ? 0xFF : 0x00);
            if (TIFFReadEncodedStrip(tif, s, strip.data(), stripSize) < 0)
                return false;
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(image.scanLine(static_cast<int>(row + r)),
                            strip.data() + static_cast<size_t>(r) * static_cast<size_t>(rowBytes),
                            static_cast<size_t>(neededRow));
        }
        row += rows;
    }
    // The file has fewer strips than its height calls for, so part of the page would be missing.
    if (row < height)
        return false;
    // Min-is-white stores black as 1; the layer keeps bilevel pictures as {black, white}.
    if (photometric == PHOTOMETRIC_MINISWHITE)
        invertMono(image);
    // Set after the inversion, when bit 0 is black and bit 1 is white whichever sense the file
    // used.
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return true;
}

// Bilevel tiles (scanners write them) into a Mono image, tile by tile.
bool readBilevelTiled(TIFF *tif, uint32_t width, uint32_t height, uint16_t photometric, QImage &image)
{
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    // The tile tags are read without defaults: a tiled page lacking either size, or giving zero,
    // cannot be laid out and would stall the loops below.
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth)
        || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength) || tileWidth == 0 || tileLength == 0)
        return false;
    const tmsize_t tileSize = TIFFTileSize(tif);
    const tmsize_t rowBytes = TIFFTileRowSize(tif);
    const tmsize_t neededRow = (static_cast<tmsize_t>(tileWidth) + 7) / 8;
    // The tile must hold tileLength rows of rowBytes each. Dividing instead of multiplying keeps a
    // huge tileLength from overflowing, and rowBytes is at least 1 here because neededRow is.
    if (tileSize <= 0 || tileSize > kMaxTiffAlloc || rowBytes < neededRow
        || tileSize / rowBytes < static_cast<tmsize_t>(tileLength))
        return false;
    image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_Mono);
    if (image.isNull())
        return false;
    // The bit-by-bit path below only sets ones, so the picture has to start as zeros.
    image.fill(0);
    std::vector<unsigned char> tile(static_cast<size_t>(tileSize));
    // The step is clipped to what remains, so the counter lands exactly on the height and cannot
    // wrap with an enormous tile. Height 1000 with tiles of 256 gives 0, 256, 512, 768 and then a
    // step of 232.
    for (uint32_t y0 = 0; y0 < height; y0 += std::min(tileLength, height - y0)) {
        for (uint32_t x0 = 0; x0 < width; x0 += std::min(tileWidth, width - x0)) {
            if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x0, y0, 0, 0), tile.data(), tileSize)
                < 0)
                return false;
            // Tiles at the right and lower edge are decoded at full size, but only the part inside
            // the picture is copied.
            const uint32_t rows = std::min(tileLength, height - y0);
            const uint32_t columns = std::min(tileWidth, width - x0);
            for (uint32_t r = 0; r < rows; ++r) {
                const unsigned char *in = tile.data() + static_cast<size_t>(r) * rowBytes;
                uchar *out = image.scanLine(static_cast<int>(y0 + r));
                // A tile starting on a byte boundary is copied in whole bytes. Width 100 with
                // tiles of 64: the second starts at byte 8 and takes (36 + 7) / 8 = 5 bytes,
                // ending at the 13 bytes the row needs.
                if (x0 % 8 == 0) {
                    // Bits past the picture's width in the last byte are a row's padding.
                    std::memcpy(out + x0 / 8, in, (columns + 7) / 8);
                    continue;
                }
                // Other tile widths shift the bits. With tiles 20 wide the second one's first
                // pixel is x = 20, which is byte 2 and mask 0x80 >> 4 = 0x08.
                for (uint32_t x = 0; x < columns; ++x) {
                    if ((in[x >> 3] >> (7 - (x & 7))) & 1)
                        out[(x0 + x) >> 3] |= static_cast<uchar>(0x80 >> ((x0 + x) & 7));
                }
            }
        }
    }
    if (photometric == PHOTOMETRIC_MINISWHITE)
        invertMono(image);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return true;
}

// Every other kind of page through libtiff's RGBA reader (palette, grey, RGB, YCbCr, CMYK,
// tiles, 16 bits ...).
bool readRgba(TIFF *tif, QString &reason)
{
    // Asks libtiff whether it can convert the page, before a picture is allocated; no pixels are
    // read. Libtiff expects a message buffer of 1024 characters.
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) {
        reason = QString::fromLocal8Bit(message);
        return false;
    }
    return true;
}

// Decodes into 32 bits first and then narrows to the format the page calls for. A null picture
// means either no memory or damaged data: the last argument of the read call makes libtiff stop at
// the first error.
QImage readRgbaImage(TIFF *tif, uint32_t width, uint32_t height, bool hasAlpha, bool grey)
{
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    static_assert(sizeof(uint32_t) == 4);
    // libtiff fills whole rows of ABGR words; QImage's rows of 32-bit pixels have no padding.
    if (!TIFFReadRGBAImageOriented(tif,
                                   width,
                                   height,
                                   reinterpret_cast<uint32_t *>(image.bits()),
                                   ORIENTATION_TOPLEFT,
                                   1))
        return {};
    // Libtiff keeps red in the lowest byte, ARGB32 keeps blue there. Opaque red arrives as
    // 0xFF0000FF and becomes 0xFFFF0000.
    image.rgbSwap();
    if (grey)
        image.convertTo(QImage::Format_Grayscale8);
    else if (!hasAlpha)
        image.convertTo(QImage::Format_RGB32);
    return image;
}

} // namespace

bool IsTiff(const unsigned char *data, size_t size)
{
    if (size < 4)
        return false;
    // The version number is stored in the file's own byte order, so 42 reads 2A 00 after II and 00
    // 2A after MM.
    return (data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0)
           || (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43));
}

bool TiffDecode(const unsigned char *data,
                size_t size,
                int frame,
                TiffPage &page,
                int &pageCount,
                QString &error)
{
    // The results are cleared first, so that a failure does not leave the picture or page count of
    // an earlier call.
    page = TiffPage();
    pageCount = 0;
    TiffContext context;
    if (!IsTiff(data, size))
        return fail(error, context, QStringLiteral("Not a TIFF file"));
    MemoryFile file;
    file.data = data;
    file.size = size;
    // The "m" tells libtiff not to map the file, so it reads through memRead.
    TiffHandle handle(file, "rm", context);
    TIFF *tif = handle.get();
    if (!tif)
        return fail(error, context, QStringLiteral("Corrupted TIFF file"));

    // Libtiff follows the chain of directories to count them. The count is stored before the frame
    // is tested, so the caller learns it even when the frame asked for does not exist.
    const tdir_t directories = TIFFNumberOfDirectories(tif);
    pageCount = static_cast<int>(std::min<tdir_t>(directories, kMaxTiffPages));
    if (frame < 0 || frame >= pageCount)
        return fail(error, context, QStringLiteral("No page %1 in the TIFF file").arg(frame));
    if (!TIFFSetDirectory(tif, static_cast<tdir_t>(frame)))
        return fail(error, context, QStringLiteral("Corrupted TIFF page"));

    uint32_t width = 0;
    uint32_t height = 0;
    // Checked before any allocation, and before the sizes are cast to int for QImage.
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width)
        || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) || !ImageSizeAllowed(width, height))
        return fail(error, context, QStringLiteral("TIFF page size out of bounds"));

    uint16_t bitsPerSample = 1;
    uint16_t samplesPerPixel = 1;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    // Without the tag the meaning is inferred from the samples: three or more are taken as RGB,
    // fewer as min-is-white.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;

    // A missing resolution leaves zero here, which toDpi passes on as 0 for unknown. The unit
    // defaults to inches.
    float xres = 0.0f;
    float yres = 0.0f;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    page.xdpi = toDpi(xres, unit);
    page.ydpi = toDpi(yres, unit);

    const bool grey = samplesPerPixel == 1
                      && (photometric == PHOTOMETRIC_MINISWHITE
                          || photometric == PHOTOMETRIC_MINISBLACK);
    if (grey && bitsPerSample == 1) {
        const bool read = TIFFIsTiled(tif)
                              ? readBilevelTiled(tif, width, height, photometric, page.image)
                              : readBilevel(tif, width, height, photometric, page.image);
        if (!read) {
            // The bilevel readers may fail halfway with a partly filled picture; it is dropped so
            // that failure comes with a null image.
            page.image = QImage();
            return fail(error, context, QStringLiteral("Corrupted TIFF page data"));
        }
        return true;
    }
    QString reason;
    if (!readRgba(tif, reason))
        return fail(error, context, QStringLiteral("Unsupported TIFF page: ") + reason);
    uint16_t extraCount = 0;
    uint16_t *extraTypes = nullptr;
    // The default 32-bit picture keeps its alpha only when the page has samples beyond its
    // colours; otherwise readRgbaImage reduces it to RGB32.
    const bool hasAlpha = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes)
                          && extraCount > 0;
    page.image = readRgbaImage(tif, width, height, hasAlpha, grey);
    if (page.image.isNull())
        return fail(error, context, QStringLiteral("Corrupted TIFF page data"));
    return true;
}

namespace {

// True when index 1 of a bilevel picture is the darker colour (so its bits are min-is-white).
bool oneIsBlack(const QImage &mono)
{
    if (mono.colorCount() < 2)
        return false;
    // The colour table {black, white} gives false, and writePage then turns the bits over; a table
    // {white, black} gives true and they are written as they stand.
    return qGray(mono.color(1)) < qGray(mono.color(0));
}

// Tested for all pages before the first is written, so an unsupported code on a late page costs no
// encoding.
bool compressionKnown(unsigned compression)
{
    switch (compression) {
    case 0:
    case COMPRESSION_NONE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
        return true;
    default:
        return false;
    }
}

// Settles the pixel format and compression, sets the tags, then writes the rows and closes the
// directory. The tags come before the data because libtiff fixes its layout with the first row
// written.
bool writePage(TIFF *tif, const TiffPage &page, int index, int count)
{
    unsigned compression = page.compression;
    QImage image = page.image;
    const bool fax = compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
    // The row bytes are passed on unchanged, so they must have the leftmost pixel in the highest
    // bit, as the fill order tag below states.
    if (image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Mono);
    if (fax && image.format() != QImage::Format_Mono)
        image = BilevelFromGrey(GreyLevels(image), 128);
    // Decided after the conversions above, so a grey page asked for in a fax compression counts as
    // bilevel from here on.
    const bool bilevel = image.format() == QImage::Format_Mono;
    if (compression == 0)
        compression = bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;

    const uint32_t width = static_cast<uint32_t>(image.width());
    const uint32_t height = static_cast<uint32_t>(image.height());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The compression has to be set before tags such as the Group 3 options and the predictor,
    // which libtiff knows only once their codec is chosen.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(compression));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(page.xdpi > 0 ? page.xdpi : 96));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(page.ydpi > 0 ? page.ydpi : 96));
    if (count > 1) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif,
                     TIFFTAG_PAGENUMBER,
                     static_cast<uint16_t>(index),
                     static_cast<uint16_t>(count));
    }

    std::vector<unsigned char> row;
    if (bilevel) {
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        // Zero options mean one-dimensional coding, each row coded without reference to the one
        // before.
        if (compression == COMPRESSION_CCITTFAX3)
            TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, 0u);
        // One strip per page: tiff2pdf copies a single G4 strip into the PDF as it is.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, fax ? height : TIFFDefaultStripSize(tif, 0));
        // The ready strip is stored unchanged, so it must come from the same picture and
        // compression: the width, height and polarity tags set above are what a reader will decode
        // it with.
        if (fax && !page.codedStrip.isEmpty()) {
            if (TIFFWriteRawStrip(tif,
                                  0,
                                  const_cast<char *>(page.codedStrip.constData()),
                                  page.codedStrip.size())
                < 0)
                return false;
            // Completes this page's directory and leaves the handle ready for the tags of the next
            // page.
            return TIFFWriteDirectory(tif) != 0;
        }
        const bool asIs = oneIsBlack(image);
        const size_t bytes = (width + 7) / 8;
        row.resize(bytes);
        for (uint32_t y = 0; y < height; ++y) {
            const uchar *line = image.constScanLine(static_cast<int>(y));
            // With a {black, white} table a white byte 0xFF goes out as 0x00, since the file
            // stores black as 1.
            for (size_t i = 0; i < bytes; ++i)
                row[i] = asIs ? line[i] : static_cast<unsigned char>(~line[i]);
            if (TIFFWriteScanline(tif, row.data(), y, 0) < 0)
                return false;
        }
        return TIFFWriteDirectory(tif) != 0;
    }

    // Predictor 2 stores differences between neighbouring samples, which suits grey and colour
    // gradients; palette indexes have no such order and use 1. The tag exists only for these
    // compressions.
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE
        || compression == COMPRESSION_DEFLATE)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, image.format() == QImage::Format_Indexed8 ? 1 : 2);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (image.format() == QImage::Format_Indexed8 && !image.hasAlphaChannel()) {
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        // A colour map for 8 bits needs 256 entries per channel whatever the table's length; the
        // unused ones stay black.
        std::vector<uint16_t> red(256, 0), green(256, 0), blue(256, 0);
        const QList<QRgb> table = image.colorTable();
        for (int i = 0; i < table.size() && i < 256; ++i) {
            // Spreads 8 bits over 16 so that the ends meet: 255 * 257 = 65535, and 128 gives
            // 0x8080.
            red[i] = static_cast<uint16_t>(qRed(table[i]) * 257);
            green[i] = static_cast<uint16_t>(qGreen(table[i]) * 257);
            blue[i] = static_cast<uint16_t>(qBlue(table[i]) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    } else if (image.format() == QImage::Format_Grayscale8) {
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else {
        // The remaining formats have no direct counterpart here, so transparent parts are laid on
        // white and the pixels packed to three bytes.
        image = FlattenOnWhite(image).convertToFormat(QImage::Format_RGB888);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    }
    const size_t bytes = static_cast<size_t>(image.width())
                         * (image.format() == QImage::Format_RGB888 ? 3 : 1);
    row.resize(bytes);
    for (uint32_t y = 0; y < height; ++y) {
        // The row is copied because libtiff takes a writable buffer and may change it while
        // encoding, whereas the picture shares its pixels with the caller's page.
        std::memcpy(row.data(), image.constScanLine(static_cast<int>(y)), bytes);
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) != 0;
}

} // namespace

bool TiffEncode(const std::vector<TiffPage> &pages, QByteArray &out, QString &error)
{
    out.clear();
    TiffContext context;
    if (pages.empty())
        return fail(error, context, QStringLiteral("No pages to write"));
    for (const TiffPage &page : pages) {
        if (page.image.isNull())
            return fail(error, context, QStringLiteral("Empty page"));
        if (!compressionKnown(page.compression))
            return fail(error,
                        context,
                        QStringLiteral("Unsupported TIFF compression %1").arg(page.compression));
    }

    // Written to a local buffer, so out stays empty when a page fails.
    QByteArray bytes;
    MemoryFile file;
    file.out = &bytes;
    {
        // The inner scope closes the handle before the buffer is taken below; until then libtiff
        // may still have data to put into it.
        TiffHandle handle(file, "w", context);
        if (!handle.get())
            return fail(error, context, QStringLiteral("Cannot create TIFF"));
        const int count = static_cast<int>(pages.size());
        for (int i = 0; i < count; ++i)
            if (!writePage(handle.get(), pages[static_cast<size_t>(i)], i, count))
                return fail(error, context, QStringLiteral("Cannot write TIFF page %1").arg(i));
    }
    out = bytes;
    return true;
}

// Lets TiffEncode write a one-page file and then lifts the coded strip out of it, so that the tags
// and bit polarity match those writePage will later set around the strip.
bool TiffCodeFaxStrip(const QImage &mono, unsigned compression, QByteArray &strip, QString &error)
{
    strip.clear();
    TiffContext context;
    if (mono.format() != QImage::Format_Mono
        || (compression != COMPRESSION_CCITTFAX3 && compression != COMPRESSION_CCITTFAX4))
        return fail(error, context, QStringLiteral("Only bilevel fax pages are coded ahead"));
    QByteArray single;
    // Only the strip is kept, so the resolution given here has no effect on the result. The empty
    // coded strip makes writePage code the pixels.
    if (!TiffEncode({TiffPage{mono, 204, 196, compression, {}}}, single, error))
        return false;
    MemoryFile file;
    file.data = reinterpret_cast<const unsigned char *>(single.constData());
    file.size = toff_t(single.size());
    TiffHandle handle(file, "rm", context);
    TIFF *tif = handle.get();
    uint64_t *counts = nullptr;
    // The fax path writes the whole height as one strip, so another count means something went
    // wrong. The strip's length is held against the file's before it sizes the buffer.
    if (!tif || TIFFNumberOfStrips(tif) != 1 || !TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts)
        || !counts || counts[0] == 0 || counts[0] > uint64_t(single.size()))
        return fail(error, context, QStringLiteral("Cannot code the page"));
    strip.resize(qsizetype(counts[0]));
    // Anything but the full length is a failure, and the strip is emptied so that no partial data
    // is stored with a page.
    if (TIFFReadRawStrip(tif, 0, strip.data(), tmsize_t(strip.size())) != tmsize_t(strip.size())) {
        strip.clear();
        return fail(error, context, QStringLiteral("Cannot code the page"));
    }
    return true;
}
