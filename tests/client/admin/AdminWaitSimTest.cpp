// The administration console's wait for the server as the user sees it, against the fax-server
// simulator: the busy box over the dialog and its Cancel. (Not among the tests of threaded code:
// the busy box's widgets start Qt's pooled threads, which the race detector cannot see into.)
#include "client/admin/ui/ServerInfoDlg.h"
#include "client/admin/ui/TimeSettingDlg.h"
#include "client/core/ClientContext.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SimAccount.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The busy box of the dialog's wait: present while a wait runs, shown once it lasts.
QProgressDialog *BusyBox(QWidget &dialog)
{
    return dialog.findChild<QProgressDialog *>(u"WaitForServer"_qs);
}

// The simulator with an administrator whose answers to one command are held back (the
// simulator's "COMMAND:MS" delay); the client's session names it and that administrator.
bool StartAdminSession(FaxSimProcess &sim, const QString &delay)
{
    if (!sim.start({u"--account"_qs, u"admin:"_qs + kStored + u":1"_qs, u"--cmd-delay"_qs, delay}))
        return false;
    ClientContext &context = ClientContext::Instance();
    context.SetCurrentServerAddress(sim.address());
    context.SetCurrentUserName(u"admin"_qs);
    context.SetCurrentPassword(kStored);
    context.SetOffline(false);
    return true;
}

// A server that holds its answer: the dialog's window keeps serving its events while it
// waits, the busy box comes up over it, and Cancel ends the wait at once, long before the
// wait's own bound; the reading request's failure follows and the dialog closes.
TEST(AdminWaitSimTest, SilentServerKeepsTheWindowAnsweringAndCancelEndsTheWait)
{
    TestApplication();
    LoadAppStrings(BuildBinFolder(), QStringLiteral("Dunmere"), 1033);
    FaxSimProcess sim;
    ASSERT_TRUE(StartAdminSession(sim, u"GET_SVR_INFO:120000"_qs));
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
        QProgressDialog *busy = BusyBox(dialog);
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

// Apply and Esc in the first moments of a refresh, before the busy box shows: neither reaches
// the dialog in the middle of its wait. The dialog stays open, the clock goes on refreshing
// (an Apply taken then was refused by the waiting request and stopped the refresh for good),
// and nothing is set on the server behind the user's back; once the wait is over, Apply works.
TEST(AdminWaitSimTest, InputBeforeTheBusyBoxShowsDoesNotReachTheDialog)
{
    TestApplication();
    LoadAppStrings(BuildBinFolder(), QStringLiteral("Dunmere"), 1033);
    FaxSimProcess sim;
    ASSERT_TRUE(StartAdminSession(sim, u"GET_TIME_SETTING:800"_qs));
    CMessageBoxSpy boxes;
    CTimeSettingDlg dialog;
    auto *apply = dialog.findChild<QPushButton *>(u"1046"_qs);
    ASSERT_TRUE(apply);
    bool pressed = false;
    QTimer early;
    QObject::connect(&early, &QTimer::timeout, [&] {
        QProgressDialog *busy = BusyBox(dialog);
        if (pressed || !busy || busy->isVisible())
            return;
        pressed = true;
        QTest::mouseClick(apply, Qt::LeftButton);
        QWidget *focus = dialog.focusWidget();
        QTest::keyClick(focus ? focus : &dialog, Qt::Key_Escape);
    });
    early.start(5);
    dialog.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return pressed; }, 10000));
    early.stop();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return sim.log().count(u"<< <ACTION>GET_TIME_SETTING</ACTION>"_qs) >= 3; }, 15000));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(sim.log().contains(u"SET_TIME_SETTING"_qs));
    EXPECT_EQ(boxes.Count(), 0u);

    // Between two refreshes the click is the dialog's again.
    bool applied = false;
    QTimer later;
    QObject::connect(&later, &QTimer::timeout, [&] {
        if (!applied && !BusyBox(dialog)) {
            applied = true;
            QTest::mouseClick(apply, Qt::LeftButton);
        }
    });
    later.start(5);
    ASSERT_TRUE(ProcessEventsUntil([&] { return boxes.Count() > 0; }, 15000));
    EXPECT_TRUE(sim.log().contains(u"<< <ACTION>SET_TIME_SETTING</ACTION>"_qs));
    EXPECT_EQ(boxes.Calls()[0].text, u"Time settings modified"_qs);
    dialog.reject();
}

} // namespace
