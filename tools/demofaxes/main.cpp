// orvane-demo-faxes: writes the faxes that scripts/run has the simulator push, as a fax server
// stores them: CCITT Group 4 TIFF pages of 1728 x 2200 dots at 204 x 196 dpi.
//
//   orvane-demo-faxes FOLDER
//
// Writes FOLDER/harbour.tif (1 page), FOLDER/accounts.tif (2 pages) and
// FOLDER/warehouse.tif (3 pages). For scripts/run and trying the client; not part of the
// product.

#include "platform/image/ImageFormat.h"
#include "platform/image/TiffCodec.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

namespace {

// One fax to write. The file name is taken relative to FOLDER, and the strings are read as
// Latin-1, so an entry must keep to those characters. Pages are numbered from 1 to pages.
struct DemoFax
{
    const char *file;
    const char *sender;
    const char *subject;
    int pages;
};

const DemoFax kFaxes[] = {{"harbour.tif", "Harbour Office", "Berth booking for the MV Tessaly", 1},
                          {"accounts.tif", "Accounts", "Invoice 4711 and remittance", 2},
                          {"warehouse.tif", "Warehouse", "Stock count, aisles 1 to 3", 3}};

// Draws one page, counted from 1, inside margins of 120 dots: 120 + 1488 + 120 = 1728. The text is
// sized in pixels, so the resolution set later in main does not change the layout.
QImage Page(const DemoFax &fax, int page)
{
    // Drawn in grey; the encoder makes it black and white.
    QImage image(1728, 2200, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(72);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(120, 120, 1488, 120), Qt::AlignLeft, QString::fromLatin1(fax.sender));
    painter.fillRect(120, 260, 1488, 8, Qt::black);
    font.setBold(false);
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(QRect(120, 320, 1488, 80), Qt::AlignLeft, QString::fromLatin1(fax.subject));
    painter.drawText(QRect(120, 2040, 1488, 80),
                     Qt::AlignRight,
                     QStringLiteral("Page %1 of %2").arg(page).arg(fax.pages));
    // The bars stand in for body text: their widths repeat as 1488, 1248, 1008 and 768 dots, and
    // the last begins at 500 + 19 * 70 = 1830, clear of the page number at 2040.
    for (int line = 0; line < 20; ++line)
        painter.fillRect(120, 500 + line * 70, 1488 - (line % 4) * 240, 6, Qt::black);
    painter.end();
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing text with QPainter needs the font database of a QGuiApplication.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args[1] == QLatin1String("--help")) {
        std::fprintf(args.size() == 2 ? stdout : stderr, "usage: orvane-demo-faxes FOLDER\n");
        return args.size() == 2 ? 0 : 2;
    }
    const QDir folder(args[1]);
    // mkpath also succeeds when the folder is already there, so a second run overwrites the files.
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "orvane-demo-faxes: cannot make %s\n", qPrintable(folder.path()));
        return 1;
    }
    for (const DemoFax &fax : kFaxes) {
        std::vector<TiffPage> pages;
        for (int page = 1; page <= fax.pages; ++page) {
            TiffPage tiff;
            tiff.image = Page(fax, page);
            tiff.xdpi = 204;
            tiff.ydpi = 196;
            tiff.compression = TIFF_COMPRESSION_CCITTFAX4;
            pages.push_back(tiff);
        }
        QByteArray bytes;
        QString error;
        QFile file(folder.filePath(QString::fromLatin1(fax.file)));
        // Encoding comes before opening, so a page that cannot be encoded leaves an earlier file
        // untouched. A short write counts as a failure, and the first failure ends the run with
        // the earlier faxes already written.
        if (!TiffEncode(pages, bytes, error) || !file.open(QIODevice::WriteOnly)
            || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr,
                         "orvane-demo-faxes: cannot write %s %s\n",
                         qPrintable(file.fileName()),
                         qPrintable(error));
            return 1;
        }
    }
    return 0;
}
