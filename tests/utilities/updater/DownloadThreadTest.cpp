#include "tests/utilities/updater/FakeUpdateView.h"
#include "tests/utilities/updater/UpdateTestServer.h"

#include "utilities/updater/DownloadThread.h"
#include "utilities/updater/FileCrc.h"
#include "utilities/updater/UpdateIds.h"

#include "platform/ui/StringTable.h"

#include "tests/support/TempFolder.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray crcOf(const QByteArray &bytes)
{
    TempFolder dir;
    dir.write(QStringLiteral("f"), bytes);
    return CrcText(FileCrc32(dir.file(QStringLiteral("f")))).toLatin1();
}

QByteArray pattern(int size)
{
    QByteArray b;
    b.reserve(size);
    for (int i = 0; i < size; ++i)
        b.append(char((i * 7 + i / 251) & 0xFF));
    return b;
}

class DownloadThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadAppStrings(QStringLiteral(ORVANE_RESOURCES_DIR "/"), QStringLiteral("Hollit"), 1033);
        timings.connectTimeoutMs = 2000;
        timings.stallTimeoutMs = 2000;
        timings.retryPauseMs = 10;
    }

    // The reply offering 2.2 with the given list entries, and the query that asks for it.
    QByteArray offer(const QByteArray &entries, const QByteArray &run = "a.exe")
    {
        const QByteArray reply = "<newversion>2.2</newversion>\r\n<downloadfilelist>" + entries
                                 + "</downloadfilelist><run>" + run + "</run>";
        server.set("/", UpdateTestServer::Reply{200, reply});
        return reply;
    }
    QString query() const
    {
        return QString::fromLatin1(
            server.url("/?act=chkclnupdate&svrid=0000ABCD&swver=5.0&clnver=2.1.0"));
    }
    QByteArray entry(const QByteArray &path, const QByteArray &crc)
    {
        return server.url(path) + "[CRC:" + crc + "];";
    }

    // The worker of the case; it lives until the next one, so its view can be read.
    // The folder of the user's own copy serves as install folder unless one is given.
    CDownloadThread &worker(int answer = IDYES,
                            bool launchOk = true,
                            const QString &installFolder = QString(),
                            const QString &askedQuery = QString())
    {
        current.reset();
        auto v = std::make_unique<FakeUpdateView>(answer);
        auto l = std::make_unique<FakeLauncher>(launchOk);
        view = v.get();
        launcher = l.get();
        current = std::make_unique<CDownloadThread>(installFolder.isEmpty() ? home.path()
                                                                            : installFolder,
                                                    home.path(),
                                                    askedQuery.isEmpty() ? query() : askedQuery,
                                                    std::move(v),
                                                    std::move(l),
                                                    timings);
        return *current;
    }

    // Runs the worker on its thread until cond holds (at most 10 s), then stops it.
    template<class Cond>
    void runUntil(CDownloadThread &w, Cond cond)
    {
        ASSERT_TRUE(w.Start());
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        w.Stop();
        ASSERT_TRUE(w.Join(5000));
    }

    TempFolder home;
    UpdateTestServer server;
    UpdateTimings timings;
    FakeUpdateView *view = nullptr;
    FakeLauncher *launcher = nullptr;
    std::unique_ptr<CDownloadThread> current;
};

