#include "signatures/ScanSignDlgController.h"

#include "platform/image/xImage.h"
#include "platform/messages/Msg.h"
#include "platform/scan/FakeSourceManager.h"
#include "platform/ui/MessageBoxSpy.h"
#include "signatures/VessikModule.h"
#include "tests/support/TempFolder.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

class CFakeScanUi : public IScanSignDlgUi
{
public:
    HWND Window() const override { return 5; }
    void UpdateControls() override { ++updates; }
    void PostTransferDone() override { ++posts; }
    void Repaint() override { ++repaints; }
    int updates = 0;
    int posts = 0;
    int repaints = 0;
};

// A white page with black blocks.
QImage Page(int w, int h, const std::vector<QRect> &blocks)
{
    QImage page(w, h, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    for (const QRect &b : blocks)
        painter.fillRect(b, Qt::black);
    return page;
}

class ScanSignDlgControllerTest : public ::testing::Test
{
protected:
    // Scan through the fake source up to the end of the transfer.
    void ScanPage(const QImage &page)
    {
        fake.m_nativeImage = page;
        ctl.OnScan();
        ASSERT_EQ(ctl.GetState(), 5);
        EXPECT_TRUE(ctl.WaitShown());
        MSG msg(5, CFakeSourceManager::kEventMessage, MSG_XFERREADY, 0);
        EXPECT_TRUE(ctl.ProcessEvent(msg));
        EXPECT_EQ(ui.posts, 1);
        ctl.OnTransferDone();
    }

    CMessageBoxSpy boxes;
    CFakeSourceManager fake;
    CFakeScanUi ui;
    CScanSignDlgController ctl{ui, fake.Loader()};
};

TEST_F(ScanSignDlgControllerTest, ScanFindsTheInkAndMakesThePictureTwoColoured)
{
    // 2000 x 2000: a margin of 100 goes; the block then lies at 800..1000.
    ScanPage(Page(2000, 2000, {QRect(900, 900, 200, 200)}));
    EXPECT_TRUE(ctl.ControlsOn());
    EXPECT_TRUE(ctl.ImageControlsOn());
    EXPECT_EQ(ctl.GetState(), 3); // the source is closed, the manager stays open
    ASSERT_TRUE(ctl.HasImage());
    EXPECT_EQ(ctl.Image()->GetWidth(), 1800);
    EXPECT_EQ(ctl.Image()->GetBpp(), 1);
    EXPECT_EQ(ctl.CropRect(), (SignRect{790, 790, 1010, 1010}));
    // Grey at 200 dpi was asked for.
    std::vector<TW_UINT16> caps;
    for (const auto &call : fake.m_calls) {
        if (call.dat == DAT_CAPABILITY)
            caps.push_back(call.cap);
    }
    EXPECT_EQ(caps,
              (std::vector<TW_UINT16>{ICAP_PIXELTYPE,
                                      ICAP_XRESOLUTION,
                                      ICAP_YRESOLUTION,
                                      ICAP_XFERMECH}));
    EXPECT_EQ(boxes.Count(), 0u);

    // OK right after the scan crops to the rectangle found.
    EXPECT_TRUE(ctl.OnOK());
    std::unique_ptr<CxImage> image = ctl.TakeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 220);
    EXPECT_EQ(image->GetHeight(), 220);
    EXPECT_EQ(image->GetImage().pixelColor(110, 110), QColor(Qt::black));
    EXPECT_EQ(image->GetImage().pixelColor(2, 2), QColor(Qt::white));
}

TEST_F(ScanSignDlgControllerTest, InkAtTheMarginAndBlankPagesStayInside)
{
    ctl.TakePicture(Page(2000, 1000, {QRect(0, 0, 400, 1000)}));
    // The margin (100 x 50) cut the block to 0..300 x 0..900; widened and clamped.
    EXPECT_EQ(ctl.CropRect(), (SignRect{0, 0, 315, 900}));

    ctl.TakePicture(Page(400, 400, {}));
    EXPECT_EQ(ctl.CropRect(), (SignRect{0, 0, 360, 360}));
    EXPECT_TRUE(ctl.OnOK());
    EXPECT_EQ(ctl.Image()->GetWidth(), 360);
}

TEST_F(ScanSignDlgControllerTest, TurningLeftThenRightRestoresPictureAndCrop)
{
    ctl.TakePicture(Page(800, 600, {QRect(100, 200, 50, 30), QRect(500, 100, 10, 300)}));
    const QImage before = ctl.Image()->GetImage();
    const SignRect crop = ctl.CropRect();
    ctl.OnRotateLeft();
    EXPECT_EQ(ctl.Image()->GetWidth(), before.height());
    EXPECT_EQ(ctl.CropRect().Width(), crop.Height());
    ctl.OnRotateRight();
    EXPECT_EQ(ctl.Image()->GetImage(), before);
    EXPECT_EQ(ctl.CropRect(), crop);
}

