// The command connection against the fax-server simulator: every command's request and reply,
// the queue and its lifecycle, the waiter, and the paced raw transfers.
#include "client/session/SendCmdThread.h"
#include "DrainMessages.h"
#include "client/core/ClientContext.h"
#include "client/session/CmdRecords.h"
#include "client/session/CmdRequests.h"
#include "client/store/FaxHeader.h"
#include "platform/kernel/Clock.h"
#include "platform/messages/Messages.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/SimAccount.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// Builds one simulator account as name:kStored:1:ext, so alice with 101 gives "alice:" plus
// kStored plus ":1:101". SetUp hands the same kStored to ClientContext as the password, which is
// why a login as alice is accepted.
QString account(const char *name, const char *ext)
{
    return QLatin1String(name) + u":"_qs + kStored + u":1:"_qs + QLatin1String(ext);
}

// Three accounts are on every simulator, in this order. Tests depend on it: the user list is
// compared as alice, slow, carol, the name slow selects a delayed reply, and carol must have
// extension 103. Further options are appended behind them.
QStringList simOptions(const QStringList &more = {})
{
    return QStringList{u"--account"_qs,
                       account("alice", "101"),
                       u"--account"_qs,
                       account("slow", "102"),
                       u"--account"_qs,
                       account("carol", "103")}
           + more;
}

// Owner messages of the test thread until `until` has come `count` times (or the time is up).
std::vector<MSG> collect(UINT until, size_t count = 1, DWORD timeoutMs = 10000)
{
    std::vector<MSG> got;
    size_t seen = 0;
    // One deadline covers the whole call, so a steady flow of other messages cannot stretch the
    // wait beyond timeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (seen < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        MSG msg;
        // The remaining time is checked before the cast, since a negative count would turn into a
        // huge unsigned wait. Any result but 1 ends the loop and returns what has come so far, so
        // callers must check for an empty vector and look at the last message.
        if (left <= 0 || GetMessage(msg, DWORD(left)) != 1)
            break;
        // The id is compared before the message is moved into the vector. Messages other than the
        // awaited one are kept too, which lets tests compare the full sequence up to it.
        if (msg.message == until)
            ++seen;
        got.push_back(std::move(msg));
    }
    return got;
}

// Reduces messages to their ids, so that a test can compare the exact order and number of notices
// in one expectation.
std::vector<UINT> ids(const std::vector<MSG> &msgs)
{
    std::vector<UINT> out;
    for (const MSG &m : msgs)
        out.push_back(m.message);
    return out;
}

size_t countOf(const std::vector<MSG> &msgs, UINT message)
{
    return size_t(std::count_if(msgs.begin(), msgs.end(), [message](const MSG &m) {
        return m.message == message;
    }));
}

int occurrences(const QString &log, const QString &text)
{
    return int(log.count(text));
}

// Random content makes a lost, repeated or swapped block show up when the two ends are compared; a
// uniform filling would hide it. The values run from 0 to 255, so NUL bytes occur as well.
QByteArray randomBytes(qsizetype size)
{
    QByteArray b(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// Holds the set-up each test shares: the login data, the time limits and the helpers that make and
// end a connection. The tests run on the thread that owns the connections, so its message queue is
// shared state and is emptied before and after each test.
class SendCmdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Messages left over from an earlier test would otherwise appear at the front of the first
        // collect().
        drain();
        timings.connectMs = 2000;
        // The port offset and the current user belong to the program and not to one connection, so
        // they are set again for each test; some tests change the password in between.
        CLoginThread::SetPortOffset(0);
        ClientContext::Instance().SetCurrentUserName(u"alice"_qs);
        ClientContext::Instance().SetCurrentPassword(kStored);
    }
    void TearDown() override
    {
        // A handler may capture local variables of the test that installed it, so it must not stay
        // in place for the next test.
        SetMessageBoxHandler(nullptr);
        drain();
    }

public:
    // A connection owned by the test thread; the object outlives its runs.
    std::unique_ptr<CSendCmdThread> connect(const QString &address, bool keep = false)
    {
        auto t = std::make_unique<CSendCmdThread>(address);
        // The limits are copied here. A test that needs other ones has to change timings before it
        // calls connect(); a later change does not reach this connection.
        t->m_timings = timings;
        // The unique_ptr owns the object. If the thread deleted it at the end of a run, the
        // pointer would free it a second time, and the object could not be used for another run.
        t->m_bAutoDelete = FALSE;
        // Results for the owner are posted to this thread's queue, which is where collect() reads
        // them.
        t->m_dwOwnerThread = GetCurrentThreadId();
        // Without keep the connection closes once its queue is empty; with it the connection stays
        // until stop() is called.
        t->m_bKeepConnect = keep ? TRUE : FALSE;
        return t;
    }
    // Asks the run to end and waits up to five seconds for it. Tests call this before they drop
    // the connection or use it for another run, so that no thread is still working on the object.
    static void stop(CSendCmdThread &t)
    {
        t.PostThreadMessage(WM_QUIT, 0, 0);
        t.Join(5000);
    }

    CSessionTimings timings; // given to every connection the test makes
};

} // namespace

