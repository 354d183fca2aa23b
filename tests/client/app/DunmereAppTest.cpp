/*
 * Runs the client's application object from start to end against fake host, session and printer
 * objects, and checks the small functions it relies on: command line, language codes, titles and
 * shared memory records. The host, its frame and the session append their calls to one string
 * list, so comparing that list proves the order of steps across all of them. Mutexes, shared
 * blocks, the settings file and the log file are the real ones, kept apart by a runtime folder and
 * a program folder made for each test. A start-up test fills in the login the fake host will
 * return, builds the application with MakeApp, calls InitInstance and, where the end matters,
 * ExitInstance.
 */
#include "client/app/DunmereApp.h"
#include "client/app/ClientCommandLine.h"
#include "client/app/DunmereDoc.h"
#include "client/app/LanguageChoice.h"
#include "client/app/export/OcrRecognition.h"

#include "client/core/ClientContext.h"
#include "common/GlobalUserInfo.h"
#include "common/HandOverBlock.h"
#include "common/IniFile.h"
#include "common/LogFile.h"
#include "platform/image/TiffCodec.h"
#include "platform/kernel/NamedMutex.h"
#include "platform/kernel/SharedBlock.h"
#include "platform/text/CodePage.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "signatures/KeyedBlock.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// One command line with the show command it comes with, and what must be read from the pair. A
// readyTarget of 0 means that no window is told the client is ready. faxBlock counts only where
// sendsFax is true.
struct CommandLineCase
{
    const char *line;
    int showCmd;
    bool odbc;
    bool restart;
    HWND readyTarget;
    bool sendsFax;
    LPARAM faxBlock;
};

TEST(ClientCommandLine, DecidesPostsFromLineAndShowCommand)
{
    // The same number means two things: "123456" with show command 2 is a window to be told, with
    // 1 it is a fax block to send. The last two number rows differ although both read as
    // 2147483647: the one that overflows posts nothing, the one that is exactly the limit is
    // accepted.
    const CommandLineCase cases[] = {
        {"/ODBC", 1, true, false, 0, false, 0},
        {"restart", 1, false, true, 0, false, 0},
        {"RESTART", 2, false, true, 0, false, 0},
        {"123456", 2, false, false, 123456, false, 123456},
        {"123456", 1, false, false, 0, true, 123456},
        {"", 1, false, false, 0, false, 0},
        {"", 2, false, false, 0, false, 0},
        // A list file, garbage, block 0 and numbers a window handle cannot be: nothing posted.
        {"/tmp/faxfilelist1234.lst", 1, false, false, 0, false, 0},
        {"  42x", 1, false, false, 0, false, 0},
        {"0", 1, false, false, 0, false, 0},
        {"0", 2, false, false, 0, false, 0},
        {"-5", 2, false, false, 0, false, 0},
        {"99999999999", 1, false, false, 0, false, 0},
        {"2147483647", 1, false, false, 0, true, 2147483647},
    };
    for (const CommandLineCase &c : cases) {
        const CClientCommandLine line(QString::fromLatin1(c.line), c.showCmd);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(line.IsOdbc(), c.odbc);
        EXPECT_EQ(line.IsRestart(), c.restart);
        EXPECT_EQ(line.ClientReadyTarget(), c.readyTarget);
        EXPECT_EQ(line.SendsViewerFax(), c.sendsFax);
        // Rows that send no fax may carry any block number, as "123456" with show command 2 does,
        // so the block is not compared for them.
        if (c.sendsFax) {
            EXPECT_EQ(line.ViewerFaxBlock(), c.faxBlock);
        }
    }
}

// Leading blanks are skipped, reading stops at the first character that is no digit, text without
// a number gives 0, and a value out of range is clamped to the nearest 32-bit limit instead of
// wrapping.
TEST(ClientCommandLine, ReadsNumbersAsTheRuntimeDoes)
{
    EXPECT_EQ(CClientCommandLine::WToL(u"-5"_qs), -5);
    EXPECT_EQ(CClientCommandLine::WToL(u"  42x"_qs), 42);
    EXPECT_EQ(CClientCommandLine::WToL(u"abc"_qs), 0);
    EXPECT_EQ(CClientCommandLine::WToL(u"99999999999"_qs), 2147483647);
    // The lower limit is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would not be an int constant.
    EXPECT_EQ(CClientCommandLine::WToL(u"-99999999999"_qs), -2147483647 - 1);
    // A show command that is empty or no number falls back to 1, the value that makes a numeric
    // command line a fax to send.
    EXPECT_EQ(CClientCommandLine::ShowCmdFromEnvironment("2"), 2);
    EXPECT_EQ(CClientCommandLine::ShowCmdFromEnvironment(""), 1);
    EXPECT_EQ(CClientCommandLine::ShowCmdFromEnvironment("x"), 1);
}

