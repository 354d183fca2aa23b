/*
 * Runs the fax upload thread against a simulated server process and checks both ends: the log and
 * stored bytes on the server's side, and the messages the owner receives. A test usually stores an
 * encrypted fax in the account's send folder, starts the simulator and hands a record to send(),
 * which runs one thread and gathers its messages until a WM_FAX_HEADER comes without a header. The
 * helpers share the fixture's temporary folder and timings and the process-wide ClientContext, so
 * these must be set before send() starts the thread.
 */
#include "client/session/SendFaxThread.h"

#include "client/core/ClientContext.h"
#include "client/store/FaxRecord.h"
#include "common/FileCipher.h"
#include "platform/messages/Messages.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/StringTable.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/SimAccount.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace {

namespace F = FaxHeaderField;

// Serves as login name, fax sender and owner of the file key. putFax() spells the same name out in
// its folder path, so the two must change together.
const QString kAccount = u"alice"_qs;

// What the owner saw: a message, and the header when one came with it.
struct Event
{
    UINT message = 0;
    // False also for the closing WM_FAX_HEADER; the accessors below then read a header that no
    // message filled, so check this first.
    bool hasHeader = false;
    FAX_HEADER header;

    int status() const { return int(ReadLE32(header.bytes + F::Status)); }
    int taskId() const { return int(ReadLE32(header.bytes + F::TaskId)); }
    QString issue() const { return ReadUtf16Field(header.bytes + F::Issue, F::IssueText); }
    QString remark() const { return ReadUtf16Field(header.bytes + F::Remark, F::RemarkText); }
};

// Messages to this thread until the thread's last word (WM_FAX_HEADER without a header).
std::vector<Event> collect()
{
    std::vector<Event> events;
    MSG msg;
    // A result other than 1 ends the loop with whatever has arrived, so a thread that stays silent
    // gives a short list. Callers therefore assert the list's contents or size before they index
    // into it.
    while (GetMessage(msg, 10000) == 1) {
        Event e;
        e.message = msg.message;
        if (msg.message == WM_FAX_HEADER) {
            if (auto h = msg.TakePayload<FAX_HEADER>()) {
                e.hasHeader = true;
                e.header = *h;
            }
        }
        // The closing message is stored before the loop ends, so it is the last event, and a
        // header reported just before it sits at size() - 2.
        events.push_back(e);
        if (msg.message == WM_FAX_HEADER && !e.hasHeader)
            break;
    }
    return events;
}

// A fax image as the viewer leaves it: TIFF bytes, stored encrypted with the account's key.
QByteArray faxImage(int size)
{
    QByteArray plain(size, '\0');
    // Seeding with the size makes the image repeatable: two calls with the same size give the same
    // bytes.
    QRandomGenerator rng(size);
    for (char &c : plain)
        c = char(rng.bounded(256));
    // Writes the little-endian TIFF signature over the random start. The length 4 is explicit
    // because the signature ends in a zero byte, which a plain C string would lose.
    if (size >= 4)
        plain.replace(0, 4, QByteArray("II*\0", 4));
    return plain;
}

// Works in place on its by-value copy, so the caller keeps the plain bytes to compare with what
// the server stored.
QByteArray encrypted(QByteArray plain)
{
    CFileCipher cipher;
    DWORD length = DWORD(plain.size());
    cipher.Encrypt(reinterpret_cast<unsigned char *>(plain.data()),
                   &length,
                   GetFileCipherKey(kAccount));
    return plain;
}

// Leaves the task group and the planned time at their defaults; tests that need them set them
// afterwards. The date is local time, which matters when it is compared with the UTC header on the
// wire.
CFaxRecord makeRecord(const QString &fileName)
{
    CFaxRecord r;
    r.m_FileName = fileName;
    r.m_Phone = u"5551234"_qs;
    r.m_Receiver = u"Bob"_qs;
    r.m_Sender = kAccount;
    r.m_DialTotal = 3;
    r.m_PageTotal = 2;
    r.m_DateTime = COleDateTime(2026, 3, 14, 9, 30, 0);
    return r;
}

class SendFaxThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
        m_timings.connectMs = 2000;
        ClientContext::Instance().SetProgramFolder(m_home.path());
        ClientContext::Instance().SetCurrentUserName(kAccount);
        MSG msg;
        // The tests run on one thread and share its message queue. A message left over from an
        // earlier test would otherwise be counted by collect() as part of this one.
        while (PeekMessage(msg)) {
        }
    }

    // The fixed task id 41 decides the names of the stored files, up/41.hdr and up/41.fax. The
    // upload folder lies in m_home even when a test points the client at another program folder.
    QStringList simOptions() const
    {
        return {u"--verify"_qs,
                u"v1"_qs,
                u"--account"_qs,
                kAccount + u":"_qs + kStored,
                u"--upload-dir"_qs,
                m_home.path() + u"up"_qs,
                u"--task-id"_qs,
                u"41"_qs};
    }
    // A script for the send-fax service, written as lines of the simulator's script file.
    QStringList scriptOptions(const QStringList &lines)
    {
        // Each call overwrites the same script file, so a simulator has to be started with its own
        // script before the next one is written.
        m_home.write(u"script.txt"_qs,
                     (u"[ORVANE_SEND_FAX]\n"_qs + lines.join(u'\n') + u'\n').toUtf8());
        return simOptions() + QStringList{u"--script"_qs, m_home.file(u"script.txt"_qs)};
    }
    void putFax(const QString &name, const QByteArray &stored)
    {
        // A failed ASSERT in a helper leaves the helper and not the test, which would go on
        // without the file and fail later as well.
        ASSERT_TRUE(m_home.write(u"FaxFiles/alice/Send/"_qs + name, stored));
    }
    // Uploads the record through a fresh connection and returns what the owner saw.
    std::vector<Event> send(const FaxSimProcess &sim, CFaxRecord record)
    {
        CSendFaxThread t;
        t.m_timings = m_timings;
        // The thread object lives on the stack, so it must not delete itself when it ends.
        t.m_bAutoDelete = FALSE;
        t.m_strServerAddr = sim.address();
        t.m_strUserName = kAccount;
        t.m_strPassword = kStored;
        // The messages are addressed to the calling thread, because collect() reads that thread's
        // queue. Like the record and the timings, this is set before Start().
        t.m_dwOwnerThread = GetCurrentThreadId();
        t.SetFaxRecord(record);
        EXPECT_TRUE(t.Start());
        std::vector<Event> events = collect();
        // The last message comes from a thread that is still running, so it has to be joined
        // before its object goes out of scope.
        EXPECT_EQ(t.Join(5000), WAIT_OBJECT_0);
        return events;
    }
    // The header as it must reach the server: dates in UTC, STATUS 4 (uploading).
    static QByteArray wireHeader(const CFaxRecord &record)
    {
        // The order matters: ToHeader() fills the header, then its times are shifted to UTC, then
        // the status is overwritten. The shift uses the zone in force now, so a test that changes
        // the zone must still hold it when it calls this.
        FAX_HEADER h;
        record.ToHeader(&h);
        HeaderTimesToUtc(&h);
        WriteLE32(h.bytes + F::Status, 4);
        return QByteArray(reinterpret_cast<const char *>(h.bytes), FAX_HEADER_SIZE);
    }
    static std::vector<UINT> messages(const std::vector<Event> &events)
    {
        std::vector<UINT> out;
        for (const Event &e : events)
            out.push_back(e.message);
        return out;
    }
    static QStringList rawBlocks(const QString &log)
    {
        QStringList sizes;
        // One line per paced transfer, the block sizes as runs: "1200*3 576".
        const QRegularExpression re(u"ORVANE_SEND_FAX << paced \\d+ bytes: ([0-9* ]*)"_qs);
        for (auto it = re.globalMatch(log); it.hasNext();) {
            for (const QString &run : it.next().captured(1).split(u' ', Qt::SkipEmptyParts)) {
                const QStringList parts = run.split(u'*');
                // A run without a star counts once. For example, "1200*2 224" becomes 1200, 1200,
                // 224, so the tests can compare a flat list of blocks.
                for (int i = 0; i < (parts.size() > 1 ? parts[1].toInt() : 1); ++i)
                    sizes << parts[0];
            }
        }
        return sizes;
    }

    TempFolder m_home;
    CSessionTimings m_timings; // given to every connection the test makes
};