// All commands go over one kept connection to one simulator, so each row sees what the rows before
// it changed on the server. Waited commands come first, then those whose result is posted to the
// owner.
TEST_F(SendCmdTest, EveryCommandAgainstTheSimulator)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions({u"--bind"_qs, u"b1"_qs})));
    auto t = connect(sim.address(), true);

    // Waiters: request, then the result word and (when one comes) a text the object holds.
    CMD_USER_FIELDS bob;
    bob.user = u"bob"_qs;
    bob.password = u"pw"_qs;
    bob.extension = u"204"_qs;
    SYSTEMTIME when;
    when.wYear = 2026;
    when.wMonth = 7;
    when.wDay = 14;
    when.wHour = 9;
    when.wMinute = 30;
    when.wSecond = 1;
    CMD_FAX_SETTING line;
    line.strCompany = u"Acme"_qs;
    line.bAutoRecv = 1;
    line.nRecvSpeed = 4800;
    // One row for SendCmdAndWait: the request text, the expected result word and a piece of text
    // expected in the returned object. In the rows -1 stands for a command that succeeded without
    // an object and 0 for one that was refused.
    struct Waiter
    {
        QString request;
        intptr_t code; // 1: any nonzero (an object)
        QString contains;
    };
    // The order matters. Adding bob twice gives -1 and then 0, the extension reads 204 before
    // MODIFY_USER and 205 after it, and once bob is deleted a second delete and a query both give
    // 0. The bind value goes from b1 to b2 in the same way.
    const Waiter waiters[] = {
        {*CmdUserFieldsRequest(u"ADD_USER"_qs, bob), -1, {}},
        {*CmdUserFieldsRequest(u"ADD_USER"_qs, bob), 0, {}},
        {*CmdUserRequest(u"GET_USER_INFO"_qs, u"bob"_qs), 1, u"<EXT_NUM>204</EXT_NUM>"_qs},
        {*CmdUserFieldsRequest(u"MODIFY_USER"_qs,
                               [&] {
                                   // Works on a copy, so bob keeps extension 204 for the later
                                   // rows that are built from him.
                                   CMD_USER_FIELDS f = bob;
                                   f.extension = u"205"_qs;
                                   return f;
                               }()),
         -1,
         {}},
        {*CmdUserRequest(u"GET_USER_INFO"_qs, u"bob"_qs), 1, u"<EXT_NUM>205</EXT_NUM>"_qs},
        {*CmdUserMailRequest(bob), -1, {}},
        {*CmdUserPwdRequest(u"bob"_qs, u"new"_qs), -1, {}},
        {*CmdUserRequest(u"DELETE_USER"_qs, u"bob"_qs), -1, {}},
        {*CmdUserRequest(u"DELETE_USER"_qs, u"bob"_qs), 0, {}},
        {*CmdUserRequest(u"GET_USER_INFO"_qs, u"bob"_qs), 0, {}},
        {*CmdSetTimeRequest(when, u"TRUE"_qs, 2, 7), -1, {}},
        {CmdRequest(u"GET_TIME_SETTING"_qs), 1, {}},
        {*CmdSetFaxSettingRequest(line, 1), -1, {}},
        {CmdGetFaxSettingRequest(1), 1, {}},
        {*CmdSetSmtpRequest(u"smtp.x"_qs, u"u"_qs, u"f@x"_qs, u"p"_qs), -1, {}},
        {CmdRequest(u"GET_PUB_SMTP_SETTING"_qs), 1, u"<SMTP_ADDR>smtp.x</SMTP_ADDR>"_qs},
        {CmdRequest(u"GET_SVR_INFO"_qs), 1, u"<SERVER_ID>1A2B3C4D</SERVER_ID>"_qs},
        {*CmdDeleteFaxRequest(5, u"1"_qs, u"true"_qs), -1, {}},
        {*CmdDeleteFaxRequest(5, u"1"_qs, u"true"_qs), 0xFFFF, {}},
        {*CmdDeleteFaxRequest(6, u"1"_qs, u"false"_qs), 0x1FFFFFFF, {}},
        {*CmdDeleteFaxRequest(0, u"1"_qs, u"true"_qs), 0, {}},
        {*CmdResetRequest(u"test"_qs), -1, {}},
        {CmdRequest(u"GET_SERVER_BIND"_qs), 1, u"<BIND>b1</BIND>"_qs},
        {*CmdSetBindRequest(u"b2"_qs), -1, {}},
        {CmdRequest(u"GET_SERVER_BIND"_qs), 1, u"<BIND>b2</BIND>"_qs},
        {*CmdServerBusyRequest(u"2026-1-1"_qs), 1, u"busy"_qs},
        {CmdRequest(u"GET_NEW_FAX"_qs), 1, u"<FEEDBACK>OK</FEEDBACK>"_qs},
    };
    for (const Waiter &w : waiters) {
        CSendCmdThread::WaitResult r = t->SendCmdAndWait(w.request);
        // A refused command still ends the wait normally; the refusal is told by a result word of
        // 0 and not by a timeout.
        EXPECT_EQ(r.wait, WAIT_OBJECT_0) << w.request.toStdString();
        if (w.code == 1) {
            // For an object the word is only known to be nonzero, so the object itself is
            // asserted. The Take calls below then pick it up by its type.
            EXPECT_NE(r.code, 0) << w.request.toStdString();
            ASSERT_TRUE(r.object) << w.request.toStdString();
        } else {
            EXPECT_EQ(r.code, w.code) << w.request.toStdString();
        }
        // Each Take yields something only for the type the reply really holds, so the three blocks
        // can stand in a row and just the fitting one runs for a given request.
        if (auto text = r.Take<QString>()) {
            EXPECT_TRUE(text->contains(w.contains)) << text->toStdString();
        }
        // The time was sent as 09:30:01 and is read back as UTC moved to local time. The bias is
        // in minutes and is subtracted: with -480 the expected time is 17:30:01 on the 14th, with
        // 600 it is 23:30:01 on the 13th, which is why the day is compared too.
        if (auto time = r.Take<CMD_TIME_SETTING>()) {
            // Whatever the zone, the server's time comes back as set, shifted to local time.
            const int bias = int(LocalTimeBias());
            // The value is built as UTC so that Qt applies no zone shift of its own and the bias
            // is the only one.
            const QDateTime local = QDateTime(QDate(2026, 7, 14), QTime(9, 30, 1), Qt::UTC)
                                        .addSecs(-qint64(bias) * 60);
            EXPECT_EQ(time->time.wDay, local.date().day());
            EXPECT_EQ(time->time.wHour, local.time().hour());
            EXPECT_EQ(time->time.wSecond, 1);
            EXPECT_EQ(time->nFskSync, 1);
            EXPECT_EQ(time->nFskTimeZone, 2);
            EXPECT_EQ(time->nFskTimeZoneName, 7);
        }
        if (auto s = r.Take<CMD_FAX_SETTING>()) {
            EXPECT_EQ(s->strCompany, u"Acme"_qs);
            EXPECT_EQ(s->bAutoRecv, 1);
            EXPECT_EQ(s->nRecvSpeed, 4800);
            EXPECT_EQ(s->nLineCnt, 2);
        }
        // The newline closes the match, so the request must have reached the server whole and
        // unchanged as a single message. The log can lag behind the reply, hence the wait.
        EXPECT_TRUE(sim.waitForLog(u"ORVANE_CMD << "_qs + w.request + u"\n"_qs))
            << w.request.toStdString();
    }

    // Owner results.
    struct Owner
    {
        QString request;
        UINT message;
        WPARAM wParam;
    };
    // The network settings are read before the next row replaces them, so the first row still
    // finds 127.0.0.1. Pause and retry use different task numbers because both are answered with
    // the same message and wParam.
    const Owner owners[] = {
        {CmdRequest(u"GET_NETWORK_SETTING"_qs), WM_CMD_NETWORK_DATA, 20},
        {*CmdNetworkSettingRequest(u"FALSE"_qs,
                                   u"10.0.0.2"_qs,
                                   {},
                                   {},
                                   u"255.0.0.0"_qs,
                                   u"10.0.0.1"_qs,
                                   u"10.0.0.1"_qs,
                                   u"1"_qs),
         WM_CMD_NETWORK_SET,
         1},
        {CmdRequest(u"NETWORK_SETTING_VERIFY"_qs), WM_CMD_NETWORK_VERIFIED, 1},
        {CmdPauseRequest(77), WM_FAX_HEADER, 999},
        {CmdRetryRequest(78, 2), WM_FAX_HEADER, 999},
        {CmdRequest(u"GET_USER_LIST"_qs), WM_USER_LIST_READY, 1},
        {*CmdDistributeRequest(5, u"carol"_qs), WM_CMD_DISTRIBUTE_OK, 5},
        {*CmdModifyFaxRequest(6, 12, u"seen"_qs), WM_CMD_MODIFY_FAX_OK, 6},
    };
    for (const Owner &o : owners) {
        ASSERT_TRUE(t->SendCmd(o.request));
        // Collecting stops at the awaited id, so the result is the last element. When the time
        // runs out the vector is empty or ends with some other message; the two assertions below
        // tell these cases apart.
        std::vector<MSG> got = collect(o.message);
        ASSERT_FALSE(got.empty()) << o.request.toStdString();
        MSG &m = got.back();
        ASSERT_EQ(m.message, o.message) << o.request.toStdString();
        EXPECT_EQ(m.wParam, o.wParam) << o.request.toStdString();
        // The lParam is the server's id as a number; GET_SVR_INFO above returned the same value as
        // the hex text 1A2B3C4D.
        if (m.message == WM_CMD_DISTRIBUTE_OK || m.message == WM_CMD_MODIFY_FAX_OK) {
            EXPECT_EQ(m.lParam, 0x1A2B3C4D);
        }
        if (m.message == WM_CMD_NETWORK_SET) {
            EXPECT_EQ(m.lParam, 30);
        }
        // The names come in the order in which simOptions() lists them. bob is absent because the
        // waiter rows above deleted him again.
        if (auto list = m.TakePayload<QStringList>()) {
            EXPECT_EQ(*list, (QStringList{u"alice"_qs, u"slow"_qs, u"carol"_qs}));
        }
        if (auto text = m.TakePayload<QString>()) {
            EXPECT_TRUE(text->contains(u"<IP>127.0.0.1</IP>"_qs)) << text->toStdString();
        }
        if (auto header = m.TakePayload<FAX_HEADER>()) {
            // Both header replies look alike from outside, so the request text decides what to
            // expect: task 77 with status 7 after the pause, task 78 with status 5 after the
            // retry.
            const bool pause = o.request.contains(u"PAUSE"_qs);
            EXPECT_EQ(ReadLE32(header->bytes + FaxHeaderField::TaskId), pause ? 77u : 78u);
            EXPECT_EQ(ReadLE32(header->bytes + FaxHeaderField::Status), pause ? 7u : 5u);
        }
        EXPECT_TRUE(sim.waitForLog(u"ORVANE_CMD << "_qs + o.request + u"\n"_qs));
    }
    // The network settings were taken by the server.
    ASSERT_TRUE(t->SendCmd(CmdRequest(u"GET_NETWORK_SETTING"_qs)));
    std::vector<MSG> got = collect(WM_CMD_NETWORK_DATA);
    ASSERT_FALSE(got.empty());
    auto text = got.back().TakePayload<QString>();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(u"<IP>10.0.0.2</IP>"_qs));
    // The connection was made with keep, so it does not end when its queue runs empty and has to
    // be stopped.
    stop(*t);
}

