/*
 * Checks how pictures and texts are fitted to a fax page, mostly with synthetic pictures whose
 * only mark is a black box. As the box's place is known beforehand, finding the dark pixels
 * afterwards shows how a picture was scaled, shifted, cropped or turned. Static picture steps are
 * tested on their own, while the fixture tests run whole conversions through an image object,
 * whose host names the options file and counts the prompts. Options must be written before the
 * call that reads them, or from a prompt's callback.
 */
#include "FakePageHost.h"

#include "viewer/core/DateTimeObject.h"
#include "viewer/core/FaxPage.h"
#include "viewer/core/ImageObject.h"
#include "viewer/core/TextObject.h"

#include "common/IniFile.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// A white picture with a black box; dpi in both directions.
CxImage Picture(int w,
                int h,
                const QRect &black,
                int xdpi = 300,
                int ydpi = 300,
                QImage::Format format = QImage::Format_RGB32)
{
    // Drawn in 32-bit colour and converted at the end, because setPixel on an indexed image would
    // expect a palette index instead of a colour. An empty QRect has top 0 and bottom -1, so the
    // loops do not run and the picture stays white.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = black.top(); y <= black.bottom(); ++y)
        for (int x = black.left(); x <= black.right(); ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    // Qt stores dots per metre: 300 dpi becomes 300 / 0.0254, rounded to 11811.
    image.setDotsPerMeterX(qRound(xdpi / 0.0254));
    image.setDotsPerMeterY(qRound(ydpi / 0.0254));
    CxImage picture(CXIMAGE_FORMAT_PNG);
    picture.CreateFromHANDLE(image.convertToFormat(format));
    return picture;
}

// Compares grey levels, so it serves 8-bit and 1-bit pictures alike: a black or white pixel lies
// at 0 or 255, and a light grey such as 235 counts as white.
bool IsBlack(const CxImage &image, int x, int y)
{
    return qGray(image.GetImage().pixel(x, y)) < 128;
}

// The box around the dark pixels.
QRect DarkBox(const CxImage &image)
{
    // Uniting with a null rectangle yields the other one, so the first dark pixel sets the box. A
    // picture without dark pixels gives back QRect().
    QRect box;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (IsBlack(image, x, y))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

TEST(DrawObjectTest, TypesOfTheFourKinds)
{
    // Qt needs an application object before fonts can be measured, so this comes before any text
    // object.
    TestApplication();
    CDrawObject base;
    CImageObject image(nullptr);
    CTextObject text;
    CDateTimeObject date;
    EXPECT_EQ(base.GetType(), 0);
    EXPECT_EQ(image.GetType(), 2);
    EXPECT_EQ(text.GetType(), 1);
    EXPECT_EQ(date.GetType(), 4);
    // With no picture loaded there is nothing to pick and the width is 0; a null host is enough
    // for that.
    EXPECT_EQ(image.HitTest(0, 0), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_FALSE(text.RotateLeft());
    EXPECT_FALSE(date.m_strText.isEmpty());
}

TEST(DrawObjectTest, TextIsPickedInsideAndDraggedByItsGrabPoint)
{
    TestApplication();
    CTextObject text;
    text.m_strText = QStringLiteral("Hello");
    // PlaceAt takes the left edge and the vertical centre, so 200 is the middle of the text and
    // not its top.
    text.PlaceAt(100, 200);
    const QRect placed = text.GetRect();
    ASSERT_GT(placed.width(), 0);
    ASSERT_GT(placed.height(), 0);
    EXPECT_EQ(placed.left(), 100);
    EXPECT_NEAR(placed.center().y(), 200, 1);

    EXPECT_EQ(text.HitTest(placed.left() - 1, placed.top()), nullptr);
    // bottom() is the last row inside a QRect, so one more is the first row outside.
    EXPECT_EQ(text.HitTest(placed.left(), placed.bottom() + 1), nullptr);
    ASSERT_EQ(text.HitTest(placed.left() + 5, placed.top() + 3), &text);
    // The HitTest that succeeded recorded the grab point, 5 right of the corner and 3 below it.
    // MoveTo subtracts it, so 400, 500 puts the corner at 395, 497; the pick therefore has to come
    // before the move.
    text.MoveTo(400, 500);
    EXPECT_EQ(text.GetRect().topLeft(), QPoint(395, 497));
    EXPECT_EQ(text.GetRect().size(), placed.size());
}

// A 12-point text is measured at 200 dpi: about 33 pixels a line, whatever the screen.
TEST(DrawObjectTest, TextIsMeasuredAtTwoHundredDpi)
{
    TestApplication();
    CTextObject text;
    text.m_strText = QStringLiteral("Ag");
    text.CalcRect();
    EXPECT_GE(text.GetRect().height(), 33);
    EXPECT_LE(text.GetRect().height(), 50);
    text.m_strText = QStringLiteral("Ag\nAg");
    text.CalcRect();
    // One line may be at most 50 high, so reaching 66 proves that the line break was counted.
    EXPECT_GE(text.GetRect().height(), 66);
}

TEST(FitToPageTest, PlacesAndScalesOntoAWhitePage)
{
    struct Case
    {
        int w, h;
        QRect expected; // where the picture's black lands
    };
    // The page is 1728 x 2200 with a margin of 50, which leaves 1628 x 2100. A width of 1000 is
    // centred at (1728 - 1000) / 2 = 364. A height of 4200 halves the picture to 814 columns,
    // centred at 457. A width of 3256 halves it to 500 rows, centred at 850.
    const Case cases[] = {
        {1000, 1000, QRect(364, 50, 1000, 1000)}, // fits: unscaled, centred, top at 50
        {1628, 2100, QRect(50, 50, 1628, 2100)},  // the largest unscaled
        {1628, 4200, QRect(457, 50, 814, 2100)},  // height governs: halved
        {3256, 1000, QRect(50, 850, 1628, 500)},  // width governs: centred vertically
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // The picture is black all over, so the dark box found later is its whole outline on the
        // page.
        CxImage picture = Picture(c.w, c.h, QRect(0, 0, c.w, c.h));
        ASSERT_TRUE(CImageObject::FitToPage(&picture));
        EXPECT_EQ(picture.GetWidth(), 1728);
        EXPECT_EQ(picture.GetHeight(), 2200);
        EXPECT_EQ(picture.GetBpp(), 8);
        const QRect box = DarkBox(picture);
        EXPECT_NEAR(box.left(), c.expected.left(), 1);
        EXPECT_NEAR(box.top(), c.expected.top(), 1);
        EXPECT_NEAR(box.right(), c.expected.right(), 1);
        EXPECT_NEAR(box.bottom(), c.expected.bottom(), 1);
    }
}

// Printed pages are cropped vertically to their content: a 2200-row window for short content,
// 80 rows either side of tall content; a picture no taller than the window is left alone.
TEST(CropTest, PrintedContentWindow)
{
    struct Case
    {
        int height;
        int top, bottom; // content rows
        int first, last; // rows kept
    };
    // In the first case 2100 content rows plus 2 x 80 make 2260, more than the window, so all of
    // them stay. In the fourth the window starts at 300 - 80 = 220 and ends at 220 + 2199 = 2419.
    // In the fifth 1000 - 80 = 920 is too late, so the start is held at 400.
    const Case cases[] = {
        {3000, 100, 2199, 20, 2279},   // tall content: 80 either side
        {3000, 30, 2199, 0, 2279},     // ... not above row 0
        {3000, 50, 549, 0, 2199},      // little space above: from row 0
        {3000, 300, 799, 220, 2419},   // 80 above the content
        {3000, 1000, 1499, 400, 2599}, // no later than (3000 - 2200) / 2
        {3000, 2500, 2949, 800, 2999}, // little space below: to the last row
        {3000, 1800, 2299, 400, 2599}, // leaves (3000 - 2200) / 2 below
        {2000, 300, 799, 0, 1999},     // shorter than the window: kept whole
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.top << "-" << c.bottom);
        CxImage picture = Picture(1728, c.height, QRect(100, c.top, 50, c.bottom - c.top + 1));
        CImageObject::CropPrintedContent(&picture);
        EXPECT_EQ(picture.GetHeight(), c.last - c.first + 1);
        EXPECT_EQ(picture.GetWidth(), 1728);
        // The crop may only shift the content: a top at row 300 in a window from row 220 is found
        // at row 80.
        EXPECT_EQ(DarkBox(picture).top(), c.top - c.first);
    }
}

TEST(CropTest, LargeScanKeepsAPageAroundItsContent)
{
    struct Case
    {
        QRect content;
        QRect kept;
    };
    // Content of 100 x 100 gets (1728 - 100) / 2 = 814 columns and (2200 - 100) / 2 = 1050 rows on
    // each side, so 1000, 1200 gives a corner at 186, 150. A corner outside the scan is moved in:
    // at the far end it stops at 2500 - 1728 = 772 and 3000 - 2200 = 800. Content larger than a
    // page is cut to its own edges, without a margin.
    const Case cases[] = {
        {QRect(1000, 1200, 100, 100), QRect(186, 150, 1728, 2200)}, // widened evenly
        {QRect(10, 10, 100, 100), QRect(0, 0, 1728, 2200)},         // moved in at the top left
        {QRect(2400, 2800, 100, 100), QRect(772, 800, 1728, 2200)}, // ... and bottom right
        {QRect(100, 100, 2000, 2500), QRect(100, 100, 2000, 2500)}, // large content: as it is
    };
    for (const Case &c : cases) {
        CxImage picture = Picture(2500, 3000, c.content);
        CImageObject::CropLargeScan(&picture);
        EXPECT_EQ(picture.GetWidth(), c.kept.width());
        EXPECT_EQ(picture.GetHeight(), c.kept.height());
        EXPECT_EQ(DarkBox(picture).topLeft(), c.content.topLeft() - c.kept.topLeft());
    }
}

// Ties the option writer and the host to one file, so a key written through m_ini is what the
// image object finds through its host. Each test gets a new folder and prompt counts of its own.
class AdjustTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host.m_strOptions = m_folder.file("UserSetting.ini");
        m_ini.SetPathName(m_host.m_strOptions);
    }

    // Declared first, so it is destroyed last, after the members that hold a path into it.
    TempFolder m_folder;
    CIniFile m_ini;
    CFakePageHost m_host;
};

