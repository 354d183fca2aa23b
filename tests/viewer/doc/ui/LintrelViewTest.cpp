/*
 * Drives the page view, the thumbnail list and the text editor on one document with synthetic
 * mouse and wheel events, and reads back scroll positions, tool modes, pixels and the hints sent
 * to observers. The fixture puts pages straight into the document; many tests then show the view
 * at zoom 0.5 and turn page pixels into window points with At. Changes reach the views as hints,
 * and the thumbnails redraw later from a pending queue. The printing tests write PDF files and
 * examine them.
 */
#include "../FakeDocHost.h"

#include "viewer/doc/LintrelDoc.h"
#include "viewer/doc/PageGeometry.h"
#include "viewer/doc/ui/AnnotTextDlg.h"
#include "viewer/doc/ui/LintrelView.h"
#include "viewer/doc/ui/ThumbView.h"

#include "viewer/core/FaxPage.h"
#include "viewer/core/ImageObject.h"
#include "viewer/core/LintrelApp.h"
#include "viewer/core/TextObject.h"

#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A default QRect has top 0 and bottom -1, so the loops don't run and the page stays blank. Right
// and bottom of a QRect are inclusive, hence the <=: QRect(100, 100, 50, 20) blackens columns 100
// to 149 and rows 100 to 119.
std::unique_ptr<CxImage> PageCxImage(int w, int h, int xdpi, int ydpi, const QRect &black = QRect())
{
    QImage image(w, h, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    for (int y = black.top(); y <= black.bottom(); ++y)
        for (int x = black.left(); x <= black.right(); ++x)
            image.setPixel(x, y, 1);
    auto picture = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
    picture->CreateFromHANDLE(image);
    picture->SetXDPI(xdpi);
    picture->SetYDPI(ydpi);
    return picture;
}

// The first page of a PDF as Ghostscript renders it at 50 dpi, in grey.
QImage RenderFirstPage(const QString &pdf)
{
    // A null image is the answer both when gs is not installed and when the run leaves no readable
    // PNG; the caller has to test for it.
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        return QImage();
    const QString png = pdf + QStringLiteral(".png");
    QProcess::execute(gs,
                      {QStringLiteral("-q"),
                       QStringLiteral("-dSAFER"),
                       QStringLiteral("-dBATCH"),
                       QStringLiteral("-dNOPAUSE"),
                       QStringLiteral("-dFirstPage=1"),
                       QStringLiteral("-dLastPage=1"),
                       QStringLiteral("-sDEVICE=pnggray"),
                       QStringLiteral("-r50"),
                       QStringLiteral("-o"),
                       png,
                       pdf});
    return QImage(png);
}

// The columns of a rendered page that are dark for more than half of its height: the vertical
// borders of a tall box.
std::vector<int> DarkColumns(const QImage &page)
{
    std::vector<int> columns;
    for (int x = 0; x < page.width(); ++x) {
        int dark = 0;
        for (int y = 0; y < page.height(); ++y)
            dark += qGray(page.pixel(x, y)) < 128;
        if (dark > page.height() / 2)
            columns.push_back(x);
    }
    return columns;
}

// A move has no causing button, so it carries NoButton while the last argument tells what is held.
// A release passes NoButton there because the left button is up by then.
void Mouse(QWidget *target, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type,
                      QPointF(at),
                      QPointF(target->mapToGlobal(at)),
                      button,
                      buttons,
                      Qt::NoModifier);
    // sendEvent runs the handler before it returns and takes points outside the widget too:
    // At(800, 1500) gives y = 750 in a window 500 high.
    QApplication::sendEvent(target, &event);
}