TEST(DunmereApp, OcrLanguageAndFileVersion)
{
    // Pairs of language id and OCR code. For 1041, 1042 and 1033 the code is the id's low ten
    // bits, 1041 - 1024 = 17 for example. 1028 and 2052 share their low bits, so they stay whole
    // to be told apart. The remaining ids, 0 included, get 9, the same code as 1033.
    const int cases[][2] = {{1041, 17},
                            {1028, 1028},
                            {1033, 9},
                            {1042, 18},
                            {2052, 2052},
                            {1049, 9},
                            {3082, 9},
                            {0, 9}};
    for (const auto &c : cases)
        EXPECT_EQ(CDunmereApp::OcrLanguageCode(c[0]), c[1]) << c[0];
    EXPECT_EQ(CDunmereApp::FileVersionText(u"1, 2, 3, 4"_qs), u"1.2.3.4"_qs);
    EXPECT_EQ(CDunmereApp::GetFileVersion(), u"1.0.0.0"_qs);
}

TEST(DunmereDoc, TitleNamesThePermission)
{
    // Bit 1 wins over bit 2, so 1 | 2 | 4 is still a plain Administrator. Bit 4 adds no name of
    // its own beside them; it is its absence that appends "Receive Only".
    const std::pair<int, const char *> cases[] = {
        {1 | 4, "Administrator"},
        {1, "Administrator,Receive Only"},
        {2 | 4, "Distributor"},
        {4, "Normal User"},
        {0, "Normal User,Receive Only"},
        {1 | 2 | 4, "Administrator"},
    };
    for (const auto &[bits, text] : cases)
        EXPECT_EQ(CDunmereDoc::PermissionText(bits), QString::fromLatin1(text)) << bits;
    EXPECT_EQ(CDunmereDoc::Title(u"bob"_qs, u"801"_qs, 4),
              u"User:bob  Ext:801  Permission:Normal User"_qs);
}

// Every case gets its own runtime folder, so its named objects meet no other test's.
class RuntimeTest : public ::testing::Test
{
protected:
    // The runtime folder has to be in the environment before the first mutex or block is opened,
    // so a derived fixture calls this before its own set-up.
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    // As a base class member it is destroyed after the members of a derived fixture, so the folder
    // outlasts what they hold.
    TempFolder m_runtime;
};

using UserBlockTest = RuntimeTest;

TEST_F(UserBlockTest, RecordLayoutInBytes)
{
    const QByteArray record = CGlobalUserInfo::MakeRecord(u"Zoë"_qs);
    ASSERT_EQ(record.size(), 2048);
    // Four zero bytes come first, then the name as little-endian UTF-16: the three characters fill
    // bytes 4 to 9, with U+00EB stored as EB 00, and bytes 10 and 11 are the terminator.
    const char expected[] = {0, 0, 0, 0, 'Z', 0, 'o', 0, char(0xEB), 0, 0, 0};
    EXPECT_EQ(record.left(12), QByteArray(expected, 12));
    EXPECT_EQ(record.mid(12), QByteArray(2048 - 12, '\0'));

    // A name too long for the record is cut, and the terminator always stays.
    const QByteArray longRecord = CGlobalUserInfo::MakeRecord(QString(3000, u'x'));
    ASSERT_EQ(longRecord.size(), 2048);
    // Behind the four leading bytes there is room for (2048 - 4) / 2 = 1022 units, and the last is
    // the terminator. The longest name is therefore 1021 characters, and the one with index 1020
    // starts at byte 4 + 2 * 1020 = 2044.
    EXPECT_EQ(longRecord.at(4 + 2 * 1020), 'x');
    EXPECT_EQ(longRecord.mid(2046), QByteArray(2, '\0'));
}

TEST_F(UserBlockTest, SaveFillsTheWholeBlockAndCloseRemovesIt)
{
    CGlobalUserInfo info;
    // The 40-character name goes in first so that the shorter one has something to overwrite; a
    // save that copied just the new name would leave old letters behind it.
    ASSERT_TRUE(info.Save(CGlobalUserInfo::MakeRecord(QString(40, u'l'))));
    ASSERT_TRUE(info.Save(CGlobalUserInfo::MakeRecord(u"ann"_qs)));
    SharedBlock reader;
    // Opened as existing only, so the reader cannot create the block it is meant to find.
    ASSERT_TRUE(reader.Open(u"ORVANE_USER_INFO"_qs, 2048, SharedBlock::OpenExisting));
    ASSERT_EQ(reader.Size(), 2048u);
    // The shorter name leaves nothing of the longer one.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(reader.Data()), 2048),
              CGlobalUserInfo::MakeRecord(u"ann"_qs));
    // The reader lets go before the owner does, so no handle of the test's own is left when the
    // block's existence is checked.
    reader.Close();
    info.Close();
    EXPECT_FALSE(SharedBlock::Exists(u"ORVANE_USER_INFO"_qs));
}

