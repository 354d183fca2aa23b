#include "viewer/controls/MarkupRenderer.h"

#include "FixedMeasurer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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
        {"<hr width=7777777777>x", {(1 << 20) + 11, 17}}, // a saturated width is bounded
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
    // Many words: each line takes as many as fit, the last the rest.
    r.SetMaxWidth(95);
    r.PrepareOutput("ab ab ab ab ab ab ab ab ab ab");
    EXPECT_EQ(LineSizes(r),
              (std::vector<std::pair<int, int>>{{80, 16}, {80, 16}, {80, 16}, {20, 16}}));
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

TEST(MarkupRenderer, TableSizes)
{
    FixedMeasurer m;
    CMarkupRenderer r(&m);
    struct Case
    {
        const char *text;
        QSize want;
    } cases[] = {
        // Cells 20 and 10 wide, 16 high, 2 apart: (2 - 1) + 2 + 22 + 12 by (2 - 1) + 1 + 18.
        {"<table><tr><td>ab</td><td>c</td></tr></table>", {38, 21}},
        {"<table border=1><tr><td>ab</td><td>c</td></tr></table>", {40, 23}},
        {"<table borderstyle=double><tr><td>ab</td><td>c</td></tr></table>", {44, 27}},
        {"<table cellspacing=0 cellpadding=3><tr><td>ab</td><td>c</td></tr></table>", {44, 23}},
        {"<table><tr><td width=50>ab</td></tr></table>", {55, 21}},
        // Text around a table stacks above and below it.
        {"x<table><tr><td>ab</td></tr></table>yyyy", {41, 53}},
        // A nested table (24 x 20) inside a cell: (2 - 1) + 1 + (24 + 2) = 28 wide.
        {"<table><tr><td><table><tr><td>ab</td></tr></table></td></tr></table>", {29, 25}},
        {"<table><tr><td colspan=0 rowspan=9>a</td><td colspan=-4>b</td></tr></table>", {28, 21}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(r.PrepareOutput(QString::fromLatin1(c.text)), c.want) << c.text;
    EXPECT_EQ(r.Tables().size(), 1u);
}

TEST(MarkupRenderer, TableCellsOnDrawing)
{
    EnsureGuiApplication();
    FixedMeasurer m;
    CMarkupRenderer r(&m);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const QSize size = r.PrepareOutput(
        "<table bgcolor=red><tr><td bgcolor=blue><font color=blue>a</font></td>"
        "<td bgcolor=blue><font color=blue>b</font></td></tr></table>");
    ASSERT_EQ(size, QSize(28, 21));
    QImage image(27, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        r.DrawPreparedOutput(p, QRect(0, 0, 27, 20));
    }
    QString row;
    for (int x = 0; x < 27; ++x)
        row += image.pixel(x, 10) == red ? u'r' : image.pixel(x, 10) == blue ? u'b' : u'?';
    EXPECT_EQ(row, "rrbbbbbbbbbbrrrbbbbbbbbbbrr");
    EXPECT_EQ(image.pixel(5, 1), red);
    EXPECT_EQ(image.pixel(5, 2), blue);
    EXPECT_EQ(image.pixel(5, 17), blue);
    EXPECT_EQ(image.pixel(5, 18), red);

    // Wider than measured: the free 40 pixels go to the columns, 20 each.
    QImage wide(67, 20, QImage::Format_RGB32);
    wide.fill(Qt::white);
    {
        QPainter p(&wide);
        r.DrawPreparedOutput(p, QRect(0, 0, 67, 20));
    }
    EXPECT_EQ(wide.pixel(31, 10), blue);
    EXPECT_EQ(wide.pixel(32, 10), red);
    EXPECT_EQ(wide.pixel(35, 10), blue);
    EXPECT_EQ(wide.pixel(66, 10), red);
}

// Hostile texts with Qt's own fonts, prepared and drawn: nested tables, a long text of long
// words to wrap, deep styles. Each once took minutes; the bound here is only against a hang.
TEST(MarkupRenderer, DeepAndLongMarkupStaysCheap)
{
    EnsureGuiApplication();
    // 300 levels stay within the length limit, so that the depth limit is what holds them.
    QString nested;
    for (int i = 0; i < 300; ++i)
        nested += QStringLiteral("<table border=1><tr><td>");
    nested += QStringLiteral("core");
    for (int i = 0; i < 300; ++i)
        nested += QStringLiteral("</td></tr></table>");
    QString words;
    while (words.size() < 1 << 20)
        words += QString(40, u'w') + u' ';
    const QString styles = QStringLiteral("<b><i><u>").repeated(100000) + QStringLiteral("x");

    const struct
    {
        const char *name;
        QString text;
        int maxWidth;
        size_t tables;
    } cases[] = {
        {"nested tables", nested, 0, size_t(CMarkupRenderer::MaxTableDepth)},
        {"long words", words, 300, 0},
        {"short words on wide lines", QStringLiteral("a ").repeated(1 << 19), 100000, 0},
        {"deep styles", styles, 0, 0},
    };
    for (const auto &c : cases) {
        QElapsedTimer timer;
        timer.start();
        CMarkupRenderer r;
        r.SetMaxWidth(c.maxWidth);
        const QSize size = r.PrepareOutput(c.text);
        ASSERT_FALSE(size.isEmpty()) << c.name;
        EXPECT_LE(r.PreparedText().size(), CMarkupRenderer::MaxTextLength) << c.name;
        EXPECT_EQ(r.Tables().size(), c.tables) << c.name;
        QImage image(std::min(size.width(), 2000),
                     std::min(size.height(), 2000),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        r.DrawPreparedOutput(p, QRect(QPoint(0, 0), size));
        EXPECT_LT(timer.elapsed(), 30000) << c.name;
    }
}

TEST(MarkupRenderer, SampleScreenshot)
{
    EnsureGuiApplication();
    CMarkupRenderer r; // real fonts
    const QSize size = r.PrepareOutput(
        "<h2>Fax received</h2>From <b>Quorin Sales</b> &bull; 3 pages<br>"
        "<font color=gray size=2>Line 1, 14:02</font><br><hr width=200 size=2 color=gray>"
        "<table border=1 bordercolor=#808080 cellpadding=4 bgcolor=#ffffff bgeffect=vgradient "
        "bgendcolor=#c0d0ff><tr><td><b>Status</b></td><td><font color=green>Done</font></td></tr>"
        "<tr><td colspan=2 align=center><span class=cpp-comment>all pages clear</span></td></tr>"
        "</table><t><a href='x'>Open</a> <u>later</u> <s>never</s> <sub>sub</sub><sup>sup</sup>");
    ASSERT_GT(size.width(), 50);
    ASSERT_GT(size.height(), 50);
    QImage image(size + QSize(16, 16), QImage::Format_RGB32);
    image.fill(qRgb(0xFF, 0xFF, 0xE1));
    {
        QPainter p(&image);
        r.DrawPreparedOutput(p, QRect(QPoint(8, 8), size));
    }
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QStringLiteral("/markup_sample.png")));
    // Something was drawn beyond the background.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixel(x, y) != qRgb(0xFF, 0xFF, 0xE1);
    EXPECT_GT(inked, 500);
}
