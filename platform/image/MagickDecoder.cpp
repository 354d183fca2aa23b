/*
 * Decodes one frame of an in-memory picture with ImageMagick and delivers it as a QImage with its
 * resolution. Decode starts the library on first use, reads the whole blob into a wand, picks the
 * frame, checks its size and copies the pixels out. Each failure returns false with a reason in
 * picture.error, and the wand is released on all of these paths by its destructor.
 */
#include "MagickLibrary.h"

#include "ImageLimits.h"

#include <wand/MagickWand.h>

#include <cmath>
#include <mutex>

namespace {

void startMagick()
{
    // Decode calls this for each picture, possibly from several threads; the flag lets one run the
    // setup while the others wait, so no picture is read before the limits are set.
    static std::once_flag once;
    std::call_once(once, [] {
        MagickWandGenesis();
        // One thread (the callers own their threads), nothing on disk, and the image limits.
        SetMagickResourceLimit(ThreadResource, 1);
        SetMagickResourceLimit(DiskResource, 0);
        SetMagickResourceLimit(WidthResource, MagickSizeType(kMaxImageSide));
        SetMagickResourceLimit(HeightResource, MagickSizeType(kMaxImageSide));
        SetMagickResourceLimit(AreaResource, MagickSizeType(kMaxImagePixels));
        // Megabytes to bytes: 256 << 20 is 268435456.
        SetMagickResourceLimit(MemoryResource, MagickSizeType(kImageAllocationLimitMB) << 20);
        SetMagickResourceLimit(MapResource, MagickSizeType(kImageAllocationLimitMB) << 20);
        SetMagickResourceLimit(ListLengthResource, 4096);
    });
}

// Owns one wand for the length of a scope. Copying is disabled because two owners would destroy
// the same wand twice.
struct Wand
{
    MagickWand *wand = NewMagickWand();
    ~Wand() { DestroyMagickWand(wand); }
    Wand() = default;
    Wand(const Wand &) = delete;
    Wand &operator=(const Wand &) = delete;

    QString exception(const char *fallback) const
    {
        ExceptionType severity = UndefinedException;
        char *text = MagickGetException(wand, &severity);
        // The text belongs to ImageMagick's allocator, so it is copied into the QString before
        // being given back below.
        QString reason = text && *text ? QString::fromLocal8Bit(text)
                                       : QString::fromLatin1(fallback);
        if (text)
            MagickRelinquishMemory(text);
        return reason;
    }
};

int toDpi(double value, ResolutionType units)
{
    // Written as a negated comparison so that NaN is refused as well as zero and negative values.
    if (!(value > 0) || !std::isfinite(value))
        return 0;
    // 118.11 per centimetre becomes 299.9994 and rounds to 300. Without a known unit the number
    // says nothing about inches, so the result is 0.
    if (units == PixelsPerCentimeterResolution)
        value *= 2.54;
    else if (units != PixelsPerInchResolution)
        return 0;
    // The range is checked before rounding, which also keeps the value within an int.
    return value < 1 || value > 100000 ? 0 : int(std::lround(value));
}

class CMagickLibrary final : public IMagickLibrary
{
public:
    bool Decode(const QByteArray &coder,
                const unsigned char *data,
                size_t size,
                int frame,
                MagickPicture &picture) override;
};

} // namespace

IMagickLibrary *OrvaneMagickLibrary()
{
    // The one instance holds no data of its own and is shared by all callers, who must not delete
    // it.
    static CMagickLibrary library;
    return &library;
}

bool CMagickLibrary::Decode(const QByteArray &coder,
                            const unsigned char *data,
                            size_t size,
                            int frame,
                            MagickPicture &picture)
{
    // MagickDecode has reset the results and refused empty input.
    startMagick();
    Wand w;
    // The decoder must be named before the read, as the bytes bring no file name to take it from.
    if (!w.wand || MagickSetFormat(w.wand, coder.constData()) == MagickFalse) {
        picture.error = QStringLiteral("Unknown or unsupported picture format");
        return false;
    }
    // A reader that ran out of data (or met another error) may still hand back a picture, with
    // the rows it never read holding whatever its memory held: an error refuses the file.
    if (MagickReadImageBlob(w.wand, data, size) == MagickFalse
        || MagickGetExceptionType(w.wand) >= ErrorException) {
        picture.error = w.exception("Cannot read picture");
        return false;
    }
    const size_t count = MagickGetNumberImages(w.wand);
    // Set before the frame check, so a caller asking for a frame that does not exist still learns
    // how many there are.
    picture.frameCount = count > 0 ? int(count) : 0;
    if (count == 0) {
        picture.error = QStringLiteral("Cannot read picture");
        return false;
    }
    // A negative frame turns into a huge unsigned number and is refused here too.
    if (size_t(frame) >= count) {
        picture.error = QStringLiteral("No frame %1 in the picture").arg(frame);
        return false;
    }
    // The size, pixel, alpha and resolution calls below all refer to the frame selected here.
    MagickSetIteratorIndex(w.wand, ssize_t(frame));
    const size_t width = MagickGetImageWidth(w.wand);
    const size_t height = MagickGetImageHeight(w.wand);
    // This precedes the QImage, so nothing is allocated for a refused size and the casts to int
    // below cannot overflow.
    if (!ImageSizeAllowed(int64_t(width), int64_t(height))) {
        picture.error = QStringLiteral("Picture size out of bounds");
        return false;
    }
    QImage pixels(int(width), int(height), QImage::Format_ARGB32);
    if (pixels.isNull()) {
        picture.error = QStringLiteral("Out of memory");
        return false;
    }
    // Row by row: QImage rows may be padded. ARGB32 is B, G, R, A in memory on little-endian
    // machines, the order Qt and the image layer use.
    for (size_t y = 0; y < height; ++y) {
        if (MagickExportImagePixels(
                w.wand, 0, ssize_t(y), width, 1, "BGRA", CharPixel, pixels.scanLine(int(y)))
            == MagickFalse) {
            picture.error = w.exception("Cannot read picture");
            return false;
        }
    }
    // Without an alpha channel the picture becomes RGB32, so later code asking hasAlphaChannel
    // gets false and need not blend it.
    const bool opaque = MagickGetImageAlphaChannel(w.wand) == MagickFalse;
    picture.image = opaque ? pixels.convertToFormat(QImage::Format_RGB32) : pixels;
    double rx = 0, ry = 0;
    MagickGetImageResolution(w.wand, &rx, &ry);
    const ResolutionType units = MagickGetImageUnits(w.wand);
    picture.xdpi = toDpi(rx, units);
    picture.ydpi = toDpi(ry, units);
    picture.error.clear();
    return true;
}