using HandOverTest = RuntimeTest;

TEST_F(HandOverTest, NamesAndBoundedRead)
{
    // The number goes into the name with its sign, so -3 and 3 are different blocks.
    EXPECT_EQ(CHandOverBlock::BlockName(-3), u"ORVANEGLOBALMEM-3"_qs);
    EXPECT_EQ(CHandOverBlock::BlockName(123456), u"ORVANEGLOBALMEM123456"_qs);
    EXPECT_EQ(CHandOverBlock::Load(-3), QString());
    // Reading an absent block does not leave one behind.
    EXPECT_FALSE(SharedBlock::Exists(u"ORVANEGLOBALMEM-3"_qs));

    SharedBlock writer;
    // 520 bytes hold 260 UTF-16 units, which is the longest text a read can return.
    ASSERT_TRUE(writer.Open(u"ORVANEGLOBALMEM77"_qs, 520));
    const char16_t path[] = u"/home/u/fax.tif";
    // The size includes the terminator: 15 characters and the zero make 16 units, or 32 bytes. The
    // read has to stop there and not run on through the rest of the block.
    std::memcpy(writer.Data(), path, sizeof path);
    EXPECT_EQ(CHandOverBlock::Load(77), u"/home/u/fax.tif"_qs);

    // Another process may leave the block without a terminator: the read stops at its end.
    for (size_t i = 0; i < 520; i += 2) {
        // Low byte first, so each pair is one letter 'a' and the block is filled to its last byte
        // without a zero unit.
        writer.Data()[i] = 'a';
        writer.Data()[i + 1] = 0;
    }
    EXPECT_EQ(CHandOverBlock::Load(77), QString(260, u'a'));
}

// The user interface and the connections of the start-up, recorded as one call log.
class FakeFrame : public IMainFrame
{
public:
    explicit FakeFrame(QStringList &log)
        : m_log(log)
    {}
    // A fixed number that turns up again in the log, as the owner of the receive threads and as
    // the target of the fax post.
    HWND GetSafeHwnd() const override { return 4242; }
    // Kept aside and not logged, so the expected call lists need no title entry and a test can
    // compare the title by itself.
    void SetTitle(const QString &title) override { m_title = title; }
    void Show(int showCmd) override { m_log << u"Show %1"_qs.arg(showCmd); }
    QString m_title;

private:
    QStringList &m_log;
};

class FakeHost : public IAppHost
{
public:
    explicit FakeHost(QStringList &log)
        : m_frame(log)
        , m_log(log)
    {}
    void Beep() override { m_log << u"Beep"_qs; }
    void SetLanguage(int lcid) override { m_log << u"Language %1"_qs.arg(lcid); }
    // A refused login returns false and leaves the caller's structure untouched; an accepted one
    // hands over whatever the test put into m_login beforehand.
    bool RunLogin(bool autoLogin, Login *login) override
    {
        m_log << u"Login auto=%1"_qs.arg(autoLogin);
        if (!m_bLoginOk)
            return false;
        *login = m_login;
        return true;
    }
    void ShowSplash(const QString &text, bool show) override
    {
        m_log << u"Splash %1 %2"_qs.arg(text).arg(show);
    }
    // The frame is a member of the host, so the pointer stays valid as long as the host lives and
    // the caller must not delete it.
    IMainFrame *CreateMainFrame(int templateId) override
    {
        m_log << u"Frame %1"_qs.arg(templateId);
        return &m_frame;
    }
    void DestroyMainFrame() override
    {
        // The window writes its layout and held headers while no successor may start.
        m_log << u"DestroyFrame mutex=%1"_qs.arg(NamedMutex::IsHeld(u"OrvaneBoxInstance"_qs));
    }
    BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Nothing is delivered; the post is only written down. The message number is logged in
        // hexadecimal, the window and both parameters in decimal, and the tests search for exactly
        // this form.
        m_log << u"Post %1 0x%2 %3 %4"_qs.arg(window).arg(message, 0, 16).arg(wParam).arg(lParam);
        return TRUE;
    }
    void SetLiveUpdateTimer(int periodMs) override { m_log << u"Timer %1"_qs.arg(periodMs); }

    bool m_bLoginOk = true;
    Login m_login;
    FakeFrame m_frame;

private:
    QStringList &m_log;
};

