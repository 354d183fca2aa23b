#include "common/LogFile.h"

#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// The program folder with an empty "Dunmere.log", opened as start-up opens it.
class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.write(QStringLiteral("Dunmere.log"), {})); }
    QString path() const { return m_dir.file(QStringLiteral("Dunmere.log")); }
    QByteArray contents() const { return m_dir.read(QStringLiteral("Dunmere.log")); }
    std::unique_ptr<CLogFile> open() const
    {
        return std::make_unique<CLogFile>(FileExists(path()) ? path() : QString());
    }

    TempFolder m_dir;
};

TEST(LogFile, NoFileAtStartWritesNothing)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("Dunmere.log"));
    ASSERT_FALSE(FileExists(path));
    auto log = std::make_unique<CLogFile>(FileExists(path) ? path : QString());
    EXPECT_FALSE(CLogFile::IsOpen());
    WriteLog(log.get(), u"line\r\n");
    EXPECT_FALSE(QFile::exists(path));
}

TEST(LogFile, TheLogIsTheUsersAlone)
{
    // A log the user made with the usual umask (0644) is narrowed once the program opens it.
    ScopedUmask mask(022);
    TempFolder dir;
    ASSERT_TRUE(dir.write(QStringLiteral("Dunmere.log"), {}));
    const QString path = dir.file(QStringLiteral("Dunmere.log"));
    ASSERT_EQ(ModeOf(path), 0644);
    {
        CLogFile log(path);
        ASSERT_TRUE(CLogFile::IsOpen());
        WriteLog(&log, u"line\r\n");
    }
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(dir.read(QStringLiteral("Dunmere.log")), QByteArray("line\r\n"));
}

TEST_F(LogFileTest, LinesAreUtf8AndFormattedInTheWideDialect)
{
    auto log = open();
    WriteLog(log.get(), u"é中\r\n");
    WriteLog(log.get(), u"%s %d %08X\r\n", u"abc", 5, 255);
    WriteLog(log.get(), u"");
    WriteLog(log.get(), u"%s\r\n", QString(QChar(0xD800))); // a lone surrogate
    EXPECT_EQ(contents(),
              QByteArray("\xC3\xA9\xE4\xB8\xAD\r\n"
                         "abc 5 000000FF\r\n"
                         "CodePage lost\r\n"
                         "\xEF\xBF\xBD\r\n"));
}

TEST_F(LogFileTest, LongLinesAreCutAtACharacterAndKeepTheirLineEnd)
{
    auto log = open();
    // 9000 bytes of UTF-8 without a line end: exactly 8190 bytes, whole characters.
    WriteLog(log.get(), u"%s", QString(3000, QChar(0x4E2D)));
    QByteArray text = contents();
    EXPECT_EQ(text.size(), 8190);
    EXPECT_EQ(QString::fromUtf8(text), QString(2730, QChar(0x4E2D)));

    // With a line end, the cut keeps it and the next line starts on its own line.
    QFile::resize(path(), 0);
    WriteLog(log.get(), u"%s\r\n", QString(3000, QChar(0x4E2D)));
    WriteLog(log.get(), u"next\r\n");
    text = contents();
    EXPECT_EQ(text, QString(2729, QChar(0x4E2D)).toUtf8() + "\r\nnext\r\n");

    // The formatted text itself is bounded at 4095 units, also keeping the line end.
    QFile::resize(path(), 0);
    WriteLog(log.get(), u"%s\r\n", QString(5000, QLatin1Char('a')));
    EXPECT_EQ(contents(), QByteArray(4093, 'a') + "\r\n");
}

TEST(LogFile, ToUtf8)
{
    struct Case
    {
        const char16_t *text;
        int size;
        QByteArray expected;
    };
    const Case cases[] = {
        {u"abc", 8, "abc"},
        {u"abcdef", 6, "abcd"},
        {u"aé中", 5, "a\xC3\xA9"},               // 'é' fits, '中' would be cut
        {u"é中\r\n", 6, "\xC3\xA9\r\n"},         // the line end survives the cut
        {u"\U0001F600x", 6, "\xF0\x9F\x98\x80"}, // a pair is one character
        {u"\U0001F600x", 5, ""},
        {u"", 8, ""},
    };
    for (const Case &c : cases) {
        char buffer[16];
        std::memset(buffer, 'z', sizeof buffer);
        const int n = CLogFile::ToUtf8(c.text, buffer, c.size);
        EXPECT_EQ(QByteArray(buffer, n), c.expected) << c.size;
        for (int i = n; i < c.size; ++i)
            EXPECT_EQ(buffer[i], 0) << "zero fill at " << i;
        EXPECT_EQ(buffer[c.size], 'z') << "nothing beyond size";
    }
}

TEST_F(LogFileTest, ObjectsShareOneStream)
{
    TempFolder other;
    auto first = open();
    auto second = std::make_unique<CLogFile>(other.file(QStringLiteral("other.log")));
    WriteLog(second.get(), u"one\r\n");
    second.reset();
    WriteLog(first.get(), u"two\r\n");
    first.reset();
    EXPECT_FALSE(CLogFile::IsOpen());
    WriteLog(nullptr, u"three\r\n");
    EXPECT_EQ(contents(), QByteArray("one\r\ntwo\r\n"));
    EXPECT_FALSE(QFile::exists(other.file(QStringLiteral("other.log"))));
}

TEST_F(LogFileTest, ThreadsNeverMixLines)
{
    auto log = open();
    // Every line is committed to disk, so a few hundred lines each keep the test quick.
    constexpr int kLines = 300;
    auto writer = [&](const char16_t *name) {
        for (int i = 0; i < kLines; ++i)
            WriteLog(log.get(), u"CLoginThread::%s() %d+++\r\n", name, i);
    };
    std::thread a(writer, u"Alpha");
    std::thread b(writer, u"Beta");
    a.join();
    b.join();
    log.reset();
    const QList<QByteArray> lines = contents().split('\n');
    ASSERT_EQ(lines.size(), 2 * kLines + 1);
    int alpha = 0, beta = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        ASSERT_TRUE(line.endsWith("+++\r")) << line.constData();
        const int expected = line.startsWith("CLoginThread::Alpha() ") ? alpha++ : beta++;
        const QByteArray prefix = line.contains("Alpha") ? "CLoginThread::Alpha() "
                                                         : "CLoginThread::Beta() ";
        EXPECT_EQ(line, prefix + QByteArray::number(expected) + "+++\r");
    }
    EXPECT_EQ(alpha, kLines);
    EXPECT_EQ(beta, kLines);
}

} // namespace