TEST_F(SendCmdTest, QueuedBeforeLoginGoOutOneAfterTheOther)
{
    FaxSimProcess sim;
    // The reply to the first command is held back for 300 ms. If the second command went out
    // without waiting for it, its line would stand before that reply in the log.
    ASSERT_TRUE(sim.start(simOptions({u"--cmd-delay"_qs, u"GET_SVR_INFO:300"_qs})));
    auto t = connect(sim.address());
    // Both calls are made right after the object is created, so the requests are queued while the
    // login is still to come.
    ASSERT_TRUE(t->SendCmd(CmdRequest(u"GET_SVR_INFO"_qs)));
    ASSERT_TRUE(t->SendCmd(CmdRequest(u"GET_USER_LIST"_qs)));
    collect(WM_USER_LIST_READY);
    const QString log = sim.log();
    // In the simulator's log ">>" marks what the server sent and "<<" what it received. The test
    // compares positions: the first reply has to stand before the second request.
    const qsizetype reply = log.indexOf(u">> <ACTION>GET_SVR_INFO</ACTION>"_qs);
    const qsizetype second = log.indexOf(u"<< <ACTION>GET_USER_LIST</ACTION>"_qs);
    // indexOf gives -1 for a missing line, which could pass the comparison below by accident, so
    // both positions are checked first.
    ASSERT_GT(reply, 0);
    ASSERT_GT(second, 0);
    EXPECT_LT(reply, second);
    // One login for both; the queue ran empty, so the connection closed.
    EXPECT_EQ(occurrences(log, u"<< <ACTION>LOGIN</ACTION>"_qs), 1);
    EXPECT_EQ(t->Join(5000), WAIT_OBJECT_0);
}

TEST_F(SendCmdTest, WithoutKeepConnectEachRequestLogsInAgain)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    auto t = connect(sim.address());
    for (int i = 0; i < 2; ++i) {
        CSendCmdThread::WaitResult r = t->SendCmdAndWait(CmdRequest(u"GET_SVR_INFO"_qs));
        EXPECT_TRUE(r.object);
        // The reply ends the run: the server sees the connection close.
        EXPECT_EQ(t->Join(5000), WAIT_OBJECT_0);
    }
    // The tests use an id of 0 to listen for the full time, here 300 ms, when they want to see
    // everything that comes and not stop at a certain message.
    std::vector<MSG> got = collect(0, 1, 300);
    // Each of the two runs reports its end once. Since both requests had their reply, no notice
    // about an unanswered request may come with it.
    EXPECT_EQ(countOf(got, WM_LOGIN_THREAD_LOST), 2u);
    EXPECT_EQ(countOf(got, WM_CMD_NO_REPLY), 0u);
    EXPECT_TRUE(sim.waitForLog(u"closed"_qs));
    EXPECT_EQ(occurrences(sim.log(), u"<< <ACTION>LOGIN</ACTION>"_qs), 2);
}

TEST_F(SendCmdTest, ReplySplitAcrossMessagesIsHandledOnce)
{
    FaxSimProcess sim;
    // The option cuts the simulator's replies into pieces, so a reply is complete only after the
    // client has joined them.
    ASSERT_TRUE(sim.start(simOptions({u"--cmd-split"_qs, u"30"_qs})));
    auto t = connect(sim.address(), true);
    CMD_USER_FIELDS f;
    f.user = u"dave"_qs;
    // "<ACTION>ADD_USER</ACTION><FEEDBACK>O" and "K</FEEDBACK>" come as two messages.
    CSendCmdThread::WaitResult r = t->SendCmdAndWait(*CmdUserFieldsRequest(u"ADD_USER"_qs, f));
    EXPECT_EQ(r.code, -1);
    // The log line shows that the reply really was cut; without this check the test would also
    // pass on a reply sent in one piece.
    EXPECT_TRUE(sim.waitForLog(u">> CK>"_qs));
    // A second use of the same reply would have failed the next waiter.
    r = t->SendCmdAndWait(*CmdUserRequest(u"GET_USER_INFO"_qs, u"dave"_qs));
    EXPECT_TRUE(r.object);
    stop(*t);
}

