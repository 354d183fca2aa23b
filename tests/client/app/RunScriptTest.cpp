// The whole client as a new user starts it (scripts/run --offscreen): the simulator comes up
// with faxes to push, the client logs in by itself, the pushed faxes fill My Inbox, the main
// window is photographed, and the client and the simulator are gone when the script ends. On
// the way, a fax handed over as the viewer hands it reaches the simulator whole and its row
// in My Outbox ends as sent, and the first received fax opens in the viewer with its page
// on screen.

#include "client/store/FaxHeader.h"
#include "client/store/FaxRecord.h"
#include "platform/messages/Messages.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

constexpr LONG kRunClientMarker = LONG(0xFAFA00FC);
constexpr UINT kRunSwitchUser = 1077;

TEST(RunScript, OffscreenClientReceivesThePushedFaxesSendsOneAndLeavesNothingRunning)
{
    TempFolder scratch, kept, viewer;
    ASSERT_TRUE(scratch.isValid());
    const QString shot = scratch.file(u"main.png"_qs);
    const QString script = QDir::cleanPath(TestDataFolder() + u"../../scripts/run"_qs);

    // The fax the viewer would hand over: the file and its sidecar with the recipient.
    const QByteArray fax = QByteArray("II*\0", 4) + QByteArray(6000, 'f') + QByteArray(9, 'e');
    CFaxRecord record;
    record.m_DialTotal = 3;
    record.m_PageTotal = 1;
    FAX_HEADER header;
    record.ToHeader(&header);
    ASSERT_TRUE(viewer.write(u"draft0001.fax"_qs, fax));
    ASSERT_TRUE(viewer.write(u"draft0001.fax.ffd"_qs, MakeFaxSidecar(header, u"Anna <0123>"_qs)));

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVANE_BUILD_DIR"_qs, QDir::cleanPath(BuildBinFolder() + u".."_qs));
    env.insert(u"ORVANE_RUN_NO_BUILD"_qs, u"1"_qs);
    env.insert(u"TMPDIR"_qs, scratch.path());
    env.insert(u"ORVANE_SEND_FILE"_qs, viewer.file(u"draft0001.fax"_qs));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(script,
              {u"--offscreen"_qs, u"--screenshot"_qs, shot, u"--upload-dir"_qs, kept.file(u"up"_qs)});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();

    // Logged in by itself, and every pushed fax is a row of My Inbox when the picture is taken.
    EXPECT_TRUE(out.contains(u"SCREENSHOT saved inbox=3"_qs)) << out.toStdString();
    // The demo faxes are real fax pages: each row shows the page count of its TIFF (one, two and
    // three pages) and today's date, not a date the simulator makes up.
    QMap<int, int> pages;
    const QRegularExpression row(u"INBOX task=(\\d+) pages=(\\d+) date=(\\S+)"_qs);
    for (auto it = row.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pages[m.captured(1).toInt()] = m.captured(2).toInt();
        const QDate date = QDate::fromString(m.captured(3), Qt::ISODate);
        EXPECT_LE(std::abs(date.daysTo(QDate::currentDate())), 1) << m.captured(0).toStdString();
    }
    EXPECT_EQ(pages, (QMap<int, int>{{1001, 1}, {1002, 2}, {1003, 3}})) << out.toStdString();
    // The first fax of My Inbox, opened as a double click opens it, shows its first page in the
    // viewer: a fax-wide page with the page's print on screen.
    const QRegularExpressionMatch shown
        = QRegularExpression(u"VIEWER pages=(\\d+) width=(\\d+) height=(\\d+) ink=(\\d+)"_qs)
              .match(out);
    ASSERT_TRUE(shown.hasMatch()) << out.toStdString();
    EXPECT_GE(shown.captured(1).toInt(), 1);
    EXPECT_EQ(shown.captured(2).toInt(), 1728);
    EXPECT_GT(shown.captured(3).toInt(), 1000);
    EXPECT_GT(shown.captured(4).toInt(), 200) << "a blank page on screen";
    // The handed-over fax was uploaded byte for byte, and the poll found it sent.
    EXPECT_TRUE(out.contains(u"SENT outbox=1 sent=1"_qs)) << out.toStdString();
    const QStringList uploaded = QDir(kept.file(u"up"_qs)).entryList({u"*.fax"_qs}, QDir::Files);
    ASSERT_EQ(uploaded.size(), 1) << uploaded.join(u' ').toStdString();
    EXPECT_EQ(kept.read(u"up/"_qs + uploaded.front()), fax);
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 600);
    EXPECT_GE(image.height(), 400);

    // The simulator ended with the script; its throwaway folder went too.
    const QRegularExpressionMatch pid = QRegularExpression(u"\\(pid (\\d+)\\)"_qs).match(out);
    ASSERT_TRUE(pid.hasMatch()) << out.toStdString();
    EXPECT_EQ(::kill(pid.captured(1).toInt(), 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(QDir(scratch.path()).entryList({u"orvane-run.*"_qs}, QDir::AllEntries).isEmpty());
}

// A client of the run started by Switch User ("Dunmere restart"), found by its command line
// and its data folder below `scratch`; 0 when none runs.
int RestartedClient(const QString &scratch)
{
    const QString program = QFileInfo(BuildBinFolder() + u"Dunmere"_qs).canonicalFilePath();
    for (const QString &entry : QDir(u"/proc"_qs).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        const QString base = u"/proc/"_qs + entry;
        if (QFileInfo(base + u"/exe"_qs).canonicalFilePath() != program)
            continue;
        QFile cmdline(base + u"/cmdline"_qs), environ(base + u"/environ"_qs);
        if (!cmdline.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly))
            continue;
        if (cmdline.readAll().split('\0').contains("restart")
            && environ.readAll().contains(QFile::encodeName(scratch)))
            return pid;
    }
    return 0;
}