void Click(QWidget *target, const QPoint &at)
{
    Mouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

class LintrelViewTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadAppStrings(BuildBinFolder(), QStringLiteral("Lintrel"), 1033); }

    // Pages straight into the document, without files: fine pages with a box at a row of
    // their own.
    void AddPages(int count, int ydpi = 196, int height = 2200)
    {
        // The box moves down 100 rows from page to page, so no two pages have the same pixels.
        // Tests that need the thumbnail list to follow send HINT_ADDED themselves.
        for (int i = 0; i < count; ++i)
            m_doc.PageList().AddTail(std::make_unique<CFaxPage>(
                nullptr, PageCxImage(1728, height, 204, ydpi, QRect(100, 100 * (i + 1), 50, 20))));
        m_doc.SetCurrentPage(0);
    }

    // The view shown at a size, zoom 0.5, its scroll sizes in step.
    void ShowView(const QSize &size = QSize(600, 500))
    {
        m_view.resize(size);
        m_view.show();
        // The zoom is written past the document's own zoom commands, so the scroll sizes have to
        // be worked out again by hand. At relies on this 0.5.
        m_doc.m_fZoom = 0.5f;
        m_view.UpdateScrollSizes();
    }

    // The window point of a page pixel of the current page.
    QPoint At(int x, int y) const
    {
        // Valid at zoom 0.5 on pages with square pixels; a standard page would need y doubled. In
        // a viewport 1000 wide the 864 wide page starts at 68, so At(800, 1000) is (468, 500)
        // while nothing is scrolled.
        const QRect rect = m_view.PageRect();
        return rect.topLeft() - m_view.ScrollPosition() + QPoint(int(x * 0.5), int(y * 0.5));
    }

    // The application before any widget.
    QApplication &m_app = TestApplication();
    // The host is built from the folder, the document from the host and the view from the
    // document, so this order has to stay. Destruction runs in reverse, and the view goes before
    // its document.
    TempFolder m_folder;
    CFakeDocHost m_host{m_folder.path()};
    CLintrelDoc m_doc{m_host};
    CLintrelView m_view{m_doc};
    CHintRecorder m_hints;
    CMessageBoxSpy m_boxes;
};

} // namespace

TEST_F(LintrelViewTest, WithoutPagesTheViewIsGreyAndIgnoresTheMouse)
{
    ShowView();
    // TotalSize falls back to 100 by 100 without a page. The click then has nothing to hit, so the
    // text tool opens no editor and stays chosen.
    EXPECT_EQ(m_view.TotalSize(), QSize(100, 100));
    m_doc.m_nToolMode = CLintrelDoc::TOOL_TEXT;
    Click(m_view.viewport(), QPoint(50, 50));
    EXPECT_EQ(m_view.Editor(), nullptr);
    EXPECT_EQ(m_doc.m_nToolMode, CLintrelDoc::TOOL_TEXT);
    const QImage shot = m_view.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixel(10, 10), CLintrelView::kBackground);
}

TEST_F(LintrelViewTest, AStandardPageScrollsAtTwiceItsHeightAndZoomKeepsThePlace)
{
    AddPages(1, 98, 1100);
    ShowView();
    EXPECT_EQ(m_view.TotalSize(), QSize(864, 1100));
    m_view.ScrollTo(QPoint(100, 300));
    m_doc.OnZoomIn(); // 0.6
    EXPECT_EQ(m_view.TotalSize(), QSize(1036, 1320));
    // The position is scaled by new size over old size in integers: 100 * 1036 / 864 = 119 and 300
    // * 1320 / 1100 = 360.
    EXPECT_EQ(m_view.ScrollPosition(), QPoint(100 * 1036 / 864, 300 * 1320 / 1100));
    // 2200 display rows fit a window 500 high only below a zoom of about 0.23; once there, no
    // scroll offset is left.
    for (int i = 0; i < 10; ++i)
        m_doc.OnZoomOut();
    EXPECT_EQ(m_view.ScrollPosition(), QPoint(0, 0)) << "the page fits again";
    EXPECT_EQ(m_host.m_panes[3], QStringLiteral("1728 x 1100"));
}

TEST_F(LintrelViewTest, InitialZoomFitsTheWidthWithinItsBounds)
{
    AddPages(1);
    // A window 5 wide would ask for a zoom below the bounds, so 0.2 is used: 1728 * 0.2 = 345.6
    // and 2200 * 0.2 = 440, cut to 345 by 440.
    m_view.resize(5, 300);
    m_view.OnInitialUpdate();
    EXPECT_FLOAT_EQ(m_doc.m_fZoom, 0.2f);
    EXPECT_GT(m_view.TotalSize().width(), 0);
    const QRect rect = m_view.PageRect();
    EXPECT_EQ(rect.size(), QSize(345, 440));
    EXPECT_EQ(m_view.ClientToPage(rect.topLeft()), QPoint(0, 0));
    // bottomRight is the last column inside the rectangle, 344, which maps to about 1720 at zoom
    // 0.2. The range leaves room for float rounding but not for a point past the page.
    const QPoint last = m_view.ClientToPage(rect.bottomRight());
    EXPECT_GE(last.x(), 1715);
    EXPECT_LT(last.x(), 1728);
}

