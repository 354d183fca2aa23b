#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class CFaxPage;

// The arithmetic of the page view and the thumbnails, without widgets: how large a page is
// shown, where it lies in the window, which page pixel a window point is, and how the scroll
// position follows a change of size.
//
// A standard-resolution page (1728 wide at 98 dpi or less down, or lying on its side) is shown
// at double height (width) so that its pixels look square.
class CPageGeometry
{
public:
    static constexpr int kThumbSize = 120;

    // Pixel width and height of a page, the doubled axis doubled.
    static QSize SquarePixelSize(int width, int height, int xdpi, int ydpi);
    static QSize SquarePixelSize(const CFaxPage &page);
    // The display size at a zoom: the square-pixel size times the zoom, truncated.
    static QSize DisplaySize(const CFaxPage &page, double zoom);
    // Where the page lies in a client area of `client` size: the whole area when fitting to
    // the window; otherwise centred along an axis where it is smaller, at 0 where larger.
    static QRect PageRect(const QSize &display, const QSize &client, bool fitToWindow);
    // The page pixel under a client point, (-1, -1) off the page rectangle.
    static QPoint ClientToPage(const QPoint &client,
                               const QRect &pageRect,
                               const QPoint &scroll,
                               double zoom,
                               bool fitToWindow,
                               const CFaxPage &page);
    // The position along one axis after the total size changed: 0 when the new total fits
    // the client, else old position × new total ÷ old total (integer arithmetic).
    static int KeepRelative(int position, int oldTotal, int newTotal, int client);
    // The zoom that fits a fax page's width into a window: (client width − scroll bar) /
    // 1728, kept within [0.2, 2.0]; 0.5 while the width is unknown (0 or less).
    static float InitialZoom(int clientWidth, int scrollBarWidth);
    // The picture of a page in a 120 × 120 thumbnail: 120 wide and centred vertically when
    // its height is at most its width, else 120 high and centred horizontally. Empty for a
    // page without size.
    static QRect ThumbRect(int width, int height, int xdpi, int ydpi);
};