class FakeSession : public IClientSession
{
public:
    explicit FakeSession(QStringList &log)
        : m_log(log)
    {}
    void OpenAddressBook(const QString &path) override { m_log << u"Contacts "_qs + path; }
    void CloseAddressBook() override { m_log << u"DeInit"_qs; }
    void StartFetcher() override { m_log << u"StartFetcher"_qs; }
    // The log gets the number of further servers and not their addresses, and the unnamed second
    // argument is left out altogether.
    void CreateRecvThreads(const QString &user,
                           const QString &,
                           const QString &server,
                           const QStringList &further,
                           HWND owner) override
    {
        // The two-argument form fills both places at once, so a percent sign in the user name
        // could not be taken for the server's place.
        m_log << u"CreateRecv %1 %2 +%3 owner %4"_qs.arg(user, server).arg(further.size()).arg(owner);
    }
    void StartRecvThreads() override { m_log << u"StartRecv"_qs; }
    void StopFetcher() override
    {
        // By now the user block and the instance mutex are let go.
        m_log << u"StopFetcher user=%1 mutex=%2"_qs.arg(SharedBlock::Exists(u"ORVANE_USER_INFO"_qs))
                     .arg(NamedMutex::IsHeld(u"OrvaneBoxInstance"_qs));
    }
    void StopMainRecv(bool offline) override { m_log << u"StopMainRecv %1"_qs.arg(offline); }
    void StopFurtherRecv(bool offline) override
    {
        // The state of the log file is recorded with the call, which shows that logging is still
        // open when the last connections are stopped.
        m_log << u"StopFurtherRecv %1 log=%2"_qs.arg(offline).arg(CLogFile::IsOpen());
    }

private:
    QStringList &m_log;
};

// Reports a usable printer unless a test says otherwise, and counts the repairs, so a test can
// tell one repair from several.
class NullPrinter : public IPrinterWatcher
{
public:
    bool IsPrinterUsable() override { return m_usable; }
    void RepairPrinter() override { ++m_repairs; }
    bool m_usable = true;
    int m_repairs = 0;
};

class StartUpTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // The context is process-wide; each start begins disconnected, as the program's does.
        ClientContext::Instance().SetConnected(false);
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033));
        // Logging is switched on by the file's presence.
        ASSERT_TRUE(m_folder.write(u"Dunmere.log"_qs, QByteArray()));
        // The default login is online with permission 4, which leads to the title "Normal User"
        // and frame 1003. Its two bound servers are the "+2" in the expected CreateRecv entry.
        m_host.m_login.userName = u"ann"_qs;
        m_host.m_login.serverAddress = u"10.0.0.5"_qs;
        m_host.m_login.extension = u"801"_qs;
        m_host.m_login.permission = 4;
        m_host.m_login.boundServers = QStringList{u"10.0.0.6"_qs, u"10.0.0.7"_qs};
    }

    // Builds an application on the fixture's fakes and folders. Several can be made in one test,
    // since they share the log and the program folder; the test clears the log between them.
    std::unique_ptr<CDunmereApp> MakeApp(const QString &commandLine, int showCmd = 1)
    {
        auto app = std::make_unique<CDunmereApp>(m_host,
                                                 m_session,
                                                 m_printer,
                                                 m_folder.path(),
                                                 BuildBinFolder(),
                                                 commandLine,
                                                 showCmd);
        // Short, so a restart whose predecessor does not go away gives up quickly. Tests that
        // release the mutex from another thread set a longer wait after this call.
        app->m_dwRestartWaitMs = 200;
        return app;
    }

    // Reads the file anew at each call, so it sees what the application wrote and not a cached
    // value. The default text tells a missing key from one stored as empty.
    QString Ini(const QString &section, const QString &key) const
    {
        CIniFile ini;
        ini.SetPathName(m_folder.file(u"UserSetting.ini"_qs));
        return ini.GetString(section, key, u"<none>");
    }

    TempFolder m_folder;
    // Declared before the host and the session because both keep a reference to it: members are
    // built in this order and destroyed in reverse, so the list outlives its users.
    QStringList m_log;
    FakeHost m_host{m_log};
    FakeSession m_session{m_log};
    NullPrinter m_printer;
};

