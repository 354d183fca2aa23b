// The main window's side of the fax commands: which dialog a tool command reaches, and the
// bound-server list as the bound-device message shows it.

#include "client/app/ui/FrameCommandHost.h"
#include "client/app/AdminDialogFactory.h"
#include "client/app/MainFrameUi.h"
#include "client/app/commands/FaxCommandIds.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using dunmere::IMainFrameUi;

namespace {

// Notes each command id and reports success, so a test can tell which commands were sent to the
// administration side.
class RecordingAdmin : public IAdminDialogFactory
{
public:
    bool RunAdminDialog(UINT commandId) override
    {
        commands.push_back(commandId);
        return true;
    }
    std::vector<UINT> commands;
};

TEST(FrameCommandHost, ToolCommandsReachTheirDialogs)
{
    TestApplication();
    RecordingAdmin admin;
    std::vector<UINT> tools;
    CFrameCommandHost::Services services;
    // A plain pointer to a local object: admin is declared before the host and so outlives it.
    services.admin = &admin;
    services.toolDialog = [&](UINT id) {
        tools.push_back(id);
        return true;
    };
    CFrameCommandHost host(services);
    using namespace FaxCommandIds;
    for (UINT id : {ID_CHANGE_PASSWORD, ID_AUTO_EXPORT, ID_OCR_OPTIONS, ID_PROGRAM_OPTIONS})
        host.RunToolDialog(id);
    // Change Password is the administration console's dialog; the rest are the application's.
    EXPECT_EQ(admin.commands, std::vector<UINT>{ID_CHANGE_PASSWORD});
    // Comparing both vectors whole proves that no command reached both sides or was lost, and that
    // the three application commands kept their order.
    EXPECT_EQ(tools, (std::vector<UINT>{ID_AUTO_EXPORT, ID_OCR_OPTIONS, ID_PROGRAM_OPTIONS}));
}

TEST(FrameCommandHost, UnconnectedBoundServersOneALine)
{
    const struct
    {
        QStringList down;
        QString shown;
    } cases[] = {
        {{}, QString()},
        {{QString()}, QString()},
        {{u"10.0.0.7"_qs}, u"10.0.0.7"_qs},
        {{u"10.0.0.7"_qs, QString(), u"10.0.0.9"_qs}, u"10.0.0.7\r\n10.0.0.9"_qs},
    };
    for (const auto &c : cases) {
        CFrameCommandHost::Services services;
        services.unconnectedServers = [&] { return c.down; };
        EXPECT_EQ(CFrameCommandHost(services).UnconnectedBoundServers(), c.shown)
            << c.down.join(u',').toStdString();
    }
    // No bound-server source: nothing is away.
    EXPECT_EQ(CFrameCommandHost({}).UnconnectedBoundServers(), QString());
}

// The listen-in window of a frame, and nothing else of it.
class ListenInFrame : public IMainFrameUi
{
public:
    void SetPaneText(int, const QString &) override {}
    void SetTrayIcon(int) override {}
    void SetTrayTip(const QString &) override {}
    void StartTrayBlink(int, int, int) override {}
    void Toast(const QString &, int, int, int, int) override {}
    bool IsMinimized() const override { return false; }
    bool IsVisible() const override { return true; }
    void Hide() override {}
    void ShowNormal() override {}
    void BringToFront() override {}
    void Quit() override {}
    void SetTimer(UINT, int) override {}
    void KillTimer(UINT) override {}
    int RunExitChoice(bool *) override { return 0; }
    DownloadResult RunDownload(const QString &,
                               const QString &,
                               const QString &,
                               const QString &) override
    {
        return DownloadFailed;
    }
    bool OpenWithShell(const QString &) override { return false; }
    void TrackTrayMenu() override {}
    QString PickFile(const QString &, const QString &, const QString &) override { return {}; }
    bool Launch(const QString &, const QString &) override { return false; }
    // The window's state is the flag open alone: OpenListenIn() sets it and CloseListenIn() clears
    // it. The host's IsWindowOpen() is checked against this state.
    bool IsListenInOpen() const override { return open; }
    void CloseListenIn() override { open = false; }
    void OpenListenIn(const QString &recordFile) override
    {
        open = true;
        opened << recordFile;
    }
    void CloseListenInAs(const QString &recordName) override
    {
        closedAs << recordName;
        // Closing under a name also goes through the plain close, so open is cleared on both ways
        // out, while closedAs grows only when a name was given.
        CloseListenIn();
    }

    bool open = false;
    QStringList opened;
    QStringList closedAs;
};

// A fax's sending is recorded into the temporary file and stored under its name when it ends;
// the task is forgotten then, so the next sending starts its own recording.
TEST(FrameCommandHost, RecordsASendingIntoTheFrameListenInWindow)
{
    // Declared before the host, which reaches it through the pointer in services, so the frame is
    // destroyed after the host.
    ListenInFrame frame;
    CFrameCommandHost::Services services;
    services.frame = &frame;
    CFrameCommandHost host(services);
    IListenInRecorder &recorder = host;
    EXPECT_FALSE(recorder.IsWindowOpen());
    // Of the three arguments the frame's window is given only the file name, since OpenListenIn()
    // takes nothing else. The task id 42 is read back from the recorder.
    recorder.StartRecording(42, u"10.0.0.5"_qs, u"temp.wav"_qs);
    EXPECT_TRUE(recorder.IsWindowOpen());
    EXPECT_EQ(recorder.RecordedTaskId(), 42);
    EXPECT_EQ(frame.opened, QStringList{u"temp.wav"_qs});
    recorder.FinishRecording(u"20261212093000 Bob(5550100).wav"_qs);
    EXPECT_FALSE(recorder.IsWindowOpen());
    // Zero stands for no task. The id returns to it once the recording is finished, in step with
    // the window being closed.
    EXPECT_EQ(recorder.RecordedTaskId(), 0);
    // Exactly one entry: the finished recording is handed to the frame once, with its final name
    // unchanged.
    EXPECT_EQ(frame.closedAs, QStringList{u"20261212093000 Bob(5550100).wav"_qs});
    EXPECT_FALSE(recorder.IsManual());
}

} // namespace