TEST_F(SendCmdTest, EndsWithoutAReply)
{
    // Nobody listens: only the notice that the request went unanswered.
    int port = 0;
    {
        // This simulator is started only to learn a port and is gone at the end of the block, so
        // the connection attempt below finds nobody listening there.
        FaxSimProcess gone;
        ASSERT_TRUE(gone.start(simOptions()));
        port = gone.basePort();
    }
    auto t = connect(QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_TRUE(t->SendCmd(CmdRequest(u"GET_SVR_INFO"_qs)));
    // The whole list is compared: no loss message may come before the notice, because there was no
    // connection that could be lost.
    EXPECT_EQ(ids(collect(WM_CMD_NO_REPLY)), std::vector<UINT>{WM_CMD_NO_REPLY});

    // The same object after the failed start: the next request goes out and is answered.
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    // The failed run must have ended before the address is changed, since its thread works on the
    // same object.
    t->Join(5000);
    t->m_strServerAddr = sim.address();
    CSendCmdThread::WaitResult r = t->SendCmdAndWait(CmdRequest(u"GET_SVR_INFO"_qs));
    EXPECT_TRUE(r.object);
    // A count of one shows that the request from the failed run was given up and not sent again
    // together with the new one.
    EXPECT_EQ(occurrences(sim.log(), u"<< <ACTION>GET_SVR_INFO</ACTION>"_qs), 1);
    // It ended after its last reply: no notice.
    std::vector<MSG> got = collect(WM_LOGIN_THREAD_LOST);
    EXPECT_EQ(ids(got), std::vector<UINT>{WM_LOGIN_THREAD_LOST});
    t->Join(5000);

    // Denied login: the loss, then the notice.
    SetMessageBoxHandler([](HWND, const QString &, const QString &, UINT) { return IDOK; });
    timings.connectMs = 300;
    // The wrong password is in place only while the connection is constructed and is put back
    // before SendCmd starts the login. The refusal expected below therefore depends on the login
    // data being taken over when the object is made.
    ClientContext::Instance().SetCurrentPassword(QString(128, QLatin1Char('b')));
    auto denied = connect(sim.address());
    ClientContext::Instance().SetCurrentPassword(kStored);
    ASSERT_TRUE(denied->SendCmd(CmdRequest(u"GET_SVR_INFO"_qs)));
    EXPECT_EQ(ids(collect(WM_CMD_NO_REPLY)),
              (std::vector<UINT>{WM_LOGIN_THREAD_LOST, WM_CMD_NO_REPLY}));
}

TEST_F(SendCmdTest, LateReplyIsNotHandedToTheNextRequest)
{
    // The waiter gives up after 300 ms while the reply about slow takes 800 ms, so that reply
    // arrives about 500 ms after the first call has returned. The option matches on text inside
    // the request, so the query about carol is not delayed.
    timings.replyWaitMs = 300;
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions({u"--cmd-delay"_qs, u">slow<:800"_qs})));
    auto t = connect(sim.address(), true);
    CSendCmdThread::WaitResult late
        = t->SendCmdAndWait(*CmdUserRequest(u"GET_USER_INFO"_qs, u"slow"_qs));
    // A timeout leaves the result empty: no code and no object, so a caller cannot mistake it for
    // a reply.
    EXPECT_EQ(late.wait, WAIT_TIMEOUT);
    EXPECT_EQ(late.code, 0);
    EXPECT_FALSE(late.object);
    // Both requests have the same ACTION, so only the content tells their replies apart. The test
    // must get carol's data here and not the late answer about slow.
    CSendCmdThread::WaitResult next
        = t->SendCmdAndWait(*CmdUserRequest(u"GET_USER_INFO"_qs, u"carol"_qs));
    auto text = next.Take<QString>();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(u"<USER_NAME>carol</USER_NAME><EXT_NUM>103</EXT_NUM>"_qs))
        << text->toStdString();
    // The word is clear for the one after.
    EXPECT_EQ(t->m_nResult.load(), 0);
    stop(*t);
}

// Paced transfers in both directions, for sizes around the block size.
TEST_F(SendCmdTest, FilesTravelIntactBothWays)
{
    TempFolder server;
    TempFolder local;
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions({u"--files"_qs, server.path()})));
    // With blocks of 1200 bytes these sizes cover no block at all, one short block, one exactly
    // full, and a full one followed by a single byte. The last, 3145735 bytes, takes 2621 full
    // blocks and one of 535.
    const qsizetype sizes[] = {0, 1, 1199, 1200, 1201, 3 * 1024 * 1024 + 7};
    for (const qsizetype size : sizes) {
        const QByteArray bytes = randomBytes(size);
        const QString name = QStringLiteral("down%1.bin").arg(size);
        ASSERT_TRUE(server.write(name, bytes));
        auto t = connect(sim.address());
        ASSERT_TRUE(t->SendCmd(*CmdDownFileRequest(name, 1200)));
        // The large file is fetched block by block, each one asked for separately, so the limit is
        // a full minute.
        std::vector<MSG> got = collect(WM_CMD_DOWN_FILE_DONE, 1, 60000);
        QByteArray received;
        for (MSG &m : got) {
            if (m.message == WM_CMD_DOWN_FILE_DATA) {
                auto block = m.TakePayload<QByteArray>();
                ASSERT_TRUE(block);
                // The message gives the block's size in wParam and the bytes as payload; the two
                // must agree and stay within the requested block size. Blocks are joined in the
                // order of arrival.
                EXPECT_EQ(qsizetype(m.wParam), block->size());
                EXPECT_LE(block->size(), 1200);
                received += *block;
            }
        }
        ASSERT_FALSE(got.empty()) << size;
        // The length is announced first and completion last, for an empty file as well, where no
        // data message lies between them.
        EXPECT_EQ(got.front().message, WM_CMD_DOWN_FILE_LEN) << size;
        EXPECT_EQ(qsizetype(got.front().wParam), size);
        EXPECT_EQ(got.back().message, WM_CMD_DOWN_FILE_DONE) << size;
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data;
        // the size in the message is enough to find the case.
        EXPECT_TRUE(received == bytes) << "download of " << size;
        stop(*t);
        // Messages from the end of this run must be gone before the upload starts, because the
        // checks below look at the first message collected.
        drain();

        const QString upName = QStringLiteral("up%1.bin").arg(size);
        ASSERT_TRUE(local.write(upName, bytes));
        auto u = connect(sim.address());
        // The request carries only the name for the server; the bytes are read from this local
        // path. It has to be set before SendCmd, which starts the work.
        u->m_strFilePath = local.file(upName);
        ASSERT_TRUE(u->SendCmd(*CmdUpFileRequest(upName, 1200, int(size))));
        got = collect(WM_CMD_UP_FILE_DONE, 1, 60000);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front().message, WM_CMD_UP_FILE_LEN) << size;
        EXPECT_EQ(got.back().message, WM_CMD_UP_FILE_DONE) << size;
        // Each of these messages reports the bytes of one step, so their sum must equal the file
        // size.
        qsizetype sent = 0;
        for (const MSG &m : got) {
            if (m.message == WM_CMD_UP_FILE_SENT)
                sent += qsizetype(m.wParam);
        }
        EXPECT_EQ(sent, size);
        // The file is compared only after the simulator has logged that it stored it; before that
        // it could still be incomplete on disk.
        ASSERT_TRUE(sim.waitForLog(QStringLiteral("stored %1 bytes").arg(size)));
        EXPECT_TRUE(server.read(upName) == bytes) << "upload of " << size;
        stop(*u);
        drain();
    }
}

