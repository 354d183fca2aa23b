#include "PrintPage.h"

#include "platform/settings/PrivateProfile.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

int ReadInt(const QString &path, const char16_t *key, int def)
{
    const auto value = ReadProfileValue(path, u"ImageConvertOptions", key);
    if (!value)
        return def;
    bool ok = false;
    const int n = value->toInt(&ok);
    return ok ? n : def;
}

// The window is 2200 rows, the height of a fax page's printable part; content taller than
// 2040 rows keeps 80 rows of margin on either side instead.
constexpr int kWindow = 2200;
constexpr int kTall = 2040;
constexpr int kMargin = 80;

} // namespace

ImageConvertOptions ImageConvertOptions::Read(const QString &iniPath)
{
    ImageConvertOptions o;
    if (iniPath.isEmpty())
        return o;
    o.DefaultBWMethod = ReadInt(iniPath, u"DefaultBWMethod", 1);
    o.DitherBrightness = ReadInt(iniPath, u"DitherBrightness", 1);
    o.DitherContrast = ReadInt(iniPath, u"DitherContrast", 1);
    o.ThresholdBrightness = ReadInt(iniPath, u"ThresholdBrightness", 1);
    o.ThresholdContrast = ReadInt(iniPath, u"ThresholdContrast", 1);
    return o;
}

bool CPrintPage::Load(const QString &path, const ImageConvertOptions &options)
{
    const int dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString extension = path.mid(dot + 1).toLower();
    if (extension.isEmpty() || extension.size() >= 260)
        return false;
    if (!m_image.Load(path, ImageFormatFromExtension(extension)) || !m_image.IsValid()) {
        m_image.Destroy();
        return false;
    }
    if (!Normalise(m_image, options)) {
        m_image.Destroy();
        return false;
    }
    return true;
}

bool CPrintPage::LoadFromBuf(const unsigned char *buffer,
                             unsigned length,
                             const ImageConvertOptions &options)
{
    if (!buffer || length == 0 || !m_image.Decode(buffer, length, CXIMAGE_FORMAT_UNKNOWN)
        || !m_image.IsValid()) {
        m_image.Destroy();
        return false;
    }
    if (!Normalise(m_image, options)) {
        m_image.Destroy();
        return false;
    }
    return true;
}

void CPrintPage::VerticalWindow(const QRect &content, int height, long long *first, long long *last)
{
    const long long top = content.top();
    const long long bottom = content.bottom();
    const long long lastRow = height - 1;
    if (content.height() >= kTall) {
        *first = std::max(0LL, top - kMargin);
        *last = std::min(lastRow, bottom + kMargin);
        return;
    }
    // What is cut from the side with more room: half the rows beyond the window, never more
    // than leaves 80 rows of margin. A page lower than the window (Letter, landscape) has
    // nothing beyond it and keeps both its margins.
    const long long m = std::max(0LL, (static_cast<long long>(height) - kWindow) / 2);
    const long long freeAbove = top;
    const long long freeBelow = lastRow - bottom;
    if (freeAbove >= freeBelow) {
        *last = freeBelow <= kMargin ? lastRow : lastRow - std::min(m, freeBelow - kMargin);
        *first = *last - (kWindow - 1);
    } else {
        *first = top <= kMargin ? 0 : std::min(m, top - kMargin);
        *last = *first + (kWindow - 1);
    }
}

namespace {

// The grey levels the threshold method turns white: the contrast table of CxImage::Light
// (brightness 0) followed by CxImage::Threshold at the level the options give.
std::array<uchar, 256> WhiteLevels(const ImageConvertOptions &options)
{
    const double factor = (100.0 + std::clamp(options.ThresholdContrast, -100, 100)) / 100.0;
    const double fraction = std::clamp(options.ThresholdBrightness, 0, 100) * 0.01;
    const int level = static_cast<BYTE>(std::min(255.0, 128 + fraction * 127 + 0.5));
    std::array<uchar, 256> white{};
    for (int v = 0; v < 256; ++v) {
        const long out = std::clamp(std::lround((v - 128) * factor + 128.0), 0L, 255L);
        white[size_t(v)] = out >= level ? 1 : 0;
    }
    return white;
}

} // namespace

