/*
 * Drives a real fax frame, remark dialog and wait note through their Qt widgets and checks what
 * the user would see. The frame tests write a TIFF into the temporary folder, open it through the
 * frame's document and read the effect from the view, page field and toolbar. Child widgets and
 * actions are found by object name, which is the control or command number as text. Message boxes
 * are caught by a spy, so a refused remark can be checked without anyone closing a box.
 */
#include "FaxFixtures.h"

#include "client/app/doc/ui/FaxFrame.h"
#include "client/app/doc/ui/FaxRemarkDlg.h"
#include "client/app/doc/ui/FaxView.h"
#include "client/app/doc/ui/WaitDlg.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Sets up the application object before a test builds a widget, as Qt requires, and loads the
// string table that the expected texts come from. Each test gets its own temporary folder.
class FaxFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    }
    TempFolder m_folder;
};

// A standard-resolution fax page with something to look at: a heading bar, lines of "words",
// a frame. Drawn with square pixels, then halved in height as a fax machine scans it.
TiffPage LetterPage()
{
    // Twice the final height: the 2200 rows are squeezed to 1100 below, which matches 98 dpi down
    // against 204 across. The view has to stretch the page back to show it in proportion.
    QImage grey(1728, 2200, QImage::Format_Grayscale8);
    grey.fill(255);
    QPainter painter(&grey);
    painter.fillRect(100, 60, 1528, 90, Qt::black);
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(140, 250, u"Orvane test fax - page 1"_qs);
    for (int line = 0; line < 50; ++line) {
        const int y = 330 + line * 36;
        for (int x = 120; x < 1600; x += 70 + (line * 17 + x) % 60)
            painter.fillRect(x, y, 40 + (x + line) % 35, 18, Qt::black);
    }
    painter.drawRect(40, 20, 1648, 2160);
    painter.end();
    TiffPage page;
    // The threshold turns each grey pixel plainly black or white; a diffusing dither would scatter
    // dots where scaling blurred the edges.
    page.image = grey.scaled(1728, 1100).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    page.xdpi = 204;
    page.ydpi = 98;
    page.compression = 4;
    return page;
}

TEST_F(FaxFrameTest, ShowsAFaxPageWithItsToolbar)
{
    const QString path = m_folder.file(u"letter.tif"_qs);
    // Two pages of different resolution: the first needs its height doubled, and the second gives
    // the Next button somewhere to go.
    ASSERT_TRUE(WriteFile(path, G4Tiff({LetterPage(), FaxPage(1728, 1100, 204, 196)})));
    CFaxFrame frame(m_folder.path(), m_folder.path());
    frame.resize(900, 700);
    frame.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame.isVisible(); }));
    // The fax line fits the window beside the scroll bar.
    CFaxView *view = frame.View();
    const int bar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Checked before a file is opened: the starting zoom already leaves room for the vertical bar,
    // so a 1728 pixel line will not need a horizontal one.
    EXPECT_NEAR(frame.Document().GetZoom(), (view->viewport()->width() - bar) / 1728.0, 0.001);

    ASSERT_TRUE(frame.Document().OnOpenDocument(path));
    EXPECT_EQ(frame.PageField()->objectName(), u"1099"_qs);
    EXPECT_EQ(frame.PageField()->text(), u"1/2"_qs);
    // The standard page shows at twice its height: the view scrolls down.
    EXPECT_EQ(view->ScrollSize(),
              QSize(int(1728 * frame.Document().GetZoom()), int(2200 * frame.Document().GetZoom())));
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    QAction *prev = frame.findChild<QAction *>(u"1098"_qs);
    QAction *next = frame.findChild<QAction *>(u"1100"_qs);
    ASSERT_TRUE(prev && next);
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(ProcessEventsUntil([&] { return view->verticalScrollBar()->isVisible(); }));
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(SaveScreenshot(&frame, u"client_fax_frame"_qs));

    // Panning with the left button held.
    QWidget *port = view->viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(400, 300));
    // A move has no button of its own, hence NoButton, but it must list the left button as held
    // for the view to treat it as a drag. Going from y 300 to 200 pulls the page up by 100, so the
    // scroll bar goes from 0 to 100.
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(400, 200),
                     port->mapToGlobal(QPointF(400, 200)),
                     Qt::NoButton,
                     Qt::LeftButton,
                     {});
    QCoreApplication::sendEvent(port, &move);
    EXPECT_EQ(view->verticalScrollBar()->value(), 100);
    EXPECT_TRUE(view->Readout().startsWith(u"x: "_qs));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(400, 200));

    next->trigger();
    EXPECT_EQ(frame.PageField()->text(), u"2/2"_qs);
    // The bar stood at 100 after the drag, so 0 shows that a page change returns to the top.
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(next->isEnabled());
    frame.Document().OnNewDocument();
    EXPECT_EQ(frame.PageField()->text(), QString());
    // Without a page the view falls back to a fixed 100 by 100 scroll size.
    EXPECT_EQ(view->ScrollSize(), QSize(100, 100));
}

