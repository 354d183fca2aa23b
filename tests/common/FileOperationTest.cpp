/*
 * Exercises CFileOperation on real files below a temporary folder: creating paths, and deleting,
 * copying and moving files and whole trees. The fixture's helpers take names relative to that
 * folder, and tree() turns a folder into a sorted list so that two trees can be compared in one
 * step. The cases dwell on operations that could lose data: links leading out of a tree, a file
 * copied onto itself, a folder placed inside itself, and a move that succeeds just in part. The
 * setup needs POSIX modes, hard links and pipes.
 */
#include "common/FileOperation.h"

#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileOperationTest : public ::testing::Test
{
protected:
    QString at(const QString &name) const { return m_dir.file(name); }
    bool write(const QString &name, const QByteArray &bytes = "data") const
    {
        return m_dir.write(name, bytes);
    }
    QByteArray read(const QString &name) const { return m_dir.read(name); }
    bool setMode(const QString &name, mode_t mode) const
    {
        return ::chmod(QFile::encodeName(at(name)).constData(), mode) == 0;
    }
    bool exists(const QString &name) const { return CFileOperation::Exists(at(name)); }
    // Every entry below `name`, sorted, links not followed.
    QStringList tree(const QString &name) const
    {
        QStringList out;
        const QDir base(at(name));
        // System lists pipes, sockets and dangling links as well; without it a leftover of that
        // kind would go unseen.
        QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                | QDir::System;
        std::function<void(const QString &)> walk = [&](const QString &rel) {
            const QDir d(base.filePath(rel));
            for (const QFileInfo &fi : d.entryInfoList(filters, QDir::Name)) {
                const QString r = rel.isEmpty() ? fi.fileName() : rel + u'/' + fi.fileName();
                // A folder gets a trailing slash, so a file of the same name does not compare
                // equal. For makeTree the list is a.tif, sub/, sub/b.tif, sub/deep/,
                // sub/deep/c.tif.
                out << (fi.isDir() && !fi.isSymLink() ? r + u'/' : r);
                // isDir follows links, so without the second test walk could leave the tree or run
                // in a circle.
                if (fi.isDir() && !fi.isSymLink())
                    walk(r);
            }
        };
        walk(QString());
        out.sort();
        return out;
    }
    // A small tree: nested folders, a read-only file and a read-only folder.
    void makeTree(const QString &name) const
    {
        ASSERT_TRUE(write(name + QStringLiteral("/a.tif"), "A"));
        ASSERT_TRUE(write(name + QStringLiteral("/sub/b.tif"), "B"));
        ASSERT_TRUE(write(name + QStringLiteral("/sub/deep/c.tif"), "C"));
        ASSERT_TRUE(setMode(name + QStringLiteral("/sub/b.tif"), 0444));
        // Has to come after c.tif is written, as a folder without write permission takes no new
        // entries. For the same reason c.tif cannot be removed until the folder is made writable
        // again.
        ASSERT_TRUE(setMode(name + QStringLiteral("/sub/deep"), 0555));
    }

    TempFolder m_dir;
    CFileOperation m_op;
};

TEST_F(FileOperationTest, CreateDirectoryPath)
{
    ASSERT_TRUE(m_op.CreateDirectoryPath(at(QStringLiteral("x/a/b/c"))));
    EXPECT_EQ(tree(QStringLiteral("x")),
              (QStringList{QStringLiteral("a/"), QStringLiteral("a/b/"), QStringLiteral("a/b/c/")}));
    // A path that exists already counts as success, and trailing or doubled slashes do not matter.
    // A file standing where a folder is needed makes the call fail.
    EXPECT_TRUE(m_op.CreateDirectoryPath(at(QStringLiteral("x/a/b/c"))));
    EXPECT_TRUE(m_op.CreateDirectoryPath(at(QStringLiteral("x/a/b/c/"))));
    EXPECT_TRUE(m_op.CreateDirectoryPath(at(QStringLiteral("x//a/d"))));
    ASSERT_TRUE(write(QStringLiteral("file")));
    EXPECT_FALSE(m_op.CreateDirectoryPath(at(QStringLiteral("file/sub"))));
    EXPECT_FALSE(m_op.CreateDirectoryPath(at(QStringLiteral("file"))));
    EXPECT_FALSE(m_op.CreateDirectoryPath(QString()));
}