TEST_F(LintrelViewTest, SelectToolPicksTextDragsItAndPansElsewhere)
{
    AddPages(1);
    ShowView(QSize(1000, 500));
    auto text = std::make_unique<CTextObject>(m_doc.GetCurPage());
    text->m_strText = QStringLiteral("Hello");
    text->PlaceAt(200, 300);
    CTextObject *annotation = text.get();
    m_doc.GetCurPage()->AddObject(std::move(text));
    m_doc.AddObserver(&m_hints);

    // On the picture, not on a text: nothing selected.
    Click(m_view.viewport(), At(800, 1500));
    EXPECT_EQ(m_view.SelectedAnnotation(), nullptr);
    EXPECT_EQ(m_view.Editor(), nullptr);

    const QRect before = annotation->GetRect();
    const QPoint grab = At(before.left() + 10, before.top() + 10);
    Mouse(m_view.viewport(), QEvent::MouseButtonPress, grab, Qt::LeftButton);
    EXPECT_EQ(m_view.SelectedAnnotation(), annotation);
    ASSERT_NE(m_view.Editor(), nullptr);
    EXPECT_TRUE(m_view.Editor()->isVisible());
    EXPECT_EQ(m_view.Editor()->TextEdit()->toPlainText(), QStringLiteral("Hello"));
    // 50 by 20 window pixels at zoom 0.5 are 100 by 40 page pixels. The release that follows ends
    // the selection, and the next press beside the text hides the editor.
    Mouse(m_view.viewport(), QEvent::MouseMove, grab + QPoint(50, 20), Qt::LeftButton);
    EXPECT_EQ(annotation->GetRect().topLeft(), before.topLeft() + QPoint(100, 40));
    Mouse(m_view.viewport(), QEvent::MouseButtonRelease, grab + QPoint(50, 20), Qt::NoButton);
    EXPECT_EQ(m_view.SelectedAnnotation(), nullptr);
    EXPECT_EQ(m_hints.m_hints.back(), CLintrelDoc::HINT_ANNOTATION);

    // Dragging the page pans only along the axis where it is larger than the window.
    const QPoint press = At(900, 600);
    Mouse(m_view.viewport(), QEvent::MouseButtonPress, press, Qt::LeftButton);
    EXPECT_FALSE(m_view.Editor()->isVisible());
    // The page is 864 wide and 1100 high in a window 1000 by 500, so a drag of (-30, -40) scrolls
    // down by 40 and leaves x at 0.
    Mouse(m_view.viewport(), QEvent::MouseMove, press - QPoint(30, 40), Qt::LeftButton);
    EXPECT_EQ(m_view.ScrollPosition(), QPoint(0, 40));
}

TEST_F(LintrelViewTest, StampToolAsksOnlyForASealOnThePerforation)
{
    AddPages(2);
    ShowView(QSize(1000, 1300));
    m_doc.AddObserver(&m_hints);
    // Placing a stamp empties m_pStampImage, so a new image is made for the second round.
    auto stamp = [] { return PageCxImage(100, 100, 200, 200, QRect(0, 0, 99, 99)); };

    // Away from the edges: placed at once.
    m_doc.m_pStampImage = stamp();
    m_doc.m_nToolMode = CLintrelDoc::TOOL_STAMP;
    Click(m_view.viewport(), At(800, 1000));
    EXPECT_EQ(m_boxes.Count(), 0u);
    EXPECT_EQ(m_doc.m_pStampImage, nullptr);
    EXPECT_EQ(m_doc.m_nToolMode, CLintrelDoc::TOOL_SELECT);
    EXPECT_EQ(m_hints.m_hints, std::vector<int>{CLintrelDoc::HINT_ANNOTATION});
    const QImage &page = m_doc.GetCurPage()->GetImageObject()->GetImage()->GetImage();
    EXPECT_LT(qGray(page.pixel(800, 1000)), 128);

    // At the right edge of a fax of two pages: asked; No keeps the tool and the stamp.
    m_doc.m_pStampImage = stamp();
    m_doc.m_nToolMode = CLintrelDoc::TOOL_STAMP;
    // The answer has to be queued before the click, because the question is asked and answered
    // inside the mouse handler. Column 1720 is 8 short of the page's right edge at 1728.
    m_boxes.QueueAnswer(IDNO);
    Click(m_view.viewport(), At(1720, 1000));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_TRUE(m_boxes.Calls()[0].text.startsWith(QStringLiteral("Are you sure to seal")));
    EXPECT_EQ(m_boxes.Calls()[0].caption, QStringLiteral("Orvane Message"));
    EXPECT_NE(m_doc.m_pStampImage, nullptr);
    EXPECT_EQ(m_doc.m_nToolMode, CLintrelDoc::TOOL_STAMP);
    m_boxes.QueueAnswer(IDYES);
    Click(m_view.viewport(), At(1720, 1000));
    EXPECT_EQ(m_doc.m_pStampImage, nullptr);
    EXPECT_EQ(m_doc.m_nToolMode, CLintrelDoc::TOOL_SELECT);
}

