/*
 * Runs a frame scanner against a fake source manager, with fakes for the window, the client link
 * and the document. OnScan sets the capabilities and brings the source to state 5 unless the user
 * cancels or a refusal stops it. A ready event passed to ProcessEvent then adds a page and posts a
 * done message, and OnTwainDone finishes that transfer. The tests read the outcome from the fakes'
 * logs, the state number and the viewer mode that OnScan may change.
 */
#include "viewer/frame/FrameScanner.h"

#include "viewer/core/LintrelApp.h"

#include "common/IniFile.h"
#include "platform/messages/Msg.h"
#include "platform/scan/FakeSourceManager.h"
#include "platform/ui/MessageBoxSpy.h"
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/support/TempFolder.h"

#include "FrameFakes.h"

#include <gtest/gtest.h>

namespace {

class FrameScannerTest : public PrivateRuntimeFolder
{
protected:
    void SetUp() override
    {
        PrivateRuntimeFolder::SetUp();
        m_app = std::make_unique<CLintrelApp>(m_host, BuildBinFolder(), m_home.path(), QString());
        m_fake.m_nativeImage = QImage(850, 1100, QImage::Format_Grayscale8);
        // A QImage built from a size alone has undefined pixels, so the page is filled with white.
        m_fake.m_nativeImage.fill(255);
        m_scanner = std::make_unique<CFrameScanner>(*m_app, m_ui, m_link, m_fake.Loader());
        m_scanner->SetDocument(&m_doc);
    }

    // Keeps the order of the calls and any repeats, so a caller sees each attempt to set a
    // capability.
    std::vector<CFakeSourceManager::Call> CapabilitiesSet() const
    {
        std::vector<CFakeSourceManager::Call> set;
        for (const auto &call : m_fake.m_calls)
            if (call.dat == DAT_CAPABILITY && call.msg == MSG_SET)
                set.push_back(call);
        return set;
    }