TEST_F(FileOperationTest, DeleteFolderRemovesTreeButNeverFollowsLinks)
{
    makeTree(QStringLiteral("tree"));
    ASSERT_TRUE(write(QStringLiteral("outside/keep.txt")));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("outside")), at(QStringLiteral("tree/dirlink"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("outside/keep.txt")),
                            at(QStringLiteral("tree/sub/filelink"))));

    // sub/deep is read-only here and two links lead outside; both links must go while their
    // targets stay.
    m_op.DeleteFolder(at(QStringLiteral("tree")));
    EXPECT_FALSE(exists(QStringLiteral("tree")));
    EXPECT_EQ(read(QStringLiteral("outside/keep.txt")), QByteArray("data"));

    // A link given as the folder is removed itself.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("outside")), at(QStringLiteral("toplink"))));
    EXPECT_TRUE(m_op.Delete(at(QStringLiteral("toplink")), TRUE));
    EXPECT_FALSE(exists(QStringLiteral("toplink")));
    EXPECT_TRUE(exists(QStringLiteral("outside/keep.txt")));

    m_op.DeleteFolder(at(QStringLiteral("missing"))); // nothing happens
    // With TRUE a missing folder counts as deleted, whereas DeleteFile reports a missing file as a
    // failure.
    EXPECT_TRUE(m_op.Delete(at(QStringLiteral("missing")), TRUE));
}

TEST_F(FileOperationTest, DeleteFileClearsReadOnly)
{
    ASSERT_TRUE(write(QStringLiteral("ro.tif")));
    ASSERT_TRUE(setMode(QStringLiteral("ro.tif"), 0444));
    EXPECT_TRUE(CFileOperation::DeleteFile(at(QStringLiteral("ro.tif"))));
    EXPECT_FALSE(exists(QStringLiteral("ro.tif")));
    EXPECT_FALSE(CFileOperation::DeleteFile(at(QStringLiteral("ro.tif"))));
    EXPECT_TRUE(m_op.CreateDirectoryPath(at(QStringLiteral("folder"))));
    EXPECT_FALSE(m_op.Delete(at(QStringLiteral("folder")), FALSE));
}

TEST_F(FileOperationTest, CopyFileOntoItselfNeverTruncates)
{
    ASSERT_TRUE(write(QStringLiteral("dir/a.tif"), "content"));
    const QString a = at(QStringLiteral("dir/a.tif"));
    ASSERT_TRUE(QFile::link(a, at(QStringLiteral("link.tif"))));
    // A hard link is a second name for the same file, with nothing to resolve, so comparing paths
    // cannot reveal it; device and inode can.
    ASSERT_EQ(::link(QFile::encodeName(a).constData(),
                     QFile::encodeName(at(QStringLiteral("hard.tif"))).constData()),
              0);
    for (const QString &same : {a,
                                at(QStringLiteral("dir/./a.tif")),
                                at(QStringLiteral("dir/../dir/a.tif")),
                                at(QStringLiteral("link.tif")),
                                at(QStringLiteral("hard.tif"))}) {
        // Opening the target for writing would empty the source, and a move that copies and then
        // deletes would lose the file. All five names mean a.tif, so both calls must succeed and
        // leave its content whole.
        EXPECT_TRUE(m_op.CopyFile(a, same, FALSE)) << same.toStdString();
        EXPECT_TRUE(m_op.MoveFile(a, same, FALSE)) << same.toStdString();
        EXPECT_EQ(read(QStringLiteral("dir/a.tif")), QByteArray("content"));
    }
}

TEST_F(FileOperationTest, CopyAndMoveFilesRespectReadOnly)
{
    ASSERT_TRUE(write(QStringLiteral("src.tif"), "new"));
    ASSERT_TRUE(write(QStringLiteral("old.tif"), "old"));
    EXPECT_TRUE(m_op.CopyFile(at(QStringLiteral("src.tif")), at(QStringLiteral("old.tif")), FALSE));
    EXPECT_EQ(read(QStringLiteral("old.tif")), QByteArray("new"));

    ASSERT_TRUE(write(QStringLiteral("ro.tif"), "kept"));
    ASSERT_TRUE(setMode(QStringLiteral("ro.tif"), 0444));
    // A read-only target is refused, and a refused move keeps its source.
    EXPECT_FALSE(m_op.CopyFile(at(QStringLiteral("src.tif")), at(QStringLiteral("ro.tif")), FALSE));
    EXPECT_FALSE(m_op.MoveFile(at(QStringLiteral("src.tif")), at(QStringLiteral("ro.tif")), FALSE));
    EXPECT_EQ(read(QStringLiteral("ro.tif")), QByteArray("kept"));
    EXPECT_EQ(read(QStringLiteral("src.tif")), QByteArray("new"));

    EXPECT_TRUE(
        m_op.MoveFile(at(QStringLiteral("src.tif")), at(QStringLiteral("moved.tif")), FALSE));
    EXPECT_FALSE(exists(QStringLiteral("src.tif")));
    EXPECT_EQ(read(QStringLiteral("moved.tif")), QByteArray("new"));

    // The plain delete of a move leaves a read-only source: copied, but reported as failed.
    EXPECT_FALSE(m_op.MoveFile(at(QStringLiteral("ro.tif")), at(QStringLiteral("ro2.tif")), FALSE));
    EXPECT_TRUE(exists(QStringLiteral("ro.tif")));
    EXPECT_FALSE(m_op.CopyFile(at(QStringLiteral("missing")), at(QStringLiteral("x")), FALSE));
}