TEST_F(DownloadThreadTest, UpdateFoundDownloadedVerifiedAndInstalled)
{
    const QByteArray a = pattern(30000), b = "data of b";
    server.set("/pkg/a.exe", {200, a});
    server.set("/pkg/b.dat", {200, b});
    const QByteArray reply
        = offer(entry("/pkg/a.exe", crcOf(a)) + "\r\n" + entry("/pkg/b.dat", crcOf(b)));

    worker().Run();

    const FakeUpdateView::State s = view->state();
    // The package is opened only after the user saw its name, size and server (and, the
    // server being named with its port, that it was asked in plain HTTP).
    EXPECT_EQ(s.asked,
              (QStringList{QStringLiteral("New version found. Do you want to upgrade now?\n\nThe "
                                          "update server was asked over plain HTTP, as the "
                                          "configuration names it: nothing proves that this "
                                          "offer comes from it."),
                           QStringLiteral("Open the installation package now?\n\nFile: a.exe\n"
                                          "Size: 30000 bytes\nFrom: 127.0.0.1:%1\n\nThis file is "
                                          "a program: opening it runs it with your rights.")
                               .arg(server.port())}));
    EXPECT_EQ(s.restores, 1);
    EXPECT_EQ(s.texts[IDC_VERSION_LINE].last(), QStringLiteral("Upgrading from 2.1.0 to 2.2"));
    EXPECT_TRUE(s.texts[IDC_FILE_LINE].contains(QStringLiteral("Downloading a.exe")));
    EXPECT_TRUE(s.texts[IDC_FILE_LINE].contains(QStringLiteral("Downloading b.dat")));
    EXPECT_EQ(s.texts[IDC_STATUS_LINE].last(), QStringLiteral("Download finished"));
    EXPECT_EQ(s.progress[IDC_TOTAL_PROGRESS], 100);
    EXPECT_EQ(s.received, a.size() + b.size());
    EXPECT_TRUE(s.told.isEmpty());
    EXPECT_EQ(s.quits, 1);

    EXPECT_EQ(home.read(QStringLiteral("Update/a.exe")), a);
    EXPECT_EQ(home.read(QStringLiteral("Update/b.dat")), b);
    EXPECT_EQ(home.read(QStringLiteral("Update/DownList.dat")), reply);
    EXPECT_EQ(launcher->opened(),
              QStringList{home.file(QStringLiteral("Update/a.exe")) + QStringLiteral(" in ")
                          + home.path()});
    // The size query and the download, each asking past caches.
    const QList<QByteArray> gets = server.requestsFor("/pkg/a.exe");
    ASSERT_EQ(gets.size(), 2);
    EXPECT_TRUE(gets[1].contains("Pragma: no-cache"));
    EXPECT_FALSE(gets[1].contains("Range"));
}

// Installed by the system's package manager (the install folder is not the data folder): the
// update is downloaded and verified into the data folder as ever, never opened; the user learns
// where it lies and who installs it. Nothing is written below the install folder.
TEST_F(DownloadThreadTest, APackageInstallKeepsTheDownloadForThePackageManager)
{
    TempFolder install;
    const QByteArray a = pattern(3000);
    server.set("/pkg/orvane_2.2_amd64.deb", {200, a});
    offer(entry("/pkg/orvane_2.2_amd64.deb", crcOf(a)), "orvane_2.2_amd64.deb");

    worker(IDYES, true, install.path()).Run();

    const FakeUpdateView::State s = view->state();
    const QString package = home.file(QStringLiteral("Update/orvane_2.2_amd64.deb"));
    EXPECT_EQ(home.read(QStringLiteral("Update/orvane_2.2_amd64.deb")), a);
    EXPECT_TRUE(launcher->opened().isEmpty());
    ASSERT_EQ(s.asked.size(), 2);
    EXPECT_EQ(s.asked[1],
              QStringLiteral("The update was downloaded to:\n%1\n\nThis installation belongs to "
                             "the system's package manager, which installs the update.")
                  .arg(package));
    EXPECT_TRUE(s.told.isEmpty());
    EXPECT_EQ(s.quits, 1);
    EXPECT_TRUE(QDir(install.path()).isEmpty());
}

// The boxes of the worker speak the user's language, as its other texts do: the offer with its
// word on plain HTTP, and the word on the package manager.
TEST_F(DownloadThreadTest, TheBoxesSpeakTheUsersLanguage)
{
    LoadAppStrings(QStringLiteral(ORVANE_RESOURCES_DIR "/"), QStringLiteral("Hollit"), 3082);
    TempFolder install;
    const QByteArray a = pattern(300);
    server.set("/pkg/orvane_2.2_amd64.deb", {200, a});
    offer(entry("/pkg/orvane_2.2_amd64.deb", crcOf(a)), "orvane_2.2_amd64.deb");

    worker(IDYES, true, install.path()).Run();
    LoadAppStrings(QStringLiteral(ORVANE_RESOURCES_DIR "/"), QStringLiteral("Hollit"), 1033);

    const FakeUpdateView::State s = view->state();
    const QString package = home.file(QStringLiteral("Update/orvane_2.2_amd64.deb"));
    EXPECT_EQ(s.asked,
              (QStringList{u"Hay una versi\u00f3n nueva. \u00bfDesea actualizar ahora?\n\nSe "
                           "consult\u00f3 el servidor de actualizaciones por HTTP sin cifrar, "
                           "como indica la configuraci\u00f3n: nada prueba que esta oferta venga "
                           "de \u00e9l."_qs,
                           u"La actualizaci\u00f3n se descarg\u00f3 en:\n%1\n\nEsta "
                           "instalaci\u00f3n pertenece al gestor de paquetes del sistema, que es "
                           "quien instala la actualizaci\u00f3n."_qs.arg(package)}));
}

