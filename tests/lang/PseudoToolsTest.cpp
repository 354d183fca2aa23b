// The helper programs' windows in the pseudo language: the updater, the printer installer
// and the print-through window.
#include "PseudoFixture.h"
#include "PseudoStrings.h"

#include "printing/handoff/HandOffList.h"
#include "printing/installer/CommandRunner.h"
#include "printing/installer/FaxPrinterInstaller.h"
#include "printing/installer/ui/KelmarkDlg.h"
#include "printing/printthrough/PrintThrough.h"
#include "printing/printthrough/PrintThroughServices.h"
#include "printing/printthrough/ui/PemrithDlg.h"
#include "printing/renderer/DebugLoger.h"
#include "utilities/updater/UpdateIds.h"
#include "utilities/updater/ui/HollitDlg.h"

#include "../common/MemoryProfile.h"
#include "common/ui/CustomizeDialog.h"
#include "common/ui/ToolBarEx.h"
#include "platform/scan/widgets/SourceChooserDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/widgets/WidgetUi.h"

#include "tests/support/ScopedRestore.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

namespace {

// lpstat says the scheduler runs and the queue is absent; nothing else is run.
class IdleRunner : public ICommandRunner
{
public:
    // Ends every command at once with 1 and leaves the output string untouched, so no process
    // starts whatever the installer asks for.
    int Run(const QString &, const QStringList &, int, QString *) override { return 1; }
    // Returns at once, so a wait in the installer costs the case no time.
    void Sleep(int) override {}
    bool SchedulerRunning() override { return true; }
};

// Nothing runs: the window stays as it opens.
class IdleHost : public IPrintThroughHost
{
public:
    // Reports the program as done without starting it.
    RunResult Run(const QString &, const QStringList &, DWORD) override { return RunResult::Done; }
    QString FindProgram(const QString &) override { return QString(); }
    bool StartViewer(const QString &, const QString &) override { return false; }
    void ResetPrintDone() override {}
    // Answers at once that no print-done signal came, so the case is not held up for the timeout.
    bool WaitPrintDone(DWORD) override { return false; }
    void ShowMessage(const QString &) override {}
};

} // namespace

// No download is started: the case fills the three lines itself, then measures the window with
// them in place.
TEST_F(PseudoLanguageTest, UpdaterWindow)
{
    // Loaded before the dialog is built, so that texts looked up during construction already come
    // from the pseudo tables.
    Load(QStringLiteral("Hollit"));
    TempFolder home;
    CHollitDlg dialog(home.path(), home.path(), QString());
    // The lines the download shows, as a translation would make them.
    const std::pair<int, const char *> lines[] = {
        {IDC_VERSION_LINE, "Upgrading from 2.1.0 to 2.2.0"},
        {IDC_FILE_LINE, "Downloading Setup.run"},
        {IDC_STATUS_LINE, "Downloading file ..."},
    };
    for (const auto &[id, text] : lines) {
        // The dialog's labels carry their control id in decimal as the object name, which is the
        // only handle the case has on them.
        auto *label = dialog.findChild<QLabel *>(QString::number(id));
        ASSERT_NE(label, nullptr) << id;
        // These lines are not looked up in a table here, so they are passed through Translate to
        // come out marked and lengthened like the rest.
        label->setText(PseudoStrings::Translate(QLatin1String(text)));
    }
    ExpectFits(&dialog, QStringLiteral("hollit"));
}

TEST_F(PseudoLanguageTest, PrinterInstallerWindow)
{
    Load(QStringLiteral("Kelmark"));
    TempFolder temp;
    // The runner and the log are declared before the installer, and the installer before the
    // dialog, so each outlives the object it is handed to.
    IdleRunner runner;
    CDebugLoger log{QString()};
    // All four folders given to the installer lie under the temporary folder, so none of the
    // machine's own printing folders is named.
    CFaxPrinterInstaller installer(runner,
                                   log,
                                   {temp.file("bin/"),
                                    temp.file("backend/"),
                                    temp.file("lib/"),
                                    temp.file("apps/")});
    CKelmarkDlg dialog(installer, CFaxPrinterInstaller::None);
    ExpectFits(&dialog, QStringLiteral("kelmark"));
}