TEST_F(FileOperationTest, CopyFolderCopiesTreeAndLinksAsLinks)
{
    makeTree(QStringLiteral("src"));
    ASSERT_TRUE(QFile::link(QStringLiteral("a.tif"), at(QStringLiteral("src/rel.lnk"))));
    // CopyFolder wants an existing target, while CopyFile with TRUE creates dst and dst/x itself.
    EXPECT_FALSE(m_op.CopyFolder(at(QStringLiteral("src")), at(QStringLiteral("missing"))));

    ASSERT_TRUE(m_op.CopyFile(at(QStringLiteral("src")), at(QStringLiteral("dst/x")), TRUE));
    EXPECT_EQ(tree(QStringLiteral("dst/x")), tree(QStringLiteral("src")));
    EXPECT_EQ(read(QStringLiteral("dst/x/sub/deep/c.tif")), QByteArray("C"));
    // The link holds the relative text a.tif, which resolves from the folder the link lies in, so
    // an unchanged copy points into dst/x and not back to src.
    EXPECT_EQ(QFileInfo(at(QStringLiteral("dst/x/rel.lnk"))).symLinkTarget(),
              at(QStringLiteral("dst/x/a.tif")));
}

TEST_F(FileOperationTest, FolderNeverGoesIntoItself)
{
    makeTree(QStringLiteral("A"));
    const QStringList before = tree(QStringLiteral("A"));
    ASSERT_TRUE(m_op.CreateDirectoryPath(at(QStringLiteral("A/B"))));
    // A copy into its own subfolder would keep meeting the files it has just made.
    EXPECT_FALSE(m_op.CopyFolder(at(QStringLiteral("A")), at(QStringLiteral("A/B"))));
    EXPECT_FALSE(m_op.CopyFolder(at(QStringLiteral("A")), at(QStringLiteral("A"))));
    EXPECT_FALSE(m_op.MoveFolder(at(QStringLiteral("A")), at(QStringLiteral("A/B/C"))));
    // The spelling hides the nesting, so the check has to work on resolved paths: A/../A/B is A/B.
    EXPECT_FALSE(m_op.CopyFile(at(QStringLiteral("A/")), at(QStringLiteral("A/../A/B")), TRUE));
    EXPECT_FALSE(m_op.MoveFile(at(QStringLiteral("A")), at(QStringLiteral("A/B/")), TRUE));
    // The refused move must not have created C. Sorting is needed because upper-case B/ comes
    // before a.tif.
    QStringList expected = before + QStringList{QStringLiteral("B/")};
    expected.sort();
    EXPECT_EQ(tree(QStringLiteral("A")), expected);
}

TEST_F(FileOperationTest, MoveFolderKeepsSourceUnlessEverythingArrived)
{
    makeTree(QStringLiteral("src"));
    const QStringList all = tree(QStringLiteral("src"));
    // A read-only file in the target that the move would have to overwrite.
    ASSERT_TRUE(write(QStringLiteral("dst/sub/b.tif"), "locked"));
    ASSERT_TRUE(setMode(QStringLiteral("dst/sub/b.tif"), 0444));
    // One file that cannot be overwritten fails the move and keeps the whole source, yet other
    // files are still copied: c.tif arrives. Sources may therefore be deleted only after every
    // copy has succeeded.
    EXPECT_FALSE(m_op.MoveFile(at(QStringLiteral("src")), at(QStringLiteral("dst")), TRUE));
    EXPECT_EQ(tree(QStringLiteral("src")), all);
    EXPECT_EQ(read(QStringLiteral("dst/sub/deep/c.tif")), QByteArray("C"));

    // A pipe cannot be copied either.
    ASSERT_TRUE(setMode(QStringLiteral("dst/sub/b.tif"), 0644));
    // Opening a pipe to read blocks until a writer comes, so it has to be recognised by type.
    // b.tif is writable again, which leaves the pipe as the obstacle.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(QStringLiteral("src/pipe"))).constData(), 0600), 0);
    EXPECT_FALSE(m_op.MoveFolder(at(QStringLiteral("src")), at(QStringLiteral("dst"))));
    EXPECT_TRUE(exists(QStringLiteral("src/sub/deep/c.tif")));

    ASSERT_EQ(::unlink(QFile::encodeName(at(QStringLiteral("src/pipe"))).constData()), 0);
    // With both obstacles gone the move creates new/ on the way and removes the source, so moving
    // src once more fails.
    EXPECT_TRUE(m_op.MoveFolder(at(QStringLiteral("src")), at(QStringLiteral("new/dst"))));
    EXPECT_FALSE(exists(QStringLiteral("src")));
    EXPECT_EQ(tree(QStringLiteral("new/dst")), all);
    EXPECT_FALSE(m_op.MoveFolder(at(QStringLiteral("src")), at(QStringLiteral("other"))));
}

} // namespace
