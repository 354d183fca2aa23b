#include "FaxPrinting.h"

#include "PrinterChoice.h"

#include "client/app/export/FaxPrintJob.h"
#include "common/LogFile.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace FaxPrinting {

int PrintPages(CFaxPrintJob &job, QPrinter &printer, int from, int to)
{
    from = qMax(1, from);
    to = qMin(to, job.PageCount());
    if (from > to)
        return 0;
    job.BeginPrinting();
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    const int printableWidth = printer.pageLayout().paintRectPixels(printer.resolution()).width();
    int drawn = 0;
    for (int p = from; p <= to; ++p) {
        if (p > from)
            printer.newPage();
        if (job.PrintPage(painter, p, printableWidth, printer.logicalDpiX(), printer.logicalDpiY()))
            ++drawn;
    }
    painter.end();
    return drawn;
}

void Run(
    CFaxPrintJob &job, Mode mode, IFaxPrintMarks &marks, const QString &userName, QWidget *parent)
{
    const int count = job.PageCount();
    if (count < 1)
        return;
    WriteLog(nullptr, u"OnPreparePrinting+++\r\n");
    QPrinter printer(QPrinter::HighResolution);
    // The printer chosen in Print Setup, else the system's default.
    CPrinterChoice::Current().ApplyTo(printer);
    printer.setFromTo(1, count);
    WriteLog(nullptr, u"OnPreparePrinting---\r\n");
    if (mode == Preview) {
        // The preview draws through an engine of its own; its Print button draws again with the
        // printer's: that one is a real print, and marks the faxes as any print does.
        const QPaintEngine *const real = printer.paintEngine();
        int printed = 0;
        QPrintPreviewDialog preview(&printer, parent);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&](QPrinter *p) {
            const int drawn = PrintPages(job, *p, 1, count);
            if (p->paintEngine() == real)
                printed += drawn;
        });
        preview.exec();
        job.EndPrinting(printed == 0, marks, userName);
        return;
    }
    if (mode == Dialog) {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, count);
        dialog.setFromTo(job.StartPage(), job.StartPage());
        dialog.setPrintRange(QAbstractPrintDialog::AllPages);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    int from = 1, to = count;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = job.StartPage();
    }
    // A printer that could not be opened printed nothing: nothing is marked printed.
    if (PrintPages(job, printer, from, to) > 0)
        job.EndPrinting(false, marks, userName);
}

} // namespace FaxPrinting