// The first header announces the upload and the second carries the outcome, then the connection
// ends and the closing message follows. A refusal by the server has the same sequence; the status
// in the second header tells them apart.
const std::vector<UINT> kAccepted
    = {WM_FAX_HEADER, WM_FAX_HEADER, WM_LOGIN_THREAD_LOST, WM_FAX_HEADER};

} // namespace

TEST_F(SendFaxThreadTest, FaxArrivesByteForByteInPacedBlocks)
{
    struct Case
    {
        int size;
        // Left empty to skip the block check; the stored bytes are still compared.
        QStringList blocks;
    };
    const QString b1200 = u"1200"_qs;
    // The 1024-byte header travels in front of the image, and the sum is cut into blocks of 1200.
    // So 10000 gives 11024, nine full blocks and 224; 176 fills one block exactly; 177 spills one
    // byte into a second; 4 gives a single block of 1028.
    const Case cases[] = {
        {10000, {b1200, b1200, b1200, b1200, b1200, b1200, b1200, b1200, b1200, u"224"_qs}},
        {176, {b1200}},
        {177, {b1200, u"1"_qs}},
        {4, {u"1028"_qs}},
        {300001, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(simOptions()));
        const QByteArray plain = faxImage(c.size);
        putFax(u"out.tif"_qs, encrypted(plain));
        const CFaxRecord record = makeRecord(u"out.tif"_qs);
        const std::vector<Event> events = send(sim, record);

        ASSERT_EQ(messages(events), kAccepted);
        EXPECT_EQ(events[0].status(), 4);
        EXPECT_EQ(events[1].status(), 5);
        // The owner gets local time back.
        CFaxRecord seen;
        seen.FromHeader(&events[1].header);
        EXPECT_EQ(seen.m_DateTime, record.m_DateTime);
        const QString taskId = u"41"_qs;
        EXPECT_EQ(events[1].taskId(), 41);

        EXPECT_TRUE(sim.log().contains(
            u"ORVANE_SEND_FAX << <ACTION>SENDFAX</ACTION><FILELEN>%1</FILELEN><HEADERSIZE>1024"
            "</HEADERSIZE><BUFSIZE>1200</BUFSIZE>"_qs.arg(c.size + 1024)));
        if (!c.blocks.isEmpty()) {
            EXPECT_EQ(rawBlocks(sim.log()), c.blocks);
        }
        EXPECT_EQ(m_home.read(u"up/"_qs + taskId + u".hdr"_qs), wireHeader(record));
        // The file on disk is encrypted, but the server must end up with the plain image, so this
        // also covers the decryption before sending.
        EXPECT_EQ(m_home.read(u"up/"_qs + taskId + u".fax"_qs), plain);
    }
}

