#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

class CxImage;

// The arithmetic of the fax pane's scroll view, apart from its widget: sizes, where the page
// lies in the window, and which page pixel a window point falls on. Pages are top-down.
namespace FaxViewGeometry {

// The zoom at which one fax line (1728 pixels) fills the window beside its scroll bar.
float InitialZoom(int clientWidth, int scrollBarWidth);
// The page at the zoom; a dimension under 99 dpi counts twice (standard-resolution pixels are
// twice as high as wide). 100 x 100 without a page.
QSize ScrollSize(const CxImage *page, float zoom);
// Where the page of `scaled` size is drawn in a client area of `client` size scrolled by
// `scroll`: centred in a direction where it is smaller, scrolled where it is larger; the
// whole client area with fit-to-window.
QRect ImageRect(const QSize &client, const QSize &scaled, const QPoint &scroll, bool fitWindow);
// The page pixel under a client point, (-1, -1) outside the image rectangle. A standard-
// resolution dimension is halved back, as it was doubled on screen.
QPoint PointToPixel(const QPoint &point,
                    const QRect &imageRect,
                    float zoom,
                    const CxImage &page,
                    const QSize &client,
                    bool fitWindow);
// The pixel readout: "x: %d y: %d  idx: %d  RGBA: (%d, %d, %d, %d)".
QString Readout(const QPoint &pixel, int index, QRgb color);

} // namespace FaxViewGeometry