TEST_F(DownloadThreadTest, NothingNewOrRefusedEndsWithoutTouchingTheFolder)
{
    struct Case
    {
        QByteArray reply;
        int answer;
        bool asks;
    } cases[] = {
        {"<html>no update</html>", IDYES, false},
        {"</newversion>2.2", IDYES, false},
        {"<newversion>2.2</newversion>", IDNO, true},
    };
    for (const Case &c : cases) {
        server.set("/", {200, c.reply});
        worker(c.answer).Run();
        const FakeUpdateView::State s = view->state();
        EXPECT_EQ(s.asked.size(), c.asks ? 1 : 0) << c.reply.constData();
        if (!c.asks) {
            EXPECT_EQ(s.texts[IDC_VERSION_LINE].last(),
                      QStringLiteral("This is the latest version"));
        }
        EXPECT_EQ(s.quits, 1);
        EXPECT_EQ(s.restores, 0);
        EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Update"))));
    }
}

TEST_F(DownloadThreadTest, NotAnHttpQueryQuitsAtOnce)
{
    auto v = std::make_unique<FakeUpdateView>();
    FakeUpdateView *fake = v.get();
    CDownloadThread w(home.path(),
                      home.path(),
                      QStringLiteral("ftp://127.0.0.1/"),
                      std::move(v),
                      std::make_unique<FakeLauncher>(),
                      timings);
    w.Run();
    EXPECT_EQ(fake->state().quits, 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DownloadThreadTest, WrongCrcIsRefusedAndFetchedAgain)
{
    const QByteArray a = pattern(5000);
    const QByteArray crc = crcOf(a);
    server.set("/a.exe", {200, a});
    // Listed forms that never match: another value, lower case, a leading zero.
    for (const QByteArray &listed : {QByteArray("1234"), crc.toLower(), "0" + crc}) {
        offer(entry("/a.exe", listed));
        CDownloadThread &w = worker();
        const qsizetype before = server.requestsFor("/a.exe").size();
        runUntil(w, [&] { return server.requestsFor("/a.exe").size() >= before + 4; });
        const FakeUpdateView::State s = view->state();
        EXPECT_TRUE(s.texts[IDC_STATUS_LINE].contains(
            QStringLiteral("Failed to verify file. Download again ...")))
            << listed.constData();
        EXPECT_TRUE(launcher->opened().isEmpty());
        EXPECT_FALSE(s.texts[IDC_STATUS_LINE].contains(QStringLiteral("Download finished")));
        QFile::remove(home.file(QStringLiteral("Update/a.exe")));
        QFile::remove(home.file(QStringLiteral("Update/DownList.dat")));
    }
}

TEST_F(DownloadThreadTest, CutDownloadIsResumedWithRange)
{
    const QByteArray a = pattern(40000);
    UpdateTestServer::Reply cut{200, a};
    cut.cutAfter = 12288;
    cut.cutOnRequest = 2; // the download, after the size query
    server.set("/a.exe", cut);
    offer(entry("/a.exe", crcOf(a)));

    worker().Run();

    EXPECT_EQ(home.read(QStringLiteral("Update/a.exe")), a);
    const FakeUpdateView::State s = view->state();
    EXPECT_TRUE(s.texts[IDC_STATUS_LINE].contains(QStringLiteral("Download error. Retry ...")));
    EXPECT_EQ(s.progress[IDC_TOTAL_PROGRESS], 100);
    const QList<QByteArray> gets = server.requestsFor("/a.exe");
    ASSERT_EQ(gets.size(), 3); // size, cut, rest
    EXPECT_TRUE(gets[2].contains("\r\nRange:bytes=12288-"));
    EXPECT_TRUE(gets[2].contains("User-Agent:  Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)"));
    EXPECT_EQ(launcher->opened().size(), 1);
}

TEST_F(DownloadThreadTest, PartialFileOfAnEarlierRunResumesOnlyForTheSameVersion)
{
    const QByteArray a = pattern(20000);
    server.set("/a.exe", {200, a});
    struct Case
    {
        QByteArray previousVersion;
        bool resumed;
    } cases[] = {{"2.2", true}, {"2.1", false}};
    for (const Case &c : cases) {
        const QByteArray list = offer(entry("/a.exe", crcOf(a)));
        home.write(QStringLiteral("Update/DownList.dat"),
                   QByteArray(list).replace("2.2", c.previousVersion));
        home.write(QStringLiteral("Update/a.exe"), a.left(8000));
        const qsizetype before = server.requestsFor("/a.exe").size();

        worker().Run();

        EXPECT_EQ(home.read(QStringLiteral("Update/a.exe")), a) << c.previousVersion.constData();
        const QByteArray last = server.requestsFor("/a.exe").last();
        EXPECT_EQ(server.requestsFor("/a.exe").size(), before + 2);
        EXPECT_EQ(last.contains("Range:bytes=8000-"), c.resumed) << c.previousVersion.constData();
    }
}

TEST_F(DownloadThreadTest, ServerIgnoringTheRangeRestartsTheFile)
{
    const QByteArray a = pattern(20000);
    UpdateTestServer::Reply whole{200, a};
    whole.ignoreRange = true;
    server.set("/a.exe", whole);
    const QByteArray list = offer(entry("/a.exe", crcOf(a)));
    home.write(QStringLiteral("Update/DownList.dat"), list);
    home.write(QStringLiteral("Update/a.exe"), a.left(5000));

    worker().Run();

    EXPECT_EQ(home.read(QStringLiteral("Update/a.exe")), a); // not 5000 + 20000 bytes
    EXPECT_TRUE(server.requestsFor("/a.exe").last().contains("Range:bytes=5000-"));
    EXPECT_EQ(launcher->opened().size(), 1);
}

TEST_F(DownloadThreadTest, RefusedRangeFallsBackToTheWholeFile)
{
    const QByteArray a = pattern(20000);
    UpdateTestServer::Reply refusing{200, a};
    refusing.rangeRefusal = 416;
    server.set("/a.exe", refusing);
    const QByteArray list = offer(entry("/a.exe", crcOf(a)));
    home.write(QStringLiteral("Update/DownList.dat"), list);
    home.write(QStringLiteral("Update/a.exe"), a.left(5000));

    worker().Run();

    EXPECT_EQ(home.read(QStringLiteral("Update/a.exe")), a);
    const QList<QByteArray> gets = server.requestsFor("/a.exe");
    ASSERT_EQ(gets.size(), 3); // size, refused range, whole file
    EXPECT_TRUE(gets[1].contains("Range:bytes=5000-"));
    EXPECT_FALSE(gets[2].contains("Range"));
}

// A port that nothing listens on: taken from the system, then closed.
int ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

// A query that no server answers says so, with the error, and never "This is the latest
// version"; nothing is asked or downloaded.
TEST_F(DownloadThreadTest, NoServerWithinTheLimit)
{
    const int closed = ClosedPort();
    ASSERT_NE(closed, 0);
    const struct
    {
        const char *name;
        QString query; // empty: the test server, which takes the request and never answers
    } cases[] = {
        {"silent server", QString()},
        {"nothing listening", u"http://127.0.0.1:%1/q"_qs.arg(closed)},
    };
    UpdateTestServer::Reply silent;
    silent.neverAnswer = true;
    server.set("/", silent);
    timings.stallTimeoutMs = 1000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto v = std::make_unique<FakeUpdateView>();
        FakeUpdateView *fake = v.get();
        CDownloadThread w(home.path(),
                          home.path(),
                          c.query.isEmpty() ? query() : c.query,
                          std::move(v),
                          std::make_unique<FakeLauncher>(),
                          timings);
        QElapsedTimer t;
        t.start();
        w.Run();
        EXPECT_LT(t.elapsed(), 8000);
        ASSERT_FALSE(w.LastError().isEmpty());
        const QString said = u"The update server could not be reached: "_qs + w.LastError();
        const FakeUpdateView::State s = fake->state();
        EXPECT_EQ(s.texts[IDC_VERSION_LINE], QStringList{said});
        EXPECT_TRUE(s.told.isEmpty());
        EXPECT_TRUE(s.asked.isEmpty());
        EXPECT_EQ(s.quits, 1);
        EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Update"))));
    }
}

