// The nearby-servers dialog under the offscreen platform, searching the simulator on loopback.
#include "client/session/ui/NearbySvrDlg.h"
#include "platform/ui/MessageBox.h"
#include "tests/client/session/DiscoveryPeer.h"
#include "tests/support/FaxSimProcess.h"

#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTreeView>

namespace {
// The texts the search shows come from the program's string table.
const bool g_stringsLoaded = LoadAppStrings(BuildBinFolder(), QStringLiteral("Dunmere"), 1033);
} // namespace

// Follows a search from the empty list to the chosen row. The simulator answers probes on
// loopback, and the dialog must hand back its ID, address and name.
TEST(NearbySvrDlg, ListsTheSimulatorAndReturnsTheChosenRow)
{
    TestApplication();
    // Answers any message box with OK, so that none can block the test. The handler is global and
    // is taken out again at the end.
    SetMessageBoxHandler([](HWND, const QString &, const QString &, UINT) { return IDOK; });
    DiscoverySettings s;
    s.targetAddress = s.bindAddress = u"127.0.0.1"_qs;
    // The dialog and the simulator must agree on both ports: the same pair goes to the simulator
    // below as "probe:reply".
    s.probePort = FreeUdpPort();
    s.replyPort = FreeUdpPort();
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start({u"--server-id"_qs,
                           u"00A1B2C3"_qs,
                           u"--server-name"_qs,
                           u"Box"_qs,
                           u"--discovery"_qs,
                           QString::number(s.probePort) + u':' + QString::number(s.replyPort)}));

    CNearbySvrDlg dlg(nullptr, s);
    auto *list = dlg.findChild<QTreeView *>(u"1213"_qs);
    auto *ok = dlg.findChild<QPushButton *>(u"1"_qs);
    ASSERT_TRUE(list && ok);
    dlg.show();
    EXPECT_FALSE(ok->isEnabled());
    // The row arrives through the event loop once the simulator has answered.
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->model()->rowCount() == 1; }));
    const QAbstractItemModel *model = list->model();
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), u"Box"_qs);
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), u"127.0.0.1"_qs);
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), u"00A1B2C3"_qs);
    EXPECT_FALSE(ok->isEnabled()); // a row is there, none is selected

    // Column 1 here and column 0 further down: a click on any cell should choose the server's row,
    // and clearing the selection must disable OK again.
    list->setCurrentIndex(model->index(0, 1));
    EXPECT_TRUE(ok->isEnabled());
    list->clearSelection();
    EXPECT_FALSE(ok->isEnabled());
    list->setCurrentIndex(model->index(0, 0));
    ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strSvrId, u"00A1B2C3"_qs);
    EXPECT_EQ(dlg.m_strSvrAddr, u"127.0.0.1"_qs);
    EXPECT_EQ(dlg.m_strSvrName, u"Box"_qs);
    SetMessageBoxHandler(nullptr);
}

// The peer stands where a server would be and is used only to see that the search is under way.
TEST(NearbySvrDlg, CancelEndsASearchThatFindsNothing)
{
    TestApplication();
    SetMessageBoxHandler([](HWND, const QString &, const QString &, UINT) { return IDOK; });
    DiscoverySettings s;
    s.targetAddress = s.bindAddress = u"127.0.0.1"_qs;
    s.probePort = FreeUdpPort();
    s.replyPort = FreeUdpPort();
    DiscoveryPeer peer(s.probePort, s.replyPort);
    ASSERT_TRUE(peer.isBound());
    CNearbySvrDlg dlg(nullptr, s);
    dlg.show();
    // Waits for the first probe, so that Cancel meets a running search and not one that has yet to
    // start.
    ASSERT_TRUE(ProcessEventsUntil([&] { return peer.probeCount() >= 1; }));
    dlg.findChild<QPushButton *>(u"2"_qs)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // A cancelled search leaves no server ID behind for the caller to use.
    EXPECT_TRUE(dlg.m_strSvrId.isEmpty());
    SetMessageBoxHandler(nullptr);
}
