/*
 * Checks the page arithmetic of CPageGeometry with fixed numbers, from the displayed size and
 * window points mapped back to page pixels to scroll positions, the first zoom and the thumbnail
 * rectangle. The functions get sizes, resolutions and zoom as arguments, so no view is created;
 * where a page is needed, a helper makes a blank one. The expected values depend on cutting down
 * to integers and on counting the rows of a standard page twice.
 */
#include "viewer/doc/PageGeometry.h"

#include "viewer/core/FaxPage.h"

#include "platform/image/xImage.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<CFaxPage> Page(int w, int h, int xdpi, int ydpi)
{
    QImage image(w, h, QImage::Format_Mono);
    image.fill(0);
    auto picture = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
    picture->CreateFromHANDLE(image);
    picture->SetXDPI(xdpi);
    picture->SetYDPI(ydpi);
    return std::make_unique<CFaxPage>(nullptr, std::move(picture));
}

} // namespace

TEST(PageGeometryTest, StandardPagesAreShownWithSquarePixels)
{
    TestApplication();
    struct Case
    {
        int w, h, xdpi, ydpi;
        double zoom;
        QSize display;
    } cases[] = {
        {1728, 1100, 204, 98, 1.0, {1728, 2200}},
        {1728, 1100, 204, 96, 0.5, {864, 1100}},
        {1728, 2200, 204, 196, 1.0, {1728, 2200}},
        {1100, 1728, 98, 204, 1.0, {2200, 1728}}, // lying on its side
        {1000, 1100, 204, 98, 1.0, {1000, 1100}}, // not fax width
        {1728, 2201, 204, 196, 0.3, {518, 660}},  // truncated
    };
    // In the second case 1100 rows at 96 dpi count twice: 2200 * 0.5 = 1100. In the last, 1728 *
    // 0.3 = 518.4 and 2201 * 0.3 = 660.3 are both cut down.
    for (const Case &c : cases) {
        auto page = Page(c.w, c.h, c.xdpi, c.ydpi);
        EXPECT_EQ(CPageGeometry::DisplaySize(*page, c.zoom), c.display) << c.w << "x" << c.h;
    }
}

TEST(PageGeometryTest, ThePageIsCentredWhereSmallerAndMappedBackToItsPixels)
{
    TestApplication();
    EXPECT_EQ(CPageGeometry::PageRect({400, 1000}, {600, 500}, false), QRect(100, 0, 400, 1000));
    EXPECT_EQ(CPageGeometry::PageRect({400, 300}, {600, 500}, false), QRect(100, 100, 400, 300));
    EXPECT_EQ(CPageGeometry::PageRect({400, 300}, {600, 500}, true), QRect(0, 0, 600, 500));

    // (1000 - 864) / 2 puts the page at x = 68. Row 40 plus the scroll of 60 is 100; over zoom 0.5
    // that is 200 display rows, or page row 100.
    auto standard = Page(1728, 1100, 204, 98);
    const QRect rect = CPageGeometry::PageRect({864, 1100}, {1000, 500}, false);
    ASSERT_EQ(rect, QRect(68, 0, 864, 1100));
    // Zoom 0.5: a window pixel is two page columns, and four rows on the doubled axis.
    EXPECT_EQ(CPageGeometry::ClientToPage({68 + 100, 40}, rect, {0, 60}, 0.5, false, *standard),
              QPoint(200, 100));
    // Columns 67 and 932 are the first ones outside the rectangle's 68 to 931.
    EXPECT_EQ(CPageGeometry::ClientToPage({67, 40}, rect, {0, 0}, 0.5, false, *standard),
              QPoint(-1, -1));
    EXPECT_EQ(CPageGeometry::ClientToPage({68 + 864, 40}, rect, {0, 0}, 0.5, false, *standard),
              QPoint(-1, -1));
    // Fit to the window: page size over rectangle size.
    auto fine = Page(1728, 2200, 204, 196);
    EXPECT_EQ(CPageGeometry::ClientToPage({300, 250}, QRect(0, 0, 600, 500), {0, 0}, 1.0, true, *fine),
              QPoint(864, 1100));
}

TEST(PageGeometryTest, ScrollPositionFollowsTheSizeInIntegers)
{
    // 100 * 1200 / 1000 = 120. The last argument is the window's size; a page no larger than that
    // goes to 0, and so does an old size of 0, which can't be divided by.
    EXPECT_EQ(CPageGeometry::KeepRelative(100, 1000, 1200, 500), 120);
    EXPECT_EQ(CPageGeometry::KeepRelative(333, 1000, 1001, 500), 333); // 333333 / 1000
    EXPECT_EQ(CPageGeometry::KeepRelative(100, 1000, 500, 500), 0) << "fits: back to the top";
    EXPECT_EQ(CPageGeometry::KeepRelative(100, 0, 2000, 500), 0);
}

TEST(PageGeometryTest, InitialZoomStaysWithinItsBounds)
{
    struct Case
    {
        int width;
        float zoom;
    } cases[] = {
        {0, 0.5f},
        {-30, 0.5f},
        {10, 0.2f},
        {17, 0.2f},
        {881, 0.5f},
        {10000, 2.0f},
    };
    // 881 - 17 = 864, and 864 / 1728 = 0.5. Widths of 10 and 17 leave nothing and get the lower
    // bound, and 10000 is held at 2.0.
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(CPageGeometry::InitialZoom(c.width, 17), c.zoom) << c.width;
}

// The longer side becomes 120: 1728 * 120 / 2200 gives 94, and (120 - 94) / 2 = 13 is the band
// before it.
TEST(PageGeometryTest, ThumbnailPictureKeepsThePagesShape)
{
    // Landscape: 120 wide, centred between bands above and below.
    EXPECT_EQ(CPageGeometry::ThumbRect(2200, 1728, 204, 196), QRect(0, 13, 120, 94));
    // Portrait fine page: 120 high.
    EXPECT_EQ(CPageGeometry::ThumbRect(1728, 2200, 204, 196), QRect(13, 0, 94, 120));
    // A standard page counts its rows twice: the same picture as the fine page.
    EXPECT_EQ(CPageGeometry::ThumbRect(1728, 1100, 204, 98), QRect(13, 0, 94, 120));
    EXPECT_EQ(CPageGeometry::ThumbRect(100, 100, 72, 72), QRect(0, 0, 120, 120));
    EXPECT_TRUE(CPageGeometry::ThumbRect(0, 100, 72, 72).isEmpty());
}