TEST_F(StartUpTest, OnlineStartAndShutDownInOrder)
{
    auto app = MakeApp(QString());
    ASSERT_TRUE(app->InitInstance());
    EXPECT_TRUE(NamedMutex::IsHeld(u"OrvaneBoxInstance"_qs));
    const QString contacts = m_folder.path() + u"FaxFiles/ann/Contacts.dat"_qs;
    // The whole list is compared, so an extra, missing or moved call fails as well. The frame has
    // to come before CreateRecv, because the receive threads are given its window 4242 as their
    // owner, and the fetcher starts only after the login has succeeded.
    EXPECT_EQ(m_log,
              (QStringList{
                  u"Language 1033"_qs, // no UserLanguage stored: the system's (C locale)
                  u"Timer 90000"_qs,
                  u"Login auto=1"_qs,
                  u"StartFetcher"_qs,
                  u"Timer 0"_qs,
                  u"Timer 30000"_qs,
                  u"Contacts "_qs + contacts,
                  u"Splash ::: Orvane Automatic Fax System ::: 1"_qs,
                  u"Frame 1003"_qs,
                  u"Show 1"_qs,
                  u"CreateRecv ann 10.0.0.5 +2 owner 4242"_qs,
                  u"StartRecv"_qs,
              }));
    EXPECT_EQ(m_host.m_frame.m_title, u"User:ann  Ext:801  Permission:Normal User"_qs);
    EXPECT_TRUE(ClientContext::Instance().Connected());

    // The user block names the account while the client runs.
    SharedBlock user;
    ASSERT_TRUE(user.Open(u"ORVANE_USER_INFO"_qs, 2048, SharedBlock::OpenExisting));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(user.Data()), 2048),
              CGlobalUserInfo::MakeRecord(u"ann"_qs));
    // Closed before the exit, so that the "user=0" expected from StopFetcher depends on the
    // application's own release of the block.
    user.Close();

    // A signature key remembered while the client runs is gone at its exit.
    ASSERT_EQ(KeyedBlock::Save(u"VESSIK_SAVE_PSW"_qs, u"secret"_qs), 1);
    m_log.clear();
    app->ExitInstance();
    // The mutex is still held while the frame is destroyed and free once the fetcher is stopped. A
    // successor can therefore start while the connections wind down, but not while the window is
    // still writing its files.
    EXPECT_EQ(m_log,
              (QStringList{
                  u"DestroyFrame mutex=1"_qs,
                  u"DeInit"_qs,
                  u"Timer 0"_qs,
                  u"StopFetcher user=0 mutex=0"_qs,
                  u"StopMainRecv 0"_qs,
                  u"StopFurtherRecv 0 log=1"_qs,
              }));
    EXPECT_FALSE(CLogFile::IsOpen());
    EXPECT_EQ(KeyedBlock::Load(u"VESSIK_SAVE_PSW"_qs), QString());

    const QByteArray logText = m_folder.read(u"Dunmere.log"_qs);
    // An empty command line is logged as NULL, not as an empty text.
    EXPECT_TRUE(logText.contains("CmdLine = NULL\r\n"));
    EXPECT_TRUE(logText.contains("SaveGlobalUserInfo ---T\r\n"));
    EXPECT_TRUE(logText.endsWith("appEnd\r\n"));
}

TEST_F(StartUpTest, SecondInstanceBeepsEndsAndLeavesTheRunningOnesKey)
{
    NamedMutex running(u"OrvaneBoxInstance"_qs);
    ASSERT_TRUE(running.TryLock());
    ASSERT_EQ(KeyedBlock::Save(u"VESSIK_SAVE_PSW"_qs, u"key of the running client"_qs), 1);

    // The plain start gives up at once, while "restart" first waits out the 200 ms set by MakeApp;
    // both must end the same way. The exit after such a start logs nothing further and leaves the
    // other instance's key in place.
    for (const QString &line : {QString(), u"restart"_qs}) {
        m_log.clear();
        auto app = MakeApp(line);
        EXPECT_FALSE(app->InitInstance());
        app->ExitInstance();
        EXPECT_EQ(m_log, QStringList{u"Beep"_qs}) << qPrintable(line);
    }
    EXPECT_EQ(KeyedBlock::Load(u"VESSIK_SAVE_PSW"_qs), u"key of the running client"_qs);
    EXPECT_FALSE(SharedBlock::Exists(u"ORVANE_USER_INFO"_qs));
}

TEST_F(StartUpTest, RestartWaitsForTheInstanceItReplaces)
{
    // Held by pointer so that the other thread can release the mutex by destroying it.
    auto running = std::make_unique<NamedMutex>(u"OrvaneBoxInstance"_qs);
    ASSERT_TRUE(running->TryLock());
    auto app = MakeApp(u"Restart"_qs);
    // Far longer than the 100 ms until the release, so a slow machine does not make the wait run
    // out.
    app->m_dwRestartWaitMs = 10000;
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        running.reset();
    });
    const bool started = app->InitInstance();
    // Joined before the assertion: a failing ASSERT leaves the function, and destroying a thread
    // that is still joinable ends the whole process.
    releaser.join();
    ASSERT_TRUE(started);
    // "restart" switches the automatic login off.
    EXPECT_TRUE(m_log.contains(u"Login auto=0"_qs));
    // The list is joined into one text because contains on a string list matches whole entries,
    // and here any entry with "Post" in it has to be found.
    EXPECT_FALSE(m_log.join(u'\n').contains(u"Post"_qs));
}