// Switch User in a client that scripts/run started: the old client makes way for the new one,
// and the run (its simulator, its folder) stays while the new one runs, so that the user can
// log in again; it ends when that client ends.
TEST(RunScript, SwitchUserKeepsTheRunForTheNextClient)
{
    TempFolder scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString script = QDir::cleanPath(TestDataFolder() + u"../../scripts/run"_qs);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ORVANE_BUILD_DIR"_qs, QDir::cleanPath(BuildBinFolder() + u".."_qs));
    env.insert(u"ORVANE_RUN_NO_BUILD"_qs, u"1"_qs);
    env.insert(u"TMPDIR"_qs, scratch.path());
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(script, QStringList());
    ASSERT_TRUE(run.waitForStarted(10000));

    // The run's session: this process reaches the client's window through it.
    QString runtime;
    QElapsedTimer waited;
    waited.start();
    while (runtime.isEmpty() && waited.elapsed() < 30000) {
        for (const QString &dir : QDir(scratch.path()).entryList({u"orvane-run.*"_qs}, QDir::Dirs)) {
            if (QFileInfo::exists(scratch.file(dir + u"/run"_qs)))
                runtime = scratch.file(dir + u"/run"_qs);
        }
        QThread::msleep(100);
    }
    ASSERT_FALSE(runtime.isEmpty());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    HWND client = 0;
    while (!(client = FindTopLevelWindow(kRunClientMarker)) && waited.elapsed() < 90000)
        QThread::msleep(100);
    ASSERT_TRUE(client);

    ASSERT_TRUE(PostMessage(client, WM_COMMAND, kRunSwitchUser, 0));
    int next = 0;
    while (!(next = RestartedClient(scratch.path())) && waited.elapsed() < 120000)
        QThread::msleep(100);
    ASSERT_NE(next, 0);
    while (IsWindow(client) && waited.elapsed() < 150000)
        QThread::msleep(100);
    EXPECT_FALSE(IsWindow(client));
    // The old client is gone, the new one asks for the login: the run goes on.
    EXPECT_FALSE(run.waitForFinished(3000));
    EXPECT_EQ(run.state(), QProcess::Running);
    EXPECT_EQ(::kill(next, 0), 0);

    // The new client ends: so does the run, and its folder goes.
    ::kill(next, SIGTERM);
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_TRUE(QDir(scratch.path()).entryList({u"orvane-run.*"_qs}, QDir::AllEntries).isEmpty());
}

} // namespace
