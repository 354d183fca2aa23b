/*
 * Drives the scan dialog through real button clicks and mouse events, first against a fake source
 * manager and last against SANE's test backend. Clicking 6004 starts a scan and locks the
 * controls. A message posted to the dialog's window then delivers the picture, and the event loop
 * has to run before anything shows. From there the tests check the crop frame, the turning buttons
 * and the image that OK hands over. The controller's state number runs through it all: 5 while a
 * scan is awaited, 3 once the picture is in, 1 when the manager is closed.
 */
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include "platform/image/xImage.h"
#include "platform/messages/Messages.h"
#include "platform/scan/FakeSourceManager.h"
#include "platform/scan/SaneSources.h"
#include "platform/ui/MessageBoxSpy.h"
#include "signatures/VessikModule.h"
#include "signatures/ui/IconButton.h"
#include "signatures/ui/ScanSignDlg.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A white page with a signature-like scrawl in its middle.
QImage SignedPage()
{
    QImage page(1600, 1000, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 10, Qt::SolidLine, Qt::RoundCap));
    // The curves stay within x 500 to 1100 and y 330 to 660 of the 1600 x 1000 page. The wide
    // white margin lets a crop frame around the ink lie strictly inside the picture.
    QPainterPath ink;
    ink.moveTo(500, 560);
    ink.cubicTo(560, 360, 640, 640, 700, 480);
    ink.cubicTo(760, 330, 820, 660, 900, 470);
    ink.cubicTo(960, 380, 1040, 620, 1100, 520);
    p.drawPath(ink);
    return page;
}

class ScanSignDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application must exist before any widget, so the dialog is built here and not as a
        // plain member.
        TestApplication();
        fake.m_nativeImage = SignedPage();
        m_dlg = std::make_unique<CScanSignDlg>(nullptr, fake.Loader());
    }
    void TearDown() override { m_dlg.reset(); }

    // Controls are found by object name, which is their decimal id. A missing child, or one of
    // another type, gives null.
    QPushButton *Button(int id) { return dlg().findChild<QPushButton *>(QString::number(id)); }
    CIconButton *Turn(int id) { return dlg().findChild<CIconButton *>(QString::number(id)); }
    QWidget *Frame() { return dlg().findChild<QWidget *>(QStringLiteral("6009")); }

    // Scan: the fake source then announces its picture on the dialog's window, as the SANE
    // source does from its thread.
    void Scan()
    {
        Button(6004)->click();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(dlg().Controller().GetState(), 5);
        EXPECT_FALSE(Button(6004)->isEnabled());
        EXPECT_FALSE(Button(IDOK)->isEnabled());
        // isVisibleTo asks whether the label would show along with the dialog, so the answer does
        // not hang on the window itself being on screen.
        EXPECT_TRUE(dlg().findChild<QLabel *>(QStringLiteral("6016"))->isVisibleTo(&dlg()));
        ASSERT_TRUE(
            PostMessage(dlg().Window(), CFakeSourceManager::kEventMessage, MSG_XFERREADY, 0));
        // The message is only queued by the post; the picture arrives while events run, and the
        // scan button coming back marks the end.
        ASSERT_TRUE(ProcessEventsUntil([this] { return Button(6004)->isEnabled(); }));
    }

    CMessageBoxSpy boxes;
    // Declared before m_dlg, because the dialog's loader comes from this object and the dialog
    // must go first.
    CFakeSourceManager fake;
    // Made once the application exists.
    std::unique_ptr<CScanSignDlg> m_dlg;
    CScanSignDlg &dlg() { return *m_dlg; }
};

TEST_F(ScanSignDlgTest, ScanShowsThePictureWithItsCropFrame)
{
    dlg().show();
    EXPECT_FALSE(Button(6008)->isEnabled());
    EXPECT_FALSE(Turn(6014)->isEnabled());
    EXPECT_FALSE(Turn(6015)->isEnabled());
    SaveScreenshot(&dlg(), QStringLiteral("scan_sign_dlg_empty"));

    Scan();
    EXPECT_EQ(dlg().Controller().GetState(), 3);
    EXPECT_TRUE(Button(6008)->isEnabled());
    EXPECT_TRUE(Turn(6014)->isEnabled());
    EXPECT_FALSE(dlg().findChild<QLabel *>(QStringLiteral("6016"))->isVisibleTo(&dlg()));
    EXPECT_EQ(boxes.Count(), 0u);
    // The crop frame sits around the ink, inside the picture's place in the frame.
    const SignRect crop = dlg().Controller().CropFrameRect();
    const SignRect drawn = dlg().Controller().DrawnRect();
    EXPECT_GT(crop.left, drawn.left);
    EXPECT_LT(crop.right, drawn.right);
    SaveScreenshot(&dlg(), QStringLiteral("scan_sign_dlg_scanned"));
}

