/*
 * Checks how a picture strip is cut into 16 x 15 cells and given to the buttons of a QToolBar as
 * icons, and what the bar shows when the picture is of no use. The pictures are written to a
 * temporary folder first and loaded by path. Each cell has one solid colour, so a single pixel of
 * an icon tells which cell it came from.
 */
#include "common/ui/ToolBarStrip.h"

#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

const QRgb kCells[] = {qRgb(200, 30, 30), qRgb(30, 160, 40), qRgb(40, 60, 200)};

// Three 16 x 15 cells of one colour each and a 5-pixel rest that is no cell.
QString WriteStrip(const TempFolder &folder)
{
    // The strip is 53 pixels wide: three whole cells and 5 pixels over, which must not count as a
    // fourth.
    QImage strip(3 * 16 + 5, 15, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 16; ++x)
                strip.setPixel(i * 16 + x, y, kCells[i]);
    const QString path = folder.file(u"strip.png"_qs);
    EXPECT_TRUE(strip.save(path));
    return path;
}

// Pixel (8, 7) is the middle of a 16 x 15 icon.
QRgb CentreOf(const QIcon &icon)
{
    return icon.pixmap(CToolBarStrip::ButtonSize).toImage().pixel(8, 7);
}

class ToolBarStripTest : public ::testing::Test
{
protected:
    void SetUp() override { TestApplication(); }
    TempFolder m_folder;
};

TEST_F(ToolBarStripTest, ButtonsTakeTheCellsInTheirOrderPastSeparatorsAndControls)
{
    QToolBar bar;
    QAction *zoom = bar.addAction(u"Zoom"_qs);
    bar.addSeparator();
    // A widget and a separator are also actions of the bar. Neither may use up a cell, or Rotate
    // would get the third or fourth picture instead of the second.
    bar.addWidget(new QLineEdit(&bar));
    QAction *rotate = bar.addAction(u"Rotate"_qs);
    QAction *next = bar.addAction(u"Next"_qs);
    QAction *extra = bar.addAction(u"A button without a picture"_qs);

    const CToolBarStrip strip(WriteStrip(m_folder));
    EXPECT_EQ(strip.Count(), 3);
    ASSERT_TRUE(strip.Apply(&bar));
    EXPECT_EQ(bar.iconSize(), QSize(16, 15));
    EXPECT_EQ(bar.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(CentreOf(zoom->icon()), kCells[0]);
    EXPECT_EQ(CentreOf(rotate->icon()), kCells[1]);
    EXPECT_EQ(CentreOf(next->icon()), kCells[2]);
    // The words stay as the tip; a button past the picture shows them instead of a blank.
    EXPECT_EQ(zoom->toolTip(), u"Zoom"_qs);
    EXPECT_TRUE(extra->icon().isNull());
    bar.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return bar.isVisible(); }));
    const QWidget *withWords = bar.widgetForAction(extra);
    // A width of more than two icon buttons and a character shows that the words are really drawn,
    // although the bar's own style is icons alone.
    EXPECT_GT(withWords->width(),
              2 * bar.widgetForAction(zoom)->width() + withWords->fontMetrics().averageCharWidth());
}

TEST_F(ToolBarStripTest, WithoutAUsablePictureTheBarShowsWords)
{
    // The content begins with the PNG signature but cannot be decoded, so recognising the
    // signature is not enough to accept a file.
    ASSERT_TRUE(m_folder.write(u"junk.png"_qs, "\x89PNG\r\n\x1a\n not a picture"));
    // A valid picture, but at 10 pixels lower than the 15 a cell needs, so it yields no cell at
    // all.
    QImage low(48, 10, QImage::Format_ARGB32);
    low.fill(Qt::red);
    ASSERT_TRUE(low.save(m_folder.file(u"low.png"_qs)));
    for (const char16_t *name : {u"missing.png", u"junk.png", u"low.png"}) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        const CToolBarStrip strip(m_folder.file(QString::fromUtf16(name)));
        EXPECT_TRUE(strip.IsNull());
        EXPECT_EQ(strip.Count(), 0);
        EXPECT_TRUE(strip.Icon(0).isNull());
        QToolBar bar;
        QAction *zoom = bar.addAction(u"Zoom"_qs);
        EXPECT_FALSE(strip.Apply(&bar));
        // Apply returns false here but still acts: it switches the bar to text, so the buttons are
        // not left blank.
        EXPECT_EQ(bar.toolButtonStyle(), Qt::ToolButtonTextOnly);
        EXPECT_TRUE(zoom->icon().isNull());
    }
}

} // namespace
