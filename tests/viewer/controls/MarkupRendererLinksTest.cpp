// Images, icons, string resources and links of the markup renderer.
#include "viewer/controls/IconRegistry.h"
#include "viewer/controls/MarkupRenderer.h"
#include "viewer/controls/MarkupResources.h"
#include "viewer/controls/UrlOpener.h"

#include "FixedMeasurer.h"

#include "platform/messages/MessageSpy.h"
#include "platform/messages/MessageWindow.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage Filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A strip of square frames, each in its own colour.
QImage Strip(const std::vector<QRgb> &colours, int side)
{
    QImage strip(side * int(colours.size()), side, QImage::Format_ARGB32);
    for (size_t i = 0; i < colours.size(); ++i)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                strip.setPixel(int(i) * side + x, y, colours[i]);
    return strip;
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255),
           kGrey = qRgb(128, 128, 128);

class FakeResources : public IMarkupResources
{
public:
    QImage Image(int id) override
    {
        switch (id) {
        case 1:
            return Strip({kRed, kGreen, kBlue, kGrey}, 16); // 64 x 16
        case 2:
            return Filled(20, 10, kRed);
        case 3:
            return Strip({kRed, kGreen, kBlue}, 16); // 48 x 16
        case 7:
            return Filled(48, 48, kBlue); // an icon, drawn at 32 x 32
        default:
            return QImage();
        }
    }
    QString String(int id) override
    {
        return id == 3 ? QStringLiteral("hello") : id == 4 ? QStringLiteral("one\ntwo") : QString();
    }
};

class FakeOpener : public IUrlOpener
{
public:
    bool Open(const QString &url) override
    {
        m_opened.push_back(url);
        return m_opens;
    }
    bool OpenFallback(const QString &url) override
    {
        m_fallback.push_back(url);
        return true;
    }
    bool m_opens = true;
    QStringList m_opened, m_fallback;
};

// Reads the link text while the send lasts (the pointer is valid only then).
class LinkTarget : public CMessageWindow
{
public:
    LinkTarget() { CreateHandle(false); }
    ~LinkTarget() override { DestroyHandle(); }
    QStringList m_texts;
    std::vector<LPARAM> m_params;

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        if (msg.message == 0x401) {
            m_texts.push_back(*reinterpret_cast<const QString *>(msg.wParam));
            m_params.push_back(msg.lParam);
        }
        return 0;
    }
};

struct Fixture
{
    FixedMeasurer measurer;
    FakeResources resources;
    FakeOpener opener;
    CMarkupRenderer renderer{&measurer};
    QImage image;

    Fixture()
    {
        EnsureGuiApplication();
        renderer.SetResources(&resources);
        renderer.SetUrlOpener(&opener);
    }
    QSize Draw(const QString &text)
    {
        const QSize size = renderer.PrepareOutput(text);
        Redraw(size);
        return size;
    }
    void Redraw(QSize size = {})
    {
        if (size.isEmpty())
            size = image.size();
        image = QImage(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.DrawPreparedOutput(painter, QRect(QPoint(0, 0), size));
    }
};

} // namespace

TEST(MarkupImages, RoomByTagAndSource)
{
    EnsureGuiApplication();
    const uint32_t icon = CIconRegistry::Add(Filled(24, 24, kGreen));
    ASSERT_NE(icon, 0u);
    const QString byHandle = QStringLiteral("a<icon handle=0x%1>").arg(icon, 0, 16);
    // Letters are 10 x 16; the prepared size is the block plus one pixel each way.
    struct Case
    {
        QString text;
        QSize want;
    } cases[] = {
        {"a<icon handle=0>b", {21, 17}}, // no icon, no room
        {byHandle, {35, 25}},            // its own size
        {"<icon idres=7>", {33, 33}},    // the icon size, whatever the picture's
        {"<icon idres=7 width=\"50%\">", {17, 33}},
        {"<icon idres=7 width=20 height=8>", {21, 17}},
        {"<icon idres=7 style=s>", {37, 37}}, // the shadow needs its offset
        {"<bmp idres=2>", {21, 17}},
        {"<bmp idres=2 width=200% height=300%>", {41, 31}},
        {"x<bmp iddll=2 srcdll=any.dll>", {11, 17}}, // no program modules here
        {"x<bmp file=/nonexistent/a.png>", {11, 17}},
        {"<ilst idres=1>", {17, 17}}, // frames as high as the strip
        {"<ilst idres=1 cx=16>", {17, 17}},
        {"<ilst idres=1 cy=8>", {9, 17}}, // the line keeps the font's height
        {"<ilst idres=1 index=3>", {17, 17}},
        {"x<ilst idres=1 index=4>", {11, 17}}, // past the last frame
        {"x<ilst idres=1 cx=32>", {11, 17}},   // 32 x 32 frames: the strip holds none
        {"x<ilst handle=0>", {11, 17}},
        {"x<ilst index=0>", {11, 17}}, // the renderer's own list is empty
        {"<string idres=3>", {51, 17}},
        {"x<string idres=0>", {11, 17}},
        {"x<string idres=9>", {11, 17}}, // an empty string
    };
    for (const Case &c : cases) {
        Fixture f;
        EXPECT_EQ(f.renderer.PrepareOutput(c.text), c.want) << c.text.toStdString();
    }
    CIconRegistry::Remove(icon);
    EXPECT_TRUE(CIconRegistry::Find(icon).isNull());
}

