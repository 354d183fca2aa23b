/*
 * Tests CLintrelDocAppHost on a real CLintrelApp, with stubs for what a main frame would supply.
 * One test saves user records through CGlobalUserInfo and reads the login state back through the
 * host. The other opens a marked message window and checks that a posted notice arrives there with
 * its parameters, then that folders and viewer mode pass between host and application.
 */
#include "viewer/doc/ui/LintrelDocAppHost.h"

#include "viewer/core/LintrelApp.h"
#include "viewer/core/LintrelHost.h"

#include "common/GlobalUserInfo.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/Messages.h"
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

namespace {

class NoHost : public ILintrelHost
{
public:
    void SetLanguage(int) override {}
    void RunOptionDialog(CViewerCommandLine::OptionDialog) override {}
    IViewerFrame *CreateMainFrame(CLintrelApp &) override { return nullptr; }
    void ShowBalloon(UINT, const QString &, const QString &) override {}
    void DeleteBalloon() override {}
    bool SendMergePrint(HWND, LRESULT *) override { return false; }
    void Sleep(DWORD) override {}
};

// The frame's half, which the main frame adds.
class AppHost : public CLintrelDocAppHost
{
public:
    using CLintrelDocAppHost::CLintrelDocAppHost;
    HWND MainWindow() const override { return 0; }
    void SetMode(const QString &) override {}
    void SetTitle(const QString &) override {}
    void SetStatusText(int, const QString &) override {}
    void SetPageIndicator(const QString &) override {}
    void CollectRecipients(FAX_HEADER *, QString *) override {}
};

// The client's main window as the viewer finds it.
class ClientWindow : public CMessageWindow
{
public:
    ClientWindow()
    {
        // The handle has to exist before the mark is written to it; PostToClient finds the window
        // by this user data.
        CreateHandle(true);
        SetWindowLong(GetSafeHwnd(), GWL_USERDATA, CLintrelDocAppHost::kClientUserData);
    }
    // The handle is destroyed before m_received is, so WindowProc can't run on a vector that is
    // gone.
    ~ClientWindow() override { DestroyHandle(); }
    struct Received
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Received> m_received;

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        m_received.push_back({msg.message, msg.wParam, msg.lParam});
        return 0;
    }
};

class LintrelDocAppHostTest : public PrivateRuntimeFolder
{
protected:
    void SetUp() override
    {
        TestApplication();
        PrivateRuntimeFolder::SetUp();
    }
    // Declaration order matters: the application takes this host and the document host takes the
    // application, so they are built in this order and destroyed in reverse.
    NoHost m_lintrelHost;
    CLintrelApp m_app{m_lintrelHost,
                      QStringLiteral("/usr/lib/orvane/"),
                      QStringLiteral("/home/u/.local/share/orvane/"),
                      QString()};
    AppHost m_host{m_app};
};

} // namespace

TEST_F(LintrelDocAppHostTest, TheUserBlockTellsWhoIsLoggedIn)
{
    QString name = QStringLiteral("stale");
    // Has to run before the first Save: with no record the answer is Absent, which differs from a
    // record that holds an empty name.
    EXPECT_EQ(m_host.ReadUserBlock(&name), IDocHost::UserBlockAbsent);
    CGlobalUserInfo client;
    ASSERT_TRUE(client.Save(CGlobalUserInfo::MakeRecord(QString())));
    EXPECT_EQ(m_host.ReadUserBlock(&name), IDocHost::UserBlockEmptyName);
    ASSERT_TRUE(client.Save(CGlobalUserInfo::MakeRecord(QStringLiteral("anna"))));
    EXPECT_EQ(m_host.ReadUserBlock(&name), IDocHost::UserBlockNamed);
    EXPECT_EQ(name, QStringLiteral("anna"));
}

TEST_F(LintrelDocAppHostTest, ThePrintedNoticeReachesTheClientsWindowOnly)
{
    EXPECT_FALSE(m_host.PostToClient(CLintrelApp::WM_VIEWER_PRINT_FAX, 7, 9)) << "no client";
    ClientWindow client;
    ASSERT_TRUE(m_host.PostToClient(CLintrelApp::WM_VIEWER_PRINT_FAX, 7, 9));
    // The wait ends at the first message received, so the notice has to be the first one for the
    // checks on index 0 to hold.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !client.m_received.empty(); }));
    EXPECT_EQ(client.m_received[0].message, CLintrelApp::WM_VIEWER_PRINT_FAX);
    EXPECT_EQ(client.m_received[0].wParam, WPARAM(7));
    EXPECT_EQ(client.m_received[0].lParam, LPARAM(9));
    EXPECT_EQ(m_host.InstallFolder(), QStringLiteral("/usr/lib/orvane/"));
    EXPECT_EQ(m_host.ProgramFolder(), QStringLiteral("/home/u/.local/share/orvane/"));
    m_host.SetViewerMode(VIEWER_MODE_SEND);
    EXPECT_EQ(m_app.m_nViewerMode, VIEWER_MODE_SEND);
}
