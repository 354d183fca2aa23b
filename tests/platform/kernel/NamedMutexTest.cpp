/*
 * Checks that a named mutex has one holder at a time, between objects of one process as well as
 * between processes. The lock belongs to the NamedMutex object, not to a thread or process: two
 * objects in the same thread shut each other out, and another thread may unlock through the
 * holder's object. It ends with Unlock or with the holder's process.
 */
#include "tests/platform/KernelChild.h"
#include "tests/platform/PrivateRuntimeFolder.h"

#include "platform/kernel/NamedMutex.h"

#include <chrono>
#include <thread>

using MutexTest = PrivateRuntimeFolder;

TEST_F(MutexTest, ExcludesASecondHolderUntilReleased)
{
    NamedMutex first(QStringLiteral("OrvaneBoxInstance"));
    NamedMutex second(QStringLiteral("OrvaneBoxInstance"));
    // Constructing the two objects takes nothing; only TryLock or Wait does.
    EXPECT_FALSE(NamedMutex::IsHeld(QStringLiteral("OrvaneBoxInstance")));
    ASSERT_TRUE(first.TryLock());
    EXPECT_TRUE(first.TryLock()); // the holder takes it again
    EXPECT_TRUE(NamedMutex::IsHeld(QStringLiteral("OrvaneBoxInstance")));
    EXPECT_FALSE(second.TryLock());
    EXPECT_EQ(second.Wait(30), WAIT_TIMEOUT);
    EXPECT_TRUE(first.Unlock());
    // Taking it again is not counted: after two TryLock calls a single Unlock frees the mutex, and
    // the next has nothing to release.
    EXPECT_FALSE(first.Unlock());
    EXPECT_FALSE(NamedMutex::IsHeld(QStringLiteral("OrvaneBoxInstance")));
    EXPECT_TRUE(second.TryLock());
    EXPECT_EQ(Mode(QStringLiteral("OrvaneBoxInstance.mutex")), 0600);
}

TEST_F(MutexTest, WaitTakesTheMutexWhenTheHolderLetsGo)
{
    NamedMutex holder(QStringLiteral("OrvaneViewerPrint"));
    ASSERT_TRUE(holder.TryLock());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holder.Unlock();
    });
    NamedMutex waiter(QStringLiteral("OrvaneViewerPrint"));
    const DWORD taken = waiter.Wait(10000);
    releaser.join();
    EXPECT_EQ(taken, WAIT_OBJECT_0);
    EXPECT_TRUE(waiter.IsLocked());
}

TEST_F(MutexTest, AKilledHolderReleasesIt)
{
    KernelChild child;
    ASSERT_TRUE(child.Start({QStringLiteral("mutex"), QStringLiteral("OrvaneLiveUpateInstance")}));
    ASSERT_EQ(child.ReadLine(), u"locked");

    NamedMutex mutex(QStringLiteral("OrvaneLiveUpateInstance"));
    EXPECT_TRUE(NamedMutex::IsHeld(QStringLiteral("OrvaneLiveUpateInstance")));
    EXPECT_FALSE(mutex.TryLock());
    child.Kill();
    // Waiting up to 5 s, rather than a single TryLock, spares the test from relying on the lock
    // being free the moment Kill returns.
    EXPECT_EQ(mutex.Wait(5000), WAIT_OBJECT_0);

    // And the other way round: the child finds it taken.
    KernelChild second;
    ASSERT_TRUE(second.Start({QStringLiteral("mutex"), QStringLiteral("OrvaneLiveUpateInstance")}));
    // The object above still holds the mutex, so the child must report it busy.
    EXPECT_EQ(second.ReadLine(), u"busy");
}

TEST_F(MutexTest, NamesThatCannotBeAFileFail)
{
    NamedMutex empty{QString()};
    EXPECT_FALSE(empty.TryLock());
    EXPECT_EQ(empty.Wait(10), WAIT_FAILED);
    // 300 characters exceed the 255 bytes that Linux file systems usually allow for a file name.
    NamedMutex tooLong(QString(300, u'x'));
    EXPECT_FALSE(tooLong.TryLock());
    EXPECT_EQ(tooLong.Error(), ENAMETOOLONG);
    // A '/' in a name stays inside the runtime folder.
    NamedMutex slash(QStringLiteral("a/../b"));
    EXPECT_TRUE(slash.TryLock());
    // Each '/' is written as %2F, which makes the whole name a single file name instead of a path
    // through "..".
    EXPECT_EQ(Mode(QStringLiteral("a%2F..%2Fb.mutex")), 0600);
}