TEST_F(AdjustTest, ResolutionFollowsTheFaxSide)
{
    struct Case
    {
        int w, h, xdpi, ydpi;
        int wantX, wantY;
    };
    // The side of 1728 gets 204 dpi and the other 196, or 98 if the picture came with 98 there.
    // Lying on its side, the picture has the two values swapped.
    const Case cases[] = {
        {1728, 2200, 300, 300, 204, 196},
        {1728, 1100, 204, 98, 204, 98},
        {1728, 2200, 200, 196, 204, 196},
        {2200, 1728, 300, 300, 196, 204}, // lying on its side
        {2200, 1728, 98, 204, 98, 204},
    };
    // Switches off the black-and-white question, so the prompt count has to stay 0 although each
    // picture is converted to 1 bit.
    m_ini.WriteBool(u"ImageConvertOptions", u"BWNoPrompt", TRUE);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.xdpi << "/" << c.ydpi);
        CImageObject object(&m_host);
        CxImage picture = Picture(c.w, c.h, QRect(10, 10, 5, 5), c.xdpi, c.ydpi);
        ASSERT_TRUE(object.AdustPageSize(&picture, FALSE));
        EXPECT_EQ(picture.GetXDPI(), c.wantX);
        EXPECT_EQ(picture.GetYDPI(), c.wantY);
        EXPECT_EQ(picture.GetBpp(), 1);
    }
    EXPECT_EQ(m_host.m_nConvertPrompts, 0);
}

