#include "viewer/core/ImageObject.h"

#include "viewer/core/ConvertOptions.h"
#include "viewer/core/FaxPage.h"
#include "viewer/core/PageHost.h"
#include "viewer/core/RotateOptions.h"
#include "viewer/core/ScanOptions.h"

#include "common/IniFile.h"
#include "common/LogFile.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

uint32_t Pid()
{
    return uint32_t(QCoreApplication::applicationPid());
}

// Lightens in steps that the image operation takes (±255 brightness, ±100 contrast); the scan
// options allow ten times as much.
void LightInSteps(CxImage *image, long brightness, long contrast)
{
    while (brightness != 0 || contrast != 0) {
        const long b = std::clamp(brightness, -255L, 255L);
        const long c = std::clamp(contrast, -100L, 100L);
        image->Light(b, c);
        brightness -= b;
        contrast -= c;
    }
}

// The picture's dots per inch into the frame that CreateFromHANDLE reads them from.
QImage WithDpi(QImage image, int xdpi, int ydpi)
{
    image.setDotsPerMeterX(qRound(xdpi / 0.0254));
    image.setDotsPerMeterY(qRound(ydpi / 0.0254));
    return image;
}

} // namespace

CImageObject::CImageObject(IPageHost *host, CFaxPage *page)
    : CDrawObject(page)
    , m_pHost(host)
{}

CImageObject::~CImageObject() = default;

void CImageObject::Draw(
    QPainter *painter, double zoom, int xOrigin, int yOrigin, int /*width*/, int /*height*/) const
{
    if (!m_pImage || !m_pImage->IsValid() || !painter)
        return;
    int sx = 1;
    int sy = 1;
    StandardScale(GetWidth(), GetHeight(), GetXDPI(), GetYDPI(), &sx, &sy);
    const QRect dest(-xOrigin,
                     -yOrigin,
                     qRound(GetWidth() * sx * zoom),
                     qRound(GetHeight() * sy * zoom));
    m_pImage->Draw(painter, dest, nullptr, zoom < 1.0);
}

BOOL CImageObject::RotateLeft()
{
    if (!m_pImage || !m_pImage->RotateLeft())
        return FALSE;
    const int x = m_pImage->GetXDPI();
    m_pImage->SetXDPI(m_pImage->GetYDPI());
    m_pImage->SetYDPI(x);
    return TRUE;
}

BOOL CImageObject::RotateRight()
{
    if (!m_pImage || !m_pImage->RotateRight())
        return FALSE;
    const int x = m_pImage->GetXDPI();
    m_pImage->SetXDPI(m_pImage->GetYDPI());
    m_pImage->SetYDPI(x);
    return TRUE;
}

BOOL CImageObject::Load(const QString &path, int frame, DWORD format, QString *error)
{
    WriteLog(nullptr, u"[0x%08X] Lintrel load file\r\n", Pid());
    m_pImage = std::make_unique<CxImage>(format);
    m_pImage->SetFrame(frame);
    // The picture becomes a black-and-white page: its colours are not kept.
    m_pImage->SetLoadGrey(true);
    const bool loaded = m_pImage->Load(path, format);
    m_nFrames = m_pImage->GetNumFrames();
    return Accept(loaded, FALSE, error);
}

BOOL CImageObject::Load(const BYTE *buffer, DWORD length, int frame, DWORD format, QString *error)
{
    WriteLog(nullptr, u"[0x%08X] Lintrel load buf\r\n", Pid());
    m_pImage = std::make_unique<CxImage>(format);
    m_pImage->SetFrame(frame);
    // The picture becomes a black-and-white page: its colours are not kept.
    m_pImage->SetLoadGrey(true);
    const bool loaded = buffer && m_pImage->Decode(buffer, length, format);
    m_nFrames = m_pImage->GetNumFrames();
    return Accept(loaded, FALSE, error);
}