TEST_F(StartUpTest, LanguageRestartWaitsTooAndKeepsTheAutomaticLogin)
{
    auto running = std::make_unique<NamedMutex>(u"OrvaneBoxInstance"_qs);
    ASSERT_TRUE(running->TryLock());
    // The added "/language" keeps the wait for the old instance but leaves the automatic login on,
    // where "restart" alone turns it off.
    auto app = MakeApp(u"restart /language"_qs);
    app->m_dwRestartWaitMs = 10000;
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        running.reset();
    });
    const bool started = app->InitInstance();
    releaser.join();
    ASSERT_TRUE(started);
    EXPECT_TRUE(m_log.contains(u"Login auto=1"_qs)) << m_log.join(u'\n').toStdString();
    EXPECT_FALSE(m_log.join(u'\n').contains(u"Post"_qs));
}

TEST_F(StartUpTest, OfflineLoginStartsNoConnection)
{
    m_host.m_login.offline = true;
    m_host.m_login.permission = 1 | 4;
    auto app = MakeApp(QString());
    ASSERT_TRUE(app->InitInstance());
    EXPECT_FALSE(m_log.contains(u"StartFetcher"_qs));
    EXPECT_FALSE(m_log.contains(u"StartRecv"_qs));
    EXPECT_TRUE(m_log.contains(u"Frame 1117"_qs));
    EXPECT_FALSE(ClientContext::Instance().Connected());
    m_log.clear();
    app->ExitInstance();
    // The session is told at the end that the login was offline, so its stop calls are still made,
    // but with 1 in place of 0.
    EXPECT_TRUE(m_log.contains(u"StopMainRecv 1"_qs));
    EXPECT_TRUE(m_log.contains(u"StopFurtherRecv 1 log=1"_qs));
}

TEST_F(StartUpTest, ViewerHandleGetsReadyOrHandsItsFaxOver)
{
    {
        // Each application lives in its own block. Its destruction, without ExitInstance, has to
        // free the instance mutex, or the next start would find itself the second instance.
        auto app = MakeApp(u"123456"_qs, 2);
        ASSERT_TRUE(app->InitInstance());
        const qsizetype login = m_log.indexOf(u"Login auto=1"_qs);
        const qsizetype ready = m_log.indexOf(u"Post 123456 0x4ca 0 0"_qs);
        // indexOf gives -1 for a missing entry, so this comparison also fails when the ready post
        // was not made at all, and the next one when the frame is missing.
        EXPECT_GT(ready, login);
        EXPECT_LT(ready, m_log.indexOf(u"Frame 1003"_qs));
        EXPECT_TRUE(m_log.contains(u"Splash ::: Orvane Automatic Fax System ::: 0"_qs));
        EXPECT_TRUE(m_log.contains(u"Show 2"_qs));
        EXPECT_FALSE(m_log.join(u'\n').contains(u"0x4c9"_qs));
    }
    m_log.clear();
    {
        auto app = MakeApp(u"123456"_qs, 1);
        ASSERT_TRUE(app->InitInstance());
        // The fax goes to the client's own window as the very last step, with the block number as
        // lParam, when the frame and the receive threads already exist.
        EXPECT_EQ(m_log.last(), u"Post 4242 0x4c9 0 123456"_qs);
        EXPECT_FALSE(m_log.join(u'\n').contains(u"0x4ca"_qs));
    }
    m_log.clear();
    {
        // "/odbc" switches the database path and hands nothing over: block 0 is a print's.
        auto app = MakeApp(u"/ODBC"_qs, 1);
        ASSERT_TRUE(app->InitInstance());
        EXPECT_TRUE(ClientContext::Instance().UseOdbc());
        EXPECT_FALSE(m_log.join(u'\n').contains(u"Post"_qs));
    }
}

TEST_F(StartUpTest, CancelledLoginEndsWithoutUserBlock)
{
    m_host.m_bLoginOk = false;
    auto app = MakeApp(QString());
    EXPECT_FALSE(app->InitInstance());
    EXPECT_FALSE(SharedBlock::Exists(u"ORVANE_USER_INFO"_qs));
    m_log.clear();
    app->ExitInstance();
    // Only the timer is undone. It was started before the login, whereas the frame, address book
    // and connections would have come after it.
    EXPECT_EQ(m_log, QStringList{u"Timer 0"_qs});
    EXPECT_FALSE(NamedMutex::IsHeld(u"OrvaneBoxInstance"_qs));
    EXPECT_TRUE(m_folder.read(u"Dunmere.log"_qs).contains("SaveGlobalUserInfo ---F\r\n"));
}