TEST(MarkupImages, WrapAndDrawAtPlace)
{
    Fixture f;
    f.renderer.SetMaxWidth(40);
    // 20 + 20 fit, the third image starts a line.
    EXPECT_EQ(f.Draw("<bmp idres=2><bmp idres=2><bmp idres=2>"), QSize(41, 33));
    EXPECT_EQ(f.image.pixel(5, 20), kRed);
    EXPECT_EQ(f.image.pixel(25, 20), qRgb(255, 255, 255));

    // A mask colour lets the background through; a string moves to the next line whole.
    Fixture g;
    g.renderer.SetMaxWidth(60);
    EXPECT_EQ(g.Draw("<bmp idres=2 mask=#ff0000>ab<string idres=3>"), QSize(51, 33));
    EXPECT_EQ(g.image.pixel(5, 10), qRgb(255, 255, 255));
    ASSERT_NE(g.measurer.StyleOf("hello"), nullptr);
    EXPECT_EQ(g.renderer.GetStringResourceLine(4, 1), "two");
    EXPECT_EQ(g.renderer.GetStringResourceLine(4, 2), "");
}

// A table's background picture is tiled from the program's pictures ("idres:") as from a file;
// one inside another module ("iddll:") is absent and leaves the background clear.
TEST(MarkupImages, TableBackgroundFromTheProgramsPictures)
{
    Fixture f;
    const QSize size
        = f.Draw("<table background=idres:3 width=120 height=20><tr><td></td></tr></table>");
    ASSERT_GE(size.width(), 100);
    ASSERT_GE(size.height(), 18);
    EXPECT_EQ(f.image.pixel(2, 2), kRed);
    EXPECT_EQ(f.image.pixel(20, 2), kGreen);
    EXPECT_EQ(f.image.pixel(36, 2), kBlue);
    EXPECT_EQ(f.image.pixel(50, 2), kRed); // the strip is 48 wide: tiled

    Fixture g;
    g.Draw("<table background=iddll:3 width=120 height=20><tr><td></td></tr></table>");
    EXPECT_EQ(g.image.pixel(2, 2), qRgb(255, 255, 255));
}

TEST(MarkupImages, AnimationAdvancesByTicks)
{
    Fixture f;
    f.Draw("<ilst idres=3 speed=2>");
    ASSERT_EQ(f.renderer.Animations().size(), 1u);
    EXPECT_EQ(f.renderer.Animations()[0].count, 3);
    const int frames[] = {0, 1, 1, 2, 2, 0};
    const bool changes[] = {false, true, false, true, false, true};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.renderer.StepAnimation(), changes[i]) << i;
        EXPECT_EQ(f.renderer.Animations()[0].frame, frames[i]) << i;
    }
    // Drawing shows the record's frame (the second frame is green).
    f.renderer.StepAnimation();
    f.renderer.StepAnimation();
    f.Redraw();
    EXPECT_EQ(f.image.pixel(8, 8), kGreen);

    // A one-frame strip never changes frame.
    Fixture g;
    g.Draw("<ilst idres=2 cx=20 cy=10 speed=1>");
    EXPECT_FALSE(g.renderer.StepAnimation());
}