TEST_F(SendCmdTest, DownloadPacingAndUploadSteps)
{
    TempFolder server;
    TempFolder local;
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions({u"--files"_qs, server.path()})));
    ASSERT_TRUE(server.write(u"f.bin"_qs, randomBytes(2500)));
    auto t = connect(sim.address());
    ASSERT_TRUE(t->SendCmd(u"<ACTION>DOWN_FILE</ACTION><FILE>f.bin</FILE>"_qs)); // no BUFSIZE
    std::vector<MSG> got = collect(WM_CMD_DOWN_FILE_DONE);
    // Without a BUFSIZE the client works with 1200 bytes: 2500 bytes come as 1200, 1200 and 100.
    EXPECT_EQ(ids(got),
              (std::vector<UINT>{WM_CMD_DOWN_FILE_LEN,
                                 WM_CMD_DOWN_FILE_DATA,
                                 WM_CMD_DOWN_FILE_DATA,
                                 WM_CMD_DOWN_FILE_DATA,
                                 WM_CMD_DOWN_FILE_DONE}));
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1].wParam, 1200u);
    EXPECT_EQ(got[3].wParam, 100u);
    // The client sends one R for each block it wants, so three blocks mean exactly three and none
    // after the last.
    EXPECT_EQ(occurrences(sim.log(), u"ORVANE_CMD << R\n"_qs), 3);
    stop(*t);
    drain();

    // Missing on the server: refused.
    t = connect(sim.address());
    ASSERT_TRUE(t->SendCmd(*CmdDownFileRequest(u"none.bin"_qs, 1200)));
    // A refused download ends the connection without help from the owner, so it is followed by
    // Join and not by stop().
    EXPECT_EQ(ids(collect(WM_LOGIN_THREAD_LOST)),
              (std::vector<UINT>{WM_CMD_DOWN_FILE_FAILED, WM_LOGIN_THREAD_LOST}));
    t->Join(5000);

    // The names the client asks for are the server's ("Server Logs"): found below the files
    // folder; one that climbs out of it is refused.
    ASSERT_TRUE(server.write(u"log/2026-12-13.log"_qs, QByteArray("started\r\n")));
    t = connect(sim.address());
    // The backslash in the requested name becomes a folder step on the server: the name leads to
    // log/2026-12-13.log below the files folder, and the length 9 is that of "started" with CR and
    // LF.
    ASSERT_TRUE(t->SendCmd(*CmdDownFileRequest(u"$STG_DIR$log\\2026-12-13.log"_qs, 1200)));
    got = collect(WM_CMD_DOWN_FILE_DONE);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().message, WM_CMD_DOWN_FILE_LEN);
    EXPECT_EQ(got.front().wParam, 9u);
    stop(*t);
    drain();
    t = connect(sim.address());
    ASSERT_TRUE(t->SendCmd(*CmdDownFileRequest(u"$STG_DIR$..\\log\\2026-12-13.log"_qs, 1200)));
    EXPECT_EQ(ids(collect(WM_LOGIN_THREAD_LOST)),
              (std::vector<UINT>{WM_CMD_DOWN_FILE_FAILED, WM_LOGIN_THREAD_LOST}));
    t->Join(5000);

    // Missing locally: only the failure, and nothing reaches the server; the connection ends.
    t = connect(sim.address());
    t->m_strFilePath = local.file(u"none.bin"_qs);
    ASSERT_TRUE(t->SendCmd(*CmdUpFileRequest(u"x.bin"_qs, 1200, 10)));
    EXPECT_EQ(ids(collect(WM_LOGIN_THREAD_LOST)),
              (std::vector<UINT>{WM_CMD_UP_FILE_FAILED, WM_LOGIN_THREAD_LOST}));
    // The login did take place, yet no upload request was logged: the local file has to be opened
    // before the request goes out.
    EXPECT_FALSE(sim.log().contains(u"UP_FILE"_qs));
    t->Join(5000);

    // A file longer than announced: exactly FILELEN bytes go out.
    ASSERT_TRUE(local.write(u"long.bin"_qs, randomBytes(3000)));
    t = connect(sim.address());
    t->m_strFilePath = local.file(u"long.bin"_qs);
    // A block size of 0 is replaced by the default, so 2500 bytes still take three steps. The file
    // holds 3000 bytes, and the last 500 must stay behind.
    ASSERT_TRUE(t->SendCmd(*CmdUpFileRequest(u"long.bin"_qs, 0, 2500)));
    got = collect(WM_CMD_UP_FILE_DONE);
    EXPECT_EQ(ids(got),
              (std::vector<UINT>{WM_CMD_UP_FILE_LEN,
                                 WM_CMD_UP_FILE_SENT,
                                 WM_CMD_UP_FILE_SENT,
                                 WM_CMD_UP_FILE_SENT,
                                 WM_CMD_UP_FILE_DONE}));
    ASSERT_TRUE(sim.waitForLog(u"stored 2500 bytes"_qs));
    EXPECT_TRUE(server.read(u"long.bin"_qs) == local.read(u"long.bin"_qs).left(2500));
    EXPECT_TRUE(sim.log().contains(u"<< <ACTION>UP_FILE</ACTION><UPLOAD>START</UPLOAD>"_qs));
    stop(*t);
}

