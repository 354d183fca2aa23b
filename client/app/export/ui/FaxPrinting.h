#pragma once

#include <QString>

class CFaxPrintJob;
class IFaxPrintMarks;
class QPrinter;
class QWidget;

// The print commands of the fax lists on Qt's printing: the print dialog (or the printer chosen
// in Print Setup, else the default, for a direct print) or the preview, the job's pages, and the print marks after a
// real print.
namespace FaxPrinting {

enum Mode { Dialog, Direct, Preview };

// Prints job pages from..to (from 1) on the printer, one fax page per sheet; the number of
// pages drawn.
int PrintPages(CFaxPrintJob &job, QPrinter &printer, int from, int to);

// Runs the command. Nothing happens for a job without pages.
void Run(
    CFaxPrintJob &job, Mode mode, IFaxPrintMarks &marks, const QString &userName, QWidget *parent);

} // namespace FaxPrinting