TEST_F(AdjustTest, AskingFollowsTheNoPromptKeysAndABilevelTiffIsNotConverted)
{
    CImageObject object(&m_host);
    CxImage colour = Picture(1000, 800, QRect(100, 100, 300, 300));
    ASSERT_TRUE(object.AdustPageSize(&colour, FALSE));
    // The key has not been written yet: without it the object asks.
    EXPECT_EQ(m_host.m_nConvertPrompts, 1);
    EXPECT_EQ(colour.GetBpp(), 1);
    EXPECT_EQ(colour.GetWidth(), 1728);

    m_ini.WriteBool(u"ImageConvertOptions", u"BWNoPrompt", TRUE);
    CxImage again = Picture(1000, 800, QRect(100, 100, 300, 300));
    object.AdustPageSize(&again, FALSE);
    EXPECT_EQ(m_host.m_nConvertPrompts, 1);

    // Asking is switched on again, so that converting the bilevel picture by mistake would raise
    // the count.
    m_ini.WriteBool(u"ImageConvertOptions", u"BWNoPrompt", FALSE);
    CxImage bilevel = Picture(1728, 2200, QRect(100, 100, 300, 300), 204, 196, QImage::Format_Mono);
    CxImage tiff(CXIMAGE_FORMAT_TIF);
    tiff.Copy(bilevel);
    QByteArray bytes;
    BYTE *buffer = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(tiff.Encode(buffer, size, CXIMAGE_FORMAT_TIF));
    CImageObject loaded(&m_host);
    ASSERT_TRUE(loaded.Load(buffer, DWORD(size), 0, CXIMAGE_FORMAT_TIF));
    // Encode's buffer belongs to the caller. It is released before the pixels are checked, so the
    // loaded picture must not point into it.
    free(buffer);
    EXPECT_EQ(m_host.m_nConvertPrompts, 1);
    EXPECT_EQ(loaded.GetImage()->GetBpp(), 1);
    EXPECT_TRUE(IsBlack(*loaded.GetImage(), 200, 200));
}

