#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

#include "common/MD5.h"
#include "platform/crypto/Rc4.h"
#include "platform/image/ImageLimits.h"
#include "signatures/SignCrypt.h"
#include "signatures/SignLibrary.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A two-colour picture of the given size with a black bar whose width tells the pictures apart.
std::unique_ptr<CSignItem> Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 3; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    auto item = std::make_unique<CSignItem>();
    EXPECT_TRUE(item->m_image.CreateFromHANDLE(image));
    return item;
}

QByteArray LengthBytes(uint32_t n)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((n >> (8 * i)) & 0xFF);
    return b;
}

class SignLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_lib.m_moduleFolder = m_dir.path();
        m_lib.m_strUserName = QStringLiteral("alice");
        m_lib.m_strKey = MD5String(u"secretalice");
    }

    // The library file's bytes: its three pictures of widths 30, 40, 50.
    QByteArray ThreeRecords()
    {
        for (int w : {30, 40, 50})
            m_lib.m_signList.push_back(Picture(w, 20));
        EXPECT_EQ(m_lib.SaveSignList(), 1);
        m_lib.m_signList.clear();
        QFile f(m_lib.FilePath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    std::vector<int> LoadedWidths()
    {
        std::vector<int> widths;
        for (const auto &item : m_lib.m_signList)
            widths.push_back(item->m_image.GetWidth());
        return widths;
    }

    TempFolder m_dir;
    CSignLibrary m_lib;
};

} // namespace

TEST(SignFileFormat, NameAndCipherVectors)
{
    EXPECT_EQ(CSignLibrary::Crc32("123456789"), 0xFC891918u);
    EXPECT_EQ(CSignLibrary::Crc32(""), 0u);

    const QString key = MD5String(u"secretalice");
    EXPECT_EQ(key, u"4a0a68b43b6cd5cf266fa02f196e2371");
    EXPECT_EQ(CSignLibrary::FileName(key), u"3F68C8EE.SIG");
    EXPECT_EQ(DeriveRc4Key(key).toHex(), "9a08aef4214f21c2ae90fba7aed96237");

    // The key stream over zeros, the same for every record.
    for (int record = 0; record < 2; ++record) {
        unsigned char data[8] = {};
        DWORD length = 8;
        ASSERT_TRUE(CSignCrypt().Encrypt(data, length, key));
        EXPECT_EQ(length, 8u);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(data), 8).toHex(), "8d5c0c2d6686ccbe");
    }

    // The account is part of the key, so one password names two files.
    EXPECT_NE(CSignLibrary::FileName(MD5String(u"secretalice")),
              CSignLibrary::FileName(MD5String(u"secretbob")));
}

TEST_F(SignLibraryTest, ThreeEntriesAreThreeIndependentRecordsInListOrder)
{
    ScopedUmask mask(022);
    const QByteArray bytes = ThreeRecords();
    EXPECT_TRUE(QFile::exists(m_dir.path() + "FaxFiles/alice/3F68C8EE.SIG"));
    // The library and its folders are the user's alone.
    EXPECT_EQ(ModeOf(m_dir.path() + "FaxFiles/alice/3F68C8EE.SIG"), 0600);
    EXPECT_EQ(ModeOf(m_dir.path() + "FaxFiles/alice"), 0700);

    // Walk the records by hand: each decrypts with a fresh key stream and is a GIF.
    std::vector<int> widths;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        ASSERT_LE(pos + 4, bytes.size());
        const uint32_t n = uint8_t(bytes[pos]) | uint8_t(bytes[pos + 1]) << 8
                           | uint8_t(bytes[pos + 2]) << 16
                           | uint32_t(uint8_t(bytes[pos + 3])) << 24;
        ASSERT_LE(pos + 4 + qsizetype(n), bytes.size());
        QByteArray record = bytes.mid(pos + 4, n);
        Rc4Transform(m_lib.m_strKey, reinterpret_cast<unsigned char *>(record.data()), n);
        EXPECT_TRUE(record.startsWith("GIF8"));
        CxImage image;
        ASSERT_TRUE(
            image.Decode(reinterpret_cast<const BYTE *>(record.constData()), n, CXIMAGE_FORMAT_GIF));
        widths.push_back(image.GetWidth());
        pos += 4 + n;
    }
    EXPECT_EQ(widths, (std::vector<int>{30, 40, 50}));

    ASSERT_EQ(m_lib.LoadSignList(), 1);
    EXPECT_EQ(LoadedWidths(), (std::vector<int>{30, 40, 50}));
    EXPECT_EQ(m_lib.m_signList[1]->m_image.GetHeight(), 20);
}

