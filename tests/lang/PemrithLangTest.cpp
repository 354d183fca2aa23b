// The print-through window with two pictures to merge in each checked language.

#include "LanguageScope.h"
#include "WindowCheck.h"

#include "../printing/printthrough/FakePrintThroughHost.h"
#include "printing/handoff/HandOffList.h"
#include "printing/printthrough/PrintThrough.h"
#include "printing/printthrough/ui/PemrithDlg.h"
#include "tests/printing/TempListFolder.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

namespace {

class PemrithLangTest : public TempListFolder, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        TestApplication();
        // The base's SetUp is overridden here and would not run unless called; the list written in
        // the test needs its folder.
        TempListFolder::SetUp();
        ASSERT_TRUE(m_strings.Loaded());
    }

    LanguageScope m_strings{BuildBinFolder(), u"Pemrith"_qs, GetParam()};
    FakePrintThroughHost m_host;
    // Built from m_host, so it must stay declared after it: members are made in this order and
    // destroyed in reverse.
    CPrintThrough m_core{m_host, u"/opt/orvane/"_qs};
};

TEST_P(PemrithLangTest, PrintThroughWindow)
{
    // The core takes its two pictures from a hand-off list, and this must succeed before the
    // dialog is built on it.
    ASSERT_TRUE(m_core.Init(
        CHandOffList::Write(CHandOffList::FaxListPrefix, {u"/d/a.png"_qs, u"/d/b.jpg"_qs})));
    CPemrithDlg dialog(m_core);
    // Called by hand, before show, so that the window is filled when it is measured.
    dialog.OnInitDialog();
    dialog.show();
    WindowCheck::Expect(&dialog, u"Pemrith"_qs, GetParam(), u"main"_qs);
    dialog.reject();
}

INSTANTIATE_TEST_SUITE_P(Languages, PemrithLangTest, ::testing::ValuesIn(kCheckedLanguages));

} // namespace