// A landscape picture wider than a page is turned (counterclockwise) when the user agrees.
TEST_F(AdjustTest, WideLandscapeIsTurnedAsTheRotationOptionsSay)
{
    m_ini.WriteBool(u"ImageConvertOptions", u"BWNoPrompt", TRUE);
    // The black box sits at the picture's left: turned left, it comes to the bottom.
    const QRect box(0, 0, 200, 1000);
    {
        // The answer travels through the options file: the callback plays the user and writes the
        // key during the prompt, so the object has to read CvrtRotatePage after asking, not
        // before.
        m_host.m_onRotate = [this] {
            m_ini.WriteBool(u"ImageConvertOptions", u"CvrtRotatePage", 0);
        };
        CImageObject object(&m_host);
        CxImage picture = Picture(3000, 1000, box);
        object.AdustPageSize(&picture, FALSE);
        EXPECT_EQ(m_host.m_nRotatePrompts, 1);
        // Scaled by at most 1728 / 3000, the box's 1000 rows come to 576 or fewer.
        EXPECT_LT(DarkBox(picture).height(), 600); // kept wide: scaled to the page width
    }
    {
        m_host.m_onRotate = [this] {
            m_ini.WriteBool(u"ImageConvertOptions", u"CvrtRotatePage", 1);
            m_ini.WriteBool(u"ImageConvertOptions", u"RotatePageNoPrompt", 1);
        };
        CImageObject object(&m_host);
        CxImage picture = Picture(3000, 1000, box);
        object.AdustPageSize(&picture, FALSE);
        CxImage second = Picture(3000, 1000, box);
        object.AdustPageSize(&second, FALSE);
        // The count carries on from the block above: one more prompt for the first picture and
        // none for the second, since the answer also set RotatePageNoPrompt.
        EXPECT_EQ(m_host.m_nRotatePrompts, 2);
        // Turned, the picture is 1000 x 3000 and shrinks to about 0.7, so the box is some 700 wide
        // and 140 high near the foot of the page. Turned the other way it would lie at the top;
        // unturned it would be only about 110 wide.
        EXPECT_GT(DarkBox(second).top(), 1500);
        EXPECT_GT(DarkBox(second).width(), 600);
    }
}