TEST_F(SignLibraryTest, MissingAndEmptyFiles)
{
    m_lib.m_signList.push_back(Picture(10, 10));
    EXPECT_EQ(m_lib.LoadSignList(), 0);
    EXPECT_EQ(m_lib.m_signList.size(), 1u); // untouched

    m_lib.m_signList.clear();
    ASSERT_TRUE(m_dir.write("FaxFiles/alice/3F68C8EE.SIG", QByteArray()));
    EXPECT_EQ(m_lib.LoadSignList(), 1);
    EXPECT_TRUE(m_lib.m_signList.empty());
}

// A save killed before its rename leaves its temporary file beside the library: the next read
// of the library takes it away, at once, while a save still running keeps its own.
TEST_F(SignLibraryTest, ReadingTheLibraryRemovesWhatAKilledSaveLeft)
{
    ThreeRecords();
    const QString folder = QFileInfo(m_lib.FilePath()).absolutePath() + u"/"_qs;
    const QString killed = folder + u".3F68C8EE.SIG.5eed.tmp"_qs;
    const QString running = folder + u".3F68C8EE.SIG.7a11.tmp"_qs;
    for (const QString &path : {killed, running}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a library");
    }
    const int writing = ::open(QFile::encodeName(running).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writing, 0);
    ASSERT_EQ(::flock(writing, LOCK_EX), 0);

    EXPECT_EQ(m_lib.LoadSignList(), 1);
    EXPECT_EQ(LoadedWidths(), (std::vector<int>{30, 40, 50}));
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_TRUE(QFile::exists(running));
    ::close(writing);
}

// A file that does not read as whole records of pictures was altered (it has no check of its
// own): it is refused whole, the list stays as it was, and the file is left as found.
TEST_F(SignLibraryTest, AlteredOrCutFilesAreRefusedAndLeftAsTheyAre)
{
    const QByteArray whole = ThreeRecords();
    const uint32_t first = uint8_t(whole[0]) | uint8_t(whole[1]) << 8 | uint8_t(whole[2]) << 16;
    const QByteArray firstRecord = whole.left(4 + first);
    QByteArray junk("not a picture at all");
    Rc4Transform(m_lib.m_strKey, reinterpret_cast<unsigned char *>(junk.data()), junk.size());

    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"zero length", firstRecord + LengthBytes(0) + whole.mid(4 + first)},
        {"negative length", firstRecord + LengthBytes(0xFFFFFFFF) + whole.mid(4 + first)},
        {"length past the end", firstRecord + LengthBytes(0x7FFFFFFF) + "abc"},
        {"cut in a record", whole.left(whole.size() - 3)},
        {"cut in a length", whole + QByteArray("\x05\x00", 2)},
        {"record that is no picture", LengthBytes(uint32_t(junk.size())) + junk + whole},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_lib.m_signList.clear();
        m_lib.m_signList.push_back(Picture(10, 10));
        ASSERT_TRUE(m_dir.write("FaxFiles/alice/3F68C8EE.SIG", c.bytes));
        EXPECT_EQ(m_lib.LoadSignList(), 0);
        EXPECT_TRUE(m_lib.Damaged());
        EXPECT_EQ(LoadedWidths(), std::vector<int>{10});
        EXPECT_EQ(m_dir.read("FaxFiles/alice/3F68C8EE.SIG"), c.bytes);
    }
    // The whole file reads again, and clears the mark.
    m_lib.m_signList.clear();
    ASSERT_TRUE(m_dir.write("FaxFiles/alice/3F68C8EE.SIG", whole));
    EXPECT_EQ(m_lib.LoadSignList(), 1);
    EXPECT_FALSE(m_lib.Damaged());
    EXPECT_EQ(LoadedWidths(), (std::vector<int>{30, 40, 50}));
}