    TempFolder m_home;
    NullLintrelHost m_host;
    std::unique_ptr<CLintrelApp> m_app;
    FakeFrameUi m_ui;
    FakeClientLink m_link;
    FakeDocument m_doc;
    CMessageBoxSpy m_boxes;
    CFakeSourceManager m_fake;
    // Built from references to the members above and therefore declared last: members are
    // destroyed in reverse order, so the scanner goes before what it refers to.
    std::unique_ptr<CFrameScanner> m_scanner;
};

TEST_F(FrameScannerTest, AScannedPictureBecomesAPageAndTheSourceCloses)
{
    // The options must be in the app's ini file before OnScan runs. No resolution is written, so
    // the 200 checked below is the default.
    CIniFile ini;
    ini.SetPathName(m_app->IniPath());
    ini.WriteInt(u"ScanOptions", u"ScanSrcColor", 1);
    ini.WriteInt(u"ScanOptions", u"ScanBrightness", -200);
    ini.WriteInt(u"ScanOptions", u"ScanContrast", 300);
    m_app->m_nViewerMode = VIEWER_MODE_SCAN;

    m_scanner->OnScan();
    // In TWAIN, state 5 means the source is enabled and waiting; no picture has been transferred
    // yet.
    ASSERT_EQ(m_scanner->GetState(), 5);
    EXPECT_EQ(m_app->m_nViewerMode, VIEWER_MODE_SEND);
    // Holds the last value set for each capability. Fixed-point items are converted and others
    // taken as plain numbers; a capability that was not set would read as 0.
    std::map<TW_UINT16, double> set;
    for (const auto &call : CapabilitiesSet())
        set[call.cap] = call.itemType == TWTY_FIX32 ? Fix32ToFloat(ItemToFix32(call.item))
                                                    : double(call.item);
    EXPECT_EQ(set[ICAP_PIXELTYPE], TWPT_RGB);
    EXPECT_EQ(set[ICAP_XRESOLUTION], 200);
    EXPECT_EQ(set[ICAP_YRESOLUTION], 200);
    EXPECT_EQ(set[ICAP_BRIGHTNESS], -200);
    EXPECT_EQ(set[ICAP_CONTRAST], 300);

    MSG ready(m_ui.m_hwnd, CFakeSourceManager::kEventMessage, MSG_XFERREADY, 0);
    EXPECT_TRUE(m_scanner->ProcessEvent(ready));
    EXPECT_EQ(m_doc.m_log, (QStringList{u"add 850x1100"_qs, u"update 1027"_qs}));
    ASSERT_EQ(m_link.Count(CViewerFrameController::WM_TWAIN_DONE), 1u);
    // The link only records posts, so the test plays the message loop and delivers the done
    // message itself.
    m_scanner->OnTwainDone();
    EXPECT_LE(m_scanner->GetState(), 2);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// A document feeder: each sheet becomes the next page as it comes, and the source stays open
// until the last one is in.
TEST_F(FrameScannerTest, EverySheetOfAFeederBecomesAPageInOrder)
{
    // Each sheet has its own width, so the log shows the order as well as the number of pages.
    for (int width : {601, 602, 603})
        m_fake.m_nativeImages.push_back(QImage(width, 800, QImage::Format_Grayscale8));
    // The transfers end with unknown, unknown and 0 left. Unknown means that more may come, so
    // only the 0 after the third sheet may close the source.
    m_fake.m_pendingAfterEnd = {TW_PENDINGXFERS::kUnknown, TW_PENDINGXFERS::kUnknown, 0};
    m_scanner->OnScan();
    ASSERT_EQ(m_scanner->GetState(), 5);
    MSG ready(m_ui.m_hwnd, CFakeSourceManager::kEventMessage, MSG_XFERREADY, 0);
    for (size_t sheet = 1; sheet <= 3; ++sheet) {
        EXPECT_TRUE(m_scanner->ProcessEvent(ready));
        // The done message each page posts, as the window's loop hands it on.
        ASSERT_EQ(m_link.Count(CViewerFrameController::WM_TWAIN_DONE), sheet);
        m_scanner->OnTwainDone();
        // After sheets 1 and 2 a transfer is still pending (state 6 or higher); after sheet 3 the
        // source is closed.
        EXPECT_EQ(m_scanner->GetState() >= 6, sheet < 3);
    }
    EXPECT_EQ(m_doc.m_log,
              (QStringList{u"add 601x800"_qs,
                           u"update 1027"_qs,
                           u"add 602x800"_qs,
                           u"update 1027"_qs,
                           u"add 603x800"_qs,
                           u"update 1027"_qs}));
    EXPECT_LE(m_scanner->GetState(), 2);
}

TEST_F(FrameScannerTest, GreyByDefault)
{
    m_scanner->OnScan();
    bool grey = false;
    for (const auto &call : CapabilitiesSet())
        grey = grey || (call.cap == ICAP_PIXELTYPE && call.item == TWPT_GRAY);
    EXPECT_TRUE(grey);
}

TEST_F(FrameScannerTest, CancelledChoiceEndsAScanModeViewer)
{
    for (int mode : {VIEWER_MODE_SCAN, VIEWER_MODE_SEND}) {
        m_link.m_posts.clear();
        m_app->m_nViewerMode = mode;
        // Scripted again in each round, so both modes meet a cancelled source choice.
        m_fake.Script(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, {TWRC_CANCEL});
        m_scanner->OnScan();
        EXPECT_LE(m_scanner->GetState(), 2);
        // Only the viewer opened for scanning posts a close to its window; in send mode the cancel
        // leaves it open.
        EXPECT_EQ(m_link.Count(WM_CLOSE), mode == VIEWER_MODE_SCAN ? 1u : 0u);
        EXPECT_EQ(m_app->m_nViewerMode, mode);
    }
    EXPECT_TRUE(m_doc.m_log.isEmpty());
}

TEST_F(FrameScannerTest, RefusedCapabilityAsksWhetherToGoOn)
{
    m_fake.Script(DG_CONTROL, DAT_CAPABILITY, MSG_SET, {TWRC_FAILURE});
    // The answer is queued before OnScan because the question comes up inside that call. With No,
    // the source must not reach state 5.
    m_boxes.QueueAnswer(IDNO);
    m_scanner->OnScan();
    ASSERT_GE(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text, u"Unable to set pixel type.\nContinue with Acquire?"_qs);
    EXPECT_LT(m_scanner->GetState(), 5);
}

} // namespace
