/*
 * Drives the installer dialog twice over a scripted command runner and a temporary folder tree, so
 * no real print system is touched. The first dialog is given an install job and must run it on
 * being shown, then close as accepted. The second gets no job and waits for a click, which is made
 * to fail. Both share one installer and one runner, so the runner's failure switch must be set
 * between them.
 */
#include "printing/installer/ui/KelmarkDlg.h"
#include "printing/installer/CommandRunner.h"
#include "printing/installer/FaxPrinterInstaller.h"
#include "printing/renderer/DebugLoger.h"

#include "platform/ui/MessageBoxSpy.h"

#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>

namespace {

// Every command works; lpstat says the scheduler runs and the queue is absent.
class QuietRunner : public ICommandRunner
{
public:
    int Run(const QString &program, const QStringList &, int, QString *) override
    {
        // The exit code is 1 for lpstat whatever the switch says; with fail set, the other
        // programs return 1 too, while the scheduler and configuration calls still succeed.
        ++runs;
        if (program == QStringLiteral("lpstat"))
            return 1;
        return fail ? 1 : 0;
    }
    void Sleep(int) override {}
    bool SchedulerRunning() override
    {
        ++runs;
        return true;
    }
    bool GetSchedulerConfig(QByteArray *config, QString *) override
    {
        *config = "<Policy default>\n</Policy>\n";
        return true;
    }
    bool PutSchedulerConfig(const QByteArray &, QString *) override { return true; }
    std::atomic<int> runs{0};
    bool fail = false;
};

} // namespace

TEST(KelmarkDlg, CommandLineJobRunsWhenShownAndClosesTheWindow)
{
    TestApplication();
    TempFolder temp;
    for (const char *file :
         {"ORV_PRINTER.ppd", "orvane-backend", "libBrantis.so", "orvane-sendfax.desktop"})
        temp.write(QStringLiteral("bin/") + QLatin1String(file), "x");
    for (const QString &path : QDir(temp.file("bin")).entryList(QDir::Files))
        QFile::setPermissions(temp.file("bin/") + path,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The folder keeps its execute bit, because without it the owner could not open the files
    // inside.
    QFile::setPermissions(temp.file("bin"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Writing a placeholder makes the backend folder exist before the installer copies into it.
    temp.write("backend/.keep", "");
    CMessageBoxSpy spy;
    QuietRunner runner;
    CDebugLoger log{QString()};
    CFaxPrinterInstaller installer(runner,
                                   log,
                                   {temp.file("bin/"),
                                    temp.file("backend/"),
                                    temp.file("lib/"),
                                    temp.file("applications/")});

    CKelmarkDlg dialog(installer, CFaxPrinterInstaller::InstallJob);
    dialog.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.isVisible(); }, 30000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.findChild<QProgressBar *>()->value(), 100);
    EXPECT_TRUE(QFile::exists(temp.file("backend/orvane")));

    // Without a job the window waits for a button; a failure is shown and the buttons return.
    runner.fail = true;
    CKelmarkDlg manual(installer, CFaxPrinterInstaller::None);
    manual.show();
    QPushButton *install = manual.findChild<QPushButton *>(QStringLiteral("Install"));
    ASSERT_NE(install, nullptr);
    install->click();
    // Checked before events are processed again, so the click itself must disable the button.
    EXPECT_FALSE(install->isEnabled());
    ASSERT_TRUE(ProcessEventsUntil([&] { return install->isEnabled(); }, 30000));
    EXPECT_TRUE(manual.isVisible());
    EXPECT_FALSE(manual.LastResult());
    // The message may come after the buttons return, hence a wait of its own.
    ASSERT_TRUE(ProcessEventsUntil([&] { return spy.Count() > 0; }, 10000));
}
