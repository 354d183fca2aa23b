#include "tests/platform/KernelChild.h"
#include "tests/platform/PrivateRuntimeFolder.h"

#include "platform/kernel/SharedBlock.h"
#include "platform/text/Utf16Field.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QString Text(const SharedBlock &block)
{
    return ReadUtf16Field(block.Data(), block.Size());
}

bool AllZero(const SharedBlock &block)
{
    return std::all_of(block.Data(), block.Data() + block.Size(), [](unsigned char b) {
        return b == 0;
    });
}

} // namespace

using SharedBlockTest = PrivateRuntimeFolder;

TEST_F(SharedBlockTest, TwoOpenersShareOneBlockThatGoesWithTheLastOfThem)
{
    SharedBlock first;
    ASSERT_TRUE(first.Open(QStringLiteral("ORVANE_USER_INFO"), 2048));
    EXPECT_TRUE(first.Created());
    EXPECT_EQ(first.Size(), 2048u);
    EXPECT_TRUE(AllZero(first));
    EXPECT_EQ(Mode(QStringLiteral("ORVANE_USER_INFO.shm")), 0600);
    EXPECT_EQ(Mode(QStringLiteral("ORVANE_USER_INFO.shm.lock")), 0600);

    // A later opener gets the creator's block and size, whatever size it asks for.
    SharedBlock second;
    ASSERT_TRUE(second.Open(QStringLiteral("ORVANE_USER_INFO"), 520));
    EXPECT_FALSE(second.Created());
    EXPECT_EQ(second.Size(), 2048u);
    WriteUtf16Field(first.Data() + 4, 2044, u"alice");
    EXPECT_EQ(ReadUtf16Field(second.Data() + 4, 2044), u"alice");

    first.Close();
    EXPECT_TRUE(SharedBlock::Exists(QStringLiteral("ORVANE_USER_INFO")));
    EXPECT_EQ(ReadUtf16Field(second.Data() + 4, 2044), u"alice");
    second.Close();
    EXPECT_FALSE(SharedBlock::Exists(QStringLiteral("ORVANE_USER_INFO")));
    EXPECT_EQ(Mode(QStringLiteral("ORVANE_USER_INFO.shm")), -1);
    EXPECT_EQ(Mode(QStringLiteral("ORVANE_USER_INFO.shm.lock")), -1);

    SharedBlock again;
    EXPECT_FALSE(again.Open(QStringLiteral("ORVANE_USER_INFO"), 0, SharedBlock::OpenExisting));
    EXPECT_EQ(again.Error(), ENOENT);
}

TEST_F(SharedBlockTest, ASecondProcessSeesWhatTheFirstWroteWhileBothHoldIt)
{
    SharedBlock mine;
    ASSERT_TRUE(mine.Open(QStringLiteral("ORV_PRNMERGE"), 520));
    WriteUtf16Field(mine.Data(), mine.Size(), u"from parent");

    KernelChild child;
    ASSERT_TRUE(child.Start({QStringLiteral("block"),
                             QStringLiteral("ORV_PRNMERGE"),
                             QStringLiteral("from child"),
                             QStringLiteral("hold")}));
    EXPECT_EQ(child.ReadLine(), u"existing:from parent");
    ASSERT_EQ(child.ReadLine(), u"written");
    EXPECT_EQ(Text(mine), u"from child");

    // The child dies; the parent still holds the block, so it and its text stay.
    child.Kill();
    EXPECT_TRUE(SharedBlock::Exists(QStringLiteral("ORV_PRNMERGE")));
    KernelChild reader;
    ASSERT_TRUE(reader.Start({QStringLiteral("read"), QStringLiteral("ORV_PRNMERGE")}));
    EXPECT_EQ(reader.ReadLine(), u"text:from child");
}

TEST_F(SharedBlockTest, ABlockHeldOnlyByAKilledProcessIsAbsentAndComesBackZeroed)
{
    const QString name = QStringLiteral("ORVANEGLOBALMEM_VESSIK_SAVE_PSW");
    KernelChild child;
    ASSERT_TRUE(child.Start(
        {QStringLiteral("block"), name, QStringLiteral("secret"), QStringLiteral("hold")}));
    ASSERT_EQ(child.ReadLine(), u"created:");
    ASSERT_EQ(child.ReadLine(), u"written");
    {
        SharedBlock peek;
        ASSERT_TRUE(peek.Open(name, 0, SharedBlock::OpenExisting));
        EXPECT_EQ(Text(peek), u"secret");
    }
    child.Kill();
    // The dead holder's files are still there, with its text in them...
    EXPECT_EQ(Mode(name + QStringLiteral(".shm")), 0600);
    // ...but nobody holds the block any more.
    EXPECT_FALSE(SharedBlock::Exists(name));
    KernelChild reader;
    ASSERT_TRUE(reader.Start({QStringLiteral("read"), name}));
    EXPECT_EQ(reader.ReadLine(), u"absent");

    SharedBlock fresh;
    ASSERT_TRUE(fresh.Open(name, 520));
    EXPECT_TRUE(fresh.Created());
    EXPECT_TRUE(AllZero(fresh));
}

TEST_F(SharedBlockTest, AChildThatEndsNormallyAsTheOnlyHolderTakesTheBlockWithIt)
{
    KernelChild writer;
    ASSERT_TRUE(writer.Start({QStringLiteral("block"),
                              QStringLiteral("ORVANEGLOBALMEM7"),
                              QStringLiteral("/tmp/fax.tif 1234"),
                              QStringLiteral("exit")}));
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_FALSE(SharedBlock::Exists(QStringLiteral("ORVANEGLOBALMEM7")));
    EXPECT_EQ(Mode(QStringLiteral("ORVANEGLOBALMEM7.shm")), -1);
}

TEST_F(SharedBlockTest, BadNamesAndSizesFail)
{
    SharedBlock block;
    EXPECT_FALSE(block.Open(QString(), 520));
    EXPECT_EQ(block.Error(), EINVAL);
    EXPECT_FALSE(block.Open(QString(300, u'k'), 520));
    EXPECT_EQ(block.Error(), ENAMETOOLONG);
    EXPECT_FALSE(block.Open(QStringLiteral("ZERO"), 0));
    EXPECT_FALSE(block.IsOpen());
}

TEST_F(SharedBlockTest, AForkedChildClosingItsCopyKeepsTheParentsHold)
{
    auto *block = new SharedBlock;
    ASSERT_TRUE(block->Open(QStringLiteral("FORKED"), 64));
    const pid_t pid = ::fork();
    if (pid == 0) {
        // In the child: closing must not count as the last holder leaving.
        delete block;
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(SharedBlock::Exists(QStringLiteral("FORKED")));
    EXPECT_EQ(Mode(QStringLiteral("FORKED.shm")), 0600);
    delete block;
}

TEST_F(SharedBlockTest, OpenersAndLastHoldersRacingLeaveNothingBehind)
{
    // Each thread opens with a lock of its own, as separate processes would: openings meet
    // closings that remove the files, and every opening must still succeed on the block that
    // the name stands for at that moment. An opener that waits while the others come and go
    // is the case that failed: enough threads and rounds that it happens many times a run.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 400; ++i) {
                SharedBlock block;
                if (!block.Open(QStringLiteral("RACE"), 64)) {
                    ++failures;
                    continue;
                }
                block.Data()[t] = static_cast<unsigned char>(i);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(SharedBlock::Exists(QStringLiteral("RACE")));
    EXPECT_EQ(Mode(QStringLiteral("RACE.shm")), -1);
    EXPECT_EQ(Mode(QStringLiteral("RACE.shm.lock")), -1);
}
