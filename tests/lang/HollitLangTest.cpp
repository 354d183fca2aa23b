// The live-update window, with the lines its worker writes during a download, in each checked
// language.

#include "LanguageScope.h"
#include "WindowCheck.h"

#include "utilities/updater/UpdateIds.h"
#include "utilities/updater/ui/HollitDlg.h"

#include "platform/messages/Messages.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The test parameter is the language id; gtest makes a new fixture, and with it a new
// LanguageScope, for every id in kCheckedLanguages.
class HollitLangTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(m_strings.Loaded());
    }

    TempFolder m_home;
    // Built with the fixture, before SetUp runs, so the tables are already in this language when
    // the test body calls LoadString. The destructor puts 1033 back after each case.
    LanguageScope m_strings{BuildBinFolder(), u"Hollit"_qs, GetParam()};
};

TEST_P(HollitLangTest, UpdateWindow)
{
    CHollitDlg dialog(m_home.path(), m_home.path(), QString());
    ASSERT_TRUE(dialog.CreateHandle(false, &dialog));
    const HWND hwnd = dialog.GetSafeHwnd();
    const std::pair<int, QString> lines[] = {
        {IDC_VERSION_LINE, wformat(LoadString(IDS_UPGRADING_FROM), u"2.1.0"_qs, u"2.2"_qs)},
        {IDC_FILE_LINE, wformat(LoadString(IDS_DOWNLOADING_NAME), u"Setup.run"_qs)},
        {IDC_STATUS_LINE, LoadString(IDS_DOWNLOADING_FILE)},
    };
    for (const auto &[control, text] : lines)
        PostMessage(hwnd, WM_HOLLIT_TEXT, control, MakePayload<QString>(text));
    PostMessage(hwnd, WM_HOLLIT_PROGRESS, IDC_FILE_PROGRESS, 64);
    // Posted last, after the texts and the progress, so that the wait below does not end on a
    // window whose lines are still empty.
    PostMessage(hwnd, WM_HOLLIT_SHOW, 0, 0);
    // The posted messages are handled while this runs the event loop; measuring before it would
    // read a window without its lines.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.isVisible(); }));
    WindowCheck::Expect(&dialog, u"Hollit"_qs, GetParam(), u"update"_qs);
}

INSTANTIATE_TEST_SUITE_P(Languages, HollitLangTest, ::testing::ValuesIn(kCheckedLanguages));

} // namespace