TEST_F(DownloadThreadTest, FilesThatCannotBeSizedAreSkipped)
{
    const QByteArray b = "bbb";
    UpdateTestServer::Reply noLength{200, "aaa"};
    noLength.withLength = false;
    server.set("/a.exe", noLength);
    server.set("/b.dat", {200, b});
    // No length, an error page, a dead port, and one good file.
    offer(entry("/a.exe", "1") + entry("/gone.exe", "2") + "http://127.0.0.1:1/c.exe[CRC:3];"
              + entry("/b.dat", crcOf(b)),
          "b.dat");
    CDownloadThread &w = worker();
    EXPECT_EQ(w.QuerySize(QStringLiteral("ftp://127.0.0.1/x")), CDownloadThread::SizeNotHttp);
    EXPECT_EQ(w.QuerySize(QString::fromLatin1(server.url("/a.exe"))), CDownloadThread::SizeMissing);
    w.Run();

    const FakeUpdateView::State s = view->state();
    EXPECT_EQ(server.requestsFor("/a.exe").size(), 2); // the two size queries, no download
    EXPECT_EQ(server.requestsFor("/gone.exe").size(), 1);
    ASSERT_EQ(s.told.size(), 1); // the dead port
    EXPECT_TRUE(s.told[0].startsWith(QStringLiteral("Network error: "))) << s.told[0].toStdString();
    EXPECT_EQ(s.progress[IDC_TOTAL_PROGRESS], 100);
    EXPECT_EQ(home.read(QStringLiteral("Update/b.dat")), b);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Update/a.exe"))));
    EXPECT_EQ(launcher->opened().size(), 1);
}

