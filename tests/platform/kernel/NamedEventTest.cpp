/*
 * Checks that a named event is one shared signal for all who open its name, in this process or
 * another, and that it lasts only while somebody holds it. The KernelChild helper plays the other
 * process: it prints "opened" once it has the event, and in the event-wait mode then the result of
 * its wait. Reading that first line before going on keeps the two processes in step.
 */
#include "tests/platform/KernelChild.h"
#include "tests/platform/PrivateRuntimeFolder.h"

#include "platform/kernel/NamedEvent.h"

#include <atomic>
#include <thread>

using NamedEventTest = PrivateRuntimeFolder;

TEST_F(NamedEventTest, AutoResetsAfterReleasingOneWaiter)
{
    NamedEvent event;
    ASSERT_TRUE(event.Create(QStringLiteral("ORV PRINTER API EVENT")));
    EXPECT_FALSE(event.AlreadyExisted());
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(event.Wait(20), WAIT_TIMEOUT);
    ASSERT_TRUE(event.Set());
    ASSERT_TRUE(event.Set()); // setting twice still releases one wait
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
    // A signal nobody has taken yet can be withdrawn by Reset.
    event.Set();
    event.Reset();
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);

    // Two waiters, one signal: exactly one of them gets it.
    NamedEvent other;
    ASSERT_TRUE(other.Create(QStringLiteral("ORV PRINTER API EVENT")));
    EXPECT_TRUE(other.AlreadyExisted());
    std::atomic<int> released{0};
    // Each thread adds 1 only if its wait got the signal. The signal stays set until a wait takes
    // it, so the sum is 1 even if Set runs before either thread waits; the loser gives up after
    // 500 ms.
    std::thread a([&] { released += event.Wait(500) == WAIT_OBJECT_0; });
    std::thread b([&] { released += other.Wait(500) == WAIT_OBJECT_0; });
    other.Set();
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 1);
}

TEST_F(NamedEventTest, ASetInOneProcessWakesAWaiterInAnother)
{
    NamedEvent event;
    ASSERT_TRUE(event.Create(QStringLiteral("ORVANE_CLN_PRINT_DONE")));
    KernelChild waiter;
    ASSERT_TRUE(waiter.Start({QStringLiteral("event-wait"),
                              QStringLiteral("ORVANE_CLN_PRINT_DONE"),
                              QStringLiteral("20000")}));
    ASSERT_EQ(waiter.ReadLine(), u"opened");
    event.Set();
    EXPECT_EQ(waiter.ReadLine(), QString::number(WAIT_OBJECT_0));

    // The first child's wait used up the signal, so a second child on the same event must time out
    // after its 30 ms.
    KernelChild timesOut;
    ASSERT_TRUE(timesOut.Start({QStringLiteral("event-wait"),
                                QStringLiteral("ORVANE_CLN_PRINT_DONE"),
                                QStringLiteral("30")}));
    EXPECT_EQ(timesOut.ReadLine(), u"opened");
    EXPECT_EQ(timesOut.ReadLine(), QString::number(WAIT_TIMEOUT));
}

TEST_F(NamedEventTest, AnEventNobodyHoldsIsAbsentAndStartsUnsignalledAgain)
{
    NamedEvent absent;
    EXPECT_FALSE(absent.OpenExisting(QStringLiteral("ORVANE_UI_GOT_RECV_NEW_FAX")));
    // An object that holds no event fails its wait at once, which callers can tell from a timeout.
    EXPECT_EQ(absent.Wait(0), WAIT_FAILED);

    KernelChild holder;
    ASSERT_TRUE(
        holder.Start({QStringLiteral("event-hold"), QStringLiteral("ORVANE_UI_GOT_RECV_NEW_FAX")}));
    ASSERT_EQ(holder.ReadLine(), u"opened");
    NamedEvent opened;
    ASSERT_TRUE(opened.OpenExisting(QStringLiteral("ORVANE_UI_GOT_RECV_NEW_FAX")));
    // The signal is left set with no one to take it. Close and Kill then end both holds, the
    // second without any cleanup by the child, so the Create below must find neither the event nor
    // the old signal.
    opened.Set();
    opened.Close();
    holder.Kill();

    NamedEvent created;
    ASSERT_TRUE(created.Create(QStringLiteral("ORVANE_UI_GOT_RECV_NEW_FAX")));
    EXPECT_FALSE(created.AlreadyExisted());
    EXPECT_EQ(created.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(Mode(QStringLiteral("ORVANE_UI_GOT_RECV_NEW_FAX.event")), 0600);
}