TEST_F(StartUpTest, OptionsLanguageAndOcrDefaults)
{
    // Only some of the options are stored, so the checks below cover both sides: stored values are
    // taken over, and keys that are absent, such as the new fax prompt or the receive subfolder,
    // get their defaults.
    ASSERT_TRUE(m_folder.write(u"UserSetting.ini"_qs,
                               "[ProgramOptions]\r\nUserLanguage=1049\r\n"
                               "[UIOptions]\r\nPopupNetworkPrompt=no\r\n"
                               "[AutoExportOptions]\r\nSendFaxSaveSubfolder=0\r\n"
                               "RecvFaxAutoSaveAsPath=/srv/faxes\r\n"));
    ASSERT_TRUE(m_folder.write(u"MDAC.exe"_qs, "x"));
    m_printer.m_usable = false;
    auto app = MakeApp(QString());
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(m_log.first(), u"Language 1049"_qs);
    EXPECT_EQ(app->m_nOcrLanguage, 9);
    EXPECT_EQ(m_printer.m_repairs, 1);
    EXPECT_FALSE(QFile::exists(m_folder.file(u"MDAC.exe"_qs)));
    EXPECT_FALSE(QFile::exists(m_folder.file(u"c.tmp"_qs)));

    EXPECT_TRUE(app->m_bPopupNewFaxPrompt);
    EXPECT_FALSE(app->m_bPopupNetworkPrompt);
    EXPECT_TRUE(app->m_autoExport.recv.saveSubfolder);
    EXPECT_FALSE(app->m_autoExport.send.saveSubfolder);
    EXPECT_EQ(app->m_autoExport.recv.path, u"/srv/faxes"_qs);
    EXPECT_FALSE(app->m_bNewFaxPrompt);
    EXPECT_EQ(app->m_nUnreadFaxPromptType, 0);

    // The file had no OcrOptions section, so the start adds the defaults to it, together with the
    // MakeDefParams mark that keeps later starts from doing so again.
    EXPECT_EQ(Ini(u"OcrOptions"_qs, u"AutoCutHeadTail"_qs), u"1"_qs);
    EXPECT_EQ(Ini(u"OcrOptions"_qs, u"AutoRemark"_qs), u"0"_qs);
    EXPECT_EQ(Ini(u"OcrOptions"_qs, u"AutoRotate"_qs), u"1"_qs);
    EXPECT_EQ(Ini(u"OcrOptions"_qs, u"AutoStraighten"_qs), u"0"_qs);
    EXPECT_EQ(Ini(u"OcrOptions"_qs, u"MakeDefParams"_qs), u"1"_qs);
}

TEST_F(StartUpTest, AStoredLanguageOfZeroIsTheSystemsAndTheLanguageDialogSelectsIt)
{
    ASSERT_TRUE(m_folder.write(u"UserSetting.ini"_qs, "[ProgramOptions]\r\nUserLanguage=0\r\n"));
    auto app = MakeApp(QString());
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(app->m_nUserLanguage, SystemLanguage());
    EXPECT_EQ(m_log.first(), u"Language %1"_qs.arg(SystemLanguage()));
    // The language dialog is given the application's language, as the Tools menu gives it.
    const CLanguageChoice choice(app->IniPath(), app->m_nUserLanguage, [] {});
    EXPECT_EQ(choice.InitialIndex(), CLanguageChoice::IndexOf(SystemLanguage()));
    // Needed beside the line above: if the system's language were not in the list, both sides
    // there could be -1 and still agree.
    EXPECT_GE(choice.InitialIndex(), 0);
}

// A damaged picture while the client runs: libtiff's complaint is a line of Dunmere.log, and
// after the end nothing reaches the closed log.
TEST_F(StartUpTest, LibtiffMessagesReachTheLog)
{
    // Encodes a valid page and cuts the file in half, so the decoder meets data that ends too
    // early. The lambda returns nothing because ASSERT_TRUE leaves it with a plain return.
    const auto decodeDamaged = [] {
        TiffPage page;
        page.image = QImage(64, 64, QImage::Format_Mono);
        page.image.fill(0);
        QByteArray tiff;
        QString error;
        ASSERT_TRUE(TiffEncode({page}, tiff, error)) << error.toStdString();
        tiff = tiff.left(tiff.size() / 2);
        TiffPage decoded;
        int pages = 0;
        EXPECT_FALSE(TiffDecode(reinterpret_cast<const unsigned char *>(tiff.constData()),
                                size_t(tiff.size()),
                                0,
                                decoded,
                                pages,
                                error));
    };
    auto app = MakeApp(QString());
    ASSERT_TRUE(app->InitInstance());
    decodeDamaged();
    EXPECT_TRUE(m_folder.read(u"Dunmere.log"_qs).contains("libtiff"))
        << m_folder.read(u"Dunmere.log"_qs).toStdString();
    app->ExitInstance();
    // Taken after the exit, so it includes the closing lines, and anything written by the second
    // damaged decode would show as a difference.
    const QByteArray closed = m_folder.read(u"Dunmere.log"_qs);
    decodeDamaged();
    EXPECT_EQ(m_folder.read(u"Dunmere.log"_qs), closed);
}

