#include "viewer/frame/FrameScanner.h"

#include "viewer/core/LintrelApp.h"

#include "common/IniFile.h"
#include "platform/messages/MessageSpy.h"
#include "platform/scan/SaneSourceManager.h"
#include "platform/ui/MessageBoxSpy.h"
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include "FrameFakes.h"

#include <gtest/gtest.h>

// The frame's scanning over the SANE source manager and SANE's "test" backend, enabled through
// a private configuration folder.

namespace {

class FrameScannerSaneTest : public PrivateRuntimeFolder
{
protected:
    void SetUp() override
    {
        PrivateRuntimeFolder::SetUp();
        TestApplication();
        m_app = std::make_unique<CLintrelApp>(m_host, BuildBinFolder(), m_home.path(), QString());
        m_ui.m_hwnd = m_spy.GetSafeHwnd();
    }

    // The frame's window loop: the source's notices go to the scanner, and the done messages
    // the scanner posts to its window come back to it, until the scanner has closed the source.
    void RunUntilClosed(CFrameScanner &scanner)
    {
        size_t notices = 0;
        size_t done = 0;
        while (scanner.GetState() > 3
               || m_link.Count(CViewerFrameController::WM_TWAIN_DONE) > done) {
            if (m_link.Count(CViewerFrameController::WM_TWAIN_DONE) > done) {
                ++done;
                scanner.OnTwainDone();
                continue;
            }
            ASSERT_TRUE(m_spy.WaitFor(notices + 1, CSaneSourceManager::kEventMessage, 60000));
            const MSG *next = m_spy.Messages(CSaneSourceManager::kEventMessage)[notices++];
            MSG msg(next->hwnd, next->message, next->wParam, next->lParam);
            scanner.ProcessEvent(msg);
        }
    }

    TempFolder m_home;
    NullLintrelHost m_host;
    std::unique_ptr<CLintrelApp> m_app;
    CMessageSpy m_spy;
    FakeFrameUi m_ui;
    FakeClientLink m_link;
    FakeDocument m_doc;
    CMessageBoxSpy m_boxes;
};

// The device starts with its flatbed; the scan settings choose its feeder, which holds 10
// sheets: the document gets them all, each as the next page, and the source closes after the
// last.
TEST_F(FrameScannerSaneTest, EverySheetOfTheFeederBecomesAPage)
{
    // SANE reads the variable once per process and keeps the folder.
    static TempFolder config;
    ASSERT_TRUE(config.write(QStringLiteral("dll.conf"), "test\n"));
    ASSERT_TRUE(config.write(QStringLiteral("test.conf"), "number_of_devices 1\n"));
    CIniFile ini;
    ini.SetPathName(m_app->IniPath());
    ASSERT_TRUE(ini.WriteString(u"ScanOptions", u"ScanSource", u"Automatic Document Feeder"));
    QString dir = config.path();
    dir.chop(1);
    qputenv("SANE_CONFIG_DIR", dir.toUtf8());

    CFrameScanner scanner(*m_app, m_ui, m_link, [] {
        return std::make_unique<CSaneSourceManager>(nullptr);
    });
    scanner.SetDocument(&m_doc);
    // The test device has no brightness and no contrast: the frame asks, the user goes on.
    m_boxes.SetDefaultAnswer(IDYES);
    scanner.OnScan();
    ASSERT_EQ(scanner.GetState(), 5);
    RunUntilClosed(scanner);

    // 80 x 100 mm at 200 dpi.
    QStringList expected;
    for (int page = 0; page < 10; ++page)
        expected << u"add 629x787"_qs << u"update 1027"_qs;
    EXPECT_EQ(m_doc.m_log, expected);
    EXPECT_LE(scanner.GetState(), 3);
    EXPECT_EQ(m_boxes.Count(), 2u);
    scanner.Shutdown();
}

} // namespace