TEST_F(PseudoLanguageTest, PrintThroughWindow)
{
    Load(QStringLiteral("Pemrith"));
    // The hand-off list goes to TEMP: a folder of the case's own.
    TempFolder temp;
    // Whether TEMP was set is kept apart from its value, because qgetenv returns an empty array
    // both for an unset variable and for an empty one.
    const bool hadTemp = qEnvironmentVariableIsSet("TEMP");
    const QByteArray oldTemp = qgetenv("TEMP");
    qputenv("TEMP", QFile::encodeName(temp.path()));
    // Runs on every way out of the case, also when the assertion below fails and returns early. It
    // captures by reference, so it must stand after hadTemp and oldTemp.
    ScopedReset restore([&] { hadTemp ? void(qputenv("TEMP", oldTemp)) : void(qunsetenv("TEMP")); });
    IdleHost host;
    CPrintThrough core{host, QStringLiteral("/opt/orvane/")};
    // Write creates the list file and returns what Init takes, so TEMP must already point at the
    // case's folder here. Without a successful Init there would be no loaded list to show, hence
    // the assertion.
    ASSERT_TRUE(
        core.Init(CHandOffList::Write(CHandOffList::FaxListPrefix,
                                      {QStringLiteral("/d/a.png"), QStringLiteral("/d/b.jpg")})));
    CPemrithDlg dialog(core);
    // The dialog is neither shown nor run by this case, so its initialisation is called by hand
    // before the window is measured.
    dialog.OnInitDialog();
    ExpectFits(&dialog, QStringLiteral("pemrith"));
}

TEST_F(PseudoLanguageTest, ToolbarCustomizeDialog)
{
    // The client's toolbar texts, through the client's tables.
    Load(QStringLiteral("Dunmere"));
    // Declared before the scope guard, so that on leaving the profile is taken out of the
    // application first and destroyed afterwards.
    MemoryProfile profile;
    SetAppProfile(&profile);
    ScopedReset restore([] { SetAppProfile(nullptr); });
    QMainWindow frame;
    // The frame is the parent and deletes the bar, so the case must not.
    auto *bar = new CToolBarEx(QStringLiteral("Standard"), &frame);
    // The button texts go through tr here, which is why the tables have to be loaded before this
    // call.
    bar->SnapshotButtons({{101, 0, QObject::tr("Inbox")},
                          {0, -1, {}},
                          {102, 1, QObject::tr("Outbox")}},
                         {{103, 2, QObject::tr("Recycle Bin")}});
    frame.addToolBar(bar);
    frame.show();
    // The call returns while the dialog is still open, so the case can measure it and has to close
    // it itself.
    CCustomizeDialog *dialog = bar->Customize();
    ASSERT_NE(dialog, nullptr);
    ExpectFits(dialog, QStringLiteral("toolbar_customize"));
    dialog->reject();
}

TEST_F(PseudoLanguageTest, MessageBoxesOfEveryButtonSet)
{
    Load(QStringLiteral("Hollit"));
    // The second member only completes the name given to ExpectFits, such as "message_box_yes_no".
    const std::pair<UINT, const char *> sets[] = {{MB_OK, "ok"},
                                                  {MB_OKCANCEL, "ok_cancel"},
                                                  {MB_ABORTRETRYIGNORE, "abort_retry_ignore"},
                                                  {MB_YESNOCANCEL, "yes_no_cancel"},
                                                  {MB_YESNO, "yes_no"},
                                                  {MB_RETRYCANCEL, "retry_cancel"}};
    for (const auto &[flags, name] : sets) {
        // The box is built but never run, so nobody has to press a button, and it is deleted
        // before the next set is made. Message and title are literals, so they are translated
        // here; the button captions are left to the box itself.
        std::unique_ptr<QMessageBox> box(
            CreateMessageBoxWidget(0,
                                   PseudoStrings::Translate(u"The download did not finish."_qs),
                                   PseudoStrings::Translate(u"Live Update"_qs),
                                   flags | MB_ICONQUESTION));
        ExpectFits(box.get(), QStringLiteral("message_box_") + QLatin1String(name));
    }
}

TEST_F(PseudoLanguageTest, ScannerChoice)
{
    Load(QStringLiteral("Lintrel"));
    bool read = false;
    // Choose blocks until the dialog is closed, so the check is queued beforehand and runs from
    // the dialog's own event loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        ExpectFits(dialog, QStringLiteral("scanner_choice"), [](WindowCheck &audit) {
            audit.Data(QStringLiteral("sources")); // the scanners' names
        });
        // Set only after the check has run; the last line of the case uses it to prove that the
        // queued code got this far.
        read = true;
        // Ends the modal loop, without which Choose would not return.
        qobject_cast<QDialog *>(dialog)->reject();
    });
    CSourceChooserDlg chooser;
    // One source is offered, yet the result must be -1, because the queued code rejects the dialog
    // instead of accepting a choice.
    EXPECT_EQ(chooser.Choose({{u"test:0"_qs,
                               u"Noname"_qs,
                               u"frontend-tester"_qs,
                               u"virtual device"_qs}},
                             QString()),
              -1);
    EXPECT_TRUE(read);
}