// In a POSIX zone string the sign counts westward, so "CST-8" lies eight hours ahead of UTC. The
// guard stays alive to the end because wireHeader() and FromHeader() convert with the current
// zone.
TEST_F(SendFaxThreadTest, TaskGroupMemberSendsItsHeaderAlone)
{
    // UTC+8: the fax of 09:30 here goes out as 01:30, and the owner gets 09:30 back.
    const ZoneGuard zone("CST-8");
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    CFaxRecord record = makeRecord(u"absent.tif"_qs); // no file needed
    // The top bit is set on purpose: the group is sent as a signed number, so 0x80000001 must
    // appear as -2147483647 in the request.
    record.m_TaskGroup = 0x80000001u;                 // any nonzero word counts
    const std::vector<Event> events = send(sim, record);
    ASSERT_EQ(messages(events), kAccepted);
    EXPECT_TRUE(sim.log().contains(
        u"<ACTION>SENDFAX</ACTION><FILELEN>1024</FILELEN><TASK_GROUP>-2147483647</TASK_GROUP>"
        "<HEADERSIZE>1024</HEADERSIZE><BUFSIZE>1200</BUFSIZE>"_qs));
    EXPECT_EQ(rawBlocks(sim.log()), QStringList{u"1024"_qs});
    const QByteArray wire = m_home.read(u"up/41.hdr"_qs);
    EXPECT_EQ(wire, wireHeader(record));
    ASSERT_EQ(wire.size(), FAX_HEADER_SIZE);
    // Reads the hour, the fifth 16-bit word of the date as in a SYSTEMTIME: 9 local less 8 is 1.
    // This checks the shift by a plain number, where wireHeader() relies on the conversion helper.
    EXPECT_EQ(ReadLE16(reinterpret_cast<const unsigned char *>(wire.constData()) + F::DateTime + 8),
              1u);
    EXPECT_TRUE(m_home.read(u"up/41.fax"_qs).isEmpty());
    CFaxRecord seen;
    seen.FromHeader(&events[1].header);
    EXPECT_EQ(seen.m_DateTime, record.m_DateTime);
}

// The failure has to come as the first header, with status 3 and no status 4 before it, and the
// server must see a connection but no SENDFAX request.
TEST_F(SendFaxThreadTest, UnusableFaxFileIsReportedAndNeverAnnounced)
{
    struct Case
    {
        const char *what;
        QByteArray stored; // empty: no file at all
        QString fileName;
    };
    const Case cases[] = {
        {"missing", QByteArray(), u"out.tif"_qs},
        {"stored without encryption", faxImage(5000), u"out.tif"_qs},
        {"no fax image", encrypted(QByteArray(5000, 'x')), u"out.tif"_qs},
        {"empty file", encrypted(QByteArray()), u"out.tif"_qs},
        {"one byte", encrypted(QByteArray("I")), u"out.tif"_qs},
        {"name leaves the folder", QByteArray(), u"../../Send/out.tif"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case keeps a file stored by an earlier case from being found by
        // a later one.
        TempFolder home;
        ClientContext::Instance().SetProgramFolder(home.path());
        // Tests for null, not for empty. The "empty file" array has passed through encrypted(),
        // whose data() call makes it non-null, so a file of zero bytes is written; "missing" stays
        // null and gets none.
        if (!c.stored.isNull()) {
            ASSERT_TRUE(home.write(u"FaxFiles/alice/Send/out.tif"_qs, c.stored));
        }
        if (c.fileName.startsWith(u".."_qs)) {
            // From FaxFiles/alice/Send the name "../../Send/out.tif" leads to
            // FaxFiles/Send/out.tif. A usable fax is put there so that the failure comes from the
            // name and not from a missing file.
            ASSERT_TRUE(home.write(u"FaxFiles/Send/out.tif"_qs, encrypted(faxImage(100))));
        }
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(simOptions()));
        const std::vector<Event> events = send(sim, makeRecord(c.fileName));
        ASSERT_EQ(messages(events),
                  (std::vector<UINT>{WM_FAX_HEADER, WM_LOGIN_THREAD_LOST, WM_FAX_HEADER}));
        EXPECT_EQ(events[0].status(), 3);
        EXPECT_EQ(events[0].issue(), u"Fax task upload failed"_qs);
        // Waiting for the close makes sure the server's log of this connection is complete before
        // the absence of SENDFAX is checked.
        EXPECT_TRUE(sim.waitForLog(u"ORVANE_SEND_FAX -- closed"_qs));
        EXPECT_FALSE(sim.log().contains(u"SENDFAX"_qs));
    }
}