BOOL CImageObject::Load(const QImage &scanned)
{
    WriteLog(nullptr, u"[0x%08X] Lintrel load handle\r\n", Pid());
    m_pImage = std::make_unique<CxImage>();
    const bool ok = m_pImage->CreateFromHANDLE(scanned);
    m_nFrames = 1;
    if (ok)
        WriteLog(nullptr, u"[0x%08X] Lintrel load handle adj\r\n", Pid());
    return Accept(ok, TRUE);
}

BOOL CImageObject::Accept(bool loaded, BOOL scanned, QString *error)
{
    if (!loaded || !m_pImage->IsValid()) {
        const QString reason = m_pImage->GetLastError();
        m_pImage.reset();
        if (error)
            *error = reason;
        else
            MessageBox(0, reason, QString(), MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    return AdustPageSize(m_pImage.get(), scanned);
}

void CImageObject::SetImage(std::unique_ptr<CxImage> image)
{
    m_pImage = std::move(image);
    m_nFrames = 1;
}

// The steps, in order:
// 1. a scanned picture takes the scan options' brightness and contrast and is reduced to
//    black and white at once;
// 2. a picture printed to the fax printer is cropped vertically to its content;
// 3. a scan larger than a page is cropped to its content (at least a page of it);
// 4. a picture that is neither 1728 wide nor 1728 high may be turned (a wide landscape) and is
//    laid onto a page;
// 5. the black-and-white reduction of the conversion options, unless done in 1 or the picture
//    is a bilevel TIFF already;
// 6. the fax resolutions.
BOOL CImageObject::AdustPageSize(CxImage *image, BOOL scanned)
{
    if (!image || !image->IsValid())
        return FALSE;
    WriteLog(nullptr, u"[0x%08X] AdustPageSize+++\r\n", Pid());
    bool bilevel = image->GetType() == CXIMAGE_FORMAT_TIF && image->GetBpp() == 1;
    if (scanned) {
        WriteLog(nullptr, u"[0x%08X] AdustPageSize 0\r\n", Pid());
        ScanToBW(image);
        bilevel = true;
    }

    const bool fits = image->GetWidth() <= CFaxPage::kFaxWidth && image->GetHeight() <= kPageHeight;
    if (m_pHost && m_pHost->IsPrintedContent() && (fits || !scanned)) {
        WriteLog(nullptr, u"[0x%08X] AdustPageSize 2\r\n", Pid());
        CropPrintedContent(image);
    } else if (scanned && !fits) {
        WriteLog(nullptr, u"[0x%08X] AdustPageSize 1\r\n", Pid());
        CropLargeScan(image);
    }

    if (image->GetWidth() != CFaxPage::kFaxWidth && image->GetHeight() != CFaxPage::kFaxWidth) {
        WriteLog(nullptr, u"[0x%08X] AdustPageSize 4\r\n", Pid());
        if (image->GetWidth() > image->GetHeight() && image->GetWidth() > CFaxPage::kFaxWidth) {
            CIniFile ini;
            if (m_pHost)
                ini.SetPathName(m_pHost->OptionsPath());
            CRotateOptions rotate;
            rotate.Load(ini);
            if (!rotate.m_bNoPrompt && m_pHost && !(m_pAsked && m_pAsked->rotate)) {
                // One answer for the file, as for the conversion question.
                if (m_pAsked)
                    m_pAsked->rotate = true;
                m_pHost->RunRotateOptions();
                rotate.Load(ini);
            }
            if (rotate.m_bRotate) {
                image->RotateLeft();
                const int x = image->GetXDPI();
                image->SetXDPI(image->GetYDPI());
                image->SetYDPI(x);
            }
        }
        const bool wasBilevel = image->GetBpp() == 1;
        FitToPage(image);
        // A bilevel picture stays bilevel on its page: nothing is left to reduce.
        if (wasBilevel)
            image->Threshold(128);
    }

    if (!bilevel)
        ConvertToBW(image);

    if (image->GetWidth() == CFaxPage::kFaxWidth) {
        image->SetXDPI(CFaxPage::kFaxXDpi);
        if (image->GetYDPI() != CFaxPage::kStandardDpi && image->GetYDPI() != CFaxPage::kFineDpi)
            image->SetYDPI(CFaxPage::kFineDpi);
    } else if (image->GetHeight() == CFaxPage::kFaxWidth) {
        image->SetYDPI(CFaxPage::kFaxXDpi);
        if (image->GetXDPI() != CFaxPage::kStandardDpi && image->GetXDPI() != CFaxPage::kFineDpi)
            image->SetXDPI(CFaxPage::kFineDpi);
    }
    WriteLog(nullptr, u"[0x%08X] AdustPageSize---\r\n", Pid());
    return TRUE;
}

void CImageObject::ScanToBW(CxImage *image) const
{
    CIniFile ini;
    if (m_pHost)
        ini.SetPathName(m_pHost->OptionsPath());
    CScanOptions options;
    options.Load(ini);
    const CBrightnessPair &pair = options.DitherEnabled() ? options.m_dither : options.m_threshold;
    // The scanned picture is not written anywhere for diagnosis: a scan is a user's document,
    // and copies of it must not be left behind in a working folder.
    LightInSteps(image, pair.m_nBrightness, pair.m_nContrast);
    if (options.DitherEnabled())
        image->Dither(0);
    else
        ThresholdAtMean(image);
}

void CImageObject::ThresholdAtMean(CxImage *image)
{
    image->Light(40, 0);
    const int level = std::clamp(int(image->Mean()), 1, 254);
    image->Threshold(BYTE(level));
}

void CImageObject::ConvertToBW(CxImage *image) const
{
    CIniFile ini;
    if (m_pHost)
        ini.SetPathName(m_pHost->OptionsPath());
    constexpr QStringView section = u"ImageConvertOptions";
    if (m_pHost && !ini.GetBool(section, u"BWNoPrompt", FALSE) && !(m_pAsked && m_pAsked->convert)) {
        // Marked before asking: frames made while the question is up do not ask again.
        if (m_pAsked)
            m_pAsked->convert = true;
        m_pHost->RunConvertOptions();
    }
    const bool dither = ini.GetUInt(section, u"DefaultBWMethod", 1) == 0;
    CBrightnessPair pair;
    // Anything outside one step of the image operation (also a missing key, read as -1000)
    // gives the method's defaults.
    constexpr CBrightnessPair::Limits step{-255, 255, -100, 100, 0, 0};
    const CBrightnessPair::Limits &limits = dither ? CConvertOptions::DitherLimits
                                                   : CConvertOptions::ThresholdLimits;
    pair.m_nBrightness = int(
        ini.GetUInt(section, dither ? u"DitherBrightness" : u"ThresholdBrightness", UINT(-1000)));
    pair.m_nContrast
        = int(ini.GetUInt(section, dither ? u"DitherContrast" : u"ThresholdContrast", UINT(-1000)));
    if (!pair.InRange(step))
        pair.SetDefaults(limits);
    // Grey first: the steps below work on grey levels, and a quarter of the pixels' bytes
    // makes them quicker on a full page.
    image->GrayScale();
    if (dither) {
        image->Light(pair.m_nBrightness, pair.m_nContrast);
        image->Dither(0);
        return;
    }
    // Threshold: the contrast sharpens the picture, and the level sits the brightness (in
    // per cent) below its mean grey level, so that a light background stays white whatever
    // its tint, and a higher brightness gives a lighter page.
    image->Light(0, pair.m_nContrast);
    const double level = image->Mean() * (1.0 - pair.m_nBrightness / 100.0);
    image->Threshold(BYTE(std::clamp(int(std::lround(level)), 1, 254)));
}

BOOL CImageObject::FitToPage(CxImage *image)
{
    if (!image || !image->IsValid())
        return FALSE;
    constexpr int boxW = CFaxPage::kFaxWidth - 2 * kMargin;
    constexpr int boxH = kPageHeight - 2 * kMargin;
    const int xdpi = image->GetXDPI();
    const int ydpi = image->GetYDPI();
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    QRect target;
    if (w <= boxW && h <= boxH) {
        target = QRect((CFaxPage::kFaxWidth - w) / 2, kMargin, w, h);
    } else {
        const double byWidth = double(w) / boxW;
        const double byHeight = double(h) / boxH;
        if (byHeight >= byWidth) {
            const int scaledW = std::max(1, int(std::lround(w / byHeight)));
            target = QRect((CFaxPage::kFaxWidth - scaledW) / 2, kMargin, scaledW, boxH);
        } else {
            const int scaledH = std::max(1, int(std::lround(h / byWidth)));
            target = QRect(kMargin, (kPageHeight - scaledH) / 2, boxW, scaledH);
        }
    }
    // The page is made black and white after this, so the picture goes grey at once, reduced
    // to its place on the page (each pixel the mean of what it covers), and is laid onto white.
    if (!image->ShrinkGrey(target.width(), target.height()))
        return FALSE;
    const QImage &fitted = image->GetImage();
    // The resolutions go on before any pixel is written: setting them later copies the page.
    QImage page
        = WithDpi(QImage(CFaxPage::kFaxWidth, kPageHeight, QImage::Format_Grayscale8), xdpi, ydpi);
    if (page.isNull())
        return FALSE;
    const auto left = size_t(target.left());
    const auto width = size_t(target.width());
    const auto right = size_t(CFaxPage::kFaxWidth) - left - width;
    for (int y = 0; y < kPageHeight; ++y) {
        uchar *line = page.scanLine(y);
        if (y < target.top() || y > target.bottom()) {
            std::memset(line, 0xFF, size_t(CFaxPage::kFaxWidth));
            continue;
        }
        std::memset(line, 0xFF, left);
        std::memcpy(line + left, fitted.constScanLine(y - target.top()), width);
        std::memset(line + left + width, 0xFF, right);
    }
    const DWORD type = image->GetType();
    CxImage made(type);
    if (!made.CreateFromHANDLE(page))
        return FALSE;
    image->Copy(made);
    image->SetXDPI(xdpi);
    image->SetYDPI(ydpi);
    return TRUE;
}

void CImageObject::CropPrintedContent(CxImage *image)
{
    constexpr int pad = 80;
    constexpr int minRows = 2040;
    QRect content;
    if (!image->GetTrimRect(content))
        return;
    const int h = image->GetHeight();
    const int w = image->GetWidth();
    int first = 0;
    int last = h - 1;
    if (content.height() >= minRows) {
        first = std::max(0, content.top() - pad);
        last = std::min(h - 1, content.bottom() + pad);
    } else {
        // A picture no taller than the window keeps every row: the window would reach past it.
        if (h <= kPageHeight)
            return;
        const int half = (h - kPageHeight) / 2;
        const int above = content.top();
        const int below = h - 1 - content.bottom();
        if (above < below) {
            first = above <= pad ? 0 : std::min(content.top() - pad, half);
            last = first + kPageHeight - 1;
        } else {
            last = below <= pad ? h - 1 : std::max(content.bottom() + pad, h - 1 - half);
            first = last - kPageHeight + 1;
        }
    }
    if (first > 0 || last < h - 1)
        image->Crop(QRect(0, first, w, last - first + 1));
}

void CImageObject::CropLargeScan(CxImage *image)
{
    QRect box;
    if (!image->GetTrimRect(box))
        return;
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    // Widens [lo, lo + len) to at least `want`, half on each side, moved inwards at an edge.
    auto widen = [](int lo, int len, int want, int limit) {
        if (len >= want)
            return std::pair{lo, len};
        want = std::min(want, limit);
        lo -= (want - len) / 2;
        lo = std::clamp(lo, 0, limit - want);
        return std::pair{lo, want};
    };
    const auto [x, bw] = widen(box.left(), box.width(), CFaxPage::kFaxWidth, w);
    const auto [y, bh] = widen(box.top(), box.height(), kPageHeight, h);
    image->Crop(QRect(x, y, bw, bh));
}
