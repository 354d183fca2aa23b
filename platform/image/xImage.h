#pragma once

#include "platform/base/WinTypes.h"
#include "platform/image/ImageFormat.h"
#include "platform/image/ImageLimits.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

class QIODevice;
class QPainter;

// A picture or a fax page: the image class the system's programs were written against, on
// QImage (pixels, Qt's readers and writers), libtiff (multi-page TIFF, CCITT G3/G4) and
// ImageMagick's decoders (PCX, WMF, JPEG 2000, PGX, Sun raster). Enhanced metafiles (EMF)
// are read through LibreOffice where it is installed (CMetafileConverter).
//
// Pixels are held as one of: bilevel (1 bit, Format_Mono; the layer's own operations make it
// {black, white}), 8-bit grey, 8-bit palette, RGB or RGB with alpha. Coordinates are top-down
// (row 0 is the top row). Resolutions are whole pixels per inch, as stored in the file (TIFF
// keeps them as floats; fax pages are 204 x 98 or 204 x 196).
//
// Untrusted input: any file may be handed to Load and Decode. A damaged, truncated or oversized
// picture leaves the object invalid with a reason in GetLastError; nothing throws, and no
// picture beyond the limits of ImageLimits.h is ever allocated.
class CxImage
{
public:
    // An empty image of a format (CXIMAGE_FORMAT_UNKNOWN for none).
    explicit CxImage(DWORD imagetype = CXIMAGE_FORMAT_UNKNOWN);

    // Frees the picture; settings (format, frame, codec options) stay.
    bool Destroy();
    bool IsValid() const { return !m_image.isNull(); }
    // An equal picture: pixels, resolutions, format, frames, selection, transparency, options.
    bool Copy(const CxImage &src);

    // Reads a picture file. imagetype CXIMAGE_FORMAT_UNKNOWN recognises the kind from the
    // content; a file whose content is of another kind than the one given is still read by its
    // content. Reads the frame chosen by SetFrame (TIFF pages, GIF frames).
    bool Load(const QString &path, DWORD imagetype = CXIMAGE_FORMAT_UNKNOWN);
    // The same from memory.
    bool Decode(const BYTE *buffer, DWORD size, DWORD imagetype);

    // Whether Load and Decode may give a colour picture in grey levels (as GrayScale makes it)
    // where that spares holding it in colour (PNG): for callers that make it grey anyway.
    void SetLoadGrey(bool grey) { m_loadGrey = grey; }

    // The most pixels the next Load or Decode accepts (kMaxImagePixels, the layer's limit,
    // unless set lower): a picture that claims more is refused, where its reader tells its
    // size before its pixels are made, without making them. For readers that know how large
    // an honest picture of so many bytes can be.
    void SetMaxPixels(int64_t pixels) { m_maxPixels = pixels; }
    int64_t GetMaxPixels() const { return m_maxPixels; }

    // The frame that the next Load or Decode reads, from 0.
    void SetFrame(int frame) { m_frame = frame < 0 ? 0 : frame; }
    int GetFrame() const { return m_frame; }
    // Frames of the last file loaded (TIFF pages, GIF frames), also after asking for a frame
    // beyond the last; 1 for single pictures, 0 before a load.
    int GetNumFrames() const { return m_numFrames; }

    // Encodes into a block allocated with malloc; the caller frees it with free(). Decode with
    // the same format number gives an equal picture (JPEG: equal size; GIF, the signature
    // file's format, keeps no resolution). Writes BMP, GIF, JPG, PNG, ICO, TIF, WBMP and PNM.
    bool Encode(BYTE *&buffer, int32_t &size, DWORD imagetype);
    bool Encode(QIODevice &out, DWORD imagetype);
    // Multi-page TIFF of the pages, in order, each with its own resolutions and its own TIFF
    // codec option; only CXIMAGE_FORMAT_TIF takes several pages. This object only reports
    // the error.
    bool Encode(BYTE *&buffer, int32_t &size, CxImage *const *pages, int pagecount, DWORD imagetype);
    bool Encode(QIODevice &out, CxImage *const *pages, int pagecount, DWORD imagetype);
    bool Save(const QString &path, DWORD imagetype);

    // A picture from a scanner frame (the stand-in of a scanned device-independent bitmap).
    // The resolution comes from the frame's dots per metre.
    bool CreateFromHANDLE(const QImage &frame);
    // The pixels, for callers that hand the picture to Qt.
    const QImage &GetImage() const { return m_image; }

    int GetWidth() const { return m_image.width(); }
    int GetHeight() const { return m_image.height(); }
    // Bits per pixel: 1, 8 or 24 (0 without picture); an alpha channel is not counted.
    int GetBpp() const;
    // The format the picture was read as (or given at construction).
    DWORD GetType() const { return m_type; }
    int GetXDPI() const { return m_xdpi; }
    int GetYDPI() const { return m_ydpi; }
    void SetXDPI(int dpi) { m_xdpi = dpi > 0 ? dpi : kDefaultDpi; }
    void SetYDPI(int dpi) { m_ydpi = dpi > 0 ? dpi : kDefaultDpi; }

    // Codec options. For CXIMAGE_FORMAT_TIF the option is a TIFF compression code
    // (TIFF_COMPRESSION_*); other formats take none.
    void SetCodecOption(DWORD option, DWORD imagetype = CXIMAGE_FORMAT_TIF);
    DWORD GetCodecOption(DWORD imagetype = CXIMAGE_FORMAT_TIF) const;
    void SetJpegQuality(BYTE quality) { m_jpegQuality = quality > 100 ? 100 : quality; }
    BYTE GetJpegQuality() const { return m_jpegQuality; }

