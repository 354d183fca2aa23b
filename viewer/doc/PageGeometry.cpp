/*
 * Converts between page pixels, square pixels and window pixels, all from the arguments and
 * without state. SquarePixelSize is the base: DisplaySize scales its result by the zoom, PageRect
 * places that size in the window, and ClientToPage goes the whole way back from a mouse point to a
 * page pixel. ClientToPage must get the same zoom, fit flag and page that the rectangle was made
 * with, or its points land elsewhere.
 */
#include "viewer/doc/PageGeometry.h"

#include "viewer/doc/LintrelDoc.h"

#include "viewer/core/DrawObject.h"
#include "viewer/core/FaxPage.h"

#include <algorithm>
#include <cmath>

QSize CPageGeometry::SquarePixelSize(int width, int height, int xdpi, int ydpi)
{
    int sx = 1;
    int sy = 1;
    CDrawObject::StandardScale(width, height, xdpi, ydpi, &sx, &sy);
    return QSize(width * sx, height * sy);
}

QSize CPageGeometry::SquarePixelSize(const CFaxPage &page)
{
    return SquarePixelSize(page.GetWidth(), page.GetHeight(), page.GetXDPI(), page.GetYDPI());
}

QSize CPageGeometry::DisplaySize(const CFaxPage &page, double zoom)
{
    const QSize size = SquarePixelSize(page);
    return QSize(int(size.width() * zoom), int(size.height() * zoom));
}

QRect CPageGeometry::PageRect(const QSize &display, const QSize &client, bool fitToWindow)
{
    // Fitting stretches both axes to the window independently, so the page's proportions are not
    // kept and the zoom plays no part.
    if (fitToWindow)
        return QRect(QPoint(0, 0), client);
    const int x = display.width() < client.width() ? (client.width() - display.width()) / 2 : 0;
    const int y = display.height() < client.height() ? (client.height() - display.height()) / 2 : 0;
    return QRect(QPoint(x, y), display);
}

QPoint CPageGeometry::ClientToPage(const QPoint &client,
                                   const QRect &pageRect,
                                   const QPoint &scroll,
                                   double zoom,
                                   bool fitToWindow,
                                   const CFaxPage &page)
{
    // The rectangle is in document coordinates when the page is larger than the window: a
    // point is on the page when its scrolled position is.
    const QPoint doc = client - pageRect.topLeft() + scroll;
    if (doc.x() < 0 || doc.y() < 0 || doc.x() >= pageRect.width() || doc.y() >= pageRect.height())
        return QPoint(-1, -1);
    const QSize square = SquarePixelSize(page);
    // An empty size on either side would mean dividing by zero below or a point on a page that has
    // no pixels.
    if (square.isEmpty() || pageRect.isEmpty())
        return QPoint(-1, -1);
    double x;
    double y;
    if (fitToWindow) {
        x = doc.x() * double(square.width()) / pageRect.width();
        y = doc.y() * double(square.height()) / pageRect.height();
    } else {
        if (zoom <= 0)
            return QPoint(-1, -1);
        x = doc.x() / zoom;
        y = doc.y() / zoom;
    }
    // Back from square pixels to the page's own rows or columns.
    if (square.height() != page.GetHeight())
        y /= 2;
    // A 1728 × 1100 page shown at double height and zoom 0.5 covers 864 × 1100; point (432, 550)
    // gives (864, 1100) in square pixels and page pixel (864, 550).
    if (square.width() != page.GetWidth())
        x /= 2;
    return QPoint(int(x), int(y));
}

int CPageGeometry::KeepRelative(int position, int oldTotal, int newTotal, int client)
{
    if (newTotal <= client || oldTotal <= 0)
        return 0;
    // The product is taken in 64 bits because position times total can exceed an int. Position 300
    // of 1000 becomes 360 of 1200.
    return int(qint64(position) * newTotal / oldTotal);
}

float CPageGeometry::InitialZoom(int clientWidth, int scrollBarWidth)
{
    // A minimised or not yet shown window has no width: a zoom of 0 would make the page
    // vanish and every later zoom step multiply 0.
    if (clientWidth <= 0)
        return CLintrelDoc::kZoomStart;
    const float zoom = float(clientWidth - scrollBarWidth) / float(CFaxPage::kFaxWidth);
    // A window narrower than its scroll bar gives a negative quotient, which the clamp lifts to
    // the minimum.
    return std::clamp(zoom, CLintrelDoc::kZoomMin, CLintrelDoc::kZoomMax);
}

QRect CPageGeometry::ThumbRect(int width, int height, int xdpi, int ydpi)
{
    const QSize size = SquarePixelSize(width, height, xdpi, ydpi);
    if (size.width() <= 0 || size.height() <= 0)
        return QRect();
    const double ratio = double(size.height()) / size.width();
    if (ratio <= 1.0) {
        const int h = int(std::lround(kThumbSize * ratio));
        return QRect(0, (kThumbSize - h) / 2, kThumbSize, h);
    }
    // A square size of 1728 × 2200 has ratio 1.273, so w is 94 and the picture starts at x 13.
    const int w = int(std::lround(kThumbSize / ratio));
    return QRect((kThumbSize - w) / 2, 0, w, kThumbSize);
}
