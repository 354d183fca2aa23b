#include "client/session/RecvFaxThread.h"

#include "client/core/ClientContext.h"
#include "client/store/FaxList.h"
#include "client/store/FileCipherKey.h"
#include "common/LogFile.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/Messages.h"
#include "platform/text/Utf16Field.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/ScopedRestore.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace F = FaxHeaderField;

namespace {

const QString kStoredSecret = QString(128, QLatin1Char('a'));
constexpr DWORD kServerId = 0x1A2B3C4D;

// What the thread posted to its owner (this test's thread).
struct Posted
{
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    FAX_HEADER header;
    QString text;
    int accountMark = -1; // the account's mark when a fax was reported
    int publicMark = -1;
    qint64 ms = 0; // when it was taken
};

class TestRecvThread : public CRecvFaxThread
{
public:
    TestRecvThread(const QString &address)
    {
        m_strServerAddr = address;
        m_strUserName = QStringLiteral("alice");
        m_strPassword = kStoredSecret;
        m_dwOwnerThread = GetCurrentThreadId();
        m_timings.connectMs = 3000;
        m_timings.reconnectBaseMs = 50;
        m_timings.reconnectSpreadMs = 1;
    }
    // The worker makes virtual calls on this object until it ends: stop it here, before the
    // base destructor rewrites the object's type under it.
    ~TestRecvThread() override
    {
        if (IsRunning()) {
            PostThreadMessage(WM_QUIT, 0, 0);
            Join(10000);
        }
    }
};

// The body the simulator generates for a task.
QByteArray SimBody(int size, int task)
{
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i)
        body[i] = char((i * 7 + task * 13) & 0xFF);
    return body;
}

int ReadMarkFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray b = f.readAll();
    return b.size() == 4 ? int(ReadLE32(reinterpret_cast<const unsigned char *>(b.constData())))
                         : -2;
}

QStringList Entries(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

ssize_t FullDisk(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

// The fax list the window opens at start; received faxes are stored in it.
void GiveFaxList(const TempFolder &program)
{
    const QString path = program.file(u"Fax.fdb"_qs);
    ASSERT_TRUE(QFile::copy(BuildBinFolder() + u"Templates/Fax.fdb"_qs, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

class RecvFaxThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GiveFaxList(m_program);
        ClientContext::Instance().SetProgramFolder(m_program.path());
        ClientContext::Instance().SetCurrentServerAddress(QString());
        CLoginThread::SetPortOffset(0);
        MSG msg;
        while (PeekMessage(msg)) {
        }
        m_clock.start();
    }
    // Process-wide values and hooks, put back whatever the test did with them.
    ScopedRestore<int> m_offset{&CLoginThread::PortOffset, &CLoginThread::SetPortOffset};
    ScopedRestore<CRecvFaxThread *> m_main{&CRecvFaxThread::MainThread,
                                           &CRecvFaxThread::SetMainThread};
    ScopedReset m_write{[] { CRecvFaxStore::SetWriteFunction(nullptr); }};

    bool StartSim(const QStringList &commands, int permission = 0, const QStringList &more = {})
    {
        m_program.write(u"commands.txt"_qs, commands.join(u'\n').toUtf8());
        return m_sim.start(
            QStringList{u"--verify"_qs,
                        u"v123"_qs,
                        u"--account"_qs,
                        u"alice:"_qs + kStoredSecret + u":"_qs + QString::number(permission),
                        u"--recv-commands"_qs,
                        m_program.file(u"commands.txt"_qs)}
            + more);
    }

    QString AccountFolder() const { return m_program.path() + u"FaxFiles/alice/Recv/"_qs; }
    QString PublicFolder() const { return m_program.path() + u"FaxFiles/Public/Recv/"_qs; }
    static QString MarkName() { return u"1A2B3C4D.max"_qs; }

    // Takes posted messages until `until` says stop or timeoutMs pass; false on a time-out.
    bool Collect(const std::function<bool(const Posted &)> &until, DWORD timeoutMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const qint64 left = qint64(timeoutMs) - timer.elapsed();
            if (left <= 0)
                return false;
            MSG msg;
            if (GetMessage(msg, DWORD(left)) != 1)
                return false;
            Posted p;
            p.ms = m_clock.elapsed();
            p.message = msg.message;
            p.wParam = msg.wParam;
            p.lParam = msg.lParam;
            if (msg.message == WM_RECV_THREAD_MSG && msg.wParam == RECV_EVENT_FAX) {
                auto h = msg.TakePayload<FAX_HEADER>();
                if (h)
                    p.header = *h;
                p.accountMark = ReadMarkFile(AccountFolder() + MarkName());
                p.publicMark = ReadMarkFile(PublicFolder() + MarkName());
            } else if (msg.message == WM_FAX_HEADER) {
                if (auto h = msg.TakePayload<FAX_HEADER>())
                    p.header = *h;
            } else if (msg.message == WM_RECV_THREAD_MSG
                       && (msg.wParam == RECV_EVENT_CID || msg.wParam == RECV_EVENT_PHONE_REC)) {
                if (auto s = msg.TakePayload<QString>())
                    p.text = *s;
            }
            m_posted.push_back(p);
            if (until(p))
                return true;
        }
    }
    bool CollectFaxes(int count, DWORD timeoutMs = 15000)
    {
        int seen = 0;
        return Collect(
            [&](const Posted &p) {
                return p.message == WM_RECV_THREAD_MSG && p.wParam == RECV_EVENT_FAX
                       && ++seen == count;
            },
            timeoutMs);
    }
    std::vector<Posted> Events(UINT message, int code = -1) const
    {
        std::vector<Posted> out;
        for (const Posted &p : m_posted) {
            if (p.message == message && (code < 0 || p.wParam == WPARAM(code)))
                out.push_back(p);
        }
        return out;
    }
    QByteArray Decrypted(const QString &path, const QString &key) const
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QByteArray bytes = f.readAll();
        DWORD length = DWORD(bytes.size());
        CFileCipher cipher;
        cipher.Decrypt(reinterpret_cast<unsigned char *>(bytes.data()), &length, key);
        return bytes;
    }

    TempFolder m_program;
    FaxSimProcess m_sim;
    std::vector<Posted> m_posted;
    QElapsedTimer m_clock;
};

} // namespace