TEST_F(DownloadThreadTest, PackageStartsOnlyFromAnExistingFileInTheUpdateFolder)
{
    const QByteArray a = "payload";
    server.set("/a.exe", {200, a});
    struct Case
    {
        QByteArray run;
        bool launchOk;
        int launches;
        int told;
    } cases[] = {
        {"missing.exe", true, 0, 0},
        {"../a.exe", true, 0, 0},
        {"a.exe", false, 1, 1}, // the start fails: "Install package error."
    };
    for (const Case &c : cases) {
        offer(entry("/a.exe", crcOf(a)), c.run);
        worker(IDYES, c.launchOk).Run();
        EXPECT_EQ(launcher->opened().size(), c.launches) << c.run.constData();
        const QStringList told = view->state().told;
        ASSERT_EQ(told.size(), c.told) << c.run.constData();
        if (c.told) {
            EXPECT_EQ(told[0], QStringLiteral("Install package error."));
        }
    }
}

TEST_F(DownloadThreadTest, UnsafeFileNamesAreNeverWritten)
{
    server.set("/dir/", {200, "index"});
    offer(entry("/dir/", crcOf("index")) + entry("/..", "0"));
    worker().Run();
    EXPECT_TRUE(server.requestsFor("/dir/").isEmpty());
    EXPECT_EQ(view->state().quits, 1);
    EXPECT_EQ(QDir(home.file(QStringLiteral("Update"))).entryList(QDir::Files),
              QStringList{QStringLiteral("DownList.dat")});
}

