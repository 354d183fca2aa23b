/*
 * Decodes a fax TIFF frame by frame and paints each drawable frame on a printed page of its own.
 * The overload taking a name sets up the printer and hands over to the other, which leaves
 * turning, scaling and placing to CFaxPrintJob's static helpers.
 */
#include "FaxFilePrinter.h"

#include "client/app/export/FaxPrintJob.h"

#include "platform/image/TiffCodec.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>

bool CFaxFilePrinter::Print(const QString &tiffPath, const QString &printerName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    // The name is read back so that the job goes to the printer asked for or nowhere.
    if (printerName.isEmpty() || !printer.isValid() || printer.printerName() != printerName)
        return false;
    return Print(tiffPath, printer);
}

bool CFaxFilePrinter::Print(const QString &tiffPath, QPrinter &printer)
{
    QFile file(tiffPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    QPainter painter;
    int pages = 0;
    // Starts at 1 so that frame 0 is tried; TiffDecode then puts in the real count.
    int count = 1;
    for (int frame = 0; frame < count; ++frame) {
        TiffPage page;
        QString error;
        // A frame that cannot be decoded ends the run, but pages painted before it still print and
        // the result is true.
        if (!TiffDecode(data, size_t(bytes.size()), frame, page, count, error))
            break;
        // Without a resolution in the file 204 x 196 is assumed, so 1728 pixels across make about
        // 8.47 inches.
        double dpiX = page.xdpi > 0 ? page.xdpi : 204;
        double dpiY = page.ydpi > 0 ? page.ydpi : 196;
        const QImage image = CFaxPrintJob::PreparePage(page.image, &dpiX, &dpiY);
        const QSize printed = CFaxPrintJob::PrintedSize(image.size(),
                                                        dpiX,
                                                        dpiY,
                                                        printer.logicalDpiX(),
                                                        printer.logicalDpiY());
        if (printed.isEmpty())
            continue;
        // begin already opens the first page, so newPage is only for later ones. Beginning this
        // late also means that a file with nothing to draw starts no print job.
        if (pages == 0 ? !painter.begin(&printer) : !printer.newPage())
            return false;
        painter.drawImage(CFaxPrintJob::PrintedRect(printed, printer.width()), image);
        ++pages;
    }
    if (pages > 0)
        painter.end();
    return pages > 0;
}