TEST_F(LintrelViewTest, SplitToolSplitsAtTheClickedRowAndReturnsToSelect)
{
    AddPages(1);
    ShowView(QSize(1000, 500));
    m_doc.OnSplitPage();
    Mouse(m_view.viewport(), QEvent::MouseMove, At(500, 800), Qt::NoButton);
    // SplitLine is a window row, 400 here, not the page row 800. The point (2, 2) lies left of the
    // centred page, whose first column is near 68, so the line is dropped.
    EXPECT_EQ(m_view.SplitLine(), At(500, 800).y());
    Mouse(m_view.viewport(), QEvent::MouseMove, QPoint(2, 2), Qt::NoButton); // off the page
    EXPECT_EQ(m_view.SplitLine(), -1);
    Click(m_view.viewport(), At(500, 800));
    ASSERT_EQ(m_doc.GetPageCount(), 2);
    EXPECT_EQ(m_doc.PageList().GetPage(0)->GetHeight(), 800);
    EXPECT_EQ(m_doc.m_nToolMode, CLintrelDoc::TOOL_SELECT);
}

TEST_F(LintrelViewTest, TextToolInsertsWithTheEditorsFaceAndSize)
{
    AddPages(1);
    ShowView();
    m_doc.AddObserver(&m_hints);
    m_doc.OnInsertText();
    Click(m_view.viewport(), At(400, 600));
    // Object 0 is the page's picture, so the first text is object 1; the casts in this test depend
    // on that order.
    ASSERT_EQ(m_doc.GetCurPage()->GetCount(), 2);
    auto *first = static_cast<CTextObject *>(m_doc.GetCurPage()->GetAt(1));
    EXPECT_EQ(first->GetRect().topLeft(), QPoint(400, 600));
    EXPECT_EQ(first->m_nSize, CTextObject::kDefaultSize) << "the editor was new: defaults";
    ASSERT_NE(m_view.Editor(), nullptr);
    EXPECT_TRUE(m_view.Editor()->isVisible());
    EXPECT_EQ(m_doc.m_nToolMode, CLintrelDoc::TOOL_SELECT);
    EXPECT_EQ(m_hints.m_hints.back(), CLintrelDoc::HINT_ANNOTATION);

    // Sizes are chosen from the list; keys typed at it pick no other size.
    QTest::keyClicks(m_view.Editor()->SizeBox(), QStringLiteral("5"));
    EXPECT_EQ(first->m_nSize, CTextObject::kDefaultSize);
    m_view.Editor()->SizeBox()->setCurrentText(QStringLiteral("10.5"));
    // The size is kept as an integer, so the 10.5 shown after Bind can't come from m_nSize alone.
    EXPECT_EQ(first->m_nSize, 10);
    // Chosen again, a text shows its size as it was chosen.
    m_view.Editor()->Bind(first);
    EXPECT_EQ(m_view.Editor()->SizeText(), QStringLiteral("10.5"));
    m_doc.OnInsertText();
    Click(m_view.viewport(), At(400, 1200));
    auto *second = static_cast<CTextObject *>(m_doc.GetCurPage()->GetAt(2));
    // The second text takes size and face from the editor as it was left, not the defaults. The
    // editor's face name is cut to 31 characters before the comparison, since the text's own may
    // be shorter.
    EXPECT_EQ(second->m_nSize, 10);
    EXPECT_EQ(second->m_font.family(), m_view.Editor()->FaceName().left(31));

    // A new current page hides the editor and goes back to the top.
    m_view.ScrollTo(QPoint(0, 200));
    m_doc.UpdateAllViews(nullptr, CLintrelDoc::HINT_PAGE);
    EXPECT_FALSE(m_view.Editor()->isVisible());
    EXPECT_EQ(m_view.ScrollPosition(), QPoint(0, 0));
}

TEST_F(LintrelViewTest, AWheelStepAtTheTopStaysThere)
{
    AddPages(1);
    ShowView();
    // The pixel delta is empty, so the view has to go by the angle delta: -120 moves down 120
    // pixels. The position is held at both ends, as -100000 shows by stopping at the scroll bar's
    // maximum.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(100, 100),
                          QPointF(m_view.viewport()->mapToGlobal(QPoint(100, 100))),
                          QPoint(),
                          QPoint(0, delta),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(m_view.viewport(), &event);
    };
    wheel(120);
    EXPECT_EQ(m_view.ScrollPosition().y(), 0);
    wheel(-120);
    EXPECT_EQ(m_view.ScrollPosition().y(), 120);
    wheel(-100000);
    EXPECT_EQ(m_view.ScrollPosition().y(), m_view.verticalScrollBar()->maximum());
}