TEST_F(ScanSignDlgControllerTest, CropFrameFollowsTheFrameMapping)
{
    ctl.SetFrameSize({240, 232});
    EXPECT_TRUE(ctl.CropFrameRect().IsEmpty()); // no picture yet
    ctl.TakePicture(Page(2000, 1000, {QRect(900, 400, 200, 200)}));
    // Picture 1800 x 900 drawn 240 x 120 from y 56.
    EXPECT_EQ(ctl.DrawnRect(), (SignRect{0, 56, 240, 176}));
    const SignRect frame = ctl.CropFrameRect();
    EXPECT_EQ(frame.left, ctl.CropRect().left * 240 / 1800);
    // The user's frame is taken back in picture coordinates, kept inside the picture.
    ctl.SetCropFrameRect({-50, 0, 120, 500});
    EXPECT_EQ(ctl.CropRect(), (SignRect{0, 0, 900, 900}));
    ctl.OnCrop();
    EXPECT_EQ(ctl.Image()->GetWidth(), 900);
    EXPECT_EQ(ctl.CropRect(), (SignRect{0, 0, 900, 900}));
}

TEST_F(ScanSignDlgControllerTest, OkWithoutAPictureEndsAsCancel)
{
    EXPECT_FALSE(ctl.OnOK());
    EXPECT_FALSE(ctl.TakeImage());
}

// A refused capability asks whether to go on; "No" ends the acquisition with the TWAIN
// error, and the controls come back.
TEST(ScanSignDlgCapabilities, RefusalAsksWhetherToGoOn)
{
    struct Case
    {
        const char *name;
        std::vector<TW_UINT16> setAnswers; // pixel type, x, y resolution
        int answer;
        bool enabled;
        std::vector<UINT> asked;
    };
    const Case cases[] = {
        {"pixel type refused, go on", {TWRC_FAILURE}, IDYES, true, {60010}},
        {"pixel type refused, stop", {TWRC_FAILURE}, IDNO, false, {60010, 60012}},
        {"resolution refused, stop", {TWRC_SUCCESS, TWRC_FAILURE}, IDNO, false, {60011, 60012}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBoxSpy boxes;
        boxes.QueueAnswer(c.answer);
        CFakeSourceManager fake;
        fake.Script(DG_CONTROL, DAT_CAPABILITY, MSG_SET, c.setAnswers);
        CFakeScanUi ui;
        CScanSignDlgController ctl(ui, fake.Loader());
        ctl.OnScan();
        EXPECT_EQ(ctl.GetState(), c.enabled ? 5 : 1);
        EXPECT_EQ(ctl.ControlsOn(), !c.enabled);
        std::vector<QString> texts;
        for (const auto &call : boxes.Calls())
            texts.push_back(call.text);
        std::vector<QString> expected;
        for (UINT id : c.asked)
            expected.push_back(LoadVessikString(id));
        EXPECT_EQ(texts, expected);
    }
}

TEST_F(ScanSignDlgControllerTest, CancelledSelectionOrFailedTransferBringsTheControlsBack)
{
    fake.Script(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, {TWRC_CANCEL});
    ctl.OnScan();
    EXPECT_TRUE(ctl.ControlsOn());
    EXPECT_EQ(ctl.GetState(), 1);
    EXPECT_EQ(boxes.Count(), 0u);

    // A transfer that brings no picture still ends the transfer.
    fake.Script(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, {TWRC_FAILURE});
    ctl.OnScan();
    MSG msg(5, CFakeSourceManager::kEventMessage, MSG_XFERREADY, 0);
    ctl.ProcessEvent(msg);
    EXPECT_EQ(ui.posts, 1);
    EXPECT_FALSE(ctl.ControlsOn());
    ctl.OnTransferDone();
    EXPECT_TRUE(ctl.ControlsOn());
    EXPECT_FALSE(ctl.ImageControlsOn());

    // No source manager at all: the TWAIN error.
    fake.Script(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, {TWRC_SUCCESS, TWRC_FAILURE});
    ctl.OnDestroy();
    ctl.OnScan();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, LoadVessikString(60012));
    EXPECT_TRUE(ctl.ControlsOn());
    EXPECT_EQ(ctl.GetState(), 1);
}

} // namespace
