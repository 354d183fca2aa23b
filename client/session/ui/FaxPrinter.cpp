/*
 * Faxes are decoded through CxImage and painted with Qt. PrintFax() makes sure that the file loads
 * and the printer exists, then PrintTo() loads the file again by its path, for the frame count
 * first and then once for each frame. Every frame is flattened onto white before PageRect() places
 * it. The painter spans the whole loop, so all pages belong to one print job.
 */
#include "FaxPrinter.h"

#include "common/LogFile.h"
#include "platform/image/xImage.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

constexpr double kFaxXDpi = 204;
constexpr double kFaxYDpi = 196;
constexpr double kScale = 0.976;

} // namespace

QRect CFaxPrinter::PageRect(int imageWidth,
                            int imageHeight,
                            double imageXDpi,
                            double imageYDpi,
                            int deviceXDpi,
                            int deviceYDpi,
                            int printableWidth)
{
    // A missing resolution would divide by zero.
    if (!(imageXDpi > 0))
        imageXDpi = kFaxXDpi;
    // NaN fails the comparison as well, so it also gets the fax resolution.
    if (!(imageYDpi > 0))
        imageYDpi = kFaxYDpi;
    const auto scaled = [](int pixels, double dpi, int deviceDpi) {
        // Fractions are dropped twice, before and after the scale: 2200 rows at 196 dpi on a 600
        // dpi device give 6734, then 6572.
        const double physical = double(qint64(double(pixels) / dpi * deviceDpi));
        const double result = physical * kScale;
        return result < 0 ? 0 : result > 1e9 ? int(1e9) : int(result);
    };
    const int width = scaled(imageWidth, imageXDpi, deviceXDpi);
    const int height = scaled(imageHeight, imageYDpi, deviceYDpi);
    // A picture wider than the paper gets a negative left edge and loses the same amount on each
    // side.
    const int left = (printableWidth - width) / 2;
    return QRect(left, 0, width, height);
}

bool CFaxPrinter::PrintTo(QPrinter &printer, const QString &path)
{
    CxImage file(CXIMAGE_FORMAT_TIF);
    // Loading comes before the painter begins, so an unreadable file produces no empty job.
    if (!file.Load(path, CXIMAGE_FORMAT_TIF))
        return false;
    if (!printer.isValid()) {
        WriteLog(nullptr, u"PrintFax CreateDC failed.\r\n");
        return false;
    }
    const int pages = file.GetNumFrames();
    printer.setDocName(path);
    QPainter painter;
    if (!painter.begin(&printer)) {
        WriteLog(nullptr, u"PrintFax StartDoc failed.\r\n");
        return false;
    }
    const int resolution = printer.resolution();
    // Device pixels at the same resolution that is passed to PageRect(); another unit here would
    // put the page off centre.
    const int printableWidth = printer.pageLayout().paintRectPixels(resolution).width();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer.newPage();
        CxImage frame(CXIMAGE_FORMAT_TIF);
        // The frame has to be chosen before Load(), which decodes the chosen one.
        frame.SetFrame(i);
        // A frame that does not load leaves its page blank.
        if (!frame.Load(path, CXIMAGE_FORMAT_TIF))
            continue;
        CxImage page;
        page.Copy(frame);
        // The resolution is set explicitly because PageRect() takes it from page, not from frame.
        page.SetXDPI(frame.GetXDPI());
        page.SetYDPI(frame.GetYDPI());
        const QRgb white = qRgba(255, 255, 255, 0);
        // A negative index means no transparent colour. Otherwise that palette entry is made
        // white, so its pixels do not print in whatever colour the palette held.
        if (page.GetTransIndex() >= 0)
            page.SetPaletteColor(BYTE(page.GetTransIndex()), white);
        // AlphaStrip() blends against this colour, so it must be set first.
        page.SetTransColor(white);
        page.AlphaStrip();
        const QRect rect = PageRect(page.GetWidth(),
                                    page.GetHeight(),
                                    page.GetXDPI(),
                                    page.GetYDPI(),
                                    resolution,
                                    resolution,
                                    printableWidth);
        page.Draw2(&painter, rect);
    }
    painter.end();
    return true;
}

void CFaxPrinter::PrintFax(const QString &path, const QString &device, const QString &driver)
{
    (void) driver;
    // Loaded only as a test, ahead of the printer lookup; PrintTo() reads the file for itself.
    CxImage file(CXIMAGE_FORMAT_TIF);
    if (!file.Load(path, CXIMAGE_FORMAT_TIF))
        return;
    // A printer the print system does not know would otherwise quietly become a PDF file.
    if (QPrinterInfo::printerInfo(device).isNull()) {
        WriteLog(nullptr, u"PrintFax CreateDC failed.\r\n");
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(device);
    PrintTo(printer, path);
}