TEST_F(SendCmdTest, ShortFileAndCorruptLengthEndWithAFailure)
{
    TempFolder server;
    TempFolder local;
    // An upload file shorter than its FILELEN: the failure, and the connection closes.
    {
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(simOptions({u"--files"_qs, server.path()})));
        ASSERT_TRUE(local.write(u"short.bin"_qs, randomBytes(1500)));
        auto t = connect(sim.address());
        t->m_strFilePath = local.file(u"short.bin"_qs);
        // 4000 bytes are announced but the file has 1500. The first block of 1200 goes out, the
        // remaining 300 cannot fill the second, so one step is reported and then the failure.
        ASSERT_TRUE(t->SendCmd(*CmdUpFileRequest(u"short.bin"_qs, 1200, 4000)));
        std::vector<MSG> got = collect(WM_LOGIN_THREAD_LOST);
        EXPECT_EQ(ids(got),
                  (std::vector<UINT>{WM_CMD_UP_FILE_LEN,
                                     WM_CMD_UP_FILE_SENT,
                                     WM_CMD_UP_FILE_FAILED,
                                     WM_LOGIN_THREAD_LOST}));
        EXPECT_EQ(t->Join(5000), WAIT_OBJECT_0);
    }
    // A download announced longer than what comes: no completion; the silence ends it.
    ASSERT_TRUE(server.write(u"d.bin"_qs, randomBytes(100)));
    // The server falls silent after its 100 bytes; a short keep-alive limit lets the client notice
    // this quickly.
    timings.keepAliveMs = 600;
    // The first and the last are valid numbers, the last one too large for 32 bits; both are
    // accepted as a length. The negative one and the one with a trailing letter must be refused
    // before any data is taken.
    for (const QString &length : {u"5000"_qs, u"-5"_qs, u"12x"_qs, u"99999999999"_qs}) {
        FaxSimProcess sim;
        ASSERT_TRUE(
            sim.start(simOptions({u"--files"_qs, server.path(), u"--cmd-file-len"_qs, length})));
        auto t = connect(sim.address());
        ASSERT_TRUE(t->SendCmd(*CmdDownFileRequest(u"d.bin"_qs, 1200)));
        std::vector<MSG> got = collect(WM_LOGIN_THREAD_LOST);
        // With a valid length the 100 bytes that exist are still delivered, but the end is a lost
        // connection without a completion message, so the owner can tell that the file is
        // incomplete.
        const bool number = length == QLatin1String("5000")
                            || length == QLatin1String("99999999999");
        if (number) {
            EXPECT_EQ(ids(got),
                      (std::vector<UINT>{WM_CMD_DOWN_FILE_LEN,
                                         WM_CMD_DOWN_FILE_DATA,
                                         WM_LOGIN_THREAD_LOST}))
                << length.toStdString();
        } else {
            EXPECT_EQ(ids(got), (std::vector<UINT>{WM_CMD_DOWN_FILE_FAILED, WM_LOGIN_THREAD_LOST}))
                << length.toStdString();
        }
        EXPECT_EQ(t->Join(5000), WAIT_OBJECT_0);
        drain();
    }
    // Announced shorter than what the server sends: exactly the announced bytes are taken.
    const QByteArray big = randomBytes(2500);
    ASSERT_TRUE(server.write(u"big.bin"_qs, big));
    FaxSimProcess sim;
    ASSERT_TRUE(
        sim.start(simOptions({u"--files"_qs, server.path(), u"--cmd-file-len"_qs, u"1000"_qs})));
    auto t = connect(sim.address());
    ASSERT_TRUE(t->SendCmd(*CmdDownFileRequest(u"big.bin"_qs, 1200)));
    std::vector<MSG> got = collect(WM_CMD_DOWN_FILE_DONE);
    QByteArray received;
    for (MSG &m : got) {
        if (auto block = m.TakePayload<QByteArray>())
            received += *block;
    }
    EXPECT_EQ(ids(got),
              (std::vector<UINT>{WM_CMD_DOWN_FILE_LEN,
                                 WM_CMD_DOWN_FILE_DATA,
                                 WM_CMD_DOWN_FILE_DONE}));
    EXPECT_TRUE(received == big.left(1000));
    stop(*t);
}

TEST_F(SendCmdTest, StatusRecordsAndFaxListSplitAcrossReads)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions({u"--cmd-split"_qs, u"40"_qs})));
    auto t = connect(sim.address());
    std::vector<MSG> got;
    {
        // UTC+8: records of 2026-03-04 05:06:07 UTC arrive as 13:06:07 local.
        const ZoneGuard zone("CST-8");
        ASSERT_TRUE(t->SendCmd(*CmdSendFaxStatusRequest(u"11,12,13"_qs)));
        got = collect(WM_LOGIN_THREAD_LOST);
    }
    std::vector<uint32_t> tasks;
    int finals = 0;
    for (MSG &m : got) {
        if (m.message != WM_FAX_HEADER)
            continue;
        // wParam 777 marks a record for one task and 888 the single closing message, which carries
        // no header.
        if (m.wParam == 888) {
            EXPECT_EQ(m.lParam, 0);
            ++finals;
            continue;
        }
        EXPECT_EQ(m.wParam, 777u);
        auto h = m.TakePayload<FAX_HEADER>();
        ASSERT_TRUE(h);
        tasks.push_back(ReadLE32(h->bytes + FaxHeaderField::TaskId));
        EXPECT_EQ(ReadLE32(h->bytes + FaxHeaderField::Status), 6u);
        // The date is a row of 16-bit fields with the day at offset 6, the hour at 8 and the
        // minute at 10. 05:06 UTC becomes 13:06 in this zone, still on the 4th.
        EXPECT_EQ(ReadLE16(h->bytes + FaxHeaderField::DateTime + 6), 4u);
        EXPECT_EQ(ReadLE16(h->bytes + FaxHeaderField::DateTime + 8), 13u);
        EXPECT_EQ(ReadLE16(h->bytes + FaxHeaderField::DateTime + 10), 6u);
    }
    EXPECT_EQ(tasks, (std::vector<uint32_t>{11, 12, 13}));
    EXPECT_EQ(finals, 1);
    EXPECT_EQ(got.back().message, WM_LOGIN_THREAD_LOST);
    // One R is sent for each of the three records, so they are fetched step by step like the
    // blocks of a file.
    EXPECT_EQ(occurrences(sim.log(), u"ORVANE_CMD << R\n"_qs), 3);
    // The assignment below deletes the old connection, so its thread has to be finished first.
    t->Join(5000);
    drain();

    t = connect(sim.address());
    ASSERT_TRUE(t->SendCmd(*CmdFaxListRequest(u"1,2,3"_qs)));
    got = collect(WM_CMD_FAX_LIST_DATA);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().message, WM_CMD_FAX_LIST_DATA);
    // Three tasks at 1024 bytes per header give 3072 bytes, delivered in one message although the
    // reply came in pieces.
    EXPECT_EQ(got.back().wParam, 3072u);
    auto list = got.back().TakePayload<QByteArray>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3072);
    for (int i = 0; i < 3; ++i) {
        const auto *h = reinterpret_cast<const unsigned char *>(list->constData()) + 1024 * i;
        EXPECT_EQ(ReadLE32(h + FaxHeaderField::TaskId), uint32_t(i + 1));
        // Unlike the status records above, the list is passed on as received, so the hour is still
        // 5.
        EXPECT_EQ(ReadLE16(h + FaxHeaderField::DateTime + 8), 5u); // left in UTC
    }
    stop(*t);
    drain();

    // A refusal where the headers would be.
    t = connect(sim.address());
    ASSERT_TRUE(t->SendCmd(*CmdFaxListRequest(u"1,0"_qs)));
    got = collect(WM_CMD_FAX_LIST_DATA);
    // The refusal is reported first, and the list message follows with the length for two headers,
    // 2048, but with nothing attached. An owner has to check for the payload and not rely on
    // wParam.
    EXPECT_EQ(ids(got), (std::vector<UINT>{WM_CMD_FAX_LIST_FAILED, WM_CMD_FAX_LIST_DATA}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].wParam, 2048u);
    EXPECT_EQ(got[1].lParam, 0);
    stop(*t);
}