TEST(RecvTagMessage, FirstPresentTagDecides)
{
    const struct
    {
        QString text;
        RecvTagMessage::Kind kind;
        QString value;
    } cases[] = {
        {u"<NEWFAX_AMOUNT>2</NEWFAX_AMOUNT><CID>1</CID>"_qs, RecvTagMessage::NewFax, {}},
        {u"<NEWFAX_AMOUNT></NEWFAX_AMOUNT><CID>1</CID><LINE>3</LINE>"_qs,
         RecvTagMessage::CallerId,
         u"1@3"_qs},
        {u"<PHONE_REC>r</PHONE_REC><CID>9</CID>"_qs, RecvTagMessage::CallerId, u"9@"_qs},
        {u"<PHONE_REC>r</PHONE_REC>"_qs, RecvTagMessage::PhoneRecord, u"r"_qs},
        {u"<line>2</LINE><cid>5</Cid>"_qs, RecvTagMessage::CallerId, u"5@2"_qs},
        {u"<FAX_STATUS>SEND</FAX_STATUS><HEADERSIZE>1024</HEADERSIZE>"_qs,
         RecvTagMessage::FaxStatus,
         u"SEND"_qs},
        {u"<NEW_IP>h:1</NEW_IP><LIVE_UPDATE>1</LIVE_UPDATE>"_qs,
         RecvTagMessage::NewAddress,
         u"h:1"_qs},
        {u"<LIVE_UPDATE>1</LIVE_UPDATE>"_qs, RecvTagMessage::LiveUpdate, {}},
        {u"<OTHER>1</OTHER>"_qs, RecvTagMessage::None, {}},
    };
    for (const auto &c : cases) {
        const RecvTagMessage m = RecvTagMessage::Parse(c.text);
        EXPECT_EQ(m.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(m.value, c.value) << c.text.toStdString();
    }
    const auto announce = [](const char *len, const char *head, const char *buf) {
        return RecvTagMessage::Parse(
                   QStringLiteral("<NEWFAX_AMOUNT>1</NEWFAX_AMOUNT><FILELEN>%1</FILELEN>"
                                  "<HEADERSIZE>%2</HEADERSIZE><BUFSIZE>%3</BUFSIZE>")
                       .arg(QLatin1String(len), QLatin1String(head), QLatin1String(buf)))
            .Acceptable();
    };
    EXPECT_TRUE(announce("3000", "1024", "1200"));
    EXPECT_TRUE(announce("1024", "1024", "1024"));
    EXPECT_TRUE(announce("10799999", "1024", "65536"));
    EXPECT_FALSE(announce("10800000", "1024", "1200"));
    EXPECT_FALSE(announce("1023", "1024", "1200"));
    EXPECT_FALSE(announce("-5", "1024", "1200"));
    EXPECT_FALSE(announce("3000", "512", "1200"));
    EXPECT_FALSE(announce("3000", "1024", "1023"));
    EXPECT_FALSE(announce("3000", "1024", "65537"));
}

TEST_F(RecvFaxThreadTest, MarksNeverGoDown)
{
    TestRecvThread t{QString()};
    t.m_dwServerId = kServerId;
    int id = 0;
    EXPECT_FALSE(t.LoadLastRecvId(&id));
    EXPECT_TRUE(t.SaveLastRecvId(57));
    EXPECT_EQ(m_program.read(u"FaxFiles/alice/Recv/"_qs + MarkName()), QByteArray("\x39\0\0\0", 4));
    EXPECT_TRUE(t.SaveLastRecvId(40));
    EXPECT_TRUE(t.SaveLastRecvId(-1));
    ASSERT_TRUE(t.LoadLastRecvId(&id));
    EXPECT_EQ(id, 57);
    // A mark above 2^31 reads negative: a positive id is larger (signed comparison).
    m_program.write(u"FaxFiles/Public/Recv/"_qs + MarkName(), QByteArray("\0\0\0\x80", 4));
    EXPECT_TRUE(t.SaveLastPubId(3));
    ASSERT_TRUE(t.LoadLastPubId(&id));
    EXPECT_EQ(id, 3);
    // A short file is no mark.
    m_program.write(u"FaxFiles/Public/Recv/"_qs + MarkName(), QByteArray("\x05", 1));
    EXPECT_FALSE(t.LoadLastPubId(&id));
}

TEST_F(RecvFaxThreadTest, ThreeFaxesAreStoredReportedAndAcknowledged)
{
    ASSERT_TRUE(StartSim({u"bufsize 1200"_qs,
                          u"fax 5 alice 1976 5551234 Bob"_qs,
                          u"fax 6 public 3000"_qs,
                          u"bufsize 1024"_qs, // the first block is exactly the header
                          u"fax 7 alice 500"_qs,
                          u"@1 close"_qs},
                         2));
    TestRecvThread t(m_sim.address());
    CRecvFaxThread::SetMainThread(&t);
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(CollectFaxes(3));
    EXPECT_TRUE(m_sim.waitForLog(u"ack task 7"_qs));
    EXPECT_TRUE(m_sim.log().contains(
        u"<< <ACTION>RECVFAX</ACTION><LAST_RECV_ID>0</LAST_RECV_ID><LAST_PUB_ID>0</LAST_PUB_ID>"_qs));
    // "R" at each announcement and after each whole block that is not the last: 3000 bytes
    // in blocks of 1200 take 3, 4024 take 4, 1524 in blocks of 1024 take 2.
    EXPECT_EQ(m_sim.log().count(u"ORVANE_RECV_FAX << R\n"_qs), 9);
    EXPECT_FALSE(m_sim.log().contains(u"bad length"_qs));
    EXPECT_FALSE(m_sim.log().contains(u"!!"_qs));

    const std::vector<Posted> faxes = Events(WM_RECV_THREAD_MSG, RECV_EVENT_FAX);
    ASSERT_EQ(faxes.size(), 3u);
    const int tasks[] = {5, 6, 7};
    const int sizes[] = {1976, 3000, 500};
    for (int i = 0; i < 3; ++i) {
        const FAX_HEADER &h = faxes[size_t(i)].header;
        EXPECT_EQ(int(ReadLE32(h.bytes + F::TaskId)), tasks[i]);
        EXPECT_EQ(ReadLE32(h.bytes + F::Status), 11u);
        const QString name = ReadUtf16Field(h.bytes + F::FileName, F::ShortText);
        const bool pub = tasks[i] == 6;
        const QString folder = pub ? PublicFolder() : AccountFolder();
        const QString key = pub ? SharedBoxCipherKey() : GetFileCipherKey(u"alice"_qs);
        EXPECT_EQ(Decrypted(folder + name, key), SimBody(sizes[i], tasks[i])) << tasks[i];
        // The report names the row stored for the fax before the acknowledgement; the
        // sidecar, written before the row, is the report otherwise.
        const int rowId = int(ReadLE32(h.bytes + F::Id));
        EXPECT_GT(rowId, 0);
        FAX_HEADER side;
        ASSERT_TRUE(ReadFaxSidecar(folder + name + u".ffd"_qs, &side));
        WriteLE32(side.bytes + F::Id, uint32_t(rowId));
        EXPECT_EQ(memcmp(side.bytes, h.bytes, FAX_HEADER_SIZE), 0);
    }
    {
        FaxList rows;
        ASSERT_TRUE(rows.Connect(m_program.file(u"Fax.fdb"_qs)));
        ASSERT_TRUE(rows.GetRecvList(u"alice"_qs));
        ASSERT_TRUE(rows.GetRecvList(u"public"_qs));
        ASSERT_EQ(rows.GetCount(), 3);
        for (const Posted &fax : faxes) {
            const CFaxRecord *row = rows.FindById(int(ReadLE32(fax.header.bytes + F::Id)));
            ASSERT_TRUE(row);
            EXPECT_EQ(row->m_TaskId, int(ReadLE32(fax.header.bytes + F::TaskId)));
        }
    }
    EXPECT_EQ(ReadUtf16Field(faxes[0].header.bytes + F::Cid, F::ShortText), u"5551234"_qs);
    EXPECT_EQ(Entries(AccountFolder(), u"*.fax"_qs).size(), 2);
    EXPECT_EQ(Entries(AccountFolder(), u"*.ffd"_qs).size(), 2);
    EXPECT_EQ(Entries(PublicFolder(), u"*.fax"_qs).size(), 1);
    EXPECT_EQ(Entries(PublicFolder(), u"*.ffd"_qs).size(), 1);

    // The marks when each fax was reported: they only grow, and the last fax of the batch
    // sets both to the batch's CHECKED_ID.
    EXPECT_EQ(faxes[0].accountMark, 5);
    EXPECT_EQ(faxes[1].publicMark, 6);
    EXPECT_EQ(faxes[2].accountMark, 7);
    EXPECT_EQ(faxes[2].publicMark, 7);
    EXPECT_LE(faxes[0].accountMark, faxes[1].accountMark);

    // Progress: never the same value twice in a row; each fax ends with (100, still to come).
    const std::vector<Posted> progress = Events(WM_RECV_PROGRESS);
    for (size_t i = 1; i < progress.size(); ++i) {
        if (progress[i - 1].wParam != 100) {
            EXPECT_NE(progress[i].wParam, progress[i - 1].wParam);
        }
    }
    std::vector<LPARAM> ends;
    for (const Posted &p : progress) {
        if (p.wParam == 100)
            ends.push_back(p.lParam);
    }
    EXPECT_EQ(ends, (std::vector<LPARAM>{2, 1, 0}));

    // The next login starts after the marks, and nothing comes twice.
    EXPECT_TRUE(m_sim.waitForLog(u"connection 2 last recv 7 last pub 7"_qs));
    EXPECT_EQ(m_sim.log().count(u"ack task"_qs), 3);
    t.PostThreadMessage(WM_QUIT, 0, 0);
    t.Join(5000);
}

TEST_F(RecvFaxThreadTest, CutFaxLeavesNothingAndArrivesAfterTheNewLogin)
{
    ASSERT_TRUE(StartSim({u"bufsize 1200"_qs, u"cut 5 1500"_qs, u"fax 5 alice 1976"_qs}));
    TestRecvThread t(m_sim.address());
    CRecvFaxThread::SetMainThread(&t);
    ClientContext::Instance().SetCurrentServerAddress(m_sim.address());
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(Collect([](const Posted &p) {
        return p.message == WM_RECV_THREAD_MSG && p.wParam == RECV_EVENT_DISCONNECTED;
    }));
    // The sidecar was written at 1024 bytes; the loss took it away again.
    EXPECT_TRUE(Entries(AccountFolder(), u"*.f*"_qs).isEmpty());
    ASSERT_TRUE(CollectFaxes(1));
    EXPECT_TRUE(m_sim.waitForLog(u"ack task 5"_qs));
    const QString log = m_sim.log();
    EXPECT_EQ(log.count(u"ack task"_qs), 1);
    EXPECT_TRUE(log.contains(u"connection 2 last recv 0"_qs));
    EXPECT_EQ(Entries(AccountFolder(), u"*.fax"_qs).size(), 1);
    EXPECT_EQ(Entries(AccountFolder(), u"*.ffd"_qs).size(), 1);
    const QString name = Entries(AccountFolder(), u"*.fax"_qs).value(0);
    EXPECT_EQ(Decrypted(AccountFolder() + name, GetFileCipherKey(u"alice"_qs)), SimBody(1976, 5));
    // Disconnected, connecting, logging in, logged in: in that order.
    std::vector<WPARAM> codes;
    for (const Posted &p : Events(WM_RECV_THREAD_MSG))
        codes.push_back(p.wParam);
    EXPECT_EQ(codes, (std::vector<WPARAM>{3, 2, 4, 8, 3, 1}));
}

TEST_F(RecvFaxThreadTest, FaxThatCannotBeWrittenIsNotAcknowledged)
{
    for (const bool fullDisk : {false, true}) {
        SCOPED_TRACE(fullDisk ? "full disk" : "read-only folder");
        TempFolder program;
        GiveFaxList(program);
        ClientContext::Instance().SetProgramFolder(program.path());
        const QString recv = program.path() + u"FaxFiles/alice/Recv/"_qs;
        ASSERT_TRUE(QDir().mkpath(recv));
        if (fullDisk)
            CRecvFaxStore::SetWriteFunction(FullDisk);
        else
            QFile::setPermissions(recv, QFile::ReadOwner | QFile::ExeOwner);
        FaxSimProcess sim;
        program.write(u"commands.txt"_qs, "fax 5 alice 3000\n");
        ASSERT_TRUE(sim.start({u"--verify"_qs,
                               u"v123"_qs,
                               u"--account"_qs,
                               u"alice:"_qs + kStoredSecret + u":0"_qs,
                               u"--recv-commands"_qs,
                               program.file(u"commands.txt"_qs)}));
        TestRecvThread t(sim.address());
        ASSERT_TRUE(t.Start());
        // Given up, the connection closed, and the new login asks for the fax again.
        ASSERT_TRUE(sim.waitForLog(u"connection 2 last recv 0"_qs));
        EXPECT_FALSE(sim.log().contains(u"ack task"_qs));
        if (!fullDisk) {
            EXPECT_TRUE(Entries(recv, u"*"_qs).isEmpty());
        }
        // Once the folder can be written again the fax arrives.
        CRecvFaxStore::SetWriteFunction(nullptr);
        QFile::setPermissions(recv, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_TRUE(CollectFaxes(1));
        EXPECT_TRUE(sim.waitForLog(u"ack task 5"_qs));
        EXPECT_EQ(Entries(recv, u"*.fax"_qs).size(), 1);
        t.PostThreadMessage(WM_QUIT, 0, 0);
        t.Join(5000);
        m_posted.clear();
    }
}

// Runs one statement on the fax list's file beside the client's own connection.
static bool ExecOnFaxList(const QString &program, const char *sql)
{
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(program + u"Fax.fdb"_qs);
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
              && sqlite3_busy_timeout(db, 10000) == SQLITE_OK
              && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

TEST_F(RecvFaxThreadTest, FaxWhoseRowCannotBeStoredIsExportedAndPrintedOnceItIs)
{
    TempFolder exports;
    RecvFaxOptions options;
    options.autoExport = true;
    options.exportFolder = exports.path();
    options.autoPrint = true;
    SetRecvFaxOptions(options);
    std::atomic<int> prints{0};
    CRecvFaxStore::SetPrintFunction(
        [&](const QString &, const QString &, const QString &) { ++prints; });
    ScopedReset hooks{[] {
        SetRecvFaxOptions(RecvFaxOptions());
        CRecvFaxStore::SetPrintFunction(nullptr);
    }};
    // The fax list refuses every new row until the test lets it go.
    ASSERT_TRUE(ExecOnFaxList(m_program.path(),
                              "CREATE TRIGGER refuse BEFORE INSERT ON FAXLIST "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    ASSERT_TRUE(StartSim({u"fax 5 alice 3000"_qs}));
    TestRecvThread t(m_sim.address());
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(m_sim.waitForLog(u"connection 3 last recv 0"_qs));
    EXPECT_FALSE(m_sim.log().contains(u"ack task"_qs));
    EXPECT_TRUE(QDir(exports.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(prints.load(), 0);

    ASSERT_TRUE(ExecOnFaxList(m_program.path(), "DROP TRIGGER refuse;"));
    ASSERT_TRUE(CollectFaxes(1));
    EXPECT_TRUE(m_sim.waitForLog(u"ack task 5"_qs));
    EXPECT_EQ(QDir(exports.path()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(prints.load(), 1);
    t.PostThreadMessage(WM_QUIT, 0, 0);
    t.Join(5000);
}

TEST_F(RecvFaxThreadTest, NoticesStatusReportsAndRefusals)
{
    // A thread that is not the main one: it reports notices but no connection states.
    ASSERT_TRUE(StartSim(
        {u"@1 send <CID>5551234</CID><LINE>2</LINE><PHONE_REC>r1</PHONE_REC>||<PHONE_REC>r2</PHONE_REC>"_qs,
         u"@1 sleep 3000"_qs,
         u"@1 amount0 57 33"_qs,
         u"@1 status 300"_qs,
         u"@1 send <FAX_STATUS>DONE</FAX_STATUS><HEADERSIZE>1024</HEADERSIZE>"_qs,
         u"@1 send <NEWFAX_AMOUNT>1</NEWFAX_AMOUNT><FILELEN>10800000</FILELEN><HEADERSIZE>1024</HEADERSIZE><BUFSIZE>1200</BUFSIZE>"_qs,
         u"@1 expect F"_qs,
         u"@1 send <NEWFAX_AMOUNT>1</NEWFAX_AMOUNT><FILELEN>1000</FILELEN><HEADERSIZE>1024</HEADERSIZE><BUFSIZE>1200</BUFSIZE>"_qs,
         u"@1 expect F"_qs,
         u"@1 send <NEWFAX_AMOUNT>1</NEWFAX_AMOUNT><FILELEN>3000</FILELEN><HEADERSIZE>512</HEADERSIZE><BUFSIZE>1200</BUFSIZE>"_qs,
         u"@1 expect F"_qs,
         u"@1 send <NEWFAX_AMOUNT>1</NEWFAX_AMOUNT><FILELEN>3000</FILELEN><HEADERSIZE>1024</HEADERSIZE><BUFSIZE>1023</BUFSIZE>"_qs,
         u"@1 expect F"_qs,
         u"@1 send <LIVE_UPDATE>1</LIVE_UPDATE>"_qs,
         u"@1 close"_qs,
         u"fax 60 alice 0"_qs},
        2));
    TestRecvThread t(m_sim.address());
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(CollectFaxes(1));
    EXPECT_FALSE(m_sim.log().contains(u"!!"_qs));
    // Two messages of one write both count; CID wins over PHONE_REC.
    const std::vector<Posted> cid = Events(WM_RECV_THREAD_MSG, RECV_EVENT_CID);
    ASSERT_EQ(cid.size(), 1u);
    EXPECT_EQ(cid[0].text, u"5551234@2"_qs);
    const std::vector<Posted> rec = Events(WM_RECV_THREAD_MSG, RECV_EVENT_PHONE_REC);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].text, u"r2"_qs);
    // The second message of the write was handled at once, not when the next data came.
    EXPECT_LT(rec[0].ms - cid[0].ms, 2000);
    EXPECT_EQ(ClientContext::Instance().ListenInServerAddress(), m_sim.address());
    const std::vector<Posted> searching = Events(WM_RECV_SEARCHING);
    ASSERT_EQ(searching.size(), 1u);
    EXPECT_EQ(searching[0].wParam, 33u);
    // The status header came in two pieces and was posted once, whole.
    const std::vector<Posted> status = Events(WM_FAX_HEADER);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(ReadLE32(status[0].header.bytes + F::TaskId), 4242u);
    EXPECT_EQ(ReadUtf16Field(status[0].header.bytes + F::Receiver, F::ShortText), u"alice"_qs);
    EXPECT_TRUE(m_sim.log().contains(u"<< <ACTION>RECV_STAT</ACTION>"_qs));
    // A fax of a header alone leaves its sidecar and no fax file.
    EXPECT_TRUE(m_sim.waitForLog(u"ack task 60"_qs));
    EXPECT_EQ(Entries(AccountFolder(), u"*.ffd"_qs).size(), 1);
    EXPECT_TRUE(Entries(AccountFolder(), u"*.fax"_qs).isEmpty());
    // The amount of 0 set both marks to 57, so the new login asked from there.
    EXPECT_TRUE(m_sim.log().contains(u"connection 2 last recv 57 last pub 57"_qs));
    for (const Posted &p : Events(WM_RECV_THREAD_MSG)) {
        EXPECT_TRUE(p.wParam == RECV_EVENT_FAX || p.wParam == RECV_EVENT_CID
                    || p.wParam == RECV_EVENT_PHONE_REC)
            << p.wParam;
    }
}

TEST_F(RecvFaxThreadTest, AnnouncedAddressGetsThreeTriesThenThePreviousOne)
{
    // Nothing listens at the announced address (port 1 + the receive service's distance).
    ASSERT_TRUE(StartSim({u"@1 send <NEW_IP>127.0.0.1:1</NEW_IP>"_qs,
                          u"@1 close"_qs,
                          u"@2 send <LIVE_UPDATE>1</LIVE_UPDATE>"_qs,
                          u"@2 close"_qs}));
    TestRecvThread t(m_sim.address());
    CRecvFaxThread::SetMainThread(&t);
    ClientContext::Instance().SetCurrentServerAddress(m_sim.address());
    ASSERT_TRUE(t.Start());
    int logins = 0;
    ASSERT_TRUE(Collect(
        [&](const Posted &p) {
            if (p.message == WM_RECV_THREAD_MSG && p.wParam == RECV_EVENT_LOGGED_IN)
                ++logins;
            return logins == 3;
        },
        30000));
    std::vector<LPARAM> reasons;
    for (const Posted &p : Events(WM_RECV_THREAD_MSG, RECV_EVENT_DISCONNECTED))
        reasons.push_back(p.lParam);
    // First loss: announced (1); three failed tries at the new address (0, 0, 0); the fourth
    // attempt went back and logged in; then the upgrade notice and a loss (2).
    ASSERT_GE(reasons.size(), 5u);
    EXPECT_EQ(std::vector<LPARAM>(reasons.begin(), reasons.begin() + 5),
              (std::vector<LPARAM>{1, 0, 0, 0, 2}));
    EXPECT_TRUE(m_sim.waitForLog(u"connection 3"_qs));
    EXPECT_EQ(ClientContext::Instance().CurrentServerAddress(), m_sim.address());
    EXPECT_EQ(ClientContext::Instance().ServerId(), kServerId);
}

// The window asks for a bound server's address (at every send, poll and command) while an
// announcement moves that server's connection away and back: the reads never meet a move
// half-way, which the ThreadSanitizer build checks.
TEST_F(RecvFaxThreadTest, BoundServersAddressIsReadWhileAnAnnouncementMovesIt)
{
    ASSERT_TRUE(StartSim({u"@1 send <NEW_IP>127.0.0.1:1</NEW_IP>"_qs, u"@1 close"_qs}));
    TestRecvThread t(m_sim.address());
    CRecvFaxThread::SetMainThread(nullptr);
    std::atomic<bool> stop{false};
    QStringList seen;
    std::thread window([&] {
        while (!stop.load()) {
            const QString address = t.ServerAddress();
            if (!seen.contains(address))
                seen << address;
            std::this_thread::yield();
        }
    });
    const bool started = t.Start();
    // Three tries at the announced address, then back to the server on a second connection.
    const bool back = started && m_sim.waitForLog(u"connection 2"_qs);
    stop = true;
    window.join();
    ASSERT_TRUE(started);
    EXPECT_TRUE(back);
    EXPECT_EQ(seen, (QStringList{m_sim.address(), u"127.0.0.1:1"_qs}));
    EXPECT_EQ(t.ServerAddress(), m_sim.address());
}

TEST_F(RecvFaxThreadTest, LoginFallsBackToTheFaxListForTheMarks)
{
    {
        FaxList list;
        ASSERT_TRUE(list.Connect(m_program.file(u"Fax.fdb"_qs)));
        for (const auto &[receiver, task] :
             {std::pair{u"alice"_qs, 33}, std::pair{u"public"_qs, 21}}) {
            auto *r = new CFaxRecord;
            r->m_Receiver = receiver;
            r->m_TaskId = task;
            r->m_ServerId = kServerId;
            r->m_FileName = u"x.fax"_qs;
            ASSERT_TRUE(list.AddFax(r));
        }
    }
    ASSERT_TRUE(StartSim({}, 2));
    TestRecvThread t(m_sim.address());
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(m_sim.waitForLog(u"connection 1 last recv 33 last pub 21"_qs));
    t.PostThreadMessage(WM_QUIT, 0, 0);
    t.Join(5000);
}

TEST_F(RecvFaxThreadTest, FaxesFromAFolderAreStoredAndExportedAsSent)
{
    TempFolder faxes;
    TempFolder exports;
    faxes.write(u"a.tif"_qs, QByteArray("II*\0first", 9));
    faxes.write(u"b.tif"_qs, QByteArray(70000, 'b'));
    RecvFaxOptions options;
    options.autoExport = true;
    options.exportFolder = exports.path();
    options.exportSubfolderMode = 1;
    SetRecvFaxOptions(options);
    ASSERT_TRUE(StartSim({u"bufsize 65536"_qs, u"folder "_qs + faxes.path() + u" alice 70"_qs}));
    TestRecvThread t(m_sim.address());
    ASSERT_TRUE(t.Start());
    const bool arrived = CollectFaxes(2);
    SetRecvFaxOptions(RecvFaxOptions());
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(m_sim.waitForLog(u"ack task 71"_qs));
    const std::vector<Posted> got = Events(WM_RECV_THREAD_MSG, RECV_EVENT_FAX);
    const QByteArray bodies[] = {faxes.read(u"a.tif"_qs), faxes.read(u"b.tif"_qs)};
    for (size_t i = 0; i < 2; ++i) {
        const QString name = ReadUtf16Field(got[i].header.bytes + F::FileName, F::ShortText);
        EXPECT_EQ(Decrypted(AccountFolder() + name, GetFileCipherKey(u"alice"_qs)), bodies[i]);
    }
    // Exported as they came, under the sending party's "unknow" folder; two faxes within one
    // second get names of their own.
    const QStringList exported
        = QDir(exports.path() + u"unknow/"_qs).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(exported.size(), 2);
    QList<QByteArray> contents;
    for (const QString &name : exported) {
        EXPECT_TRUE(name.contains(u"_From__To_alice"_qs)) << name.toStdString();
        EXPECT_TRUE(name.endsWith(u".tif"_qs)) << name.toStdString();
        contents << exports.read(u"unknow/"_qs + name);
    }
    EXPECT_TRUE(contents.contains(bodies[0]));
    EXPECT_TRUE(contents.contains(bodies[1]));
    t.PostThreadMessage(WM_QUIT, 0, 0);
    t.Join(5000);
}

namespace {

// DATE_TIME of a header as "yyyy-mm-dd hh:mm:ss weekday".
std::string HeaderDate(const FAX_HEADER &h)
{
    const unsigned char *t = h.bytes + F::DateTime;
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d w%d",
                             int(ReadLE16(t)),
                             int(ReadLE16(t + 2)),
                             int(ReadLE16(t + 6)),
                             int(ReadLE16(t + 8)),
                             int(ReadLE16(t + 10)),
                             int(ReadLE16(t + 12)),
                             int(ReadLE16(t + 4)))
        .toStdString();
}

} // namespace

TEST_F(RecvFaxThreadTest, PushedFaxAndStatusReportArriveInLocalTime)
{
    // UTC+8: the server's 2026-12-31 20:05:09 (a Thursday) is 2027-01-01 04:05:09 (a Friday)
    // here, in the posted header, the sidecar and the export name alike.
    const ZoneGuard zone("CST-8");
    TempFolder exports;
    RecvFaxOptions options;
    options.autoExport = true;
    options.exportFolder = exports.path();
    SetRecvFaxOptions(options);
    ASSERT_TRUE(
        StartSim({u"date 2026-12-31T20:05:09"_qs, u"fax 5 alice 100 5551234"_qs, u"status"_qs}));
    TestRecvThread t(m_sim.address());
    ASSERT_TRUE(t.Start());
    const bool arrived = Collect([](const Posted &p) { return p.message == WM_FAX_HEADER; });
    SetRecvFaxOptions(RecvFaxOptions());
    ASSERT_TRUE(arrived);
    const std::string local = "2027-01-01 04:05:09 w5";
    const std::vector<Posted> faxes = Events(WM_RECV_THREAD_MSG, RECV_EVENT_FAX);
    ASSERT_EQ(faxes.size(), 1u);
    EXPECT_EQ(HeaderDate(faxes[0].header), local);
    const QString name = ReadUtf16Field(faxes[0].header.bytes + F::FileName, F::ShortText);
    FAX_HEADER side;
    ASSERT_TRUE(ReadFaxSidecar(AccountFolder() + name + u".ffd"_qs, &side));
    EXPECT_EQ(HeaderDate(side), local);
    EXPECT_EQ(QDir(exports.path()).entryList(QDir::Files),
              QStringList{u"20270101040509_From_5551234_To_alice.tif"_qs});
    const std::vector<Posted> status = Events(WM_FAX_HEADER);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(HeaderDate(status[0].header), local);
    t.PostThreadMessage(WM_QUIT, 0, 0);
    t.Join(5000);
}

TEST_F(RecvFaxThreadTest, FaxForAnotherReceiverAndEmptyAnnouncementWithoutTheSharedRight)
{
    // No shared-box right. A fax for another account (a server that mixed up its receivers
    // pushes it) that is not the last of its batch is
    // stored, reported and acknowledged but moves no mark: after the cut in the next fax, the
    // next login still asks from 0. An announcement of no fax then moves the account's mark
    // to CHECKED_ID; the shared box's never moves. The marks are read from what each login
    // asks for, so the checks never race the thread's later writes.
    ASSERT_TRUE(StartSim({u"@1 misdirected fax 5 bob 100"_qs,
                          u"@1 fax 6 alice 100"_qs,
                          u"cut 6 300"_qs,
                          u"@2 amount0 57"_qs,
                          u"@2 close"_qs}));
    ClientContext::Instance().SetCurrentUserName(u"alice"_qs);
    TestRecvThread t(m_sim.address());
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(CollectFaxes(1));
    EXPECT_TRUE(m_sim.waitForLog(u"connection 2 last recv 0 last pub none"_qs));
    EXPECT_TRUE(m_sim.waitForLog(u"connection 3 last recv 57 last pub none"_qs));
    EXPECT_TRUE(m_sim.log().contains(u"ack task 5\n"_qs));
    EXPECT_FALSE(m_sim.log().contains(u"ack task 6\n"_qs));
    EXPECT_EQ(ReadMarkFile(AccountFolder() + MarkName()), 57);
    EXPECT_EQ(ReadMarkFile(PublicFolder() + MarkName()), -1);
    const std::vector<Posted> faxes = Events(WM_RECV_THREAD_MSG, RECV_EVENT_FAX);
    ASSERT_EQ(faxes.size(), 1u);
    // Bob's fax is kept where the list will look for it, and opens with the key the fax
    // document picks for that place.
    CFaxRecord record;
    record.FromHeader(&faxes[0].header);
    const QString path = record.GetFilePath(m_program.path(), u"alice"_qs);
    EXPECT_EQ(Decrypted(path, CipherKeyForFaxPath(path)), SimBody(100, 5));
    t.PostThreadMessage(WM_QUIT, 0, 0);
    t.Join(5000);
}

TEST_F(RecvFaxThreadTest, AFaxThatCarriesADialledNumberIsStoredWhereTheListLooks)
{
    ASSERT_TRUE(StartSim({u"fax 5 alice 100 5551234 Bob 0123456"_qs, u"fax 6 alice 100"_qs}));
    ClientContext::Instance().SetCurrentUserName(u"alice"_qs);
    TestRecvThread t(m_sim.address());
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(CollectFaxes(2));
    const std::vector<Posted> faxes = Events(WM_RECV_THREAD_MSG, RECV_EVENT_FAX);
    ASSERT_EQ(faxes.size(), 2u);
    for (const Posted &fax : faxes) {
        CFaxRecord record;
        record.FromHeader(&fax.header);
        const QString path = record.GetFilePath(m_program.path(), u"alice"_qs);
        EXPECT_EQ(Decrypted(path, CipherKeyForFaxPath(path)), SimBody(100, record.m_TaskId))
            << path.toStdString();
    }
    CFaxRecord withPhone;
    withPhone.FromHeader(&faxes[0].header);
    EXPECT_EQ(withPhone.m_Phone, u"0123456"_qs);
    t.PostThreadMessage(WM_QUIT, 0, 0);
    t.Join(5000);
}

TEST_F(RecvFaxThreadTest, OnlyTheAddresseesFaxesArePushed)
{
    // Bob's fax stays with Bob; Alice gets hers and the shared box's.
    ASSERT_TRUE(StartSim({u"fax 5 bob 100"_qs, u"fax 6 alice 100"_qs, u"fax 7 public 100"_qs}, 2));
    ClientContext::Instance().SetCurrentUserName(u"alice"_qs);
    TestRecvThread t(m_sim.address());
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(CollectFaxes(2));
    QList<int> tasks;
    for (const Posted &fax : Events(WM_RECV_THREAD_MSG, RECV_EVENT_FAX)) {
        CFaxRecord record;
        record.FromHeader(&fax.header);
        tasks << record.m_TaskId;
    }
    EXPECT_EQ(tasks, (QList<int>{6, 7}));
    EXPECT_FALSE(m_sim.log().contains(u"ack task 5\n"_qs));
    t.PostThreadMessage(WM_QUIT, 0, 0);
    t.Join(5000);
}

TEST_F(RecvFaxThreadTest, ExportFolderThatCannotBeMadeStillStoresTheFax)
{
    m_program.write(u"blocker"_qs, "a file, not a folder");
    RecvFaxOptions options;
    options.autoExport = true;
    options.exportFolder = m_program.file(u"blocker/faxes"_qs);
    SetRecvFaxOptions(options);
    ASSERT_TRUE(StartSim({u"fax 5 alice 100"_qs}));
    TestRecvThread t(m_sim.address());
    ASSERT_TRUE(t.Start());
    const bool arrived = CollectFaxes(1);
    SetRecvFaxOptions(RecvFaxOptions());
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(m_sim.waitForLog(u"ack task 5\n"_qs));
    const QString name
        = ReadUtf16Field(Events(WM_RECV_THREAD_MSG, RECV_EVENT_FAX)[0].header.bytes + F::FileName,
                         F::ShortText);
    EXPECT_EQ(Decrypted(AccountFolder() + name, GetFileCipherKey(u"alice"_qs)), SimBody(100, 5));
    EXPECT_EQ(ReadMarkFile(AccountFolder() + MarkName()), 5);
    t.PostThreadMessage(WM_QUIT, 0, 0);
    t.Join(5000);
}

// A server that sends what it likes: one stray byte shifts the framing of everything after it.
using RecvFaxHostileServerTest = RecvFaxThreadTest;

TEST_F(RecvFaxHostileServerTest, AStrayByteDropsTheConnectionAndTheNextLoginResumes)
{
    // After fax 1 the server sends one byte too many; the announcement of fax 2 then reads a
    // byte late. The thread must not stay deaf: it drops the connection and logs in again.
    ScopedUmask mask(022);
    ASSERT_TRUE(StartSim({u"fax 1 alice 3000"_qs, u"@1 sendraw 58"_qs, u"fax 2 alice 2500"_qs}));
    TestRecvThread t(m_sim.address());
    CRecvFaxThread::SetMainThread(&t);
    ClientContext::Instance().SetCurrentServerAddress(m_sim.address());
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(CollectFaxes(2, 30000));
    EXPECT_TRUE(m_sim.waitForLog(u"ack task 2"_qs));
    const QString log = m_sim.log();
    EXPECT_TRUE(log.contains(u"connection 2 last recv 1"_qs));
    EXPECT_EQ(log.count(u"ack task"_qs), 2);
    EXPECT_EQ(Events(WM_RECV_THREAD_MSG, RECV_EVENT_DISCONNECTED).size(), 1u);
    const QStringList faxes = Entries(AccountFolder(), u"*.fax"_qs);
    ASSERT_EQ(faxes.size(), 2);
    EXPECT_EQ(Decrypted(AccountFolder() + faxes[1], GetFileCipherKey(u"alice"_qs)),
              SimBody(2500, 2));
    // The mark, like the faxes, is the user's alone.
    EXPECT_EQ(ModeOf(AccountFolder() + MarkName()), 0600);
    EXPECT_EQ(ModeOf(AccountFolder() + faxes[1]), 0600);
    t.PostThreadMessage(WM_QUIT, 0, 0);
    t.Join(5000);
}

// A flood of messages the client has nothing to do with: parsing its backlog costs what
// arrived, so the faxes after it come through, and a stop is honoured in the middle of it.
TEST_F(RecvFaxHostileServerTest, FaxesAfterAFloodArriveAndAStopDoesNotWaitForTheBacklog)
{
    ASSERT_TRUE(StartSim({u"@1 flood 16"_qs,
                          u"fax 1 alice 1000"_qs,
                          u"fax 2 alice 2000"_qs,
                          u"fax 3 alice 3000"_qs,
                          u"@1 close"_qs,
                          u"@2 flood 32"_qs}));
    TestRecvThread t(m_sim.address());
    CRecvFaxThread::SetMainThread(&t);
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(m_sim.waitForLog(u"flood sent"_qs, 60000));
    const qint64 floodSent = m_clock.elapsed();
    // A generous bound for a loaded machine under the sanitizers; how the reading grows with
    // the backlog is measured in bench/FramingBench.cpp.
    ASSERT_TRUE(CollectFaxes(3, 120000));
    std::printf("flood: sent after %lld ms, three faxes %lld ms later\n",
                static_cast<long long>(floodSent),
                static_cast<long long>(m_clock.elapsed() - floodSent));
    EXPECT_TRUE(m_sim.waitForLog(u"ack task 3"_qs));
    EXPECT_EQ(Entries(AccountFolder(), u"*.fax"_qs).size(), 3);

    // The next connection's flood is in the queue when the thread is asked to stop: reading
    // all of it would take longer than the bound of the stop.
    QElapsedTimer wait;
    wait.start();
    while (m_sim.log().count(u"flood sent"_qs) < 2 && wait.elapsed() < 60000)
        usleep(20000);
    ASSERT_EQ(m_sim.log().count(u"flood sent"_qs), 2);
    QElapsedTimer stop;
    stop.start();
    EXPECT_TRUE(t.Stop(10000));
    std::printf("flood: stop took %lld ms\n", static_cast<long long>(stop.elapsed()));
}

// The client's window paces the thread by what it posts: a window that has not handled a
// message yet (busy with something of its own) holds back reports, not the reading of noise
// that asks for none. The fax after the noise is stored and acknowledged meanwhile.
TEST_F(RecvFaxHostileServerTest, NoiseIsReadWhileTheWindowIsBusy)
{
    TestApplication();
    class BusyWindow : public CMessageWindow
    {
    public:
        BusyWindow() { CreateHandle(false, nullptr); }
        ~BusyWindow() override { DestroyHandle(); }

    protected:
        LRESULT WindowProc(MSG &) override { return 0; }
    } window;
    ASSERT_TRUE(StartSim({u"flood 1"_qs, u"fax 1 alice 1000"_qs}));
    TestRecvThread t(m_sim.address());
    t.m_hOwnerWnd = window.GetSafeHwnd();
    t.m_dwOwnerThread = 0;
    ASSERT_TRUE(t.Start());
    // Not one event of this thread is handled until the fax is in: the window is busy.
    EXPECT_TRUE(m_sim.waitForLog(u"ack task 1"_qs, 60000));
    EXPECT_EQ(Entries(AccountFolder(), u"*.fax"_qs).size(), 1);
    EXPECT_TRUE(t.Stop(10000));
}

namespace {

enum class KillPoint {
    WritingTheFax,      // in the middle of writing the fax file
    WindowReport,       // when the window hears of the fax, before it lists it
    WindowReportNoMark, // the same, with a mark that could not be written
    AfterAcknowledging, // once RECV_OK is out
};

// The child of a death test: receives from the simulator and dies by SIGKILL at the point.
[[noreturn]] void ReceiveUntilKilled(const QString &address, KillPoint point)
{
    if (point == KillPoint::WritingTheFax) {
        CRecvFaxStore::SetWriteFunction([](int fd, const void *data, size_t size) -> ssize_t {
            if (size > 1)
                (void) ::write(fd, data, size / 2);
            ::raise(SIGKILL);
            return -1;
        });
    }
    TestRecvThread t(address);
    t.Start();
    MSG msg;
    while (GetMessage(msg, 15000) == 1) {
        if (msg.message == WM_RECV_THREAD_MSG && msg.wParam == RECV_EVENT_FAX) {
            if (point == KillPoint::AfterAcknowledging)
                ::usleep(500 * 1000);
            ::raise(SIGKILL);
        }
    }
    ::_exit(3);
}

// The rows of the account's inbox with the task, and whether each names a fax file that holds
// the simulator's body.
std::vector<bool> ListedFaxes(const QString &program, int task, int size)
{
    std::vector<bool> out;
    FaxList list;
    if (!list.Connect(program + u"Fax.fdb"_qs))
        return out;
    list.GetRecvList(u"alice"_qs);
    for (int i = 0; i < list.GetCount(); ++i) {
        const CFaxRecord *r = list.GetAt(i);
        if (r->m_TaskId != task)
            continue;
        QFile f(program + u"FaxFiles/alice/Recv/"_qs + r->m_FileName);
        QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        DWORD length = DWORD(bytes.size());
        CFileCipher cipher;
        cipher.Decrypt(reinterpret_cast<unsigned char *>(bytes.data()),
                       &length,
                       GetFileCipherKey(u"alice"_qs));
        out.push_back(bytes == SimBody(size, task));
    }
    return out;
}

} // namespace

TEST_F(RecvFaxThreadTest, AKillAtAnyStepOfAReceiveLosesNoFax)
{
#if defined(__SANITIZE_THREAD__)
    // The receiving child is forked from a process with threads, which ThreadSanitizer does
    // not support; the AddressSanitizer build runs it.
    GTEST_SKIP();
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const KillPoint point : {KillPoint::WritingTheFax,
                                  KillPoint::WindowReport,
                                  KillPoint::WindowReportNoMark,
                                  KillPoint::AfterAcknowledging}) {
        SCOPED_TRACE(int(point));
        TempFolder program;
        GiveFaxList(program);
        ClientContext::Instance().SetProgramFolder(program.path());
        const QString recv = program.path() + u"FaxFiles/alice/Recv/"_qs;
        if (point == KillPoint::WindowReportNoMark) {
            ASSERT_TRUE(QDir().mkpath(recv + MarkName()));
        }
        FaxSimProcess sim;
        program.write(u"commands.txt"_qs, "fax 5 alice 3000\n");
        ASSERT_TRUE(sim.start({u"--verify"_qs,
                               u"v123"_qs,
                               u"--account"_qs,
                               u"alice:"_qs + kStoredSecret + u":0"_qs,
                               u"--recv-commands"_qs,
                               program.file(u"commands.txt"_qs)}));
        EXPECT_EXIT(ReceiveUntilKilled(sim.address(), point),
                    ::testing::KilledBySignal(SIGKILL),
                    "");

        // The next start: the fax is listed once, whole, whether the server sends it again
        // or not.
        TestRecvThread t(sim.address());
        ASSERT_TRUE(t.Start());
        ASSERT_TRUE(sim.waitForLog(u"connection 2 last recv"_qs));
        const bool resent = sim.log().contains(u"connection 2 last recv 0"_qs);
        if (resent) {
            EXPECT_TRUE(sim.waitForLog(u"ack task 5"_qs));
            EXPECT_TRUE(CollectFaxes(1));
        }
        t.PostThreadMessage(WM_QUIT, 0, 0);
        t.Join(5000);
        EXPECT_EQ(ListedFaxes(program.path(), 5, 3000), std::vector<bool>{true});
        // What a receive cut off left is gone.
        EXPECT_TRUE(Entries(recv, u"*.part"_qs).isEmpty());
        m_posted.clear();
    }
}