TEST_F(SendFaxThreadTest, ServerVerdictSetsTheFinalState)
{
    const QString error100 = QString(100, QLatin1Char('x'));
    const QString remark120 = QString(120, QLatin1Char('r'));
    struct Case
    {
        const char *what;
        QString remark;
        int plan;
        int dialTotal;
        QString reply;
        int status;
        QString finalRemark;
        QString issue;
    };
    enum { None, Later, Earlier, Same }; // DATE_TIME_PLAN against DATE_TIME
    const QString ok = u"<FEEDBACK>RECV_OK</FEEDBACK><TASKID>77</TASKID>"_qs;
    const QString forward = u"<INTER_FORWARD>801</INTER_FORWARD>"_qs;
    // The expected remark joins the user's text and the forwarding note and is cut to 126
    // characters: 120 plus ", Send to internal user801" makes 146, so just ", Send" survives of
    // the note. An error text is cut to 63. When a reply holds both RECV_OK and ERROR, the
    // acceptance wins.
    const Case cases[] = {
        {"accepted", remark120, None, 3, ok, 5, remark120, {}},
        {"internal, no remark", {}, None, 3, ok + forward, 2, u"Send to internal user801"_qs, {}},
        {"internal, long remark",
         remark120,
         None,
         3,
         ok + forward,
         2,
         (remark120 + u", Send to internal user801"_qs).left(126),
         {}},
        {"planned", {}, Later, 3, ok, 8, {}, {}},
        // A plan that is not later than the fax's own time is no plan: sent at once.
        {"planned earlier", {}, Earlier, 3, ok, 5, {}, {}},
        {"planned for the same time", {}, Same, 3, ok, 5, {}, {}},
        {"planned, no dialling", {}, Later, 0, ok + forward, 9, u"Send to internal user801"_qs, {}},
        {"accepted and refused", {}, None, 3, ok + u"<ERROR>no</ERROR>"_qs, 5, {}, {}},
        {"refused", {}, None, 3, u"<ERROR>"_qs + error100 + u"</ERROR>"_qs, 3, {}, error100.left(63)},
    };
    // One stored fax serves all the cases: 100 bytes plus the 1024-byte header make the 1124 that
    // the script receives.
    putFax(u"out.tif"_qs, encrypted(faxImage(100)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaxSimProcess sim;
        // One block for the whole fax; an "R" after everything was sent is ignored.
        ASSERT_TRUE(sim.start(scriptOptions({u"expect SENDFAX"_qs,
                                             u"send R"_qs,
                                             u"recvraw 1124"_qs,
                                             u"send R"_qs,
                                             u"send "_qs + c.reply})));
        CFaxRecord record = makeRecord(u"out.tif"_qs);
        record.m_Remark = c.remark;
        record.m_DialTotal = c.dialTotal;
        if (c.plan == Later)
            record.m_DateTimePlan = COleDateTime(2026, 3, 14, 18, 0, 0);
        else if (c.plan == Earlier)
            record.m_DateTimePlan = COleDateTime(2026, 3, 13, 18, 0, 0);
        else if (c.plan == Same)
            record.m_DateTimePlan = record.m_DateTime;
        const std::vector<Event> events = send(sim, record);
        ASSERT_EQ(messages(events), kAccepted);
        EXPECT_EQ(events[1].status(), c.status);
        EXPECT_EQ(events[1].remark(), c.finalRemark);
        EXPECT_EQ(events[1].issue(), c.issue);
        // The id 77 comes from the scripted reply, not from the simulator's option 41. A refused
        // fax keeps 0.
        EXPECT_EQ(events[1].taskId(), c.status == 3 ? 0 : 77);
    }
}

TEST_F(SendFaxThreadTest, LossDuringTheUploadReportsTheFailure)
{
    putFax(u"out.tif"_qs, encrypted(faxImage(5000)));
    FaxSimProcess sim;
    // The server takes one block and falls silent: the keep-alive gives up on it.
    m_timings.pingMs = 100;
    m_timings.keepAliveMs = 600;
    // The fax needs 1024 + 5000 = 6024 bytes and the script takes 1200, so the loss falls in the
    // middle of the upload. The simulator's ping setting is 0 here, whereas the stalled upload
    // test leaves it alone because its connection has to stay open.
    ASSERT_TRUE(sim.start(scriptOptions({u"expect SENDFAX"_qs, u"send R"_qs, u"recvraw 1200"_qs})
                          + QStringList{u"--ping-ms"_qs, u"0"_qs}));
    const std::vector<Event> events = send(sim, makeRecord(u"out.tif"_qs));
    // At least the announcement, the lost connection, the failure and the closing message. The
    // loss is reported before the failure here, the reverse of the order in kAccepted.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].status(), 4);
    EXPECT_EQ(events[1].message, WM_LOGIN_THREAD_LOST);
    const Event &failed = events[events.size() - 2];
    ASSERT_TRUE(failed.hasHeader);
    EXPECT_EQ(failed.status(), 3);
    EXPECT_EQ(failed.issue(), u"Fax task upload failed"_qs);
}

TEST_F(SendFaxThreadTest, StalledUploadEndsWithAFailureThoughTheConnectionLives)
{
    putFax(u"out.tif"_qs, encrypted(faxImage(5000)));
    FaxSimProcess sim;
    // The server takes one block and then asks for no other, for far longer than any wait
    // here. Our keep-alives still go out and keep the connection open meanwhile.
    m_timings.pingMs = 100;
    // Much shorter than the server's sleep of 60000, so it is this limit that ends the upload;
    // keepAliveMs keeps its default.
    m_timings.uploadStallMs = 400;
    ASSERT_TRUE(sim.start(scriptOptions(
        {u"expect SENDFAX"_qs, u"send R"_qs, u"recvraw 1200"_qs, u"sleep 60000"_qs})));
    const std::vector<Event> events = send(sim, makeRecord(u"out.tif"_qs));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].status(), 4);
    const Event &failed = events[events.size() - 2];
    ASSERT_TRUE(failed.hasHeader);
    EXPECT_EQ(failed.status(), 3);
    EXPECT_EQ(failed.issue(), u"Fax task upload failed"_qs);
    EXPECT_FALSE(events.back().hasHeader);
}

