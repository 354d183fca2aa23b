#include "viewer/doc/PagePicture.h"

#include "viewer/core/FaxPage.h"
#include "viewer/core/ImageObject.h"
#include "viewer/core/TextObject.h"

#include "platform/image/xImage.h"
#include "tests/support/GuiTest.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A standard fax page with a black bar, and a text on it.
std::unique_ptr<CFaxPage> PageWithText(CTextObject **text)
{
    QImage image(1728, 1100, QImage::Format_Mono);
    image.fill(0);
    for (int y = 100; y < 140; ++y)
        for (int x = 200; x < 1500; ++x)
            image.setPixel(x, y, 1);
    auto picture = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
    picture->CreateFromHANDLE(image);
    picture->SetXDPI(204);
    picture->SetYDPI(98);
    auto page = std::make_unique<CFaxPage>(nullptr, std::move(picture));
    auto annotation = std::make_unique<CTextObject>(page.get());
    annotation->m_strText = QStringLiteral("one");
    annotation->PlaceAt(300, 500);
    *text = annotation.get();
    page->AddObject(std::move(annotation));
    return page;
}

// The page as the view shows it, through the kept picture or drawn whole.
QImage Shown(const CFaxPage &page, CPagePicture *picture, double zoom, QPoint origin)
{
    QImage out(700, 900, QImage::Format_RGB32);
    out.fill(Qt::gray);
    QPainter painter(&out);
    if (picture)
        picture->Draw(page, &painter, zoom, origin.x(), origin.y(), out.width(), out.height());
    else
        page.Draw(&painter, zoom, origin.x(), origin.y(), out.width(), out.height());
    return out;
}

} // namespace

// A text typed into key by key repaints the page each time: the reduced picture is made once
// and kept while only the text changes, and made again once its pixels change.
TEST(PagePictureTest, ThePictureIsKeptWhileOnlyATextChanges)
{
    TestApplication();
    CTextObject *text = nullptr;
    const auto page = PageWithText(&text);
    CPagePicture picture;
    const QPoint origin(-20, 30);
    EXPECT_EQ(Shown(*page, &picture, 0.4, origin), Shown(*page, nullptr, 0.4, origin));
    EXPECT_TRUE(picture.Remade());

    for (const char *typed : {"one t", "one tw", "one two"}) {
        text->m_strText = QString::fromLatin1(typed);
        text->CalcRect();
        EXPECT_EQ(Shown(*page, &picture, 0.4, origin), Shown(*page, nullptr, 0.4, origin)) << typed;
        EXPECT_FALSE(picture.Remade()) << typed;
    }

    // A stamp written into the picture, another zoom: made again.
    QImage black(60, 60, QImage::Format_Mono);
    black.fill(1);
    CxImage stamp(CXIMAGE_FORMAT_TIF);
    stamp.CreateFromHANDLE(black);
    ASSERT_TRUE(page->GetImageObject()->GetImage()->Mix(stamp, 600, 300));
    EXPECT_EQ(Shown(*page, &picture, 0.4, origin), Shown(*page, nullptr, 0.4, origin));
    EXPECT_TRUE(picture.Remade());
    EXPECT_EQ(Shown(*page, &picture, 0.3, origin), Shown(*page, nullptr, 0.3, origin));
    EXPECT_TRUE(picture.Remade());
    // At full size and larger the page is drawn directly.
    EXPECT_EQ(Shown(*page, &picture, 1.5, origin), Shown(*page, nullptr, 1.5, origin));
}
