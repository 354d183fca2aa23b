// The client's own dialogs in the pseudo language: start-up and tools, the session's server
// search and login, the fax commands' options, the export dialogs.
#include "PseudoFixture.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/app/AdminDialogFactory.h"
#include "client/app/MainFrameController.h"
#include "client/app/PrinterWatcher.h"
#include "client/app/commands/CommandWaiter.h"
#include "client/app/commands/ui/EmailForwardDlg.h"
#include "client/app/doc/ui/FaxRemarkDlg.h"
#include "client/app/doc/ui/WaitDlg.h"
#include "client/app/export/ui/AutoExportDlg.h"
#include "client/app/export/ui/DownloadDlg.h"
#include "client/app/export/ui/OcrDlg.h"
#include "client/app/notify/NotifyOptions.h"
#include "client/app/ui/AboutDlg.h"
#include "client/app/ui/DistributeDlg.h"
#include "client/app/ui/ExitChoiceDlg.h"
#include "client/app/ui/LanguageDlg.h"
#include "client/app/ui/MainFrame.h"
#include "client/app/ui/OptionsDlg.h"
#include "client/core/ClientContext.h"
#include "client/session/ui/FindRemoteSvrDlg.h"
#include "client/session/ui/ListenInDlg.h"
#include "client/session/ui/LoginDlg.h"
#include "client/session/ui/NearbySvrDlg.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/ocr/OcrEngine.h"
#include "platform/settings/Registry.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/client/app/notify/NotifyFakes.h"
#include "tests/client/app/ui/MainFrameFixture.h"
#include "tests/client/session/DiscoveryPeer.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScopedRestore.h"
#include "tests/support/TempFolder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

namespace {

// Fixture for the client's windows. Settings and other files they are given lie in a temporary
// folder of the case, and boxes stands in for message boxes as long as the case runs.
class PseudoClientTest : public PseudoLanguageTest
{
protected:
    void SetUp() override
    {
        PseudoLanguageTest::SetUp();
        Load(QStringLiteral("Dunmere"));
    }
    // The fixture creates no such file; dialogs given this path start from an absent settings file
    // unless the case writes one.
    QString Ini() const { return folder.file(u"UserSetting.ini"_qs); }

    TempFolder folder;
    CMessageBoxSpy boxes;
};

// One fixed printer, so that the dialog does not depend on the printers of the machine that runs
// the test.
struct Printers : IPrinterEnum
{
    bool EnumPrinters(std::vector<Printer> *printers) override
    {
        *printers = {{u"Office"_qs, u"HP LaserJet 4"_qs}};
        return true;
    }
};

// Every request is answered with the account's forwarding options.
struct ForwardOptions : ICommandWaiter
{
    // Both arguments are ignored, so whatever the dialog asks gets the same answer at once.
    CmdReply SendAndWait(const QString &, const QString &) override
    {
        return {CmdReply::Answered,
                0,
                u"<ACTION>GET_USER_INFO</ACTION><FEEDBACK>OK</FEEDBACK><VER>4</VER>"
                "<SMTP_ADDR>smtp.x.com:465#ssl</SMTP_ADDR><EMAIL_OPT>6</EMAIL_OPT>"_qs};
    }
};

struct NoText : IOcrEngine
{
    QStringList Languages() override { return {u"eng"_qs}; }
    // Fails without touching the result or the message, so the OCR dialog never receives text from
    // this engine.
    bool Recognize(const QImage &, const QString &, OcrResult *, QString *) override
    {
        return false;
    }
};

} // namespace

TEST_F(PseudoClientTest, StartUpAndToolDialogs)
{
    dunmere::CAboutDlg about(BuildBinFolder());
    ExpectFits(&about, u"client_about"_qs, [](WindowCheck &audit) {
        audit.Data(u"1110"_qs).Data(u"1125"_qs); // the build and its date
    });

    CExitChoiceDlg exitChoice;
    ExpectFits(&exitChoice, u"client_exit_choice"_qs);

    CLanguageDlg language(Ini(), 1033, [] {});
    ExpectFits(&language, u"client_language"_qs);

    FakeOptions options;
    options.folder = folder.path();
    // Machine settings are redirected to the case's folder while the options dialog lives. The
    // block destroys the dialog before the empty folder is set again, so nothing it does on
    // closing runs outside the redirection.
    SetMachineRegistryFolder(folder.path());
    FakeSound sound;
    {
        COptionsDlg dialog(options, sound, u"/opt/Dunmere"_qs);
        ExpectFits(&dialog, u"client_options"_qs);
    }
    SetMachineRegistryFolder({});

    Printers printers;
    CAutoExportDlg autoExport(Ini(), AutoExportOptions(), printers, nullptr);
    ExpectFits(&autoExport, u"client_auto_export"_qs, [](WindowCheck &audit) {
        // the printers and the file kinds
        audit.Data(u"1203"_qs).Data(u"1118"_qs).Data(u"1211"_qs).Data(u"1212"_qs);
    });

    COcrOptionsDlg ocrOptions(Ini(), nullptr);
    ExpectFits(&ocrOptions, u"client_ocr_options"_qs);
    COcrNotFoundDlg ocrNotFound;
    ExpectFits(&ocrNotFound, u"client_ocr_not_found"_qs);
}