TEST_F(LintrelViewTest, PrintingTellsTheClientOnlyOfAKnownFaxOutsidePreview)
{
    struct Case
    {
        bool preview;
        int task;
        DWORD server;
        bool client;
        bool posted;
    } cases[] = {
        {false, 7, 9, true, true},
        {true, 7, 9, true, false},
        {false, 0, 9, true, false},
        {false, 7, 0, true, false},
        {false, 7, 9, false, false},
    };
    // Each case after the first changes one thing: preview, no task, no server, no running client.
    // Any one of them is enough to stop the post. The first posts the task id as wParam and the
    // server id as lParam.
    for (const Case &c : cases) {
        m_host.m_posts.clear();
        m_host.m_bClientRuns = c.client;
        m_doc.m_nTaskId = c.task;
        m_doc.m_dwServerId = c.server;
        m_view.OnEndPrinting(c.preview);
        ASSERT_EQ(m_host.m_posts.size(), c.posted ? 1u : 0u) << c.preview << c.task << c.server;
        if (c.posted) {
            EXPECT_EQ(m_host.m_posts[0].message, CLintrelApp::WM_VIEWER_PRINT_FAX);
            EXPECT_EQ(m_host.m_posts[0].wParam, WPARAM(7));
            EXPECT_EQ(m_host.m_posts[0].lParam, LPARAM(9));
        }
    }
}

TEST_F(LintrelViewTest, PrintsThePagesToAPdfPrinter)
{
    AddPages(3);
    m_doc.m_nTaskId = 5;
    m_doc.m_dwServerId = 6;
    m_host.m_bClientRuns = true;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_folder.file(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(pdf);
    // The range 2 to 9 is cut to the three pages there are, so two pages print. A range that
    // starts at 4 has nothing to print and returns false.
    ASSERT_TRUE(m_view.PrintPages(printer, 2, 9, false));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The count asks for a line end or a space after /Page, so that the /Type /Pages node of the
    // PDF's page tree isn't taken for a page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r")
                  + bytes.count("/Type /Page "),
              2)
        << "pages 2 and 3";
    EXPECT_EQ(m_host.m_posts.size(), 1u);
    EXPECT_FALSE(m_view.PrintPages(printer, 4, 9, false)) << "no such page";
}