bool CPrintPage::ThresholdOntoFaxWidth(CxImage &image, const ImageConvertOptions &options)
{
    // The usual printed page (grey, no wider than the fax, threshold method) in one pass: the
    // rows of the window, centred on the fax width and made black and white. The same as the
    // steps one by one below, without a copy of the page between them.
    QRect content;
    if (!image.GetTrimRect(content))
        content = QRect(0, 0, image.GetWidth(), image.GetHeight());
    long long first = 0;
    long long last = 0;
    VerticalWindow(content, image.GetHeight(), &first, &last);
    first = std::max(0LL, first);
    last = std::min<long long>(image.GetHeight() - 1, last);
    const int rows = int(last - first + 1);
    if (rows > MaxFaxRows)
        return false;
    const std::array<uchar, 256> white = WhiteLevels(options);
    const QImage &grey = image.GetImage();
    const int width = grey.width();
    const int offset = (FaxWidth - width) / 2;
    QImage mono(FaxWidth, rows, QImage::Format_Mono);
    if (mono.isNull())
        return false;
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const uchar pad = white[255] ? 0xFF : 0x00;
    for (int y = 0; y < rows; ++y) {
        const uchar *in = grey.constScanLine(int(first) + y);
        uchar *out = mono.scanLine(y);
        std::memset(out, pad, size_t(mono.bytesPerLine()));
        // Eight pixels to a byte, the page's first and last bytes shared with the margins.
        uchar *o = out + (offset >> 3);
        int bit = offset & 7;
        uchar byte = uchar(pad & uchar(0xFF00 >> bit));
        for (int x = 0; x < width; ++x) {
            byte = uchar(byte | (white[in[x]] << (7 - bit)));
            if (++bit == 8) {
                *o++ = byte;
                byte = 0;
                bit = 0;
            }
        }
        if (bit != 0)
            *o = uchar(byte | (pad & (0xFF >> bit)));
    }
    const int ydpi = image.GetYDPI();
    if (!image.CreateFromHANDLE(mono))
        return false;
    image.SetXDPI(204);
    image.SetYDPI(ydpi == 196 || ydpi == 98 ? ydpi : 196);
    return true;
}

bool CPrintPage::Normalise(CxImage &image, const ImageConvertOptions &options)
{
    if (!image.IsValid())
        return false;
    const bool bilevelTiff = image.GetType() == CXIMAGE_FORMAT_TIF && image.GetBpp() <= 1;
    const bool turnedFax = image.GetHeight() == FaxWidth && image.GetWidth() != FaxWidth;
    // A landscape page wider than the fax is turned to stand upright first.
    if (!turnedFax && image.GetWidth() != FaxWidth && image.GetWidth() > image.GetHeight()
        && image.GetWidth() > FaxWidth) {
        image.RotateLeft();
    }

    if (!turnedFax && !bilevelTiff && options.DefaultBWMethod == 1
        && image.GetImage().format() == QImage::Format_Grayscale8 && image.GetWidth() <= FaxWidth) {
        return ThresholdOntoFaxWidth(image, options);
    }

    // Cut in height only: the page keeps its whole width, so its margins and proportions stay
    // as printed.
    if (!turnedFax) {
        QRect content;
        if (!image.GetTrimRect(content))
            content = QRect(0, 0, image.GetWidth(), image.GetHeight()); // a blank page stays whole
        long long first = 0;
        long long last = 0;
        VerticalWindow(content, image.GetHeight(), &first, &last);
        first = std::max(0LL, first);
        last = std::min<long long>(image.GetHeight() - 1, last);
        if (first != 0 || last != image.GetHeight() - 1)
            image.Crop(QRect(0, int(first), image.GetWidth(), int(last - first + 1)));

        // The whole width onto the fax width: a wider page is scaled down, a narrower one is
        // centred on white, never enlarged.
        const int w = image.GetWidth();
        const int h = image.GetHeight();
        if (w > FaxWidth) {
            const int newHeight = std::max(1, int((long long) FaxWidth * h / w));
            if (!image.Resample(FaxWidth, newHeight, 2))
                return false;
        } else if (w < FaxWidth) {
            QImage white(FaxWidth,
                         h,
                         image.GetBpp() == 1 ? QImage::Format_Mono : QImage::Format_Grayscale8);
            if (white.isNull())
                return false;
            if (white.format() == QImage::Format_Mono) {
                white.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
                white.fill(1);
            } else {
                white.fill(255);
            }
            CxImage padded;
            if (!padded.CreateFromHANDLE(white) || !padded.Mix(image, (FaxWidth - w) / 2, 0))
                return false;
            padded.SetXDPI(image.GetXDPI());
            padded.SetYDPI(image.GetYDPI());
            image.Copy(padded);
        }
    }
    // What the fax encoder cannot take is no fax page.
    if (image.GetHeight() > MaxFaxRows
        || (image.GetWidth() != FaxWidth && image.GetHeight() != FaxWidth))
        return false;

    if (!bilevelTiff) {
        if (options.DefaultBWMethod == 0) {
            image.Light(options.DitherBrightness, options.DitherContrast);
            image.Dither(0);
        } else if (options.DefaultBWMethod == 1) {
            // The threshold is given as a fraction (brightness / 100) of the grey range above
            // the middle grey: the higher it is, the more light grey turns black.
            image.Light(0, std::clamp(options.ThresholdContrast, -100, 100));
            const double fraction = std::clamp(options.ThresholdBrightness, 0, 100) * 0.01;
            image.Threshold(static_cast<BYTE>(std::min(255.0, 128 + fraction * 127 + 0.5)));
        }
    }

    if (image.GetWidth() == FaxWidth) {
        image.SetXDPI(204);
        if (image.GetYDPI() != 196 && image.GetYDPI() != 98)
            image.SetYDPI(196);
    } else if (image.GetHeight() == FaxWidth) {
        if (image.GetXDPI() != 196 && image.GetXDPI() != 98)
            image.SetXDPI(196);
        image.SetYDPI(204);
    }
    return true;
}
