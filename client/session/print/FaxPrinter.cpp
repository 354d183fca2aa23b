/*
 * PrintFax() checks the file and the printer name, then gives a high-resolution printer to
 * PrintTo(), which runs one paint job over all frames. Each frame is loaded on its own, placed by
 * PageRect() and drawn, so one decoded picture is held at a time. Failures of the printer go to
 * the log, an unreadable file just ends the call.
 */
#include "FaxPrinter.h"

#include "TiffPageReader.h"
#include "common/LogFile.h"

#include <QImage>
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
    // Written as a negation so that NaN, which fails every comparison, is replaced too.
    if (!(imageYDpi > 0))
        imageYDpi = kFaxYDpi;
    // The full size is cut to whole device pixels before the scale is applied, then cut again.
    // 1728 pixels at 204 dpi on a 600 dpi device give 5082, and 5082 * 0.976 gives 4960. The
    // limits keep the last conversion within int.
    const auto scaled = [](int pixels, double dpi, int deviceDpi) {
        const double physical = double(qint64(double(pixels) / dpi * deviceDpi));
        const double result = physical * kScale;
        return result < 0 ? 0 : result > 1e9 ? int(1e9) : int(result);
    };
    const int width = scaled(imageWidth, imageXDpi, deviceXDpi);
    const int height = scaled(imageHeight, imageYDpi, deviceYDpi);
    // Negative when the picture is wider than the printable area, so it overhangs equally on both
    // sides: (4800 - 4960) / 2 = -80.
    const int left = (printableWidth - width) / 2;
    return QRect(left, 0, width, height);
}

bool CFaxPrinter::PrintTo(QPrinter &printer, const QString &path)
{
    // Counted before the painter begins, so a file without frames starts no print job.
    const int pages = CTiffPageReader::FrameCount(path);
    if (pages <= 0)
        return false;
    if (!printer.isValid()) {
        WriteLog(nullptr, u"PrintFax CreateDC failed.\r\n");
        return false;
    }
    printer.setDocName(path);
    QPainter painter;
    if (!painter.begin(&printer)) {
        WriteLog(nullptr, u"PrintFax StartDoc failed.\r\n");
        return false;
    }
    const int resolution = printer.resolution();
    // Taken at the printer's own resolution, so that it is in the same pixels as the width
    // PageRect() computes.
    const int printableWidth = printer.pageLayout().paintRectPixels(resolution).width();
    for (int i = 0; i < pages; ++i) {
        // The painter's begin() already supplies the first page.
        if (i > 0)
            printer.newPage();
        QImage image;
        double xDpi = 0;
        double yDpi = 0;
        // A frame that does not load leaves its page blank.
        if (!CTiffPageReader::LoadFrame(path, i, &image, &xDpi, &yDpi))
            continue;
        const QRect rect = PageRect(image.width(),
                                    image.height(),
                                    xDpi,
                                    yDpi,
                                    resolution,
                                    resolution,
                                    printableWidth);
        painter.drawImage(rect, image);
    }
    painter.end();
    return true;
}

void CFaxPrinter::PrintFax(const QString &path, const QString &device, const QString &driver)
{
    (void) driver;
    if (CTiffPageReader::FrameCount(path) <= 0)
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
