#include "viewer/controls/MarkupRenderer.h"

#include "FixedMeasurer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Lines of a prepared text as (width, height) pairs.
std::vector<std::pair<int, int>> LineSizes(const CMarkupRenderer &r)
{
    std::vector<std::pair<int, int>> sizes;
    for (const auto &line : r.Lines())
        sizes.emplace_back(line.width, line.height);
    return sizes;
}

// The columns of row y that hold the colour.
std::pair<int, int> Span(const QImage &image, int y, QRgb colour)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == colour) {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

} // namespace

// Fontconfig keeps a cache for the life of the process, which LeakSanitizer would report.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

TEST(MarkupRenderer, PreparedSizes)
{
    FixedMeasurer m;
    CMarkupRenderer r(&m);
    struct Case
    {
        const char *text;
        QSize want;
    } cases[] = {
        {"ab", {21, 17}},
        {"&lt;b&gt;", {31, 17}}, // the brackets are text
        {"a<zz>b", {21, 17}},    // an unknown tag disappears with its brackets
        {"a<<b", {31, 17}},
        {"<t>a", {43, 17}}, // tab stops every 32 pixels
        {"a<t 2>b", {75, 17}},
        {"ab<br 3>cd", {21, 65}}, // the second line starts 3 line heights down
        {"a\nb", {11, 33}},
        {"<hr size=10>", {1, 19}}, // a rule's line is at least its size + 8 high
        {"\r", {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(r.PrepareOutput(QString::fromLatin1(c.text)), c.want) << c.text;

    EXPECT_EQ(r.PrepareOutput("\r"), QSize(0, 0));
    EXPECT_TRUE(r.PreparedText().isEmpty());
    r.SetLineBreakTags(false);
    EXPECT_EQ(r.PrepareOutput("a\nb"), QSize(21, 17));
}

TEST(MarkupRenderer, StyleStack)
{
    FixedMeasurer m;
    CMarkupRenderer r(&m);
    r.PrepareOutput("<b>A</b>B<b><b>C</b></b><b><i>D</b>E</i>F</b>G</b>H<p>I");
    EXPECT_EQ(m.StyleOf("A")->m_weight, 800);
    EXPECT_EQ(m.StyleOf("B")->m_weight, 400);
    EXPECT_EQ(m.StyleOf("C")->m_weight, 900);
    // </b> with "italic" on top restores nothing.
    EXPECT_EQ(m.StyleOf("D")->m_weight, 800);
    EXPECT_EQ(m.StyleOf("E")->m_weight, 800);
    EXPECT_EQ(m.StyleOf("E")->m_italic, 1);
    EXPECT_EQ(m.StyleOf("F")->m_italic, 0);
    EXPECT_EQ(m.StyleOf("G")->m_weight, 400);
    EXPECT_EQ(m.StyleOf("H")->m_weight, 400); // a stray closing tag is ignored
    EXPECT_EQ(m.StyleOf("I")->m_weight, 400); // "p" is a style rule, not a tag
    // The body rule: 10 pt at 96 dpi.
    EXPECT_EQ(m.StyleOf("A")->m_fontSize, 13);
}

TEST(MarkupRenderer, FontAndClassTags)
{
    FixedMeasurer m;
    CMarkupRenderer r(&m);
    r.PrepareOutput("<font face=Arial size=5 color=#ff0000 style=bi-u+s weight=bolder>A</font>"
                    "<h2>B</h2><span class='cpp-comment'>C</span><a href='x'>D</a>"
                    "<font size=+1 bkgnd=yellow style=-b>E");
    const StyleRecord *a = m.StyleOf("A");
    EXPECT_EQ(a->m_face, "Arial");
    EXPECT_EQ(a->m_fontSize, 18);
    EXPECT_EQ(a->m_textColor, 0x0000FFu);
    EXPECT_EQ(a->m_weight, 900);
    EXPECT_EQ(a->m_italic, 1);
    EXPECT_EQ(a->m_underline, 0);
    EXPECT_EQ(a->m_strikeOut, 1);
    EXPECT_EQ(m.StyleOf("B")->m_textColor, 0x0099FFu);
    EXPECT_EQ(m.StyleOf("C")->m_italic, 1);
    EXPECT_EQ(m.StyleOf("D")->m_textColor, 0xFF0000u);
    EXPECT_EQ(m.StyleOf("D")->m_linkTarget, "x");
    const StyleRecord *e = m.StyleOf("E");
    EXPECT_EQ(e->m_fontSize, 8); // "+1" is HTML size 1
    EXPECT_EQ(e->m_bkMode, StyleRecord::Opaque);
    EXPECT_EQ(e->m_weight, 400);

    r.SetEnabled(false);
    r.SetDisabledColor(0x333333);
    r.PrepareOutput("<font color=red bkgnd=red>F");
    EXPECT_EQ(m.StyleOf("F")->m_textColor, 0x333333u);
    EXPECT_EQ(m.StyleOf("F")->m_bkMode, StyleRecord::Transparent);
}

TEST(MarkupRenderer, WrapsAtSpacesAndAlwaysProgresses)
{
    FixedMeasurer m;
    CMarkupRenderer r(&m);
    r.SetMaxWidth(50);
    r.PrepareOutput("aaa bbb ccc");
    EXPECT_EQ(LineSizes(r), (std::vector<std::pair<int, int>>{{30, 16}, {30, 16}, {30, 16}}));
    // A word wider than the limit gets a line of its own instead of moving on for ever.
    EXPECT_EQ(r.PrepareOutput("aaaaaaaaaa bb"), QSize(51, 33));
    EXPECT_EQ(LineSizes(r), (std::vector<std::pair<int, int>>{{100, 16}, {20, 16}}));
    EXPECT_EQ(r.PrepareOutput("x<t>aaaaaaa"), QSize(51, 33));
    EXPECT_EQ(LineSizes(r), (std::vector<std::pair<int, int>>{{32, 16}, {70, 16}}));
}

TEST(MarkupRenderer, AlignmentOnDrawing)
{
    EnsureGuiApplication();
    FixedMeasurer m;
    CMarkupRenderer r(&m);
    const QRgb red = qRgb(255, 0, 0);
    struct Case
    {
        const char *align;
        int first, last;
    } cases[] = {{"left", 0, 19}, {"center", 40, 59}, {"right", 80, 99}};
    for (const Case &c : cases) {
        // An alignment takes effect at the next line.
        const QString text = QStringLiteral("<%1>x<br><font color=red bkgnd=red>ab").arg(c.align);
        r.PrepareOutput(text);
        QImage image(100, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            r.DrawPreparedOutput(p, image.rect());
        }
        EXPECT_EQ(Span(image, 24, red), std::make_pair(c.first, c.last)) << c.align;
        EXPECT_EQ(Span(image, 8, red), std::make_pair(-1, -1)) << c.align;
    }

    // Justified: the free 50 pixels go into the one gap.
    r.PrepareOutput("<justify>x<br><font color=red bkgnd=red>ab cd");
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        r.DrawPreparedOutput(p, image.rect());
    }
    EXPECT_EQ(Span(image, 24, red), std::make_pair(0, 99));
    EXPECT_EQ(image.pixel(40, 24), qRgb(255, 255, 255)); // the widened gap
}

TEST(MarkupRenderer, VerticalAlignmentInALine)
{
    EnsureGuiApplication();
    // Runs 16 high with descent 4 on a line made 30 high by a rule of size 22; the height a
    // rule adds lies above the base line.
    FixedMeasurer m;
    CMarkupRenderer r(&m);
    struct Case
    {
        const char *tag;
        int top;
    } cases[] = {{"top", 0}, {"middle", 7}, {"bottom", 14}, {"baseline", 14}};
    for (const Case &c : cases) {
        r.PrepareOutput(QStringLiteral("<%1><font color=red bkgnd=red>a<hr size=22>").arg(c.tag));
        ASSERT_EQ(LineSizes(r), (std::vector<std::pair<int, int>>{{10, 30}}));
        QImage image(10, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            r.DrawPreparedOutput(p, image.rect());
        }
        int top = -1;
        for (int y = 0; y < 40 && top < 0; ++y)
            if (image.pixel(5, y) == qRgb(255, 0, 0))
                top = y;
        EXPECT_EQ(top, c.top) << c.tag;
    }
}