    // Drawing: the whole picture stretched into dest, clipped to clip when given; smoothing
    // averages when the picture is reduced. Pixels of the transparent colour are not drawn.
    bool Draw(QPainter *painter,
              const QRect &dest,
              const QRect *clip = nullptr,
              bool smooth = false) const;
    // The same on a printer's painter: no smoothing (bilevel pages stay sharp).
    bool Draw2(QPainter *painter, const QRect &dest) const;
    // A pixmap of the picture (needs a QGuiApplication).
    QPixmap MakeBitmap() const;

    // Transparency, as the printing code prepares a page: the palette index that is
    // transparent (-1 when none), a palette entry, the colour that is not drawn, and removal
    // of the alpha channel (the picture is flattened onto white).
    int GetTransIndex() const { return m_transIndex; }
    bool SetPaletteColor(BYTE index, QRgb color);
    void SetTransColor(QRgb color);
    bool AlphaStrip();

    // Selection rectangle (page pixels).
    void SelectionAddRect(const QRect &rect) { m_selection = m_selection.united(rect); }
    void SelectionDelete() { m_selection = QRect(); }
    bool SelectionIsValid() const { return !m_selection.isEmpty(); }

    // Edits in place; each returns false (picture unchanged) without a picture.
    // Keeps the part inside rect, clipped to the picture; false when nothing is left.
    bool Crop(const QRect &rect);
    // Quarter turns; the resolutions stay as they are (callers swap them where needed).
    bool RotateLeft();
    bool RotateRight();
    // New size in pixels. mode 1 takes the nearest pixel, any other mode interpolates (a grey
    // picture made smaller stays grey, each pixel the mean of the area it covers); a bilevel
    // picture stays bilevel, and one made lower at its width (a fine fax page made
    // standard) keeps every black pixel of the rows merged. Resolutions stay.
    bool Resample(int newx, int newy, int mode = 1);
    // Grey levels at a size no larger than the picture's in either direction: each pixel the
    // mean of the part of the picture it covers (a bilevel picture becomes grey too).
    // Resolutions stay.
    bool ShrinkGrey(int newx, int newy);
    // Grey levels (a bilevel picture keeps 1 bit with grey palette entries).
    bool GrayScale();
    // Each channel v becomes (v - 128) * (100 + contrast) / 100 + 128 + brightness, clamped
    // to 0..255; Light(0, 0) changes nothing. Alpha stays.
    bool Light(long brightness, long contrast = 0);
    // Mean grey level of the picture (0 black .. 255 white), transparency flattened onto white.
    float Mean() const;
    // Bilevel: grey level >= level becomes white, below it black.
    bool Threshold(BYTE level);
    // Bilevel by error diffusion: method 0 (and every other) is Floyd-Steinberg.
    bool Dither(long method = 0);
    // The bounding box of what is not background: pixels whose grey level is below kTrimLevel
    // (transparency counts as white). False and an empty rectangle for a blank picture.
    bool GetTrimRect(QRect &rect) const;
    // Lays src onto the picture with its top-left corner at (x, y); dark wins (each channel
    // takes the darker value), so white parts of src leave the picture as it is. A bilevel
    // picture stays bilevel: src pixels of grey level below 128 blacken it.
    bool Mix(const CxImage &src, int x, int y);

    // The reason the last operation failed ("" after success).
    QString GetLastError() const { return m_lastError; }

    // Resolution of pictures whose file gives none (GIF among them, and PNG, BMP and JPEG
    // files that state none).
    static constexpr int kDefaultDpi = 96;
    // Grey level from which a pixel counts as background for GetTrimRect.
    static constexpr int kTrimLevel = 240;

private:
    bool fail(const QString &reason);
    bool decodeBytes(const unsigned char *data, size_t size, DWORD imagetype);
    // Whether a picture of the size may be read: the layer's limits and m_maxPixels.
    bool sizeAllowed(int64_t width, int64_t height) const;
    // Keeps a decoded picture within sizeAllowed: false (no picture) beyond it.
    bool keepIfAllowed();
    bool decodeWithMagick(const QByteArray &coder,
                          const unsigned char *data,
                          size_t size,
                          DWORD imagetype);
    bool decodeWithQt(const unsigned char *data, size_t size, DWORD imagetype);
    // An enhanced metafile, converted to PNG by LibreOffice.
    bool decodeMetafile(const unsigned char *data, size_t size);
    bool encodeBytes(QByteArray &out, DWORD imagetype);
    bool encodePages(QByteArray &out, CxImage *const *pages, int pagecount, DWORD imagetype);
    void adopt(const QImage &image, int xdpi, int ydpi);
    static bool toMalloc(const QByteArray &bytes, BYTE *&buffer, int32_t &size);

    QImage m_image;
    DWORD m_type = CXIMAGE_FORMAT_UNKNOWN;
    int m_frame = 0;
    bool m_loadGrey = false;
    int m_numFrames = 0;
    int64_t m_maxPixels = kMaxImagePixels;
    int m_xdpi = kDefaultDpi;
    int m_ydpi = kDefaultDpi;
    DWORD m_tiffCompression = TIFF_COMPRESSION_DEFAULT;
    BYTE m_jpegQuality = 90;
    int m_transIndex = -1;
    bool m_transColorOn = false;
    QRgb m_transColor = 0;
    QRect m_selection;
    QString m_lastError;
};