TEST_F(PseudoClientTest, DocumentAndTransferDialogs)
{
    CFaxRemarkDlg remark;
    ExpectFits(&remark, u"client_fax_remark"_qs);
    CWaitDlg wait;
    ExpectFits(&wait, u"client_wait"_qs);

    DownloadParams p;
    p.title = u"Orvane"_qs;
    p.localPath = folder.file(u"SvrLog.txt"_qs);
    // The status is a text of the tables and so carries the marker; a plain literal shown here
    // would be reported as not from the tables.
    p.status = LoadString(52483);
    p.serverFile = u"$STG_DIR$log\\2026-12-12.log"_qs;
    // Each connection the factory makes has nothing queued, so the window is read without any file
    // data.
    CDownloadDlg download(p, nullptr, [] { return std::make_unique<CFakeCommandConnection>(); });
    ExpectFits(&download, u"client_download"_qs);
    download.reject();

    // Declared before the dialog that is given its address, so it outlives it.
    NoText engine;
    COcrDlg ocr(&engine, {Ini(), folder.file(u"none.tif"_qs), 9, false}, false);
    ExpectFits(&ocr, u"client_ocr"_qs);
    ocr.reject();
}

TEST_F(PseudoClientTest, LoginDialog)
{
    CLoginDlg login(folder.path(), BuildBinFolder());
    // Both this flag and the server's address have to be set before ExpectFits, which shows the
    // window.
    login.m_bFirstShow = false;
    // A server named: no search for one on opening.
    login.findChild<QComboBox *>(u"1029"_qs)->setEditText(u"192.168.1.20"_qs);
    ExpectFits(&login, u"client_login"_qs);
    login.reject();
}

TEST_F(PseudoClientTest, ServerSearchDistributionAndForwarding)
{
    CFindRemoteSvrDlg find(nullptr, [](const QString &) { return QString(); });
    ExpectFits(&find, u"client_find_remote_server"_qs);

    CDistributeDlg distribute([] { return true; });
    ExpectFits(&distribute, u"client_distribute"_qs);

    ForwardOptions waiter;
    CEmailForwardDlg forward(waiter, u"alice"_qs, {u"main"_qs});
    forward.show();
    // The fields are read only after IsLoaded, so the check sees the forwarding options from the
    // waiter and not a half-filled window.
    ASSERT_TRUE(ProcessEventsUntil([&] { return forward.IsLoaded(); }));
    // The security kinds are the values the server stores.
    ExpectFits(&forward, u"client_email_forward"_qs, [](WindowCheck &audit) {
        audit.Data(u"1200"_qs);
    });
    forward.reject();
}

TEST_F(PseudoClientTest, MainWindowWithItsMenus)
{
    // The old values are captured here, before UseTestHome runs. Declared first of the locals,
    // this object is destroyed last, so the variables are put back only after the frame is gone.
    ScopedReset environment([old = qgetenv("XDG_RUNTIME_DIR"), config = qgetenv("XDG_CONFIG_HOME")] {
        qputenv("XDG_RUNTIME_DIR", old);
        qputenv("XDG_CONFIG_HOME", config);
    });
    UseTestHome(folder);
    // The folder has to be prepared before the frame is built on it.
    ASSERT_TRUE(PrepareMainFrame(folder));
    // Declared before the frame, so that the services outlive it.
    QuietFrameServices services;
    dunmere::CMainFrame frame(folder.path(), BuildBinFolder(), 1117, services.Services());
    ASSERT_TRUE(frame.Create());
    frame.Show(1);
    // The folder tree holds the account's and the user's folders.
    ExpectFits(&frame, u"client_main_window"_qs, [](WindowCheck &audit) {
        audit.Data(u"pane2"_qs);
    });
}

TEST_F(PseudoClientTest, NearbyServersAndListenIn)
{
    // The search asks a port where nothing answers: the list stays empty.
    DiscoverySettings settings;
    // Loopback for both addresses keeps the probe on this machine, and the ports are asked for at
    // run time so that they do not clash with ones in use.
    settings.targetAddress = settings.bindAddress = u"127.0.0.1"_qs;
    settings.probePort = FreeUdpPort();
    settings.replyPort = FreeUdpPort();
    CNearbySvrDlg nearby(nullptr, settings);
    ExpectFits(&nearby, u"client_nearby_servers"_qs);
    nearby.reject();

    // The window as it opens, before its session starts.
    ClientContext context;
    // The context has to outlive the dialog, hence its place before it.
    CListenInDlg listen(context);
    ExpectFits(&listen, u"client_listen_in"_qs);
    listen.hide();
}
