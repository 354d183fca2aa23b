#include "platform/ocr/PageStraightener.h"

#include "tests/support/GuiTest.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A fax page of long lines of print (bars 8 pixels high), fed in turned by `degrees`.
QImage SkewedPage(double degrees)
{
    TestApplication();
    QImage page(1728, 1200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.translate(864, 600);
    painter.rotate(degrees);
    painter.translate(-864, -600);
    for (int y = 200; y < 1000; y += 40)
        painter.fillRect(QRect(100, y, 1500, 8), Qt::black);
    painter.end();
    page.setDotsPerMeterX(8031);
    page.setDotsPerMeterY(7717);
    return page.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
}

// The most dark pixels any one row holds: a line of print lying level fills a row.
int FullestRow(const QImage &page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    int best = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        best = std::max(best, int(std::count_if(row, row + grey.width(), [](uchar v) {
                            return v < 128;
                        })));
    }
    return best;
}

} // namespace

TEST(PageStraightenerTest, TurnsAskewPageLevel)
{
    for (double degrees : {3.0, -4.0}) {
        SCOPED_TRACE(degrees);
        const QImage skewed = SkewedPage(degrees);
        ASSERT_LT(FullestRow(skewed), 400);
        const QImage straight = StraightenPage(skewed);
        EXPECT_GT(FullestRow(straight), 1300);
        EXPECT_EQ(straight.dotsPerMeterX(), 8031);
        EXPECT_EQ(straight.dotsPerMeterY(), 7717);
        // Corners turned in come in white.
        EXPECT_GT(qGray(straight.pixel(0, 0)), 200);
    }
}

TEST(PageStraightenerTest, LevelBlankAndEmptyPagesStayAsTheyAre)
{
    const QImage level = SkewedPage(0);
    const QImage straight = StraightenPage(level);
    EXPECT_EQ(straight.size(), level.size());
    EXPECT_EQ(FullestRow(straight), FullestRow(level));

    QImage blank(300, 200, QImage::Format_Mono);
    blank.fill(1);
    EXPECT_EQ(StraightenPage(blank).size(), blank.size());
    EXPECT_TRUE(StraightenPage(QImage()).isNull());
}
