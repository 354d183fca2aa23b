// The distribute dialog on its own connection: the request it sends and the connection's
// answers reaching it through the runner's window.
#include "client/app/ui/DistributeRunner.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/app/ui/DistributeDlg.h"
#include "client/session/SendCmdThread.h"
#include "platform/messages/Messages.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

namespace {

// Forwards to a scripted connection the test keeps looking at.
class Shared : public ICommandConnection
{
public:
    explicit Shared(CFakeCommandConnection &fake)
        : m_fake(fake)
    {}
    void SetOwner(HWND owner) override { m_fake.SetOwner(owner); }
    void SetKeepConnect(bool keep) override { m_fake.SetKeepConnect(keep); }
    void SetUploadFile(const QString &path) override { m_fake.SetUploadFile(path); }
    BOOL SendCmd(const QString &request) override { return m_fake.SendCmd(request); }
    EventHandle ArmWaiter() override { return m_fake.ArmWaiter(); }
    CSendCmdThread::WaitResult FinishWait(DWORD result) override
    {
        return m_fake.FinishWait(result);
    }
    bool Stop(DWORD boundMs) override { return m_fake.Stop(boundMs); }

private:
    CFakeCommandConnection &m_fake;
};

TEST(DistributeRunner, TheUserListReachesTheDialog)
{
    TestApplication();
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    CFakeCommandConnection fake;
    {
        CDistributeRunner runner(nullptr, std::make_unique<Shared>(fake));
        ASSERT_TRUE(runner.Dialog().Start());
        EXPECT_EQ(fake.Requests(), QStringList{u"<ACTION>GET_USER_LIST</ACTION>"_qs});
        EXPECT_TRUE(fake.Owner() != 0);
        // The connection stays up after the list: its loss would close the dialog.
        EXPECT_TRUE(fake.KeepConnect());
        PostMessage(fake.Owner(),
                    WM_USER_LIST_READY,
                    4,
                    MakePayload<QStringList>(QStringList{u"ann"_qs, u"bob"_qs}));
        ASSERT_TRUE(ProcessEventsUntil(
            [&] { return runner.Dialog().AvailableList()->topLevelItemCount() == 2; }));
    }
    // The connection goes with the runner, within its bound.
    EXPECT_EQ(fake.StopCount(), 1);
}

} // namespace
