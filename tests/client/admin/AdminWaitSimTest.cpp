// The administration console's wait for the server as the user sees it, against the fax-server
// simulator: the busy box over the dialog and its Cancel. (Not among the tests of threaded code:
// the busy box's widgets start Qt's pooled threads, which the race detector cannot see into.)
#include "client/admin/ui/ServerInfoDlg.h"
#include "client/core/ClientContext.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SimAccount.h"

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

// A server that holds its answer: the dialog's window keeps serving its events while it
// waits, the busy box comes up over it, and Cancel ends the wait at once, long before the
// wait's own bound; the reading request's failure follows and the dialog closes.
TEST(AdminWaitSimTest, SilentServerKeepsTheWindowAnsweringAndCancelEndsTheWait)
{
    TestApplication();
    LoadAppStrings(BuildBinFolder(), QStringLiteral("Dunmere"), 1033);
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start({u"--account"_qs,
                           u"admin:"_qs + kStored + u":1"_qs,
                           u"--cmd-delay"_qs,
                           u"GET_SVR_INFO:120000"_qs}));
    ClientContext &context = ClientContext::Instance();
    context.SetCurrentServerAddress(sim.address());
    context.SetCurrentUserName(u"admin"_qs);
    context.SetCurrentPassword(kStored);
    context.SetOffline(false);
    CMessageBoxSpy boxes;
    AdminTimings timings;
    timings.plainWaitMs = 60000;
    CServerInfoDlg dialog(nullptr, nullptr, timings);
    // A timer of the window's thread: it runs only while that thread serves its events. It
    // presses Cancel once the busy box is up, and counts the beats the box stays up after.
    bool busySeen = false;
    int beatsAfterCancel = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        auto *busy = dialog.findChild<QProgressDialog *>(u"WaitForServer"_qs);
        if (!busy || !busy->isVisible())
            return;
        if (busySeen) {
            ++beatsAfterCancel;
            return;
        }
        busySeen = true;
        auto *cancel = busy->findChild<QPushButton *>();
        ASSERT_TRUE(cancel);
        cancel->click();
    });
    beat.start(50);
    dialog.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return boxes.Count() > 0 && !dialog.isVisible(); }, 30000));
    EXPECT_TRUE(busySeen);
    // Far below the wait's own bound of a minute (1200 beats).
    EXPECT_LT(beatsAfterCancel, 100);
    EXPECT_TRUE(sim.log().contains(u"<< <ACTION>GET_SVR_INFO</ACTION>"_qs));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].flags, UINT(MB_ICONERROR));
}

} // namespace
