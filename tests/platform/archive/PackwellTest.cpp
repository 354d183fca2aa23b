/*
 * Checks that CPackwell unpacks a gzip package into orvane_update.tmp in a given folder, and what
 * it refuses. The packages are built in memory from known bytes and written to a temporary folder;
 * SetFileName then names the package and Decomp unpacks it. The size cap is tested on Inflate
 * directly, with buffers in place of files.
 */
#include "platform/archive/Packwell.h"
#include "tests/support/GzipPackage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

namespace {

// The i / 7 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is 36.
// Lost or swapped blocks therefore show up in the comparison.
QByteArray Image(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 131 + i / 7) & 0xFF);
    return image;
}

TEST(PackwellTest, UnpacksTheImageIntoTheFolder)
{
    TempFolder folder;
    const QByteArray image = Image(300000);
    ASSERT_TRUE(folder.write(QStringLiteral("Update/SvrUpdate.img"), GzipPackage(image)));
    CPackwell archive;
    ASSERT_TRUE(archive.SetFileName(folder.file(QStringLiteral("Update/SvrUpdate.img")), 1));
    ASSERT_TRUE(archive.Decomp(0, folder.path()));
    archive.Close();
    EXPECT_EQ(folder.read(QStringLiteral("orvane_update.tmp")), image);
}

// Whatever is wrong with a package, Decomp fails and leaves no image (not even one from an
// earlier attempt) behind.
TEST(PackwellTest, BadPackagesLeaveNothing)
{
    const QByteArray good = GzipPackage(Image(5000));
    QByteArray badCrc = good;
    // A gzip stream ends with a four-byte CRC and a four-byte length, so the sixth byte from the
    // end lies in the CRC.
    badCrc[badCrc.size() - 6] = char(badCrc[badCrc.size() - 6] ^ 0x55);
    // The last cases are stricter than gzip itself, which allows several members in a stream and
    // empty content.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"not gzip", QByteArray("PK\3\4 certainly not a gzip stream")},
        {"truncated", good.left(good.size() / 2)},
        {"bad check word", badCrc},
        {"trailing bytes", good + QByteArray("junk")},
        {"two members", good + good},
        {"empty image", GzipPackage(QByteArray())},
        {"empty file", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_TRUE(folder.write(QStringLiteral("p.img"), c.bytes));
        ASSERT_TRUE(folder.write(QStringLiteral("orvane_update.tmp"), QByteArray("old")));
        CPackwell archive;
        ASSERT_TRUE(archive.SetFileName(folder.file(QStringLiteral("p.img")), 1));
        EXPECT_FALSE(archive.Decomp(0, folder.path()));
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("orvane_update.tmp"))));
    }
}

TEST(PackwellTest, RefusedArguments)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("p.img"), GzipPackage(Image(10))));
    CPackwell archive;
    EXPECT_FALSE(archive.SetFileName(folder.file(QStringLiteral("absent.img")), 1));
    EXPECT_FALSE(archive.SetFileName(folder.file(QStringLiteral("p.img")), 0));
    EXPECT_FALSE(archive.Decomp(0, folder.path())); // no package named
    // From here a valid package is named, so the next two failures come from the index and the
    // missing folder alone.
    ASSERT_TRUE(archive.SetFileName(folder.file(QStringLiteral("p.img")), 1));
    EXPECT_FALSE(archive.Decomp(1, folder.path()));
    EXPECT_FALSE(archive.Decomp(0, folder.file(QStringLiteral("no/such/folder"))));
}

// A package that unpacks beyond the cap is refused while it is read, not after.
TEST(PackwellTest, UnpackedSizeIsCapped)
{
    // One mebibyte of a single letter packs very small but unpacks to 1048576 bytes, over ten
    // times the cap of 100000.
    const QByteArray package = GzipPackage(QByteArray(1 << 20, 'z'));
    QBuffer in;
    in.setData(package);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_FALSE(CPackwell::Inflate(in, out, 100000));
    // Some output may have been written before the refusal, but not beyond the cap.
    EXPECT_LE(out.data().size(), 100000);
}

} // namespace