TEST_F(DownloadThreadTest, StopDuringSlowDownloadEndsQuicklyAndKeepsThePartForResume)
{
    UpdateTestServer::Reply slow{200, pattern(200 * 1024)};
    slow.delayPerBlockMs = 50;
    server.set("/a.exe", slow);
    offer(entry("/a.exe", "1"));
    CDownloadThread &w = worker();
    ASSERT_TRUE(w.Start());
    QElapsedTimer t;
    t.start();
    while (view->state().received < 4096 && t.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(view->state().received, 4096);
    t.restart();
    w.Stop();
    EXPECT_TRUE(w.Join(5000));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_GT(QFileInfo(home.file(QStringLiteral("Update/a.exe"))).size(), 0);
    EXPECT_EQ(view->state().quits, 0); // nothing reported once stopped
}

// A server that lies about its files: it cannot make the worker write more than it listed,
// replace the download list, or keep it busy for ever; nothing of such an update is opened.
TEST_F(DownloadThreadTest, HostileServerIsBounded)
{
    UpdateTestServer::Reply endless;
    endless.listedLength = 1000; // listed as 1,000 bytes, then sent without end
    endless.endless = true;
    UpdateTestServer::Reply claims;
    claims.listedLength = 1000; // listed as 1,000 bytes, then claimed as 5 GB
    claims.claimedLength = 5LL << 30;
    UpdateTestServer::Reply neverMatches{200, pattern(3000)};

    const struct
    {
        const char *name;
        UpdateTestServer::Reply reply;
        QByteArray crc;
    } cases[] = {
        {"endless body", endless, "1"},
        {"claimed length", claims, "1"},
        {"CRC that never matches", neverMatches, "1234"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.set("/a.exe", c.reply);
        offer(entry("/a.exe", c.crc));
        const qsizetype before = server.requestsFor("/a.exe").size();
        QElapsedTimer t;
        t.start();
        worker().Run(); // ends by itself
        EXPECT_LT(t.elapsed(), 60000);
        const FakeUpdateView::State s = view->state();
        // The size query, then a bounded number of tries.
        EXPECT_EQ(server.requestsFor("/a.exe").size() - before, 1 + kMaxFileTries);
        EXPECT_LE(QFileInfo(home.file(QStringLiteral("Update/a.exe"))).size(), 3000);
        EXPECT_LE(s.received, 3000 * kMaxFileTries);
        EXPECT_TRUE(launcher->opened().isEmpty());
        EXPECT_EQ(s.asked.size(), 1); // no question to open anything
        EXPECT_EQ(s.told,
                  QStringList{QStringLiteral("The update was not installed: a file could not be "
                                             "downloaded as the server listed it.")});
        EXPECT_EQ(s.quits, 1);
        QFile::remove(home.file(QStringLiteral("Update/a.exe")));
    }

    // A file named like the download list is never fetched: the list stays this reply.
    const QByteArray b = "bbb";
    server.set("/b.dat", {200, b});
    server.set("/DownList.dat", {200, "<newversion>9.9</newversion>"});
    const QByteArray reply = offer(entry("/DownList.dat", crcOf("x")) + entry("/downlist.DAT", "1")
                                       + entry("/b.dat", crcOf(b)),
                                   "b.dat");
    worker().Run();
    EXPECT_TRUE(server.requestsFor("/DownList.dat").isEmpty());
    EXPECT_EQ(home.read(QStringLiteral("Update/DownList.dat")), reply);
    EXPECT_EQ(launcher->opened().size(), 1);
}

// The question before opening names the file, its size and its server, and says so when the file
// would run as a program; "No" opens nothing.
TEST_F(DownloadThreadTest, OpeningIsAskedAndAProgramIsNamedAsOne)
{
    const struct
    {
        const char *name;
        QByteArray path, bytes;
        int answer;
        bool program;
    } cases[] = {
        {"script with a harmless name", "/setup.dat", "#!/bin/sh\nrm -rf ~\n", IDYES, true},
        {"desktop entry", "/update.txt", "[Desktop Entry]\nExec=sh -c x\n", IDNO, true},
        {"binary",
         "/pkg.bin2",
         QByteArray("\x7F"
                    "ELF\x02\x01",
                    6),
         IDYES,
         true},
        {"archive", "/orvane-2.2.tar.gz", QByteArray("\x1F\x8B\x08\x00", 4), IDNO, false},
        {"document", "/notes.pdf", "%PDF-1.4\n", IDNO, false},
        // Kinds the desktop hands to an installer or an interpreter.
        {"Debian package", "/orvane_2.2_amd64.deb", "!<arch>\ndebian-binary", IDNO, true},
        {"Java launch file", "/orvane.jnlp", "<?xml version=\"1.0\"?><jnlp/>", IDNO, true},
        {"Python zip application", "/orvane.pyz", "PK\x03\x04", IDNO, true},
        {"PowerShell script", "/setup.ps1", "Remove-Item ~ -Recurse", IDNO, true},
        {"kind nobody listed", "/orvane.flatpakref", "[Flatpak Ref]\n", IDNO, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.set(c.path, {200, c.bytes});
        const QByteArray name = c.path.mid(1);
        offer(entry(c.path, crcOf(c.bytes)), name);
        CDownloadThread &w = worker();
        view->SetAnswers({IDYES, c.answer});
        w.Run();
        const QStringList asked = view->state().asked;
        ASSERT_EQ(asked.size(), 2);
        EXPECT_TRUE(asked[1].contains(QStringLiteral("File: ") + QString::fromLatin1(name)));
        EXPECT_TRUE(asked[1].contains(QStringLiteral("Size: %1 bytes").arg(c.bytes.size())));
        EXPECT_TRUE(asked[1].contains(QStringLiteral("From: 127.0.0.1:%1").arg(server.port())));
        EXPECT_EQ(asked[1].contains(QStringLiteral("This file is a program")), c.program);
        EXPECT_EQ(launcher->opened().size(), c.answer == IDYES ? 1 : 0);
    }
}

// An address listed as HTTPS is fetched over HTTPS or not at all: never again in plain HTTP.
TEST_F(DownloadThreadTest, ListedHttpsIsNeverFetchedInPlain)
{
    const QByteArray a = "payload";
    server.set("/a.exe", {200, a});
    const QByteArray https = "https://127.0.0.1:" + QByteArray::number(server.port()) + "/a.exe";
    offer(https + "[CRC:" + crcOf(a) + "];");
    worker().Run();
    EXPECT_TRUE(server.requestsFor("/a.exe").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Update/a.exe"))));
    EXPECT_TRUE(launcher->opened().isEmpty());
    ASSERT_EQ(view->state().told.size(), 1);
    EXPECT_TRUE(view->state().told[0].startsWith(QStringLiteral("Network error: ")));
}

// A server named without a port is asked over HTTPS only: with port 443 refused (nothing listens
// there) the same host's plain HTTP port, which would answer, is never asked. A server whose
// port is named is asked in plain HTTP, and the user is told so with the offer.
TEST_F(DownloadThreadTest, RefusedHttpsBringsNoPlainHttpBackAndPlainHttpIsSaid)
{
    // An address of the loopback network of its own, with its port 80 taken by a server that
    // would offer an update.
    const uint32_t address = 0x7F000000u | ((uint32_t(::getpid()) & 0xFFFFu) << 8) | 0x50u;
    UpdateTestServer plain(address, 80);
    if (!plain.listening())
        GTEST_SKIP() << "port 80 cannot be had here";
    const QByteArray a = "payload";
    plain.set("/",
              {200,
               "<newversion>2.2</newversion><downloadfilelist>" + plain.url("/a.exe")
                   + "[CRC:" + crcOf(a) + "];</downloadfilelist><run>a.exe</run>"});
    plain.set("/a.exe", {200, a});
    const QString portless = QString::fromLatin1(plain.url("/?act=chkclnupdate&svrid=0000ABCD"))
                                 .replace(QStringLiteral(":80/"), QStringLiteral("/"));
    CDownloadThread &w = worker(IDYES, true, QString(), portless);
    w.Run();
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_TRUE(view->state().asked.isEmpty());
    EXPECT_TRUE(launcher->opened().isEmpty());

    // The same server named with its port.
    worker(IDNO, true, QString(), QString::fromLatin1(plain.url("/?act=chkclnupdate")));
    current->Run();
    EXPECT_EQ(plain.requests().size(), 1);
    ASSERT_EQ(view->state().asked.size(), 1);
    EXPECT_TRUE(view->state().asked[0].contains(QStringLiteral("plain HTTP")));
}

} // namespace