// Out-of-range conversion values fall back to the method's defaults: a page of text keeps
// its text and its white background under both methods.
TEST_F(AdjustTest, BlackAndWhiteByEitherMethodKeepsTextAndBackground)
{
    m_ini.WriteBool(u"ImageConvertOptions", u"BWNoPrompt", TRUE);
    for (int method : {0, 1}) {
        m_ini.WriteInt(u"ImageConvertOptions", u"DefaultBWMethod", method);
        m_ini.WriteInt(u"ImageConvertOptions", u"DitherBrightness", 999);
        m_ini.WriteInt(u"ImageConvertOptions", u"ThresholdBrightness", -999);
        CImageObject object(&m_host);
        CxImage picture = Picture(1728, 2200, QRect(500, 500, 300, 40), 200, 200);
        // A light grey background, as scanned paper.
        QImage tinted = picture.GetImage();
        // Only the top 400 rows are tinted, so the two background checks below cover both the grey
        // part and the pure white one.
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 1728; ++x)
                tinted.setPixel(x, y, qRgb(235, 235, 230));
        picture.CreateFromHANDLE(tinted);
        object.AdustPageSize(&picture, FALSE);
        SCOPED_TRACE(method);
        EXPECT_EQ(picture.GetBpp(), 1);
        EXPECT_TRUE(IsBlack(picture, 650, 520));
        EXPECT_FALSE(IsBlack(picture, 1000, 1500));
        EXPECT_FALSE(IsBlack(picture, 1000, 200));
    }
}

TEST_F(AdjustTest, ScannedPictureIsReducedWithTheScanOptions)
{
    CImageObject object(&m_host);
    QImage scan(1728, 2200, QImage::Format_RGB32);
    scan.fill(qRgb(250, 250, 250));
    for (int y = 1000; y < 1040; ++y)
        for (int x = 300; x < 900; ++x)
            scan.setPixel(x, y, qRgb(20, 20, 20));
    scan.setDotsPerMeterX(qRound(200 / 0.0254));
    scan.setDotsPerMeterY(qRound(200 / 0.0254));
    // No option has been written, BWNoPrompt included, so the prompt count of 0 below is due to
    // this way of loading a scan and not to a key.
    ASSERT_TRUE(object.Load(scan));
    const CxImage &page = *object.GetImage();
    EXPECT_EQ(page.GetBpp(), 1);
    EXPECT_EQ(page.GetXDPI(), 204);
    EXPECT_EQ(page.GetYDPI(), 196);
    EXPECT_TRUE(IsBlack(page, 600, 1020));
    EXPECT_FALSE(IsBlack(page, 600, 500));
    EXPECT_EQ(m_host.m_nConvertPrompts, 0);
}

TEST(ThresholdAtMeanTest, LevelsStayInsideTheGreyScale)
{
    // The two extremes put the mean at the ends of the grey scale, 255 and 0, where a level
    // derived from it could slip outside. The white picture must not gain a single dark pixel; for
    // the black one the depth is checked.
    CxImage white = Picture(100, 100, QRect());
    CImageObject::ThresholdAtMean(&white);
    EXPECT_EQ(DarkBox(white), QRect());
    CxImage black = Picture(100, 100, QRect(0, 0, 100, 100));
    CImageObject::ThresholdAtMean(&black);
    EXPECT_EQ(white.GetBpp(), 1);
    EXPECT_EQ(black.GetBpp(), 1);
}

} // namespace