TEST_F(SendCmdTest, UploadEndsOnAnyOtherReplyAndNeverRestarts)
{
    TempFolder local;
    // With blocks of 1200 bytes this file needs three steps, which leaves room for the server to
    // break in after the first; the 100 byte file below is done in one.
    ASSERT_TRUE(local.write(u"f.bin"_qs, randomBytes(3000)));
    ASSERT_TRUE(local.write(u"g.bin"_qs, randomBytes(100)));
    // The server refuses in the middle: nothing more is sent after its reply.
    ASSERT_TRUE(local.write(u"refuse.txt"_qs,
                            "[ORVANE_CMD]\nexpect UP_FILE\n"
                            "send <ACTION>UP_FILE</ACTION><FEEDBACK>OK</FEEDBACK>\n"
                            "expect <UPLOAD>START</UPLOAD>\nsend R\nrecvraw 1200\n"
                            "send <ACTION>UP_FILE</ACTION><FEEDBACK>FAILED</FEEDBACK>"
                            "<ERROR>disk full</ERROR>\n"));
    // The server says "OK" once more after the last block: no second upload starts.
    ASSERT_TRUE(local.write(u"again.txt"_qs,
                            "[ORVANE_CMD]\nexpect UP_FILE\n"
                            "send <ACTION>UP_FILE</ACTION><FEEDBACK>OK</FEEDBACK>\n"
                            "expect <UPLOAD>START</UPLOAD>\nsend R\nrecvraw 100\n"
                            "send <ACTION>UP_FILE</ACTION><FEEDBACK>OK</FEEDBACK>\n"));
    // The server says "OK" before the last block: the owner hears that the upload failed.
    ASSERT_TRUE(local.write(u"early.txt"_qs,
                            "[ORVANE_CMD]\nexpect UP_FILE\n"
                            "send <ACTION>UP_FILE</ACTION><FEEDBACK>OK</FEEDBACK>\n"
                            "expect <UPLOAD>START</UPLOAD>\nsend R\nrecvraw 1200\n"
                            "send <ACTION>UP_FILE</ACTION><FEEDBACK>OK</FEEDBACK>\n"));
    // One scripted server: the file to upload, the length to announce and the complete list of
    // owner messages expected.
    struct Case
    {
        const char *script;
        const char *file;
        int length;
        std::vector<UINT> expected;
    };
    // The first two differ only in what the server says after one block, OK or FAILED, and both
    // must end as a failed upload. In the third the OK comes when all 100 bytes are sent, so the
    // upload counts as done.
    const Case cases[] = {
        {"early.txt",
         "f.bin",
         3000,
         {WM_CMD_UP_FILE_LEN, WM_CMD_UP_FILE_SENT, WM_CMD_UP_FILE_FAILED}},
        {"refuse.txt",
         "f.bin",
         3000,
         {WM_CMD_UP_FILE_LEN, WM_CMD_UP_FILE_SENT, WM_CMD_UP_FILE_FAILED}},
        {"again.txt", "g.bin", 100, {WM_CMD_UP_FILE_LEN, WM_CMD_UP_FILE_SENT, WM_CMD_UP_FILE_DONE}},
    };
    for (const Case &c : cases) {
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(simOptions({u"--script"_qs, local.file(QLatin1String(c.script))})));
        auto t = connect(sim.address());
        t->m_strFilePath = local.file(QLatin1String(c.file));
        ASSERT_TRUE(t->SendCmd(*CmdUpFileRequest(QLatin1String(c.file), 1200, c.length)));
        // Whatever follows within the next moment counts as well.
        std::vector<MSG> got = collect(0, 1, 800);
        EXPECT_EQ(ids(got), c.expected) << c.script;
        // The client asks to start exactly once, even in the cases where the server says OK a
        // second time.
        EXPECT_EQ(occurrences(sim.log(), u"<UPLOAD>START</UPLOAD>"_qs), 1) << c.script;
        stop(*t);
        drain();
    }
}

TEST_F(SendCmdTest, FaxListIsNeverReadPastWhatArrived)
{
    // One header without a single UTF-16 NUL: the refusal check must stop at its length.
    TempFolder local;
    // The header consists of 1024 bytes of the letter A. Read as UTF-16 each pair is U+4141, so a
    // search for a terminator finds none inside the data and would run on behind it.
    ASSERT_TRUE(local.write(u"list.txt"_qs,
                            "[ORVANE_CMD]\nexpect GET_FAX_LIST_BY_IDX\nsendraw "
                                + QByteArray(1024, 'A').toHex() + "\n"));
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions({u"--script"_qs, local.file(u"list.txt"_qs)})));
    auto t = connect(sim.address());
    ASSERT_TRUE(t->SendCmd(*CmdFaxListRequest(u"7"_qs)));
    std::vector<MSG> got = collect(WM_CMD_FAX_LIST_DATA);
    // The data message must come alone: bytes that are no refusal may not be reported as one.
    ASSERT_EQ(ids(got), std::vector<UINT>{WM_CMD_FAX_LIST_DATA});
    EXPECT_EQ(got[0].wParam, 1024u);
    auto list = got[0].TakePayload<QByteArray>();
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, QByteArray(1024, 'A'));
    stop(*t);
}

