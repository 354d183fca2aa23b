/*
 * Checks that asking for a new window handle gives up in time while another process holds the lock
 * on the counter file. A forked child takes the lock and reports over one pipe, and a second pipe
 * tells it to let go.
 */
#include "platform/messages/WindowRegistry.h"

#include "tests/platform/PrivateRuntimeFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using WindowRegistryTest = PrivateRuntimeFolder;

TEST_F(WindowRegistryTest, CounterHeldByAnotherProcessGivesUpWithinItsBound)
{
    const HWND first = CWindowRegistry::AllocateHandle();
    ASSERT_NE(first, 0);
    const QByteArray counter = QFile::encodeName(CWindowRegistry::Folder() + u"counter"_qs);

    // A second process takes the counter's lock and keeps it until told to let go.
    int locked[2], release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(counter.constData(), O_RDWR);
        char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'L' : 'E';
        (void) !::write(locked[1], &c, 1);
        (void) !::read(release[0], &c, 1);
        ::_exit(0);
    }
    char state = 0;
    // Blocks until the child has reported, so the timed attempt below cannot start before the lock
    // is held.
    ASSERT_EQ(::read(locked[0], &state, 1), 1);
    ASSERT_EQ(state, 'L');

    EXPECT_EQ(CWindowRegistry::AllocateHandle(200), 0);

    (void) !::write(release[1], "x", 1);
    // Waiting for the child's end makes sure its lock is gone before the last attempt.
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        ::close(fd);
    // Handles stay unique: the failed attempt took none.
    EXPECT_EQ(CWindowRegistry::AllocateHandle(200), first + 1);
}
