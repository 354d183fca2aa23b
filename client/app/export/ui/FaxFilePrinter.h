#pragma once

#include <QString>

class QPagedPaintDevice;
class QPrinter;

// Prints a plain fax TIFF (every page, scaled and placed as the fax lists print) on a printer:
// the automatic printing of received faxes. Runs on any thread: it paints images only.
class CFaxFilePrinter
{
public:
    // On the printer of that name (the system's queue name); false when there is no such
    // printer or the file has no page.
    static bool Print(const QString &tiffPath, const QString &printerName);
    // On a printer the caller has set up (a PDF file in tests).
    static bool Print(const QString &tiffPath, QPrinter &printer);
};