TEST_F(SendCmdTest, ReplyWithoutActionIsJoinedAndUnknownActionsAreShown)
{
    TempFolder local;
    // A reply without ACTION waits for the next message and is handled with it.
    ASSERT_TRUE(local.write(u"join.txt"_qs,
                            "[ORVANE_CMD]\nexpect GET_SVR_INFO\nsend <FEEDBACK>OK</FEEDBACK>\n"
                            "sleep 50\nsend <ACTION>GET_SVR_INFO</ACTION>\n"));
    {
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(simOptions({u"--script"_qs, local.file(u"join.txt"_qs)})));
        auto t = connect(sim.address(), true);
        auto text = t->SendCmdAndWait(CmdRequest(u"GET_SVR_INFO"_qs)).Take<QString>();
        ASSERT_TRUE(text);
        // The parts are joined in the order of arrival, and the waiter receives the joined text.
        EXPECT_EQ(*text, u"<FEEDBACK>OK</FEEDBACK><ACTION>GET_SVR_INFO</ACTION>"_qs);
        stop(*t);
    }
    // An unknown ACTION shows its ERROR once; the queue goes on.
    ASSERT_TRUE(local.write(u"unknown.txt"_qs,
                            "[ORVANE_CMD]\nexpect GET_USER_LIST\n"
                            "send <ACTION>STRANGE</ACTION><ERROR>xyz</ERROR>\n"
                            "expect GET_TIME_SETTING\n"
                            "send <ACTION>GET_TIME_SETTING</ACTION><FEEDBACK>FAILED</FEEDBACK>\n"));
    // The handler can run on the connection's thread while the test thread reads the list, hence
    // the lock. Both are declared before the connection, so they still exist while it shuts down.
    std::mutex lock;
    QStringList boxes;
    SetMessageBoxHandler([&](HWND, const QString &text, const QString &caption, UINT) {
        std::lock_guard<std::mutex> guard(lock);
        boxes << text + u"|"_qs + caption;
        return IDOK;
    });
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions({u"--script"_qs, local.file(u"unknown.txt"_qs)})));
    auto t = connect(sim.address());
    ASSERT_TRUE(t->SendCmd(CmdRequest(u"GET_USER_LIST"_qs)));
    ASSERT_TRUE(t->SendCmd(CmdRequest(u"GET_TIME_SETTING"_qs)));
    // The queue ran empty after the second reply: the connection closes.
    collect(WM_LOGIN_THREAD_LOST);
    EXPECT_TRUE(sim.log().contains(u"<< <ACTION>GET_TIME_SETTING</ACTION>"_qs));
    std::lock_guard<std::mutex> guard(lock);
    // Each entry is the text, a bar and the caption. A list of exactly one entry shows that the
    // box came up once and that the FAILED reply to the second command opened none.
    EXPECT_EQ(boxes, QStringList{u"xyz|"_qs});
}

TEST_F(SendCmdTest, RunEndedByItsOwnerLogsInAgainBeforeTwoQuickRequests)
{
    // The first run ends through WM_QUIT while logged in; the next two requests, sent at once,
    // must both wait for the new login and both be answered.
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    auto t = connect(sim.address(), true);
    ASSERT_TRUE(t->SendCmd(CmdRequest(u"GET_NETWORK_SETTING"_qs)));
    ASSERT_EQ(ids(collect(WM_CMD_NETWORK_DATA)).back(), WM_CMD_NETWORK_DATA);
    // The connection was made with keep, so only this ends the first run. The object stays and is
    // used again below.
    stop(*t);
    // Removes what the first run posted at its end, so that only messages of the second run are
    // counted.
    drain();
    ASSERT_TRUE(t->SendCmd(CmdRequest(u"GET_NETWORK_SETTING"_qs)));
    ASSERT_TRUE(t->SendCmd(CmdRequest(u"GET_NETWORK_SETTING"_qs)));
    // Waits for two results, since a request sent too early, before the new login was through,
    // would stay without one.
    const std::vector<MSG> got = collect(WM_CMD_NETWORK_DATA, 2);
    ASSERT_EQ(countOf(got, WM_CMD_NETWORK_DATA), 2u);
    for (const MSG &m : got) {
        if (m.message == WM_CMD_NETWORK_DATA) {
            EXPECT_EQ(m.wParam, 20u);
        }
    }
    EXPECT_EQ(countOf(got, WM_CMD_NO_REPLY), 0u);
    // One login for each run: the two quick requests share the second and do not cause a third.
    EXPECT_EQ(occurrences(sim.log(), u"<< <ACTION>LOGIN</ACTION>"_qs), 2);
    stop(*t);
}

// A server that asks for every block of a 64 MB upload at once and then reads nothing, and a
// connection uploading to it.
constexpr int kStallBlock = 4 * 1024 * 1024;
// Together 64 MB, or 67108864 bytes. The product is computed as int and passed on as one, so
// larger values must stay below 2 GB.
constexpr int kStallBlocks = 16;

// The caller passes in the folder and the simulator because both must outlive the returned
// connection, which is still uploading; declaring them before it ensures that. The limits come
// from the test, so they have to be set before this call.
std::unique_ptr<CSendCmdThread> startStalledUpload(SendCmdTest &test,
                                                   TempFolder &local,
                                                   FaxSimProcess &sim)
{
    // EXPECT is used here because the ASSERT macros cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(local.write(u"big.bin"_qs, QByteArray(kStallBlock * kStallBlocks, 'x')));
    QByteArray script = "[ORVANE_CMD]\nexpect UP_FILE\n"
                        "send <ACTION>UP_FILE</ACTION><FEEDBACK>OK</FEEDBACK>\n"
                        "expect <UPLOAD>START</UPLOAD>\n";
    // Normally the next R comes after a block has been read. Sending all sixteen at once lets the
    // client go on writing to a server that takes nothing.
    for (int i = 0; i < kStallBlocks; ++i)
        script += "send R\n";
    // Keeps the script, and with it the connection, alive longer than the tests wait, so the
    // upload cannot end because the server closed.
    script += "sleep 60000\n";
    EXPECT_TRUE(local.write(u"stall.txt"_qs, script));
    EXPECT_TRUE(sim.start(simOptions({u"--script"_qs, local.file(u"stall.txt"_qs)})));
    auto t = test.connect(sim.address());
    t->m_strFilePath = local.file(u"big.bin"_qs);
    EXPECT_TRUE(
        t->SendCmd(*CmdUpFileRequest(u"big.bin"_qs, kStallBlock, kStallBlock * kStallBlocks)));
    return t;
}

TEST_F(SendCmdTest, ServerThatStopsReadingEndsTheUploadWithItsFailure)
{
    // The upload fails within the send limit, and the connection can be deleted at once.
    TempFolder local;
    FaxSimProcess sim;
    // Set before the upload is started, because the connection takes a copy of the limits when it
    // is made.
    timings.sendMs = 500;
    auto t = startStalledUpload(*this, local, sim);
    const std::vector<MSG> got = collect(WM_CMD_UP_FILE_FAILED, 1, 30000);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().message, WM_CMD_UP_FILE_FAILED);
    EXPECT_EQ(countOf(got, WM_CMD_UP_FILE_DONE), 0u);
    // Stop tells whether the thread ended within the given bound. Only after that may the object
    // be deleted.
    EXPECT_TRUE(t->Stop(CWinThread::kStopBoundMs));
    t.reset();
}

TEST_F(SendCmdTest, OwnerEndsAnUploadBlockedInItsSend)
{
    TempFolder local;
    FaxSimProcess sim;
    // Two minutes is far more than the three seconds given to Stop below, so Stop can succeed only
    // if it breaks into the waiting send; the send's own limit would come too late.
    timings.sendMs = 120000;
    auto t = startStalledUpload(*this, local, sim);
    // The upload starts; its first block alone fills the buffers, and the send waits on the
    // server.
    ASSERT_EQ(ids(collect(WM_CMD_UP_FILE_LEN)).back(), WM_CMD_UP_FILE_LEN);
    // The length message comes before the first block, so this pause gives the client time to get
    // stuck in its send before Stop is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(t->Stop(3000));
    t.reset();
}