// The times a file of the folder was replaced, as the kernel reports them: the settings are
// written to a temporary file that is renamed over the old one. The temporary files' creation
// is watched too: the kernel merges an event with the same one queued just before it.
class ReplacementCount
{
public:
    // Non-blocking, so that Of can read until nothing is queued and return instead of waiting for
    // the next event.
    explicit ReplacementCount(const QString &folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd,
                                QFile::encodeName(folder).constData(),
                                IN_CREATE | IN_MOVED_TO);
    }
    ~ReplacementCount()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The object owns its descriptor; a copy would close the same one a second time.
    ReplacementCount(const ReplacementCount &) = delete;
    ReplacementCount &operator=(const ReplacementCount &) = delete;

    bool IsValid() const { return m_fd >= 0; }
    // The replacements of `name` so far (the events are queued when they happen).
    int Of(const char *name)
    {
        // The buffer is read as inotify_event records, so it needs their alignment, which a plain
        // char array does not promise.
        alignas(inotify_event) char buffer[16384];
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if ((event->mask & IN_MOVED_TO) && event->len)
                    m_replaced.push_back(QByteArray(event->name));
                // Records vary in length: the header is followed by len bytes of name, padded with
                // zeros. "UserSetting.ini" with its zero takes 16 bytes, which makes 32 with the
                // 16-byte header.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return int(m_replaced.count(QByteArray(name)));
    }

private:
    int m_fd;
    QList<QByteArray> m_replaced;
};

// A first start makes the OCR defaults in one write of the settings file, and the OCR
// settings then show them.
TEST_F(StartUpTest, AFirstStartWritesTheOcrDefaultsOnce)
{
    ASSERT_FALSE(QFile::exists(m_folder.file(u"UserSetting.ini"_qs)));
    // Set up before the start, since the kernel reports only what happens after the watch is
    // added.
    ReplacementCount writes(m_folder.path());
    ASSERT_TRUE(writes.IsValid());
    auto app = MakeApp(QString());
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(writes.Of("UserSetting.ini"), 1);

    const OcrOptions shown = OcrOptions::Read(app->IniPath());
    EXPECT_TRUE(shown.autoCutHeadTail);
    EXPECT_TRUE(shown.autoRotate);
    EXPECT_FALSE(shown.autoRemark);
    EXPECT_FALSE(shown.autoStraighten);
    EXPECT_EQ(Ini(u"OcrOptions"_qs, u"MakeDefParams"_qs), u"1"_qs);
    // Frees the instance mutex while the object itself lives on, so the next application can start
    // in the same test.
    app->ExitInstance();

    // The next start finds them made and writes nothing for them.
    const QByteArray made = m_folder.read(u"UserSetting.ini"_qs);
    // Counted after the exit, so a write made while closing is not charged to the second start.
    const int before = writes.Of("UserSetting.ini");
    auto next = MakeApp(QString());
    ASSERT_TRUE(next->InitInstance());
    EXPECT_EQ(writes.Of("UserSetting.ini"), before);
    EXPECT_EQ(m_folder.read(u"UserSetting.ini"_qs), made);
}

TEST_F(StartUpTest, OcrDefaultsAreNotRewrittenOnceMade)
{
    // The mark is set but most of the options are missing. That they stay missing shows that the
    // mark alone decides, not the presence of each key.
    ASSERT_TRUE(m_folder.write(u"UserSetting.ini"_qs,
                               "[OcrOptions]\r\nMakeDefParams=1\r\nAutoRotate=0\r\n"));
    auto app = MakeApp(QString());
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(Ini(u"OcrOptions"_qs, u"AutoRotate"_qs), u"0"_qs);
    EXPECT_EQ(Ini(u"OcrOptions"_qs, u"AutoCutHeadTail"_qs), u"<none>"_qs);
}

TEST_F(StartUpTest, UnwritableFolderIsNamedAndEndsTheStart)
{
    // Has to exist before the start so that the message box is recorded here.
    CMessageBoxSpy boxes;
    // Built by hand because MakeApp always passes the existing program folder, and this start
    // needs one that does not exist.
    auto app = std::make_unique<CDunmereApp>(m_host,
                                             m_session,
                                             m_printer,
                                             m_folder.path() + u"missing/"_qs,
                                             BuildBinFolder(),
                                             QString(),
                                             1);
    EXPECT_FALSE(app->InitInstance());
    // An ASSERT, because taking the first entry of an empty list below would be undefined.
    ASSERT_EQ(boxes.Count(), 1u);
    const auto call = boxes.Calls().front();
    // No owner window: the start ends before the main frame has been created, and before the login
    // too, as the last check shows.
    EXPECT_EQ(call.owner, HWND(0));
    EXPECT_TRUE(call.caption.isEmpty());
    EXPECT_TRUE(call.text.contains(m_folder.path() + u"missing/"_qs));
    EXPECT_TRUE(call.text.startsWith(u"It seems that this program runs"_qs));
    EXPECT_FALSE(m_log.join(u'\n').contains(u"Login"_qs));
}

} // namespace
