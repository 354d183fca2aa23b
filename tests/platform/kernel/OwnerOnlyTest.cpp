#include "platform/kernel/OwnerOnly.h"

#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utime.h>

TEST(OwnerOnly, FilesAndFoldersAreTheUsersAloneUnderTheUsualUmask)
{
    ScopedUmask mask(022);
    TempFolder folder;
    const QString nested = folder.file(u"a/b/c"_qs);
    ASSERT_TRUE(MakeOwnerOnlyFolder(nested));
    EXPECT_EQ(ModeOf(folder.file(u"a"_qs)), 0700);
    EXPECT_EQ(ModeOf(nested), 0700);
    EXPECT_TRUE(MakeOwnerOnlyFolder(nested)); // exists already

    // A new file, and an old 0644 one replaced: 0600 both, and the content whole.
    const QString file = nested + u"/login.dat"_qs;
    ASSERT_TRUE(WriteOwnerOnlyFile(file, "first"));
    EXPECT_EQ(ModeOf(file), 0600);
    ASSERT_TRUE(folder.write(u"old.ini"_qs, "old"));
    QFile::setPermissions(folder.file(u"old.ini"_qs),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                              | QFile::ReadOther);
    ASSERT_EQ(ModeOf(folder.file(u"old.ini"_qs)), 0644);
    ASSERT_TRUE(WriteOwnerOnlyFile(folder.file(u"old.ini"_qs), "new"));
    EXPECT_EQ(ModeOf(folder.file(u"old.ini"_qs)), 0600);
    EXPECT_EQ(folder.read(u"old.ini"_qs), QByteArray("new"));
    // Nothing but the files themselves is left in the folder.
    EXPECT_EQ(QDir(nested).entryList(QDir::Files | QDir::Hidden), QStringList{u"login.dat"_qs});

    // A template installed 0644 is copied as the user's own; an existing target is refused.
    const QString copy = folder.file(u"copy.dat"_qs);
    ASSERT_TRUE(CopyToOwnerOnlyFile(folder.file(u"old.ini"_qs), copy));
    EXPECT_EQ(ModeOf(copy), 0600);
    EXPECT_EQ(folder.read(u"copy.dat"_qs), QByteArray("new"));
    EXPECT_FALSE(CopyToOwnerOnlyFile(folder.file(u"old.ini"_qs), copy));
    EXPECT_FALSE(CopyToOwnerOnlyFile(folder.file(u"missing"_qs), folder.file(u"x"_qs)));
    EXPECT_FALSE(QFile::exists(folder.file(u"x"_qs)));

    // An old 0644 file opened for writing is narrowed; one opened for reading is not.
    ASSERT_TRUE(folder.write(u"mark.max"_qs, "1234"));
    QFile::setPermissions(folder.file(u"mark.max"_qs),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    int fd = OpenOwnerOnly(folder.file(u"mark.max"_qs), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ModeOf(folder.file(u"mark.max"_qs)), 0604);
    fd = OpenOwnerOnly(folder.file(u"mark.max"_qs), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(IsOwnerOnly(fd));
    ::close(fd);
    EXPECT_EQ(ModeOf(folder.file(u"mark.max"_qs)), 0600);

    // A second name of another file (a hard link to a file readable to all) is written but
    // not narrowed: the mode is the other file's too.
    ASSERT_TRUE(folder.write(u"shared.txt"_qs, "s"));
    QFile::setPermissions(folder.file(u"shared.txt"_qs),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ASSERT_EQ(::link(QFile::encodeName(folder.file(u"shared.txt"_qs)).constData(),
                     QFile::encodeName(folder.file(u"second.log"_qs)).constData()),
              0);
    fd = OpenOwnerOnly(folder.file(u"second.log"_qs), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ModeOf(folder.file(u"shared.txt"_qs)), 0604);
}

TEST(OwnerOnly, RestrictNarrowsWhatIsOursAndLeavesLinksAlone)
{
    ScopedUmask mask(022);
    TempFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.file(u"FaxFiles/alice"_qs)));
    ASSERT_TRUE(folder.write(u"FaxFiles/alice/x.fax"_qs, "x"));
    ASSERT_EQ(ModeOf(folder.file(u"FaxFiles"_qs)), 0755);
    EXPECT_TRUE(RestrictToOwner(folder.file(u"FaxFiles"_qs)));
    EXPECT_EQ(ModeOf(folder.file(u"FaxFiles"_qs)), 0700);
    EXPECT_TRUE(RestrictToOwner(folder.file(u"FaxFiles/alice/x.fax"_qs)));
    EXPECT_EQ(ModeOf(folder.file(u"FaxFiles/alice/x.fax"_qs)), 0600);

    ASSERT_TRUE(folder.write(u"target"_qs, "t"));
    ASSERT_EQ(::symlink("target", QFile::encodeName(folder.file(u"link"_qs)).constData()), 0);
    EXPECT_FALSE(RestrictToOwner(folder.file(u"link"_qs)));
    EXPECT_EQ(ModeOf(folder.file(u"target"_qs)), 0644);
    EXPECT_FALSE(RestrictToOwner(folder.file(u"missing"_qs)));
}

TEST(OwnerOnly, AnotherAccountCannotReadWhatIsWritten)
{
    if (!CanActAsOtherAccount())
        GTEST_SKIP() << "needs root to act as a second account";
    ScopedUmask mask(022);
    TempFolder folder;
    // The temporary folder itself is 0700; the checks need a folder others may enter.
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    ASSERT_TRUE(folder.write(u"plain"_qs, "p"));
    ASSERT_TRUE(WriteOwnerOnlyFile(folder.file(u"secret"_qs), "s"));
    EXPECT_TRUE(ReadableByOtherAccount(folder.file(u"plain"_qs))); // the probe works
    EXPECT_FALSE(ReadableByOtherAccount(folder.file(u"secret"_qs)));
}

// What a kill in the middle of WriteOwnerOnlyFile leaves goes at the next start; a save that
// is writing right now, other files and links stay.
TEST(OwnerOnly, LeftoversOfAKilledWriteAreRemoved)
{
    TempFolder dir;
    // Left by writes that ended before their rename, however recently.
    const QStringList left{QStringLiteral(".D3FC6916.SIG.1a2b3c4d.tmp"),
                           QStringLiteral(".3f68c8ee.sig.f.tmp")};
    for (const QString &name : left)
        ASSERT_TRUE(dir.write(name, "part"));
    const QStringList kept{QStringLiteral(".d3fc6916.sig.0badf00d.tmp"), // being written now
                           QStringLiteral("D3FC6916.SIG"),
                           QStringLiteral(".Fax.fdb.1a2b.tmp"), // another kind of file
                           QStringLiteral(".notes.tmp"),
                           QStringLiteral(".x.SIG.zz.tmp")};
    for (const QString &name : kept)
        ASSERT_TRUE(dir.write(name, "keep"));
    // A save in progress holds its file locked, as WriteOwnerOnlyFile does until the rename.
    const int writing = ::open(QFile::encodeName(dir.file(kept[0])).constData(), O_RDWR);
    ASSERT_GE(writing, 0);
    ASSERT_EQ(::flock(writing, LOCK_EX), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir.file(QStringLiteral("D3FC6916.SIG"))).constData(),
                        QFile::encodeName(dir.file(QStringLiteral(".link.SIG.abc.tmp"))).constData()),
              0);

    EXPECT_EQ(RemoveOwnerOnlyLeftovers(dir.path(), QStringLiteral(".sig")), 2);
    for (const QString &name : left)
        EXPECT_FALSE(QFile::exists(dir.file(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_EQ(dir.read(name), QByteArray("keep")) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral(".link.SIG.abc.tmp"))).isSymLink());
    // Once its writer is gone, it is a leftover like the others.
    ::close(writing);
    EXPECT_EQ(RemoveOwnerOnlyLeftovers(dir.path(), QStringLiteral(".sig")), 1);
}