// A click beside the page has no pixel to pick, so the mode must survive it and end with the first
// click that hits the page.
TEST_F(FaxFrameTest, PickColourBesideThePageKeepsTheMode)
{
    const QString path = m_folder.file(u"p.tif"_qs);
    ASSERT_TRUE(WriteFile(path, G4Tiff({FaxPage(400, 300, 204, 196)})));
    CFaxFrame frame(m_folder.path(), m_folder.path());
    frame.resize(900, 700);
    frame.show();
    // The page is 400 by 300 pixels at zoom 1 in a 900 by 700 window, which leaves a margin around
    // it for the first click.
    ASSERT_TRUE(frame.Document().OnOpenDocument(path));
    frame.Document().SetZoom(1.0f);
    frame.Document().ZoomOut(); // announces the change
    frame.Document().m_bPickColor = true;
    // The page is centred: the top-left corner of the window lies beside it.
    QTest::mouseClick(frame.View()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(frame.Document().m_bPickColor);
    const QPoint centre = frame.View()->viewport()->rect().center();
    QTest::mouseClick(frame.View()->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_FALSE(frame.Document().m_bPickColor);
}

TEST_F(FaxFrameTest, RemarkOfAtMost120Characters)
{
    CMessageBoxSpy boxes;
    // Both sides of the limit and the empty remark, which is allowed.
    const std::pair<int, bool> cases[] = {{0, true}, {120, true}, {121, false}};
    for (const auto &[length, accepted] : cases) {
        CFaxRemarkDlg dialog;
        dialog.SetRemark(QString(length, u'r'));
        // SetRemark does not shorten the text: 121 characters reach the field, so it is accept()
        // that has to refuse them.
        EXPECT_EQ(dialog.Field()->text().size(), length);
        // open() shows the dialog and returns at once, unlike exec(), so the test can call
        // accept() itself and see whether the dialog stays up.
        dialog.open();
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted) << length;
        EXPECT_EQ(dialog.isVisible(), !accepted) << length;
        if (accepted) {
            EXPECT_EQ(dialog.Remark().size(), length);
        }
    }
    // One box for three dialogs: just the 121 character case complains.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Enter no more than 120 characters."_qs);
    // Typing stops at the limit.
    CFaxRemarkDlg typed;
    QTest::keyClicks(typed.Field(), QString(130, u'x'));
    EXPECT_EQ(typed.Field()->text().size(), 120);
}

TEST_F(FaxFrameTest, WaitNoteShowsItsText)
{
    CWaitDlg wait;
    EXPECT_EQ(wait.Text(), QString());
    wait.SetText(LoadString(52508));
    wait.ShowCentred();
    EXPECT_TRUE(wait.isVisible());
    // The note must not be modal, as it is shown while the program goes on working.
    EXPECT_FALSE(wait.isModal());
    EXPECT_EQ(wait.findChild<QLabel *>(u"1062"_qs)->text(), u"Format converting ..."_qs);
    wait.close();
}

} // namespace

namespace {

// The second folder given to the frame is where the toolbar picture is looked up. The temporary
// folder has none, so the buttons fall back to words; the install folder has it, so they show
// icons.
TEST_F(FaxFrameTest, ToolbarShowsItsPictureCellByCellOrWordsWithoutIt)
{
    const QString name = u"res/toolbar_faxview_ocr.png"_qs;
    // The order of the cells in the picture. An entry's index picks its cell and its value is the
    // action's object name, so a new button needs its place here as well as in the picture.
    const UINT order[] = {CFaxDoc::ID_ZOOM_IN,
                          CFaxDoc::ID_ZOOM_OUT,
                          CFaxDoc::ID_ROTATE_LEFT,
                          CFaxDoc::ID_ROTATE_RIGHT,
                          CFaxDoc::ID_PREV_PAGE,
                          CFaxDoc::ID_NEXT_PAGE,
                          CFaxDoc::ID_FAX_OCR};
    {
        CFaxFrame words(m_folder.path(), m_folder.path());
        auto *bar = words.findChild<QToolBar *>(u"1008"_qs);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextOnly);
        EXPECT_TRUE(words.findChild<QAction *>(QString::number(order[0]))->icon().isNull());
    }
    // The picture the install folder carries: one cell for each button.
    const QImage strip = QImage(BuildBinFolder() + name).convertToFormat(QImage::Format_ARGB32);
    // Seven buttons of 16 pixels make a strip 112 wide and 15 high.
    ASSERT_EQ(strip.size(), QSize(16 * int(std::size(order)), 15));
    CFaxFrame frame(m_folder.path(), BuildBinFolder());
    EXPECT_EQ(frame.findChild<QToolBar *>(u"1008"_qs)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    frame.resize(500, 200);
    EXPECT_TRUE(SaveScreenshot(&frame, u"client_fax_frame_pictures"_qs));
    // Cell i starts at x = i * 16: ID_ROTATE_LEFT at index 2 must show columns 32 to 47. The
    // tooltip comes from the string with the command's own number.
    for (int i = 0; i < int(std::size(order)); ++i) {
        QAction *action = frame.findChild<QAction *>(QString::number(order[i]));
        ASSERT_TRUE(action) << order[i];
        EXPECT_EQ(action->icon()
                      .pixmap(QSize(16, 15))
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32),
                  strip.copy(i * 16, 0, 16, 15))
            << order[i];
        EXPECT_EQ(action->toolTip(), LoadString(order[i]));
    }
}

} // namespace