TEST_F(ScanSignDlgTest, DraggingTheCropFrameThenOkCropsToIt)
{
    dlg().show();
    Scan();
    // CropRect counts picture pixels, as the size of the cut image shows at the end. CropFrameRect
    // is the same crop in widget coordinates, which is what the mouse events need.
    const SignRect before = dlg().Controller().CropRect();
    const SignRect frame = dlg().Controller().CropFrameRect();
    // The bottom-right handle, dragged 20 pixels out.
    const QPoint handle(frame.right - 2, frame.bottom - 2);
    // The buttons argument is the state after the event, so a release passes NoButton while press
    // and move pass the left button.
    auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type,
                          at,
                          Frame()->mapToGlobal(at),
                          Qt::LeftButton,
                          buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Frame(), &event);
    };
    send(QEvent::MouseButtonPress, handle, Qt::LeftButton);
    send(QEvent::MouseMove, handle + QPoint(20, 20), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, handle + QPoint(20, 20), Qt::NoButton);
    const SignRect after = dlg().Controller().CropRect();
    // Dragging the bottom-right corner moves the right and bottom edges and leaves the left one in
    // place.
    EXPECT_EQ(after.left, before.left);
    EXPECT_GT(after.right, before.right);
    EXPECT_GT(after.bottom, before.bottom);
    SaveScreenshot(&dlg(), QStringLiteral("scan_sign_dlg_dragged"));

    // A quarter turn swaps the crop's sides, so its width becomes the old height. The opposite
    // turn must give back exactly the same rectangle, with no rounding drift.
    Turn(6014)->click();
    EXPECT_EQ(dlg().Controller().CropRect().Width(), after.Height());
    Turn(6015)->click();
    EXPECT_EQ(dlg().Controller().CropRect(), after);

    Button(IDOK)->click();
    EXPECT_EQ(dlg().result(), QDialog::Accepted);
    EXPECT_EQ(dlg().Controller().GetState(), 1); // closing the dialog closes the manager
    // TakeImage passes ownership to the caller. The result has the crop's size and one bit per
    // pixel, though the scanned page was 8-bit grey.
    const std::unique_ptr<CxImage> image = dlg().TakeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), after.Width());
    EXPECT_EQ(image->GetHeight(), after.Height());
    EXPECT_EQ(image->GetBpp(), 1);
}

TEST_F(ScanSignDlgTest, OkBeforeAnyScanEndsAsCancel)
{
    dlg().show();
    Button(IDOK)->click();
    EXPECT_EQ(dlg().result(), QDialog::Rejected);
    EXPECT_FALSE(dlg().TakeImage());
}

TEST_F(ScanSignDlgTest, ATwainErrorIsShownAndTheControlsComeBack)
{
    // Scripts the fake to answer the opening of the source with a failure, so the scan ends before
    // any picture is announced.
    fake.Script(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, {TWRC_FAILURE});
    dlg().show();
    Button(6004)->click();
    // No events are run first: the box must already be recorded when the click returns.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, LoadVessikString(60012));
    EXPECT_EQ(boxes.Calls()[0].flags, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_TRUE(Button(6004)->isEnabled());
    // The failure also closes the manager, down to 1 and not just back to 3.
    EXPECT_EQ(dlg().Controller().GetState(), 1);
}

class CFirstSource : public ISourceChooser
{
public:
    int Choose(const std::vector<ScanSourceInfo> &sources, const QString &) override
    {
        // Counted so the test can prove that one scan asks for a source once. The choice is the
        // first entry, or -1 for an empty list.
        ++calls;
        return sources.empty() ? -1 : 0;
    }
    int calls = 0;
};

// The whole road: the dialog, the SANE source manager (libOrvaneScan, loaded as the programs
// load it), SANE's test backend (enabled through a private configuration folder), its grid
// picture, and the notice from the scanning thread.
TEST(ScanSignDlgSane, ScansThroughTheTestBackend)
{
    TestApplication();
    // Static, because the environment variable set below keeps naming this folder for the rest of
    // the process.
    static TempFolder config;
    ASSERT_TRUE(config.write(QStringLiteral("dll.conf"), "test\n"));
    ASSERT_TRUE(
        config.write(QStringLiteral("test.conf"), "number_of_devices 1\ntest-picture \"Grid\"\n"));
    QString dir = config.path();
    dir.chop(1);
    qputenv("SANE_CONFIG_DIR", dir.toUtf8());

    CMessageBoxSpy boxes;
    CFirstSource chooser;
    {
        // The loader refers to chooser, so the dialog lives in an inner block and is gone before
        // it.
        CScanSignDlg dlg(nullptr, [&chooser] { return CreateSaneSourceManager(&chooser); });
        dlg.show();
        auto *scan = dlg.findChild<QPushButton *>(QStringLiteral("6004"));
        scan->click();
        // An enabled button alone proves nothing, since it is also enabled before a scan and after
        // a failed one; HasImage tells them apart. The wait is a minute, not the default 10 s, for
        // a real backend.
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return scan->isEnabled() && dlg.Controller().HasImage(); },
                               60000));
        EXPECT_EQ(chooser.calls, 1);
        EXPECT_EQ(boxes.Count(), 0u);
        // 80 x 100 mm at 200 dpi is 629 x 787; a twentieth goes from each side.
        EXPECT_EQ(dlg.Controller().Image()->GetWidth(), 629 - 2 * (629 / 20));
        // The division is in whole numbers: 787 / 20 is 39, so the height is 787 - 78 = 709, and
        // 629 / 20 is 31, so the width is 629 - 62 = 567.
        EXPECT_EQ(dlg.Controller().Image()->GetHeight(), 787 - 2 * (787 / 20));
        EXPECT_EQ(dlg.Controller().GetState(), 3);
        SaveScreenshot(&dlg, QStringLiteral("scan_sign_dlg_sane"));
        dlg.findChild<QPushButton *>(QString::number(IDOK))->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.Controller().GetState(), 1);
    }
}

} // namespace