TEST_F(SendFaxThreadTest, AServerThatNeverConfirmsTheWholeFaxLeavesItNotConfirmed)
{
    putFax(u"out.tif"_qs, encrypted(faxImage(100)));
    // Every block is taken and then nothing is said: while the connection lives, and when it
    // goes. Either way the server may hold the fax, so it is not left to be uploaded again.
    m_timings.pingMs = 100;
    // Limits the wait for the server's answer once the whole fax is out, whereas uploadStallMs
    // covers a server that stops asking for blocks.
    m_timings.uploadVerdictMs = 500;
    const struct
    {
        const char *what;
        QString end;
    } cases[] = {{"silent", u"sleep 60000"_qs}, {"gone", u"close"_qs}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(
            scriptOptions({u"expect SENDFAX"_qs, u"send R"_qs, u"recvraw 1124"_qs, c.end})));
        const std::vector<Event> events = send(sim, makeRecord(u"out.tif"_qs));
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[0].status(), 4);
        // The last header the owner got (the connection's end may come before or after it).
        Event unconfirmed;
        for (const Event &e : events) {
            if (e.hasHeader)
                unconfirmed = e;
        }
        ASSERT_TRUE(unconfirmed.hasHeader);
        // Status 1 instead of the 3 of a failed upload: all 1124 bytes were taken, so the outcome
        // is unknown. No TASKID arrived, hence the task id of 0.
        EXPECT_EQ(unconfirmed.status(), 1);
        EXPECT_EQ(unconfirmed.taskId(), 0);
        EXPECT_EQ(unconfirmed.issue(), u"The server did not confirm the fax"_qs);
        EXPECT_FALSE(events.back().hasHeader);
    }
}