TEST(MarkupLinks, HitTestAndHover)
{
    Fixture f;
    CMessageSpy spy;
    f.renderer.SetRedrawTarget(spy.GetSafeHwnd(), 1125, 7);
    f.Draw("<a href=x>ab</a> <a msg=m>cd</a><a href=\"\">ef</a>");
    ASSERT_EQ(f.renderer.LinkAreas().size(), 3u);
    struct Hit
    {
        QPoint point;
        int want;
    } hits[] = {{{0, 0}, 0},
                {{20, 16}, 0},
                {{21, 5}, -1},
                {{30, 0}, 1},
                {{50, 16}, 1},
                {{55, 5}, 2},
                {{5, 17}, -1}};
    for (const Hit &h : hits)
        EXPECT_EQ(f.renderer.HitTest(h.point), h.want) << h.point.x() << "," << h.point.y();

    // Each change of the link under the mouse is one redraw request.
    EXPECT_TRUE(f.renderer.SetCursor({5, 5}));
    EXPECT_TRUE(f.renderer.SetCursor({10, 5}));
    EXPECT_TRUE(f.renderer.SetCursor({35, 5}));
    EXPECT_FALSE(f.renderer.SetCursor({25, 5}));
    EXPECT_FALSE(f.renderer.SetCursor({26, 5}));
    EXPECT_FALSE(f.renderer.SetCursor({55, 5})); // a link without text: no hand
    std::vector<intptr_t> reported;
    for (const MSG *msg : spy.Messages(1125)) {
        reported.push_back(static_cast<intptr_t>(msg->wParam));
        EXPECT_EQ(msg->lParam, 7);
    }
    EXPECT_EQ(reported, (std::vector<intptr_t>{0, 1, -2, 2}));

    // The link under the mouse takes the hover rule (underlined by the built-in sheet).
    f.renderer.SetCursor({5, 5});
    f.Redraw();
    EXPECT_EQ(f.measurer.StyleOf("ab")->m_underline, 1);
    EXPECT_EQ(f.measurer.StyleOf("cd")->m_underline, 0);

    f.renderer.SetHandCursor(false);
    EXPECT_FALSE(f.renderer.SetCursor({5, 5}));

    // A new text starts without a hovered link.
    f.Draw("<a href=x>ab</a>");
    EXPECT_EQ(f.renderer.HoverId(), CMarkupRenderer::NoHover);
    EXPECT_EQ(f.measurer.StyleOf("ab")->m_underline, 0);
}

TEST(MarkupLinks, ClickOpensOrSends)
{
    Fixture f;
    LinkTarget target;
    f.renderer.SetMessageLinkTarget(target.GetSafeHwnd(), 0x401, 99);
    f.Draw("<a href=\"http://a b/?x&amp;y\">ab</a> <a msg=hello>cd</a><a href=\"\">ef</a>");
    EXPECT_FALSE(f.renderer.Click({25, 5})); // between links
    EXPECT_FALSE(f.renderer.Click({55, 5})); // empty text
    EXPECT_TRUE(f.opener.m_opened.isEmpty());

    EXPECT_TRUE(f.renderer.Click({5, 5}));
    EXPECT_EQ(f.opener.m_opened, QStringList{"http://a b/?x&y"});
    EXPECT_TRUE(f.opener.m_fallback.isEmpty());
    f.opener.m_opens = false;
    EXPECT_TRUE(f.renderer.Click({5, 5}));
    EXPECT_EQ(f.opener.m_fallback, QStringList{"http://a b/?x&y"});

    EXPECT_TRUE(f.renderer.Click({35, 5}));
    EXPECT_EQ(target.m_texts, QStringList{"hello"});
    EXPECT_EQ(target.m_params, std::vector<LPARAM>{99});
}

TEST(MarkupLinks, ImagesInLinksAreLinkAreas)
{
    Fixture f;
    f.Draw("<a href=u><icon idres=7 style=g hotstyle=l></a>");
    ASSERT_EQ(f.renderer.LinkAreas().size(), 1u);
    EXPECT_EQ(f.renderer.LinkAreas()[0].rect, QRect(0, 0, 32, 32));
    const QRgb normal = f.image.pixel(16, 16);
    f.renderer.SetCursor({16, 16});
    f.Redraw();
    EXPECT_NE(f.image.pixel(16, 16), normal); // the hover style draws it otherwise
}
