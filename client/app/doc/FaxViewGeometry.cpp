/*
 * Pure calculations that link a fax page's pixels with window coordinates, without any state.
 * ScrollSize gives the page's size on screen, ImageRect places that size in the window, and
 * PointToPixel runs the same steps backwards. The last two must agree on doubling and on
 * fit-to-window, or a click would hit the wrong pixel.
 */
#include "client/app/doc/FaxViewGeometry.h"

#include "platform/image/xImage.h"
#include "platform/text/WFormat.h"

namespace FaxViewGeometry {

namespace {
// The comparison is strict: 98 dpi is doubled, 99 dpi is not.
constexpr int kFineDpi = 99;
}

float InitialZoom(int clientWidth, int scrollBarWidth)
{
    // The factor is 1/1728: a width of 881 with a bar of 17 leaves 864 and gives a zoom of 0.5.
    return float(clientWidth - scrollBarWidth) * 0.0005787037f;
}

QSize ScrollSize(const CxImage *page, float zoom)
{
    if (!page || !page->IsValid())
        return QSize(100, 100);
    // At 204 x 98 dpi and zoom 0.5, a page of 1728 x 1100 becomes 864 x 1100, as only the height
    // is doubled.
    const int w = page->GetWidth() * (page->GetXDPI() < kFineDpi ? 2 : 1);
    const int h = page->GetHeight() * (page->GetYDPI() < kFineDpi ? 2 : 1);
    return QSize(int(float(w) * zoom), int(float(h) * zoom));
}

QRect ImageRect(const QSize &client, const QSize &scaled, const QPoint &scroll, bool fitWindow)
{
    if (fitWindow)
        return QRect(QPoint(0, 0), client);
    // A page 600 wide in a window of 800 starts at 100; a wider one scrolled by 50 starts at -50.
    const int left = scaled.width() < client.width() ? (client.width() - scaled.width()) / 2
                                                     : -scroll.x();
    const int top = scaled.height() < client.height() ? (client.height() - scaled.height()) / 2
                                                      : -scroll.y();
    return QRect(left, top, scaled.width(), scaled.height());
}

QPoint PointToPixel(const QPoint &point,
                    const QRect &imageRect,
                    float zoom,
                    const CxImage &page,
                    const QSize &client,
                    bool fitWindow)
{
    // The zoom test also keeps the divisions below from dividing by zero.
    if (!imageRect.contains(point) || zoom <= 0)
        return QPoint(-1, -1);
    double x, y;
    if (fitWindow) {
        x = double(point.x()) * page.GetWidth() / std::max(client.width(), 1);
        y = double(point.y()) * page.GetHeight() / std::max(client.height(), 1);
    } else {
        // The image rectangle already holds the scroll (its corner is minus the scroll
        // position where the page is scrolled, the centring offset where it is not).
        x = double(point.x() - imageRect.left()) / zoom;
        // With top -100, zoom 0.5 and 98 dpi, window y 300 gives 400 / 0.5 = 800, halved to page
        // row 400.
        y = double(point.y() - imageRect.top()) / zoom;
        if (page.GetXDPI() < kFineDpi)
            x /= 2;
        if (page.GetYDPI() < kFineDpi)
            y /= 2;
    }
    return QPoint(int(x), int(y));
}

QString Readout(const QPoint &pixel, int index, QRgb color)
{
    return wformat(u"x: %d y: %d  idx: %d", pixel.x(), pixel.y(), index)
           + wformat(u"  RGBA: (%d, %d, %d, %d)",
                     qRed(color),
                     qGreen(color),
                     qBlue(color),
                     qAlpha(color));
}

} // namespace FaxViewGeometry
