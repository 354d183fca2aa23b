// The commands whose libraries are loaded at first use, in a process whose install folder lacks
// them (a damaged install): each fails as it does without what the library offers, with its
// reason, and nothing crashes. The test runs itself as that process: its platform library is
// taken from a folder that holds nothing else.

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/image/MagickCodec.h"
#include "platform/net/HttpClient.h"
#include "platform/ocr/OcrEngine.h"
#include "platform/ocr/PageStraightener.h"
#include "platform/scan/SaneSources.h"

#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {

constexpr char kChildVariable[] = "ORVANE_TEST_LIBRARIES_MISSING";

class CountingChooser : public ISourceChooser
{
public:
    int Choose(const std::vector<ScanSourceInfo> &sources, const QString &) override
    {
        ++calls;
        listed += int(sources.size());
        return -1;
    }
    int calls = 0;
    int listed = 0;
};

TEST(MissingLibrariesTest, EachCommandFailsWithItsReason)
{
    TempFolder folder;
    ASSERT_TRUE(QFile::link(BuildBinFolder() + QStringLiteral("libOrvanePlatform.so"),
                            folder.file(QStringLiteral("libOrvanePlatform.so"))));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), folder.path());
    env.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
    QByteArray said;
    EXPECT_EQ(RunProgram(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                         {QStringLiteral("--gtest_filter=MissingLibrariesChild.*")},
                         env,
                         &said),
              0)
        << said.toStdString();
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
}

TEST(MissingLibrariesChild, CommandsWithoutTheirLibraries)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "run by MissingLibrariesTest";

    // OCR: no engine, which the OCR commands report as an engine not installed; pages are read
    // unturned.
    EXPECT_EQ(CreateOcrEngine(), nullptr);
    const QImage page(8, 8, QImage::Format_Grayscale8);
    EXPECT_EQ(StraightenPage(page), page);

    // HTTP: the transfer fails as a network error, naming the library.
    HttpTransfer transfer;
    EXPECT_FALSE(HttpFetch(
        QStringLiteral("http://127.0.0.1:9/"),
        HttpOptions(),
        [](auto &&...) { return true; },
        &transfer));
    EXPECT_NE(transfer.error, 0);
    EXPECT_TRUE(transfer.errorText.contains(QLatin1String("libOrvaneNet.so")))
        << transfer.errorText.toStdString();
    HttpReply reply;
    EXPECT_FALSE(HttpGet(QStringLiteral("http://127.0.0.1:9/"), &reply));

    // A picture for ImageMagick's decoders is refused with the reason.
    const QByteArray sun = QByteArray("\x59\xa6\x6a\x95") + " and the rest"; // Sun raster
    MagickPicture picture;
    const auto *data = reinterpret_cast<const unsigned char *>(sun.constData());
    EXPECT_FALSE(
        MagickDecode(MagickCoderOf(data, size_t(sun.size())), data, size_t(sun.size()), 0, picture));
    EXPECT_TRUE(picture.error.contains(QLatin1String("libOrvaneMagick.so")))
        << picture.error.toStdString();

    // Scanning: no source manager, and the user is shown that no scanner was found.
    CountingChooser chooser;
    EXPECT_EQ(CreateSaneSourceManager(&chooser), nullptr);
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_EQ(chooser.listed, 0);
    EXPECT_TRUE(SaneDocumentSources().isEmpty());

    // ODBC: the connection is refused with the reason, and a list read on it fails.
    CDatabase database;
    EXPECT_EQ(database.OpenEx(CDatabase::SqliteConnectString(QStringLiteral("/nonexistent.fdb"))),
              0);
    EXPECT_FALSE(database.IsOpen());
    EXPECT_EQ(database.GetLastOdbcError().m_nRetCode, -1);
    EXPECT_TRUE(database.GetLastOdbcError().m_strError.contains(QLatin1String("libOrvaneOdbc.so")))
        << database.GetLastOdbcError().m_strError.toStdString();
    CRecordset rows(&database);
    EXPECT_EQ(rows.Open(QStringLiteral("SELECT 1")), 0);
    EXPECT_TRUE(rows.IsEOF());
    EXPECT_EQ(database.ExecuteSQL(QStringLiteral("PRAGMA foreign_keys = ON")), 0);
}

} // namespace
