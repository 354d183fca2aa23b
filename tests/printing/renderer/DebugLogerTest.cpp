/*
 * Checks the log file that CDebugLoger objects share within a process. The first logger opens the
 * file and writes the start mark, later ones write into the same file whatever path they were
 * given, and the last to go writes the end mark. Since that state outlives a single object, the
 * tests keep loggers in inner scopes and read the file after these close.
 */
#include "printing/renderer/DebugLoger.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The CRLF after the last line leaves an empty item when splitting, which is dropped so that sizes
// count real lines. An empty file gives an empty list.
QStringList Lines(const QByteArray &bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Group 5 is the logged text; groups 1 to 4 are the S and WTS values and the OS and VER digits.
// The anchors make two lines run into one another fail to match.
const QRegularExpression kLine(QStringLiteral(
    R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} / U:"[^"]*" / S:(\d+|ERR\d+) / P:[0-9A-F]{8} / )"
    R"(T:[0-9A-F]{8} / WTS:(\d+|ERR\d+) CON:\d+ OS:x(64|86) VER:x(64|86)\] (.*)$)"));

} // namespace

TEST(DebugLoger, LoggersShareTheFirstFileAndTheLastOneClosesIt)
{
    TempFolder temp;
    {
        CDebugLoger first(temp.file("one.log"));
        {
            CDebugLoger second(temp.file("two.log"));
            second.WriteLog("from %s\r\n", "second");
        }
        first.WriteLog("from first %d\r\n", 1);
        // The second logger is gone but the first is still open, so the end mark must not be there
        // yet.
        EXPECT_FALSE(Lines(temp.read("one.log")).contains(QStringLiteral("#DBGLOG---")));
    }
    EXPECT_FALSE(QFile::exists(temp.file("two.log")));
    const QStringList lines = Lines(temp.read("one.log"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("#DBGLOG+++"));
    EXPECT_EQ(kLine.match(lines[1]).captured(5), QStringLiteral("from second"));
    EXPECT_EQ(kLine.match(lines[2]).captured(5), QStringLiteral("from first 1"));
    EXPECT_EQ(lines[3], QStringLiteral("#DBGLOG---"));
}

TEST(DebugLoger, AnUnopenablePathWritesNothingAndTheNextLoggerStartsAfresh)
{
    TempFolder temp;
    {
        // A failed open must not stay behind as the shared file, or the next logger would write
        // into nothing. That one's file has 3 lines: start mark, text, end mark.
        CDebugLoger log(temp.file("missing/folder/x.log"));
        log.WriteLog("lost\r\n");
    }
    EXPECT_FALSE(QFile::exists(temp.file("missing/folder/x.log")));
    {
        CDebugLoger log(temp.file("later.log"));
        log.WriteLog("kept\r\n");
    }
    EXPECT_EQ(Lines(temp.read("later.log")).size(), 3);
}

// The log names the account, its session and its folders: a new one is the owner's alone, and
// one an older version left readable to all is narrowed when it is opened again.
TEST(DebugLoger, TheLogIsTheOwnersAlone)
{
    TempFolder temp;
    const QString fresh = temp.file("fresh.log");
    const QString older = temp.file("older.log");
    ASSERT_TRUE(temp.write("older.log", "#DBGLOG+++\r\n"));
    // The mode is set explicitly because the one a new file gets depends on the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(older).constData(), 0644), 0);
    for (const QString &path : {fresh, older}) {
        SCOPED_TRACE(path.toStdString());
        {
            CDebugLoger log(path);
            log.WriteLog("line\r\n");
        }
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(
            Lines(temp.read(QFileInfo(path).fileName())).contains(QStringLiteral("#DBGLOG---")));
    }
}

TEST(DebugLoger, LongUnconvertibleAndConcurrentLines)
{
    TempFolder temp;
    {
        CDebugLoger log(temp.file("x.log"));
        // Cut at 1024 characters, however many bytes they take.
        log.WriteLog("%s%s\r\n", QByteArray(1023, 'a').constData(), "\xc3\xa9tail");
        log.Write(QString(1100, QChar(0x00E9)));
        // The byte 0xff cannot occur in UTF-8. The whole entry is replaced by "CodePage lost",
        // written without the usual prefix.
        log.WriteLog("bad \xff byte\r\n");
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 50; ++i)
                    log.WriteLog("thread %d line %d\r\n", t, i);
            });
        }
        for (auto &thread : threads)
            thread.join();
    }
    const QStringList lines = Lines(temp.read("x.log"));
    ASSERT_EQ(lines.size(), 2 + 3 + 200);
    EXPECT_EQ(kLine.match(lines[1]).captured(5), QString(1023, u'a') + QChar(0x00E9));
    EXPECT_EQ(kLine.match(lines[2]).captured(5), QString(1024, QChar(0x00E9)));
    EXPECT_EQ(lines[3], QStringLiteral("CodePage lost"));
    for (int i = 4; i < 204; ++i)
        EXPECT_TRUE(kLine.match(lines[i]).captured(5).startsWith(QStringLiteral("thread "))) << i;
}

TEST(DebugLoger, AKilledJobKeepsEveryLineItLogged)
{
    // The lines are not held back for a sync: a process killed in the middle of a job leaves
    // all it wrote, the failure and what came after it.
    TempFolder temp;
    const QString path = temp.file("job.log");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The logger is opened in the child alone and never deleted. SIGKILL runs no destructor,
        // so the file ends up with the start mark and three entries, 4 lines, without an end mark.
        auto *log = new CDebugLoger(path);
        log->WriteLog("AddPage HANDLE:0x%d\r\n", 1);
        log->WriteLog("CloseDocument() save to \"%s\" failed err:%d\r\n", "/x.tif", 13);
        log->WriteLog("Try to open output file\r\n");
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With WNOHANG waitpid returns 0 while the child still runs, so a stuck child meets the
    // deadline instead of blocking the test.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the child did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // This tells death by the signal from an ordinary exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList lines = Lines(temp.read("job.log"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("#DBGLOG+++"));
    EXPECT_EQ(kLine.match(lines[2]).captured(5),
              QStringLiteral("CloseDocument() save to \"/x.tif\" failed err:13"));
    EXPECT_EQ(kLine.match(lines[3]).captured(5), QStringLiteral("Try to open output file"));
}
