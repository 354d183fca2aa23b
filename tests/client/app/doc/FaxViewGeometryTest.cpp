/*
 * Checks the arithmetic that places a fax page in the window and maps window points back to page
 * pixels. Zoom gives the scroll size, window and scroll position give the image rectangle, and
 * that rectangle with the zoom leads from a click to a pixel. No window is needed, just sizes and
 * decoded pages.
 */
#include "FaxFixtures.h"

#include "client/app/doc/FaxViewGeometry.h"
#include "platform/image/xImage.h"

#include <gtest/gtest.h>

using namespace FaxViewGeometry;

namespace {

// Goes through TIFF bytes so that the page carries its resolution as a loaded fax does.
CxImage Page(int width, int height, int xdpi, int ydpi)
{
    const QByteArray tiff = G4Tiff({FaxPage(width, height, xdpi, ydpi)});
    CxImage page;
    page.Decode(reinterpret_cast<const BYTE *>(tiff.constData()), DWORD(tiff.size()), 6);
    return page;
}

TEST(FaxViewGeometry, ZoomAndScrollSizes)
{
    // The bar's width is taken off first: (1744 - 16) / 1728 = 1 and (880 - 16) / 1728 = 0.5.
    EXPECT_FLOAT_EQ(InitialZoom(1744, 16), 1.0f);
    EXPECT_NEAR(InitialZoom(880, 16), 0.5, 0.0001);

    const CxImage standard = Page(1728, 1100, 204, 98);
    ASSERT_TRUE(standard.IsValid());
    EXPECT_EQ(ScrollSize(&standard, 1.0f), QSize(1728, 2200));
    EXPECT_EQ(ScrollSize(&standard, 0.5f), QSize(864, 1100));
    const CxImage fine = Page(1728, 1100, 204, 196);
    EXPECT_EQ(ScrollSize(&fine, 1.0f), QSize(1728, 1100));
    EXPECT_EQ(ScrollSize(nullptr, 1.0f), QSize(100, 100));
}

// Each axis is handled on its own: (1000 - 800) / 2 = 100 centres x, while y starts at minus the
// scroll position.
TEST(FaxViewGeometry, ImageRectCentresOrScrolls)
{
    // Narrower than the window: centred; higher: scrolled.
    EXPECT_EQ(ImageRect({1000, 500}, {800, 2000}, {0, 300}, false), QRect(100, -300, 800, 2000));
    EXPECT_EQ(ImageRect({1000, 500}, {1200, 400}, {50, 0}, false), QRect(-50, 50, 1200, 400));
    EXPECT_EQ(ImageRect({1000, 500}, {1200, 400}, {50, 0}, true), QRect(0, 0, 1000, 500));
}

TEST(FaxViewGeometry, WindowPointToPagePixel)
{
    const CxImage standard = Page(1728, 1100, 204, 98);
    const CxImage fine = Page(1728, 1100, 204, 196);
    const QSize client(1000, 500);
    struct Case
    {
        QPoint at;
        QRect image;
        float zoom;
        const CxImage *page;
        QPoint pixel;
    };
    const Case cases[] = {
        {{100, 100}, {0, 0, 1728, 2200}, 1.0f, &standard, {100, 50}}, // y halved
        {{100, 100}, {0, 0, 1728, 1100}, 1.0f, &fine, {100, 100}},
        {{100, 100}, {-200, -400, 1728, 1100}, 1.0f, &fine, {300, 500}}, // scrolled
        {{150, 60}, {50, 10, 864, 550}, 0.5f, &fine, {200, 100}},        // centred, zoomed
        {{20, 60}, {50, 10, 864, 550}, 0.5f, &fine, {-1, -1}},           // beside the page
    };
    // The fourth case gives (150 - 50) / 0.5 = 200 and (60 - 10) / 0.5 = 100.
    for (const Case &c : cases)
        EXPECT_EQ(PointToPixel(c.at, c.image, c.zoom, *c.page, client, false), c.pixel) << c.at.x();
    // Fitted to the window: page size over client size.
    EXPECT_EQ(PointToPixel({500, 250}, {0, 0, 1000, 500}, 1.0f, fine, client, true),
              QPoint(864, 550));
}

TEST(FaxViewGeometry, PixelReadout)
{
    EXPECT_EQ(Readout({12, 34}, 1, qRgba(0, 0, 0, 255)),
              u"x: 12 y: 34  idx: 1  RGBA: (0, 0, 0, 255)"_qs);
}

} // namespace
