// The fax printer installer's window, waiting for a button, in each checked language.

#include "LanguageScope.h"
#include "WindowCheck.h"

#include "printing/installer/CommandRunner.h"
#include "printing/installer/FaxPrinterInstaller.h"
#include "printing/installer/ui/KelmarkDlg.h"
#include "printing/renderer/DebugLoger.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Nothing is run: the window is only looked at.
class NoCommands : public ICommandRunner
{
public:
    // The result is a fixed 1 and the output string is left untouched, so a caller must not count
    // on text in it.
    int Run(const QString &, const QStringList &, int, QString *) override { return 1; }
    void Sleep(int) override {}
    bool SchedulerRunning() override { return false; }
};

class KelmarkLangTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(m_strings.Loaded());
    }

    LanguageScope m_strings{BuildBinFolder(), u"Kelmark"_qs, GetParam()};
};

TEST_P(KelmarkLangTest, InstallerWindow)
{
    // The four folders given to the installer lie under this temporary one, so the system's own
    // printer folders are not named.
    TempFolder temp;
    NoCommands runner;
    // The braces matter: with round brackets this line would declare a function that returns a
    // CDebugLoger.
    CDebugLoger log{QString()};
    // The runner, the log and the temporary folder are declared before the installer, and the
    // installer before the dialog, so each is destroyed after what was built on it.
    CFaxPrinterInstaller installer(runner,
                                   log,
                                   {temp.file(u"bin/"_qs),
                                    temp.file(u"backend/"_qs),
                                    temp.file(u"lib/"_qs),
                                    temp.file(u"apps/"_qs)});
    CKelmarkDlg dialog(installer, CFaxPrinterInstaller::None);
    dialog.show();
    WindowCheck::Expect(&dialog, u"Kelmark"_qs, GetParam(), u"main"_qs);
}

INSTANTIATE_TEST_SUITE_P(Languages, KelmarkLangTest, ::testing::ValuesIn(kCheckedLanguages));

} // namespace