TEST_F(SignLibraryTest, APictureLargerThanItsBytesCouldHoldIsRefusedBeforeItIsMade)
{
    // 35 bytes of GIF whose screen is 16000 x 2000 (within the picture limits), with one
    // pixel of data: reading it must not make 32 megapixels. A blank 3000 x 1000 picture
    // saved by the library is large too, but honest, and reads back.
    QByteArray gif("GIF89a", 6);
    gif += QByteArray("\x80\x3E\xD0\x07\x80\x00\x00", 7); // 16000 x 2000, two colours
    gif += QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
    gif += QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10); // one pixel at 0, 0
    gif += QByteArray("\x02\x02\x44\x01\x00\x3B", 6);
    Rc4Transform(m_lib.m_strKey, reinterpret_cast<unsigned char *>(gif.data()), gif.size());
    const QByteArray claim = LengthBytes(uint32_t(gif.size())) + gif;
    ASSERT_TRUE(m_dir.write("FaxFiles/alice/3F68C8EE.SIG", claim));
    EXPECT_EQ(m_lib.LoadSignList(), 0);
    EXPECT_TRUE(m_lib.Damaged());
    EXPECT_TRUE(m_lib.m_signList.empty());

    auto blank = std::make_unique<CSignItem>();
    QImage white(3000, 1000, QImage::Format_Mono);
    white.fill(1);
    ASSERT_TRUE(blank->m_image.CreateFromHANDLE(white));
    m_lib.m_signList.push_back(std::move(blank));
    ASSERT_EQ(m_lib.SaveSignList(), 1);
    m_lib.m_signList.clear();
    EXPECT_EQ(m_lib.LoadSignList(), 1);
    EXPECT_EQ(LoadedWidths(), std::vector<int>{3000});
}

// The bound a record sets holds for that record only: a lower one the picture was given stays
// for the record and after it.
TEST_F(SignLibraryTest, ARecordKeepsThePicturesOwnPixelBound)
{
    QBuffer file;
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    for (int w : {30, 40})
        ASSERT_TRUE(Picture(w, 20)->Write(file, m_lib.m_strKey));

    const struct
    {
        const char *name;
        int64_t bound;
        std::vector<int> widths; // of the two records read into the item, 0 for refused
    } cases[] = {
        {"the records' own bounds", kMaxImagePixels, {30, 40}},
        {"the first within the bound, the second past it", 30 * 20, {30, 0}},
        {"both past the bound", 30 * 20 - 1, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CSignItem item;
        item.m_image.SetMaxPixels(c.bound);
        file.seek(0);
        std::vector<int> widths;
        for (int record = 0; record < 2; ++record) {
            ASSERT_TRUE(item.Read(file, m_lib.m_strKey));
            widths.push_back(item.m_image.IsValid() ? item.m_image.GetWidth() : 0);
        }
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(item.m_image.GetMaxPixels(), c.bound);
    }
}

TEST_F(SignLibraryTest, FileInAnotherCaseIsTheSameLibrary)
{
    const QByteArray whole = ThreeRecords();
    QDir folder(m_lib.AccountFolder());
    ASSERT_TRUE(folder.rename("3F68C8EE.SIG", "3f68c8ee.sig"));
    EXPECT_TRUE(m_lib.HasLibrary());

    ASSERT_EQ(m_lib.LoadSignList(), 1);
    EXPECT_EQ(m_lib.m_signList.size(), 3u);
    m_lib.m_signList.pop_back();
    ASSERT_EQ(m_lib.SaveSignList(), 1);
    // Written over the one file, not beside it.
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"3f68c8ee.sig"});
    EXPECT_TRUE(m_lib.RemoveFile());
    EXPECT_FALSE(m_lib.HasLibrary());
}

TEST_F(SignLibraryTest, FailedSaveIsReported)
{
    ThreeRecords();
    // The account folder cannot be created: a file stands in its place.
    CSignLibrary other;
    other.m_moduleFolder = m_dir.path();
    other.m_strUserName = QStringLiteral("bob");
    other.m_strKey = MD5String(u"pwbob");
    ASSERT_TRUE(m_dir.write("FaxFiles/bob", "x"));
    other.m_signList.push_back(Picture(10, 10));
    EXPECT_EQ(other.SaveSignList(), 0);

    // The file's name is taken by a folder: the rename fails, nothing is half written.
    const QString path = m_lib.FilePath();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + "/sub"));
    m_lib.m_signList.push_back(Picture(10, 10));
    EXPECT_EQ(m_lib.SaveSignList(), 0);
    EXPECT_TRUE(QDir(m_lib.AccountFolder()).entryList(QDir::Files).isEmpty());
}
