/*
 * Checks how FaxBackend::TakePagesAsWritten collects page files while another process is still
 * writing them. A shell script plays the writer, with pauses that fix which pages exist at which
 * moment. The callback gets a page once it is known to be complete, and the return value tells a
 * finished writer from one that ran out of time or never started.
 */
#include "printing/renderer/backend/FaxBackend.h"

#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A stand-in for Ghostscript writing its pages into `folder` one after the other.
bool StartWriter(ChildProcess &writer, const QString &folder, const QString &script)
{
    // The folder is the script's working directory, so the bare page names land where the backend
    // looks.
    return writer.Start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, SW_HIDE, folder);
}

} // namespace

TEST(FaxBackendPages, EachPageIsTakenOnceFinishedWhileTheNextIsDrawn)
{
    TempFolder temp;
    const QString folder = QDir::cleanPath(temp.path());
    ChildProcess gs;
    // Page 3 comes out empty (Ghostscript does so for a page it gives up on).
    ASSERT_TRUE(StartWriter(gs,
                            folder,
                            QStringLiteral("printf one > page-0001.pgm; sleep 0.4;"
                                           "printf two > page-0002.pgm; : > page-0003.pgm;"
                                           "sleep 0.4; printf four > page-0004.pgm")));
    struct Taken
    {
        QString name;
        QByteArray bytes;
        bool whileRunning;
    };
    std::vector<Taken> taken;
    // Page 1 counts as finished when page 2 appears after 0.4 s, while the script runs for about
    // 0.8 s, so it must arrive with the writer still alive. The empty page 3 is passed over,
    // leaving three calls for four files.
    const DWORD result = FaxBackend::TakePagesAsWritten(gs, folder, 20000, [&](const QString &page) {
        QFile file(page);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        taken.push_back({QFileInfo(page).fileName(), file.readAll(), gs.Wait(0) == WAIT_TIMEOUT});
    });
    ASSERT_EQ(result, DWORD(WAIT_OBJECT_0));
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].name, QStringLiteral("page-0001.pgm"));
    EXPECT_EQ(taken[0].bytes, QByteArray("one"));
    EXPECT_TRUE(taken[0].whileRunning) << "the first page waited for the last";
    EXPECT_EQ(taken[1].name, QStringLiteral("page-0002.pgm"));
    EXPECT_EQ(taken[1].bytes, QByteArray("two"));
    EXPECT_EQ(taken[2].name, QStringLiteral("page-0004.pgm"));
    EXPECT_EQ(taken[2].bytes, QByteArray("four"));
    // Nothing of the job's pages is left behind.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(FaxBackendPages, AGhostscriptThatDoesNotFinishIsGivenUpOn)
{
    TempFolder temp;
    const QString folder = QDir::cleanPath(temp.path());
    ChildProcess gs;
    // With exec the sleep takes the place of the shell, so Kill ends the sleeping process itself
    // and leaves no child behind.
    ASSERT_TRUE(
        StartWriter(gs, folder, QStringLiteral("printf one > page-0001.pgm; exec sleep 30")));
    int taken = 0;
    EXPECT_EQ(FaxBackend::TakePagesAsWritten(gs, folder, 300, [&](const QString &) { ++taken; }),
              DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(taken, 0); // a page is not known to be finished until the next begins
    gs.Kill();
    // A process that was never started is reported as a failure, not as a timeout.
    ChildProcess none;
    EXPECT_EQ(FaxBackend::TakePagesAsWritten(none, folder, 300, [&](const QString &) { ++taken; }),
              DWORD(WAIT_FAILED));
}
