// The client's main window with its menus and its largest dialog (the fax history) in each
// checked language: every text drawn, none cut, no control over another.

#include "WindowCheck.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ui/FaxHistoryDlg.h"
#include "client/app/AdminDialogFactory.h"
#include "client/app/PrinterWatcher.h"
#include "client/app/ui/FrameNotifier.h"
#include "client/app/ui/MainFrame.h"
#include "client/core/ClientContext.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class DunmereLangTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(m_folder.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder.file(u"run"_qs)));
        QDir().mkpath(m_folder.file(u"run"_qs));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder.file(u"config"_qs)));
        ASSERT_TRUE(m_strings.Loaded());
    }

    TempFolder m_folder;
    LanguageScope m_strings{BuildBinFolder(), u"Dunmere"_qs, GetParam()};
};

TEST_P(DunmereLangTest, MainFrame)
{
    QDir().mkpath(m_folder.file(u"Templates"_qs));
    ASSERT_TRUE(QFile::copy(BuildBinFolder() + u"Templates/Fax.fdb"_qs,
                            m_folder.file(u"Templates/Fax.fdb"_qs)));
    ClientContext &context = ClientContext::Instance();
    context.SetCurrentUserName(u"ann"_qs);
    context.SetExtensionNumber(u"801"_qs);
    context.SetPermission(7);
    context.SetOffline(true);
    context.SetConnected(false);
    context.SetCurrentServerAddress(u"10.0.0.5"_qs);
    CQuietFrameNotifier notifier;
    CNoAdminDialogs admin;
    CNullPrinterWatcher printer;
    CMainFrame::Services services;
    services.notifier = &notifier;
    services.admin = &admin;
    services.printer = &printer;
    services.appCommand = [](UINT) { return true; };
    services.toolDialog = [](UINT) { return true; };
    CMainFrame frame(m_folder.path(), 1117, services);
    ASSERT_TRUE(frame.Create());
    frame.Show(1);
    WindowCheck::Expect(&frame, u"Dunmere"_qs, GetParam(), u"main"_qs);
}

TEST_P(DunmereLangTest, FaxHistoryDialog)
{
    FaxHistoryServices services;
    services.connect = [](const QString &) {
        return std::unique_ptr<ICommandConnection>(std::make_unique<CFakeCommandConnection>());
    };
    CFaxHistoryDlg dialog(nullptr, services, std::make_unique<CFakeCommandConnection>());
    dialog.SetUsers({u"public"_qs, u"alice"_qs});
    dialog.show();
    WindowCheck::Expect(&dialog, u"Dunmere"_qs, GetParam(), u"history"_qs);
    dialog.reject();
}

INSTANTIATE_TEST_SUITE_P(Languages, DunmereLangTest, ::testing::ValuesIn(kCheckedLanguages));

} // namespace
