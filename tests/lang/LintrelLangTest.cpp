// The viewer's main frame, viewing a received fax and sending one, and its largest dialog (the
// send options) in each checked language.

#include "LanguageScope.h"
#include "WindowCheck.h"

#include "../viewer/frame/FrameFakes.h"
#include "viewer/core/LintrelApp.h"
#include "viewer/frame/ui/MainFrame.h"
#include "viewer/frame/ui/SendOptionsDlg.h"

#include "platform/scan/FakeSourceManager.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/MessageBoxSpy.h"
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace FaxHeaderField;

namespace {

class LintrelLangTest : public PrivateRuntimeFolder, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // Overriding SetUp hides the base's, so it must be called here for the private runtime
        // folder to be set up.
        PrivateRuntimeFolder::SetUp();
        TestApplication();
        ASSERT_TRUE(m_strings.Loaded());
        // Made only after the tables are known to be loaded. As a member declared after the host
        // and the language scope, it is destroyed before both.
        m_app = std::make_unique<CLintrelApp>(m_host, BuildBinFolder(), m_home.path(), QString());
    }

    // A received one-page fax with the sidecar that names its sender.
    QString WriteFax()
    {
        QImage page(1728, 1100, QImage::Format_Grayscale8);
        // A new QImage has undefined pixels, so the page must be filled before it is written.
        page.fill(Qt::white);
        FAX_HEADER h;
        CFaxSendParams::SetInt(&h, FaxQuality, 2);
        WriteUtf16Field(h.bytes + Sender, ShortText, u"Anna Berg");
        WriteUtf16Field(h.bytes + Cid, ShortText, u"5550101");
        WriteUtf16Field(h.bytes + Receiver, ShortText, u"Sales");
        const QString path = m_home.file(u"received.tif"_qs);
        // An empty path means that the file could not be written; the caller checks for it before
        // opening.
        return WriteFaxFile(path, page, h) ? path : QString();
    }

    TempFolder m_home;
    LanguageScope m_strings{BuildBinFolder(), u"Lintrel"_qs, GetParam()};
    NullLintrelHost m_host;
    std::unique_ptr<CLintrelApp> m_app;
    FakeClientLink m_link;
    CFakeSourceManager m_scanner;
    CMessageBoxSpy m_boxes;
};

TEST_P(LintrelLangTest, MainFrame)
{
    const QString fax = WriteFax();
    ASSERT_FALSE(fax.isEmpty());
    // Both modes run in one case per language, each under its own name so that their results stay
    // apart.
    for (const auto &[mode, name] : {std::pair{VIEWER_MODE_VIEW, u"main-view"_qs},
                                     std::pair{VIEWER_MODE_SEND, u"main-send"_qs}}) {
        // The mode is set before the frame is made, and the frame lives for one pass only, so the
        // second mode starts with a new window on the same application object and fax.
        m_app->m_nViewerMode = mode;
        lintrel::CMainFrame frame(*m_app, m_scanner.Loader(), &m_link);
        ASSERT_TRUE(frame.OpenDocument(fax));
        ASSERT_TRUE(ProcessEventsUntil([&] { return frame.isVisible(); }));
        WindowCheck::Expect(&frame, u"Lintrel"_qs, GetParam(), name);
    }
}

TEST_P(LintrelLangTest, SendOptionsDialog)
{
    FAX_HEADER h;
    // The settings file is placed in the test's temporary folder, which keeps the user's own out
    // of the test.
    CSendOptionsDlg dialog(&h, m_home.file(u"UserSetting.ini"_qs));
    dialog.show();
    WindowCheck::Expect(&dialog, u"Lintrel"_qs, GetParam(), u"send-options"_qs);
    // Closes the dialog as cancelled, not accepted.
    dialog.reject();
}

INSTANTIATE_TEST_SUITE_P(Languages, LintrelLangTest, ::testing::ValuesIn(kCheckedLanguages));

} // namespace
