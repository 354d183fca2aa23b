#pragma once

#include <QRect>
#include <QString>

class QPrinter;

// Prints received faxes: every frame of a TIFF file on its own page at 97.6 % of its physical
// size, centred across the page and aligned with its top edge.
class CFaxPrinter
{
public:
    // The rectangle of one page in device pixels. A picture without a resolution is taken as a
    // fax page of 204 x 196 dpi.
    static QRect PageRect(int imageWidth,
                          int imageHeight,
                          double imageXDpi,
                          double imageYDpi,
                          int deviceXDpi,
                          int deviceYDpi,
                          int printableWidth);

    // Prints the file on the printer named device (the driver name has no meaning here).
    static void PrintFax(const QString &path, const QString &device, const QString &driver);
    // Prints the file on a printer set up by the caller (a PDF file in tests).
    static bool PrintTo(QPrinter &printer, const QString &path);
};
