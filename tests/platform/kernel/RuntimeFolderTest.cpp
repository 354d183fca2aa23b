#include "platform/kernel/RuntimeFolder.h"
#include "platform/kernel/SharedBlock.h"

#include "tests/platform/KernelChild.h"
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A shared temporary folder as /tmp is: everyone may make entries, nobody may remove others'.
class SharedTmp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(m_tmp.path()).constData(), 01777), 0);
    }
    QString Tmp() const { return m_tmp.path().chopped(1); }
    QString Usual() const { return m_tmp.path() + QStringLiteral("orvane-%1/").arg(::geteuid()); }
    QString Memo() const { return m_state.file(u"orvane/runtime-folder"_qs); }

    TempFolder m_tmp;
    TempFolder m_state;
};

} // namespace

TEST_F(SharedTmp, TheUsualNameIsTakenWhenFreeOrOurs)
{
    ScopedUmask mask(022);
    EXPECT_EQ(FallbackRuntimeFolder(Tmp(), Memo()), Usual());
    EXPECT_EQ(ModeOf(Usual()), 0700);
    EXPECT_EQ(FallbackRuntimeFolder(Tmp(), Memo()), Usual());
    EXPECT_FALSE(QFile::exists(Memo()));
}

TEST_F(SharedTmp, AFolderThatIsNotOursAloneIsRefused)
{
    // Open to others, or a link to a folder of ours: both could be someone else's doing.
    const auto check = [&](const char *what) {
        const QString folder = FallbackRuntimeFolder(Tmp(), Memo());
        EXPECT_NE(folder, Usual()) << what;
        EXPECT_TRUE(folder.startsWith(Usual().chopped(1) + u"-"_qs)) << what;
        EXPECT_TRUE(IsPrivateFolder(folder)) << what;
        EXPECT_EQ(ModeOf(Memo()), 0600) << what;
        // The same folder every time, in this process and in any other of the user.
        EXPECT_EQ(FallbackRuntimeFolder(Tmp(), Memo()), folder) << what;
        return folder;
    };
    ASSERT_EQ(::mkdir(QFile::encodeName(Usual()).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Usual()).constData(), 0777), 0);
    const QString first = check("open folder");
    ASSERT_EQ(::rmdir(QFile::encodeName(Usual()).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(m_state.path()).constData(),
                        QFile::encodeName(Usual().chopped(1)).constData()),
              0);
    EXPECT_EQ(check("link"), first);

    // A remembered folder that is gone (the temporary folder was cleaned) is made anew.
    ASSERT_TRUE(QDir(first).removeRecursively());
    const QString second = FallbackRuntimeFolder(Tmp(), Memo());
    EXPECT_NE(second, first);
    EXPECT_TRUE(IsPrivateFolder(second));
}

TEST_F(SharedTmp, AnotherAccountsFolderIsNeverUsed)
{
    if (!CanActAsOtherAccount())
        GTEST_SKIP() << "needs root to act as a second account";
    // The other account makes the usual name first and leaves it open, with a shared block
    // of its own making and the handle counter locked.
    const QByteArray usual = QFile::encodeName(Usual());
    ASSERT_TRUE(AsOtherAccount([usual] {
        if (::mkdir(usual.constData(), 0777) != 0 || ::chmod(usual.constData(), 0777) != 0)
            return false;
        const int fd = ::open((usual + "ORVANE_USER_INFO.shm").constData(), O_RDWR | O_CREAT, 0666);
        return fd >= 0 && ::write(fd, "their key", 9) == 9;
    }));

    // This process, and a second process of the same user, meet in a private folder.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(Tmp()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
    const QString folder = RuntimeFolder();
    EXPECT_NE(folder, Usual());
    EXPECT_TRUE(IsPrivateFolder(folder));
    KernelChild child;
    ASSERT_TRUE(child.Start({u"runtime"_qs}));
    EXPECT_EQ(child.ReadLine(), folder);
    child.Wait();

    SharedBlock block;
    ASSERT_TRUE(block.Open(u"ORVANE_USER_INFO"_qs, 64));
    EXPECT_TRUE(block.Created());
    EXPECT_EQ(block.Data()[0], 0);
    qunsetenv("TMPDIR");
    qunsetenv("XDG_STATE_HOME");
}

using SharedBlockFilesTest = PrivateRuntimeFolder;

TEST_F(SharedBlockFilesTest, AnExistingFileIsReusedOnlyWhenOursAndPrivate)
{
    SharedBlock holder;
    ASSERT_TRUE(holder.Open(u"ORVGLOBAL"_qs, 64));
    const QByteArray data = QFile::encodeName(Folder() + u"ORVGLOBAL.shm"_qs);
    ASSERT_EQ(Mode(u"ORVGLOBAL.shm"_qs), 0600);
    ASSERT_EQ(::chmod(data.constData(), 0644), 0);
    SharedBlock second;
    EXPECT_FALSE(second.Open(u"ORVGLOBAL"_qs, 64, SharedBlock::OpenExisting));
    EXPECT_EQ(second.Error(), EACCES);
    ASSERT_EQ(::chmod(data.constData(), 0600), 0);
    EXPECT_TRUE(second.Open(u"ORVGLOBAL"_qs, 64, SharedBlock::OpenExisting));

    if (!CanActAsOtherAccount())
        return;
    // A lock file of someone else's is not waited on, and their data file nobody holds is
    // replaced by a zeroed one of ours.
    const QByteArray lock = QFile::encodeName(Folder() + u"OTHER.shm.lock"_qs);
    const QByteArray theirs = QFile::encodeName(Folder() + u"OTHER.shm"_qs);
    ASSERT_EQ(::close(::open(lock.constData(), O_RDWR | O_CREAT, 0600)), 0);
    ASSERT_EQ(::chown(lock.constData(), kOtherUid, kOtherGid), 0);
    SharedBlock other;
    EXPECT_FALSE(other.Open(u"OTHER"_qs, 64));
    EXPECT_EQ(other.Error(), EACCES);
    ASSERT_EQ(::unlink(lock.constData()), 0);
    const int fd = ::open(theirs.constData(), O_RDWR | O_CREAT, 0666);
    ASSERT_EQ(::write(fd, "their key", 9), 9);
    ::close(fd);
    ASSERT_EQ(::chown(theirs.constData(), kOtherUid, kOtherGid), 0);
    ASSERT_TRUE(other.Open(u"OTHER"_qs, 64));
    EXPECT_EQ(other.Data()[0], 0);
    struct stat st = {};
    ASSERT_EQ(::stat(theirs.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