// A full fax page with a box near all four edges (as a letter's frame) prints whole on A4 and on
// Letter: both borders of the box are on the paper, and the page is centred.
TEST_F(LintrelViewTest, APrintedPageFitsThePaperWithBothBordersOfItsBox)
{
    QImage image(1728, 2156, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    {
        // The block ends the painter before the image is handed on. The borders cover columns 57
        // to 80 and 1647 to 1670, which leaves 57 columns free on both sides, so equal distances
        // on paper mean that the page is centred.
        QPainter painter(&image);
        painter.fillRect(57, 60, 24, 2000, Qt::color1);
        painter.fillRect(1647, 60, 24, 2000, Qt::color1);
    }
    auto picture = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
    picture->CreateFromHANDLE(image);
    picture->SetXDPI(204);
    picture->SetYDPI(196);
    m_doc.PageList().AddTail(std::make_unique<CFaxPage>(nullptr, std::move(picture)));
    m_doc.SetCurrentPage(0);
    for (const auto &[name, size] :
         {std::pair{"A4", QPageSize::A4}, std::pair{"Letter", QPageSize::Letter}}) {
        SCOPED_TRACE(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(size));
        const QString pdf = m_folder.file(QString::fromLatin1(name) + QStringLiteral(".pdf"));
        printer.setOutputFileName(pdf);
        ASSERT_TRUE(m_view.PrintPages(printer, 1, 1, true));
        const QImage page = RenderFirstPage(pdf);
        // The skip leaves the whole test, so without Ghostscript Letter isn't tried; PrintPages
        // has already been checked for A4 by then.
        if (page.isNull())
            GTEST_SKIP() << "Ghostscript is needed to look at the printed page";
        const std::vector<int> dark = DarkColumns(page);
        ASSERT_FALSE(dark.empty());
        // If one border were cut off, left and right would both lie in the other one, a few
        // columns apart and far from 80 percent of the width.
        const int left = dark.front();
        const int right = dark.back();
        // Two borders about 6 mm in from the sides, the same distance from both edges.
        EXPECT_GT(right - left, page.width() * 8 / 10);
        EXPECT_LT(right, page.width() - 5);
        EXPECT_LE(std::abs(left - (page.width() - 1 - right)), 3);
    }
}

TEST_F(LintrelViewTest, ThumbnailsFollowThePagesAndChooseTheCurrentOne)
{
    CThumbView thumbs(m_doc);
    thumbs.OnInitialUpdate();
    EXPECT_EQ(thumbs.count(), 0);
    m_doc.UpdateAllViews(nullptr, CLintrelDoc::HINT_ADDED);
    EXPECT_EQ(thumbs.count(), 0) << "a document without pages leaves the list alone";

    AddPages(3);
    m_doc.UpdateAllViews(nullptr, CLintrelDoc::HINT_ADDED);
    ASSERT_EQ(thumbs.count(), 3);
    EXPECT_EQ(thumbs.item(2)->text(), QStringLiteral("Page 3"));
    EXPECT_EQ(thumbs.currentRow(), 0);

    m_doc.AddObserver(&m_hints);
    // Choosing a row sets the document's page, which sends HINT_PAGE and sets the indicator. The
    // list follows that hint as well and must not answer it with another one.
    thumbs.setCurrentRow(2);
    EXPECT_EQ(m_doc.m_nPageIndex, 2);
    EXPECT_EQ(m_hints.m_hints, std::vector<int>{CLintrelDoc::HINT_PAGE});
    EXPECT_EQ(m_host.m_strIndicator, QStringLiteral("3/3"));
    thumbs.setCurrentRow(2);
    thumbs.setCurrentItem(thumbs.item(2));
    EXPECT_EQ(m_hints.m_hints.size(), 1u) << "the current page's item sends nothing again";

    // Removing the last of three pages makes the second current, and moving that one up makes it
    // the first. The document tells the list itself here, unlike after AddPages.
    m_doc.OnRemovePage();
    EXPECT_EQ(thumbs.count(), 2);
    EXPECT_EQ(thumbs.currentRow(), 1);
    m_doc.OnMoveUp();
    EXPECT_EQ(thumbs.currentRow(), 0);
}

// Every thumbnail has a picture at once, grey until the page is drawn; a change to the pages
// keeps the old pictures up until the new ones are drawn, rather than flashing grey.
TEST_F(LintrelViewTest, ThumbnailsKeepAPictureWhileTheyAreRedrawn)
{
    AddPages(2);
    CThumbView thumbs(m_doc);
    thumbs.OnInitialUpdate();
    ASSERT_EQ(thumbs.count(), 2);
    const auto picture = [&](int row) {
        return thumbs.item(row)->icon().pixmap(CPageGeometry::kThumbSize).toImage();
    };
    QImage grey(CPageGeometry::kThumbSize, CPageGeometry::kThumbSize, QImage::Format_RGB32);
    grey.fill(QColor::fromRgb(CThumbView::kBackground));
    // QImage equality also looks at the format, so both sides have to be RGB32.
    EXPECT_EQ(picture(1).convertToFormat(QImage::Format_RGB32), grey);
    thumbs.FillThumbnails();
    const QImage drawn = picture(0);
    EXPECT_NE(drawn.convertToFormat(QImage::Format_RGB32), grey);

    for (int hint : {CLintrelDoc::HINT_ANNOTATION, CLintrelDoc::HINT_PAGE}) {
        SCOPED_TRACE(hint);
        m_doc.UpdateAllViews(nullptr, hint);
        ASSERT_GT(thumbs.PendingThumbnails(), 0);
        EXPECT_EQ(picture(0), drawn);
        // Empties the queue, so that what is pending in the next round comes from that round's
        // hint.
        thumbs.FillThumbnails();
    }
}

// Pages added after the others keep the pictures already drawn; a split of the last page adds
// a page after it and makes it shorter, so its picture is drawn again.
TEST_F(LintrelViewTest, ThumbnailsOfAddedPagesKeepTheOthersAndASplitRedrawsItsPage)
{
    AddPages(2);
    CThumbView thumbs(m_doc);
    thumbs.OnInitialUpdate();
    thumbs.FillThumbnails();
    const auto picture = [&](int row) {
        return thumbs.item(row)->icon().pixmap(CPageGeometry::kThumbSize).toImage();
    };
    const QImage first = picture(0);
    m_doc.PageList().AddTail(
        std::make_unique<CFaxPage>(nullptr,
                                   PageCxImage(1728, 2200, 204, 196, QRect(100, 900, 50, 20))));
    m_doc.UpdateAllViews(nullptr, CLintrelDoc::HINT_ADDED);
    ASSERT_EQ(thumbs.count(), 3);
    EXPECT_EQ(thumbs.PendingThumbnails(), 1) << "only the new page is drawn";
    EXPECT_EQ(picture(0), first);
    thumbs.FillThumbnails();

    m_doc.SetCurrentPage(2);
    thumbs.FillThumbnails();
    const QImage last = picture(2);
    // The split page shrinks from 2200 to 1100 rows and so gets another shape; its picture changes
    // even though the box at row 900 stays in the upper part.
    ASSERT_TRUE(m_doc.SplitCurrentPage(1100));
    ASSERT_EQ(thumbs.count(), 4);
    EXPECT_EQ(thumbs.PendingThumbnails(), 2) << "the split page and its lower part";
    thumbs.FillThumbnails();
    EXPECT_NE(picture(2), last);
    EXPECT_EQ(thumbs.item(3)->text(), QStringLiteral("Page 4"));
}

// Each key typed into a text tells the views. The thumbnails are not drawn again at each key
// (a long fax would hold every key up), but once the typing pauses, and then show the text.
TEST_F(LintrelViewTest, TypingIntoATextRedrawsTheThumbnailsOnceItPauses)
{
    AddPages(3);
    CThumbView thumbs(m_doc);
    thumbs.OnInitialUpdate();
    thumbs.FillThumbnails();
    const auto picture = [&](int row) {
        return thumbs.item(row)->icon().pixmap(CPageGeometry::kThumbSize).toImage();
    };
    const QImage before[] = {picture(0), picture(1), picture(2)};
    // The cache key changes when an icon is replaced, even by an equal picture, so equal keys show
    // that nothing was redrawn while typing. Comparing pixels couldn't show that.
    const qint64 keys[] = {thumbs.item(0)->icon().cacheKey(),
                           thumbs.item(1)->icon().cacheKey(),
                           thumbs.item(2)->icon().cacheKey()};

    auto text = std::make_unique<CTextObject>(m_doc.GetCurPage());
    // Large enough to be seen once 2200 rows are shrunk to 120.
    text->m_nSize = 72;
    text->PlaceAt(200, 1000);
    CTextObject *annotation = text.get();
    m_doc.GetCurPage()->AddObject(std::move(text));
    CAnnotTextDlg editor(m_doc);
    editor.Bind(annotation);
    editor.show();
    for (const char *typed : {"W", "WW", "WWW", "WWWW"}) {
        editor.TextEdit()->setPlainText(QString::fromLatin1(typed));
        // Gives a redraw that was started too early the chance to run and be caught.
        QCoreApplication::processEvents();
        EXPECT_EQ(annotation->m_strText, QString::fromLatin1(typed));
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(thumbs.item(row)->icon().cacheKey(), keys[row]) << typed << " " << row;
    }
    EXPECT_GT(thumbs.PendingThumbnails(), 0);
    // The redraw has to come from the event loop, so the test waits for the queue to empty instead
    // of calling FillThumbnails.
    ASSERT_TRUE(ProcessEventsUntil([&] { return thumbs.PendingThumbnails() == 0; }, 10000));
    // The page with the text shows it; the others look as they did.
    EXPECT_NE(picture(0), before[0]);
    EXPECT_EQ(picture(1), before[1]);
    EXPECT_EQ(picture(2), before[2]);
}

TEST_F(LintrelViewTest, ThumbnailDrawsThePageOnGreyWithALightFrame)
{
    // A landscape page: grey bands above and below the picture.
    CFaxPage landscape(nullptr, PageCxImage(2200, 1728, 196, 204, QRect(0, 0, 2199, 1727)));
    // 2200 by 1728 shrinks to 120 by 94, from row 13 to row 106, so rows 2 and 117 lie in the
    // bands and row 13 is the top line of the frame.
    const QImage thumb = CThumbView::Thumbnail(landscape);
    ASSERT_EQ(thumb.size(), QSize(120, 120));
    EXPECT_EQ(thumb.pixel(60, 2), CThumbView::kBackground);
    EXPECT_EQ(thumb.pixel(60, 117), CThumbView::kBackground);
    EXPECT_EQ(thumb.pixel(0, 13), CThumbView::kFrame);
    EXPECT_EQ(thumb.pixel(60, 13), CThumbView::kFrame);
    EXPECT_LT(qGray(thumb.pixel(60, 60)), 128) << "the black page";
}

TEST_F(LintrelViewTest, TheEditorFollowsItsAnnotation)
{
    AddPages(1);
    m_doc.AddObserver(&m_hints);
    for (const auto &[text, size] : {std::pair{"10.5", 10}, {"7.5", 7}, {"42", 42}, {"x", 0}})
        EXPECT_EQ(CAnnotTextDlg::SizeOfText(QString::fromLatin1(text)), size) << text;
    // The point less the offset inside the text, plus the text's height, at zoom 0.5, and then an
    // unscaled gap of 5: x = 500 - 10 = 490, y = 400 - 5 + 25 + 5 = 425.
    EXPECT_EQ(CAnnotTextDlg::Position(QPoint(500, 400), QPoint(20, 10), 50, 0.5f), QPoint(490, 425));

    auto text = std::make_unique<CTextObject>(m_doc.GetCurPage());
    text->m_strText = QStringLiteral("one");
    text->PlaceAt(100, 100);
    CTextObject *annotation = text.get();
    m_doc.GetCurPage()->AddObject(std::move(text));
    CAnnotTextDlg editor(m_doc);
    editor.Bind(annotation);
    // Binding selects the whole text, so the first key typed replaces it.
    EXPECT_EQ(editor.TextEdit()->textCursor().selectedText(), QStringLiteral("one"));
    editor.MoveNextTo(QPoint(300, 200), 0.5f);
    editor.show();
    const int h = annotation->GetRect().height();
    EXPECT_EQ(editor.pos(), QPoint(300, 200 + int(h * 0.5f) + 5));
    EXPECT_TRUE(m_hints.m_hints.empty()) << "binding changes nothing";

    // A second line grows the annotation and moves the editor down by the growth.
    const QPoint before = editor.pos();
    editor.TextEdit()->setPlainText(QStringLiteral("one\ntwo"));
    const int grown = annotation->GetRect().height() - h;
    EXPECT_GT(grown, 0);
    EXPECT_EQ(annotation->m_strText, QStringLiteral("one\ntwo"));
    // The growth is in page pixels and the editor moves in window pixels, hence the 0.5.
    EXPECT_EQ(editor.pos().y() - before.y(), qRound(grown * 0.5));
    EXPECT_EQ(m_hints.m_hints.back(), CLintrelDoc::HINT_ANNOTATION);

    m_hints.m_hints.clear();
    editor.findChild<QPushButton *>(QStringLiteral("1"))->click();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(m_hints.m_hints, std::vector<int>{CLintrelDoc::HINT_ANNOTATION});
    for (int i = 0; i < editor.FaceBox()->count(); ++i)
        EXPECT_FALSE(editor.FaceBox()->itemText(i).startsWith(u'@'));

    // Rotating flattens the page and frees the annotation: the editor no longer writes to it.
    editor.show();
    m_doc.OnRotateRight();
    EXPECT_FALSE(editor.IsBoundAlive());
    // The text is changed and the editor hidden after the annotation is gone on purpose: neither
    // may go through the pointer bound before.
    editor.TextEdit()->setPlainText(QStringLiteral("after"));
    editor.OnHide();
}

TEST_F(LintrelViewTest, Screenshot)
{
    AddPages(3, 98, 1100);
    auto text = std::make_unique<CTextObject>(m_doc.GetCurPage());
    text->m_strText = QStringLiteral("Approved - see page 3");
    text->m_nSize = 18;
    text->PlaceAt(300, 200);
    CTextObject *annotation = text.get();
    m_doc.GetCurPage()->AddObject(std::move(text));
    // The splitter owns both views and is destroyed at the end of the test, before the fixture's
    // document that they refer to.
    QSplitter splitter;
    auto *thumbs = new CThumbView(m_doc, &splitter);
    auto *view = new CLintrelView(m_doc, &splitter);
    splitter.addWidget(thumbs);
    splitter.addWidget(view);
    splitter.setSizes({165, 600});
    splitter.resize(800, 600);
    splitter.show();
    view->OnInitialUpdate();
    thumbs->OnInitialUpdate();
    // The editor bound to the text, as after a click on it.
    m_doc.m_nToolMode = CLintrelDoc::TOOL_SELECT;
    // At can't be used here: the zoom is the one OnInitialUpdate chose, and rows at 98 dpi count
    // twice, so y is multiplied by 2. The 5 page pixels put the click inside the text rather than
    // on its edge.
    const QRect r = annotation->GetRect();
    const QRect page = view->PageRect();
    const QPoint on(page.left() + int((r.left() + 5) * m_doc.m_fZoom),
                    page.top() + int((r.top() + 5) * 2 * m_doc.m_fZoom));
    Click(view->viewport(), on);
    ASSERT_NE(view->Editor(), nullptr);
    EXPECT_TRUE(view->Editor()->isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(&splitter, QStringLiteral("viewer_page_view")));
    EXPECT_TRUE(SaveScreenshot(view->Editor(), QStringLiteral("viewer_text_editor")));
}
