// The command connection without a server: action table, reply handlers called directly, the
// records they read, the request builders and WaitWithAbort.
#include "DrainMessages.h"
#include "client/session/CmdRecords.h"
#include "client/session/CmdRequests.h"
#include "client/session/SendCmdThread.h"
#include "client/store/FaxHeader.h"
#include "platform/messages/Messages.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

// A connection that is never started; its owner is the test thread.
class Unconnected : public ::testing::Test
{
protected:
    // The message queue belongs to the thread, and the tests share one thread, so anything an
    // earlier test left there would be taken for a post of this one.
    void SetUp() override
    {
        drain();
        // Making the test thread the owner sends owner posts to the queue that nextPosted reads.
        // Without it the message checks would find nothing.
        t.m_dwOwnerThread = GetCurrentThreadId();
        // This value has to come back unchanged: as the lParam of the distribute and modify
        // notices, and in the server field of the pause and retry headers.
        t.m_dwServerId = 0x1A2B3C4D;
    }
    void TearDown() override { drain(); }

    // Dispatches the reply to an armed waiter and collects what the waiter would get.
    CSendCmdThread::WaitResult asWaiter(const QString &reply)
    {
        // Arming comes first because a result with no armed waiter is dropped. Dispatch runs on
        // this same thread, so the event is already set when the wait polls it with a zero
        // timeout. FinishWait then collects the result and disarms, which lets one fixture object
        // serve a whole table of replies.
        const EventHandle event = t.ArmWaiter();
        t.Dispatch(reply);
        const DWORD wait = WaitForSingleObject(event, 0);
        return t.FinishWait(wait);
    }
    // Returns false on an empty queue instead of blocking, which is what lets the tests prove that
    // nothing, or nothing more, was posted.
    bool nextPosted(MSG &msg) { return GetMessage(msg, 0) == 1; }

    CSendCmdThread t{u"127.0.0.1:1"_qs};
};

// The rest is appended as it stands, without escaping, so a case can pass elements in odd case,
// with bad values or with none at all.
QString reply(const char *action, const QString &rest)
{
    return u"<ACTION>"_qs + QLatin1String(action) + u"</ACTION>"_qs + rest;
}

} // namespace

TEST(CmdActionTable, NamesMessagesAndOrderArePinned)
{
    // These positions are pinned as numbers, so inserting, removing or moving a row in the action
    // table fails here even when the names stay right.
    EXPECT_EQ(CSendCmdThread::FindAction(u"GET_NETWORK_SETTING"_qs), 0);
    EXPECT_EQ(CSendCmdThread::FindAction(u"GET_USER_LIST"_qs), 4);
    EXPECT_EQ(CSendCmdThread::FindAction(u"DOWN_FILE"_qs), 20);
    EXPECT_EQ(CSendCmdThread::FindAction(u"UP_FILE"_qs), 23);
    EXPECT_EQ(CSendCmdThread::FindAction(u"SET_SERVER_BIND"_qs), 29);
    // The lookup is exact: another case, a trailing space or an empty name yields -1 and not a
    // near match.
    EXPECT_EQ(CSendCmdThread::FindAction(u"get_user_list"_qs), -1);
    EXPECT_EQ(CSendCmdThread::FindAction(u"GET_USER_LIST "_qs), -1);
    EXPECT_EQ(CSendCmdThread::FindAction(QString()), -1);
    // Checks the whole table in both directions. A name entered twice would fail, since the lookup
    // can return only one index for both rows.
    for (int i = 0; i < CSendCmdThread::kActionCount; ++i)
        EXPECT_EQ(CSendCmdThread::FindAction(CSendCmdThread::ActionName(i)), i);

    // Parallel to the expected array below: a message added here needs its number at the same
    // position there, because the loop takes its length from this array alone.
    const UINT values[] = {WM_FAX_HEADER,
                           WM_CMD_DISTRIBUTE_OK,
                           WM_CMD_DOWN_FILE_LEN,
                           WM_CMD_DOWN_FILE_DATA,
                           WM_CMD_DOWN_FILE_DONE,
                           WM_CMD_FAX_LIST_DATA,
                           WM_CMD_DOWN_FILE_FAILED,
                           WM_CMD_FAX_LIST_FAILED,
                           WM_CMD_MODIFY_FAX_OK,
                           WM_CMD_UP_FILE_LEN,
                           WM_CMD_UP_FILE_SENT,
                           WM_CMD_UP_FILE_DONE,
                           WM_CMD_UP_FILE_FAILED,
                           WM_CMD_NO_REPLY,
                           WM_CMD_NETWORK_SET,
                           WM_CMD_NETWORK_VERIFIED,
                           WM_CMD_NETWORK_DATA,
                           WM_USER_LIST_READY,
                           WM_SEND_NEXT_CMD};
    // The numbers have gaps, for example 0x5FA is followed by 0x5FD, so each message is pinned to
    // its own value and not derived from its neighbour.
    const UINT expected[] = {0x5F9,
                             0x5FA,
                             0x5FD,
                             0x5FE,
                             0x5FF,
                             0x601,
                             0x603,
                             0x604,
                             0x605,
                             0x606,
                             0x607,
                             0x608,
                             0x60A,
                             0x6BD,
                             0x6BE,
                             0x6BF,
                             0x6C0,
                             0x6C1,
                             0x741};
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(values[i], expected[i]) << i;
}

// Covers replies whose waiter gets a bare number: -1 for success and 0 for a refusal, a missing
// FEEDBACK or unusable data. DELETE_FAX has two codes more: 0x1FFFFFFF when the fax was deleted
// but REMOVE is not exactly "true", and 0xFFFF for "NOT FOUND".
TEST_F(Unconnected, WaiterCodesByReply)
{
    struct Case
    {
        const char *action;
        QString rest;
        intptr_t code;
    };
    // Element names match in any case but the value "OK" does not: "<feedback>OK" succeeds while
    // "ok" is refused. The three dates must fail although FEEDBACK is OK. Month 13 is out of
    // range; month 65538 would pass as 2 if it were cut to 16 bits before the range check (65538 -
    // 65536 = 2); and 29 February does not exist in 2026, so the day has to be checked against its
    // month and year.
    const Case cases[] = {
        {"DELETE_FAX", u"<FEEDBACK>OK</FEEDBACK><REMOVE>true</REMOVE>"_qs, -1},
        {"DELETE_FAX", u"<FEEDBACK>OK</FEEDBACK><REMOVE>TRUE</REMOVE>"_qs, 0x1FFFFFFF},
        {"DELETE_FAX", u"<FEEDBACK>OK</FEEDBACK>"_qs, 0x1FFFFFFF},
        {"DELETE_FAX", u"<FEEDBACK>NOT FOUND</FEEDBACK>"_qs, 0xFFFF},
        {"DELETE_FAX", u"<FEEDBACK>FAILED</FEEDBACK>"_qs, 0},
        {"RESET_SYSTEM", u"<FEEDBACK>FAILED</FEEDBACK>"_qs, 0},
        {"RESET_SYSTEM", u"<FEEDBACK>ok</FEEDBACK>"_qs, 0},
        {"RESET_SYSTEM", u"<feedback>OK</feedback>"_qs, -1},
        {"ADD_USER", u"<FEEDBACK>OK</FEEDBACK>"_qs, -1},
        {"DELETE_USER", u"<FEEDBACK>FAILED</FEEDBACK>"_qs, 0},
        {"MODIFY_USER", u"<FEEDBACK>OK</FEEDBACK>"_qs, -1},
        {"SET_TIME_SETTING", u"<FEEDBACK>OK</FEEDBACK>"_qs, -1},
        {"SET_FAX_SETTING", u""_qs, 0},
        {"USER_PWD_MODIFY", u"<FEEDBACK>OK</FEEDBACK>"_qs, -1},
        {"SET_PUB_SMTP_SETTING", u"<FEEDBACK>OK</FEEDBACK>"_qs, -1},
        {"SET_SERVER_BIND", u"<FEEDBACK>NO</FEEDBACK>"_qs, 0},
        {"GET_SVR_INFO", u"<FEEDBACK>FAILED</FEEDBACK>"_qs, 0},
        {"GET_TIME_SETTING",
         u"<FEEDBACK>OK</FEEDBACK><YEAR>2026</YEAR><MONTH>13</MONTH><DAY>1</DAY>"_qs,
         0},
        {"GET_TIME_SETTING",
         u"<FEEDBACK>OK</FEEDBACK><YEAR>2026</YEAR><MONTH>65538</MONTH><DAY>1</DAY>"_qs,
         0},
        {"GET_TIME_SETTING",
         u"<FEEDBACK>OK</FEEDBACK><YEAR>2026</YEAR><MONTH>2</MONTH><DAY>29</DAY>"_qs,
         0},
        {"GET_USER_INFO", u"<FEEDBACK>FAILED</FEEDBACK>"_qs, 0},
    };
    for (const Case &c : cases) {
        // The same connection object runs through the table, so a code left over from one reply
        // would show up as a wrong result in the next row.
        CSendCmdThread::WaitResult r = asWaiter(reply(c.action, c.rest));
        EXPECT_EQ(r.code, c.code) << c.action << " " << c.rest.toStdString();
        // The results in this table are numbers only; an object here would mean that a refused or
        // plain reply had been handed over as data.
        EXPECT_FALSE(r.object) << c.action;
        // Every reply releases the waiter at once, refusals included.
        EXPECT_EQ(r.wait, WAIT_OBJECT_0) << c.action;
    }
}

// Covers replies that hand the waiter an object. Take passes ownership to the caller as a
// unique_ptr of the requested type, so that type must match what the handler for the action
// stored.
TEST_F(Unconnected, WaiterObjectsByReply)
{
    // Heap replies: the whole reply on "OK".
    const QString info = reply("GET_USER_INFO", u"<FEEDBACK>OK</FEEDBACK><EXT_NUM>7</EXT_NUM>"_qs);
    for (const QString &r : {info,
                             reply("GET_SVR_INFO", u"<FEEDBACK>OK</FEEDBACK>"_qs),
                             reply("GET_PUB_SMTP_SETTING", u"<FEEDBACK>OK</FEEDBACK>"_qs),
                             reply("GET_SERVER_BIND", u"<FEEDBACK>OK</FEEDBACK><BIND>x</BIND>"_qs),
                             reply("GET_NEW_FAX", u"<FEEDBACK>OK</FEEDBACK>"_qs)}) {
        CSendCmdThread::WaitResult w = asWaiter(r);
        // Even when the result is an object the code is not zero, so zero keeps its meaning of
        // "refused or nothing came".
        EXPECT_NE(w.code, 0);
        const std::unique_ptr<QString> text = w.Take<QString>();
        ASSERT_TRUE(text) << r.toStdString();
        // The text is the complete reply with its ACTION element, not just the part behind
        // FEEDBACK, so the reader can parse it again from the start.
        EXPECT_EQ(*text, r);
    }
    // GET_NEW_FAX and GET_SERVER_BUSY always hand over a string: the ERROR value otherwise.
    for (const char *action : {"GET_NEW_FAX", "GET_SERVER_BUSY"}) {
        // The WaitResult is a temporary that ends with this statement; taking the string out of it
        // is what keeps the text alive for the checks below.
        auto busy = asWaiter(reply(action, u"<FEEDBACK>FAILED</FEEDBACK><ERROR>busy</ERROR>"_qs))
                        .Take<QString>();
        ASSERT_TRUE(busy);
        EXPECT_EQ(*busy, u"busy"_qs);
        // With no ERROR element the waiter still gets a string, an empty one. A null pointer here
        // would break callers that read the text without testing for it.
        auto none = asWaiter(reply(action, u"<FEEDBACK>FAILED</FEEDBACK>"_qs)).Take<QString>();
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->isEmpty());
    }
    // The settings record, flags compared lower-cased with "true".
    const QString setting = reply("GET_FAX_SETTING",
                                  u"<FEEDBACK>OK</FEEDBACK><COMPANY>Acme</COMPANY><ECM>1</ECM>"
                                  "<AUTO_RECV>True</AUTO_RECV><DIVERR_RECV>TRUE</DIVERR_RECV>"
                                  "<DIS_SEND_VOICE>true</DIS_SEND_VOICE><DIS_WELCOME>yes"
                                  "</DIS_WELCOME><Recv_SPEED>9600</Recv_SPEED><LINE_CNT>x"
                                  "</LINE_CNT>"_qs);
    auto s = asWaiter(setting).Take<CMD_FAX_SETTING>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->strCompany, u"Acme"_qs);
    EXPECT_EQ(s->nEcm, 1);
    EXPECT_EQ(s->bAutoRecv, 1);
    EXPECT_EQ(s->bDivErrRecv, 1);
    EXPECT_EQ(s->bDisSendVoice, 1);
    EXPECT_EQ(s->bDisWelcome, 0);
    EXPECT_EQ(s->nRecvSpeed, 9600);
    EXPECT_EQ(s->nLineCnt, 0);
    // A refusal gives no record at all, so a caller cannot mistake a zero-filled one for real
    // settings.
    EXPECT_FALSE(asWaiter(reply("GET_FAX_SETTING", u"<FEEDBACK>NO</FEEDBACK>"_qs)).object);
}

TEST_F(Unconnected, TimeSettingIsShiftedByTheBaseBias)
{
    const char *old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards the old
    // pointer serves only to tell whether the variable existed.
    const std::string saved = old ? old : "";
    // POSIX counts the offset westward, so "CST-8" means eight hours ahead of UTC. The name
    // carries no summer time rule, which keeps the shift the same on every date.
    setenv("TZ", "CST-8", 1);
    tzset();
    // The hour is chosen so that the shift carries through every larger field: 20 + 8 = 28, which
    // is hour 4 of the next day, and that day also starts a new month and a new year.
    const QString base = u"<FEEDBACK>OK</FEEDBACK><YEAR>2026</YEAR><MONTH>12</MONTH><DAY>31</DAY>"
                         "<HOUR>20</HOUR><MINUTE>5</MINUTE><SECOND>9</SECOND>"
                         "<FSK_TIME_ZONE>3</FSK_TIME_ZONE><FSK_TIME_ZONE_NAME>12"
                         "</FSK_TIME_ZONE_NAME>"_qs;
    auto r = asWaiter(reply("GET_TIME_SETTING", base + u"<FSK_SYNC>TRUE</FSK_SYNC>"_qs))
                 .Take<CMD_TIME_SETTING>();
    auto lower = asWaiter(reply("GET_TIME_SETTING", base + u"<FSK_SYNC>true</FSK_SYNC>"_qs))
                     .Take<CMD_TIME_SETTING>();
    // The zone is put back before the first ASSERT, because a failing ASSERT leaves the function
    // and later tests would then run in the wrong zone. A variable that was unset is removed
    // again, not set to an empty string.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_TRUE(r);
    // UTC+8: 2026-12-31 20:05:09 UTC is 2027-01-01 04:05:09 local.
    EXPECT_EQ(r->time.wYear, 2027);
    EXPECT_EQ(r->time.wMonth, 1);
    EXPECT_EQ(r->time.wDay, 1);
    EXPECT_EQ(r->time.wHour, 4);
    EXPECT_EQ(r->time.wMinute, 5);
    EXPECT_EQ(r->time.wSecond, 9);
    EXPECT_EQ(r->time.wDayOfWeek, 5); // the local date's own weekday, a Friday
    EXPECT_EQ(r->time.wMilliseconds, 0);
    // FSK_SYNC counts only as upper-case "TRUE"; the second reply with "true" gives 0. The fax
    // settings accept either case and REMOVE wants lower case, so these comparisons cannot share
    // one helper.
    EXPECT_EQ(r->nFskSync, 1);
    EXPECT_EQ(r->nFskTimeZone, 3);
    EXPECT_EQ(r->nFskTimeZoneName, 12);
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->nFskSync, 0);
}

TEST_F(Unconnected, ResultWithoutWaiterIsDroppedAndNeverReachesTheNextOne)
{
    // A late reply: its waiter has gone.
    t.Dispatch(reply("GET_SVR_INFO", u"<FEEDBACK>OK</FEEDBACK><SERVER_ID>old</SERVER_ID>"_qs));
    // The result word doubles as the abort word of the wait below. A value left here by the late
    // reply would end the next wait early and hand it a stale answer.
    EXPECT_EQ(t.m_nResult.load(), 0);
    const EventHandle event = t.ArmWaiter();
    // One slice of 30 ms in which nothing sets the event and the word stays 0, so the wait runs
    // out by itself.
    EXPECT_EQ(WaitWithAbort(event, 30, &t.m_nResult, 1), WAIT_TIMEOUT);
    // Finishing is needed after a timeout too: it disarms the waiter, which is why the reply
    // dispatched next finds nobody and is dropped.
    CSendCmdThread::WaitResult r = t.FinishWait(WAIT_TIMEOUT);
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.object);
    // And one that comes after FinishWait disarmed the waiter is dropped as well.
    t.Dispatch(reply("GET_SVR_INFO", u"<FEEDBACK>OK</FEEDBACK>"_qs));
    EXPECT_EQ(t.m_nResult.load(), 0);
}

// Covers replies that are reported to the owner thread by a posted message with plain numbers and
// no payload.
TEST_F(Unconnected, OwnerMessagesByReply)
{
    struct Case
    {
        const char *action;
        QString rest;
        UINT message; // 0: nothing is posted
        WPARAM wParam;
        LPARAM lParam;
    };
    // For DOWN_FILE_FAILED, wParam tells the two failures apart: 0 when the server refused, 1 when
    // it accepted but FILE_LEN is negative or not wholly a number, as in "-5" and "12x". A refused
    // NETWORK_SETTING reports 0 for the wait although the reply says 30. Pause and retry each want
    // their own word, so a plain "OK" posts nothing, and neither does "PAUSE_OK" as the answer to
    // a retry.
    const Case cases[] = {
        {"NETWORK_SETTING",
         u"<FEEDBACK>OK</FEEDBACK><VERIFY_WAIT>30</VERIFY_WAIT>"_qs,
         WM_CMD_NETWORK_SET,
         1,
         30},
        {"NETWORK_SETTING",
         u"<FEEDBACK>NO</FEEDBACK><VERIFY_WAIT>30</VERIFY_WAIT>"_qs,
         WM_CMD_NETWORK_SET,
         0,
         0},
        {"NETWORK_SETTING_VERIFY", u"<FEEDBACK>OK</FEEDBACK>"_qs, WM_CMD_NETWORK_VERIFIED, 1, 0},
        {"NETWORK_SETTING_VERIFY", u"<FEEDBACK>Ok</FEEDBACK>"_qs, WM_CMD_NETWORK_VERIFIED, 0, 0},
        {"GET_NETWORK_SETTING", u"<FEEDBACK>FAILED</FEEDBACK>"_qs, WM_CMD_NETWORK_DATA, 0, 0},
        {"GET_USER_LIST", u"<FEEDBACK>FAILED</FEEDBACK>"_qs, WM_CMD_NETWORK_DATA, 0, 0},
        {"DISTRIBUTE_FAX",
         u"<FEEDBACK>OK</FEEDBACK><TASKID>5</TASKID>"_qs,
         WM_CMD_DISTRIBUTE_OK,
         5,
         0x1A2B3C4D},
        {"MODIFY_FAX",
         u"<FEEDBACK>OK</FEEDBACK><TASKID>5</TASKID>"_qs,
         WM_CMD_MODIFY_FAX_OK,
         5,
         0x1A2B3C4D},
        {"DISTRIBUTE_FAX", u"<FEEDBACK>FAILED</FEEDBACK><TASKID>5</TASKID>"_qs, 0, 0, 0},
        {"MODIFY_FAX", u"<FEEDBACK>FAILED</FEEDBACK>"_qs, 0, 0, 0},
        {"SEND_FAX_PAUSE", u"<FEEDBACK>OK</FEEDBACK><TASKID>5</TASKID>"_qs, 0, 0, 0},
        {"SEND_FAX_RETRY", u"<FEEDBACK>PAUSE_OK</FEEDBACK><TASKID>5</TASKID>"_qs, 0, 0, 0},
        {"GET_SEND_FAX_STATUS", u"<FEEDBACK>OK</FEEDBACK><AMOUNT>0</AMOUNT>"_qs, 0, 0, 0},
        {"GET_SEND_FAX_STATUS", u"<FEEDBACK>FAILED</FEEDBACK><AMOUNT>3</AMOUNT>"_qs, 0, 0, 0},
        {"DOWN_FILE", u"<FEEDBACK>FAILED</FEEDBACK>"_qs, WM_CMD_DOWN_FILE_FAILED, 0, 0},
        {"DOWN_FILE",
         u"<FEEDBACK>OK</FEEDBACK><FILE_LEN>-5</FILE_LEN>"_qs,
         WM_CMD_DOWN_FILE_FAILED,
         1,
         0},
        {"DOWN_FILE",
         u"<FEEDBACK>OK</FEEDBACK><FILE_LEN>12x</FILE_LEN>"_qs,
         WM_CMD_DOWN_FILE_FAILED,
         1,
         0},
        {"UP_FILE", u"<FEEDBACK>FAILED</FEEDBACK>"_qs, WM_CMD_UP_FILE_FAILED, 0, 0},
        // An acceptance with no open file (no request of ours) starts nothing.
        {"UP_FILE", u"<FEEDBACK>OK</FEEDBACK>"_qs, 0, 0, 0},
    };
    for (const Case &c : cases) {
        t.Dispatch(reply(c.action, c.rest));
        MSG msg;
        if (c.message == 0) {
            EXPECT_FALSE(nextPosted(msg)) << c.action << " posted " << msg.message;
            continue;
        }
        ASSERT_TRUE(nextPosted(msg)) << c.action;
        EXPECT_EQ(msg.message, c.message) << c.action;
        EXPECT_EQ(msg.wParam, c.wParam) << c.action;
        EXPECT_EQ(msg.lParam, c.lParam) << c.action;
        // A second look at the queue proves that the reply posted exactly one message.
        EXPECT_FALSE(nextPosted(msg)) << c.action;
    }
}

TEST_F(Unconnected, OwnerBlocksByReply)
{
    MSG msg;
    // The user list: split at ",", empty pieces skipped; VER 1 when absent.
    t.Dispatch(reply("GET_USER_LIST", u"<FEEDBACK>OK</FEEDBACK><USER_LIST>a,,b</USER_LIST>"_qs));
    ASSERT_TRUE(nextPosted(msg));
    EXPECT_EQ(msg.message, WM_USER_LIST_READY);
    EXPECT_EQ(msg.wParam, 1u);
    // The payload is a heap block that travels with the message. TakePayload makes the receiver
    // its owner, and the type named must be the one that was posted.
    auto list = msg.TakePayload<QStringList>();
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (QStringList{u"a"_qs, u"b"_qs}));
    t.Dispatch(reply("GET_USER_LIST", u"<FEEDBACK>OK</FEEDBACK><VER>0</VER>"_qs));
    ASSERT_TRUE(nextPosted(msg));
    // wParam carries VER, so an explicit 0 must stay distinct from the 1 assumed when the element
    // is absent.
    EXPECT_EQ(msg.wParam, 0u);

    const QString network = reply("GET_NETWORK_SETTING", u"<FEEDBACK>OK</FEEDBACK><IP>1</IP>"_qs);
    t.Dispatch(network);
    ASSERT_TRUE(nextPosted(msg));
    EXPECT_EQ(msg.message, WM_CMD_NETWORK_DATA);
    // A refusal posts this same message with wParam 0, so the receiver must look at wParam before
    // it expects a payload.
    EXPECT_EQ(msg.wParam, 20u);
    auto text = msg.TakePayload<QString>();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, network);

    // Pause and retry: a fresh header with only the task, the server and the status.
    struct Case
    {
        const char *action;
        const char *feedback;
        uint32_t status;
    };
    for (const Case &c :
         {Case{"SEND_FAX_PAUSE", "PAUSE_OK", 7}, Case{"SEND_FAX_RETRY", "RETRY_OK", 5}}) {
        t.Dispatch(reply(c.action,
                         u"<FEEDBACK>"_qs + QLatin1String(c.feedback)
                             + u"</FEEDBACK><TASKID>77</TASKID>"_qs));
        ASSERT_TRUE(nextPosted(msg)) << c.action;
        EXPECT_EQ(msg.message, WM_FAX_HEADER);
        EXPECT_EQ(msg.wParam, 999u);
        auto header = msg.TakePayload<FAX_HEADER>();
        ASSERT_TRUE(header);
        // Starts from a default header and sets just three fields. As all 1024 bytes are compared,
        // a handler that filled in anything else would fail.
        FAX_HEADER expected;
        // Fields are written at byte offsets in little-endian order whatever the host: 77 becomes
        // 4D 00 00 00.
        WriteLE32(expected.bytes + FaxHeaderField::TaskId, 77);
        WriteLE32(expected.bytes + FaxHeaderField::ServerId, 0x1A2B3C4D);
        WriteLE32(expected.bytes + FaxHeaderField::Status, c.status);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(header->bytes), 1024),
                  QByteArray(reinterpret_cast<const char *>(expected.bytes), 1024))
            << c.action;
    }
}

TEST_F(Unconnected, UnknownActionShowsItsErrorOnce)
{
    QStringList boxes;
    // Replaces the real box, which would wait for a user, and records owner, text, caption and
    // flags joined by "|".
    SetMessageBoxHandler([&](HWND owner, const QString &text, const QString &caption, UINT flags) {
        boxes << QStringLiteral("%1|%2|%3|%4").arg(owner).arg(text, caption).arg(flags);
        return IDOK;
    });
    // Four replies, two boxes. The first is unknown and has an ERROR to show; the second is
    // unknown without one; the third is unknown because its case differs; the last has an ERROR
    // but no ACTION, and stays silent.
    t.Dispatch(u"<ACTION>NO_SUCH</ACTION><ERROR>xyz</ERROR>"_qs);
    t.Dispatch(u"<ACTION>NO_SUCH</ACTION><FEEDBACK>FAILED</FEEDBACK>"_qs);
    t.Dispatch(u"<ACTION>get_user_list</ACTION><ERROR>case</ERROR>"_qs);
    t.Dispatch(u"<FEEDBACK>OK</FEEDBACK><ERROR>no action</ERROR>"_qs);
    // The handler refers to the local list, so it must be removed before the test returns.
    SetMessageBoxHandler(nullptr);
    // No owner, the platform's default caption, OK only.
    EXPECT_EQ(boxes, (QStringList{u"0|xyz||0"_qs, u"0|case||0"_qs}));
    MSG msg;
    EXPECT_FALSE(nextPosted(msg));
}

// The order of events, not durations: how long the slices take is measured in
// bench/CmdWaitBench.cpp.
TEST(CmdWait, WaitWithAbortTable)
{
    std::atomic<intptr_t> word{0};
    // The event resets itself and starts unset: a successful wait uses up the signal, which is why
    // a second wait further down can run out.
    EventHandle event = CreateEvent(false, false);

    // Fewer than one slice: no wait at all, so an event already set is left set.
    SetEvent(event);
    // The second argument is the total time and the last the number of slices, so 10000 with 100
    // gives slices of 100 ms. With 0 slices the event is not even polled.
    EXPECT_EQ(WaitWithAbort(event, 10000, &word, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);

    // A set event wins over the abort word; the abort word ends the wait after a slice.
    word = 5;
    SetEvent(event);
    EXPECT_EQ(WaitWithAbort(event, 10000, &word, 100), WAIT_OBJECT_0);
    // The wait before has used up the signal, so now the non-zero word ends this one after its
    // first slice. An abort returns WAIT_TIMEOUT just like a wait that ran its full time; the
    // caller has to read the word to tell them apart.
    EXPECT_EQ(WaitWithAbort(event, 10000, &word, 100), WAIT_TIMEOUT);
    std::atomic<int> flag{1};
    EXPECT_EQ(WaitWithAbort(event, 40, &flag, 2), WAIT_TIMEOUT);
    // Cleared because a word still at 5 would end the long wait below after one slice, before the
    // thread sets the event.
    word = 0;

    // Without the abort word the wait goes on across slices until the event comes: here it
    // comes after a few of the 50 ms slices have run out.
    std::thread setter([event] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SetEvent(event);
    });
    const DWORD woken = WaitWithAbort(event, 20000, &word, 400);
    // Destroying a thread that is still joinable would terminate the whole test program.
    setter.join();
    EXPECT_EQ(woken, WAIT_OBJECT_0);

    // The signal was used up by the previous wait and the word is 0, so all four slices of 50 ms
    // run out.
    EXPECT_EQ(WaitWithAbort(event, 200, &word, 4), WAIT_TIMEOUT);
    // A null handle is reported as a failure at once distinguishable from a timeout, so callers
    // must not treat every result other than WAIT_OBJECT_0 as "no answer yet".
    EXPECT_EQ(WaitWithAbort(EventHandle(), 40, &word, 2), WAIT_FAILED);
}

// Pins element names, order and number format of the requests literally. Builders that take free
// text return a result that may be empty and is dereferenced here; those that take only numbers
// return the text directly.
TEST(CmdRequests, GoldenTexts)
{
    EXPECT_EQ(CmdRequest(u"GET_USER_LIST"_qs), u"<ACTION>GET_USER_LIST</ACTION>"_qs);
    EXPECT_EQ(*CmdUserRequest(u"GET_USER_INFO"_qs, u"bob"_qs),
              u"<ACTION>GET_USER_INFO</ACTION><USER_NAME>bob</USER_NAME>"_qs);
    EXPECT_EQ(CmdRetryRequest(9, 3),
              u"<ACTION>SEND_FAX_RETRY</ACTION><TASKID>9</TASKID><RETRY_CNY>3</RETRY_CNY>"_qs);
    EXPECT_EQ(CmdPauseRequest(9), u"<ACTION>SEND_FAX_PAUSE</ACTION><TASKID>9</TASKID>"_qs);
    EXPECT_EQ(*CmdDeleteFaxRequest(4, u"1"_qs, u"true"_qs),
              u"<ACTION>DELETE_FAX</ACTION><TASKID>4</TASKID><DELETE>1</DELETE>"
              "<REMOVE>true</REMOVE>"_qs);
    EXPECT_EQ(*CmdUpFileRequest(u"a.bin"_qs, 1200, 2500),
              u"<ACTION>UP_FILE</ACTION><FILE>a.bin</FILE><BUFSIZE>1200</BUFSIZE>"
              "<FILELEN>2500</FILELEN>"_qs);
    EXPECT_EQ(*CmdDownFileRequest(u"a.bin"_qs, 0),
              u"<ACTION>DOWN_FILE</ACTION><FILE>a.bin</FILE><BUFSIZE>0</BUFSIZE>"_qs);
    EXPECT_EQ(CmdGetFaxSettingRequest(2),
              u"<ACTION>GET_FAX_SETTING</ACTION><LINE_NUM>2</LINE_NUM>"_qs);
    // Minute and second are not set and come out as 0. Numbers are written without leading zeros,
    // so the expected time is "2026-1-2 3:0:0".
    SYSTEMTIME a;
    a.wYear = 2026;
    a.wMonth = 1;
    a.wDay = 2;
    a.wHour = 3;
    SYSTEMTIME b = a;
    b.wDay = 9;
    b.wSecond = 59;
    EXPECT_EQ(*CmdFaxHistoryRequest(u"1,2"_qs, u"bob"_qs, a, b, u"all"_qs),
              u"<ACTION>GET_SEND_FAX_STATUS</ACTION><TASK_ID_LIST>1,2</TASK_ID_LIST><QY_USER>bob"
              "</QY_USER><QY_DTBGN>2026-1-2 3:0:0</QY_DTBGN><QY_DTEND>2026-1-9 3:0:59</QY_DTEND>"
              "<QY_TYPE>all</QY_TYPE>"_qs);
    // Only four fields are filled, which shows how the others are sent: empty elements for text, 0
    // for numbers and "false" for flags. No element is left out. ECM goes as a number and not as a
    // flag word.
    CMD_FAX_SETTING s;
    s.strCompany = u"C"_qs;
    s.nEcm = 1;
    s.bMustDiv = 1;
    s.nRecvSpeed = 9600;
    EXPECT_EQ(*CmdSetFaxSettingRequest(s, 1),
              u"<ACTION>SET_FAX_SETTING</ACTION><TAG_FORMAT></TAG_FORMAT><COMPANY>C</COMPANY>"
              "<FAX_NUM></FAX_NUM><CSID></CSID><ECM>1</ECM><MAX_SPEED>0</MAX_SPEED><RECV_SPEED>9600"
              "</RECV_SPEED><RINGCNT>0</RINGCNT><LOCAL_CODE></LOCAL_CODE><IP_PRF></IP_PRF><OUT_PRF>"
              "</OUT_PRF><IN_PRF></IN_PRF><AUTO_RECV>false</AUTO_RECV><MUST_DIV>true</MUST_DIV>"
              "<DIS_BEEP>false</DIS_BEEP><RST_LINE>false</RST_LINE><DIVERR_RECV>false"
              "</DIVERR_RECV><DIS_SEND_VOICE>false</DIS_SEND_VOICE><DIS_WELCOME>false"
              "</DIS_WELCOME><SEND_PRIORITY>0</SEND_PRIORITY><MRECV_CODE></MRECV_CODE><LINE_NUM>1"
              "</LINE_NUM>"_qs);
}

TEST(CmdRequests, ModifyFaxStatusWordsRemarkAndRefusals)
{
    // The neighbours 10 and 16 fix the edges of the range 11 to 15. A status outside the table
    // still yields a request, with an empty STATUS, and is not refused as a bad task id is.
    const std::pair<int, const char *> words[] = {{11, "unread"},
                                                  {12, "read"},
                                                  {13, "replyed"},
                                                  {14, "forwarded"},
                                                  {15, "printed"},
                                                  {0, "nc"},
                                                  {10, ""},
                                                  {16, ""},
                                                  {-1, ""}};
    for (const auto &[status, word] : words) {
        EXPECT_EQ(*CmdModifyFaxRequest(3, status, u"r"_qs),
                  u"<ACTION>MODIFY_FAX</ACTION><TASKID>3</TASKID><STATUS>"_qs + QLatin1String(word)
                      + u"</STATUS><REMARK>r</REMARK>"_qs)
            << status;
    }
    // The remark is cut at 126 characters: 126 "x" plus "TAIL" makes 130, and the closing tag must
    // follow directly after the last "x".
    const QString remark = QString(126, QLatin1Char('x'));
    EXPECT_TRUE(CmdModifyFaxRequest(1, 12, remark + u"TAIL"_qs)
                    ->contains(u"<REMARK>"_qs + remark + u"</REMARK>"_qs));
    // Task ids must be positive; for 0 and below no request is built.
    EXPECT_FALSE(CmdModifyFaxRequest(0, 12, u"r"_qs));
    EXPECT_FALSE(CmdModifyFaxRequest(-4, 12, u"r"_qs));
    // A value that would close its element early, or add one, is never sent.
    EXPECT_FALSE(CmdModifyFaxRequest(1, 12, u"a</REMARK><STATUS>x"_qs));
    // A single angle bracket is enough for a refusal, whichever way it points and whether or not
    // it forms a tag.
    EXPECT_FALSE(CmdUserPwdRequest(u"bob"_qs, u"p>w"_qs));
    EXPECT_FALSE(CmdUserRequest(u"DELETE_USER"_qs, u"<bob"_qs));
    CMD_USER_FIELDS f;
    f.user = u"bob"_qs;
    // Both builders below send this field, so both must refuse the record although its other
    // fields are fine.
    f.smtpPwd = u"</SMTP_PWD>"_qs;
    EXPECT_FALSE(CmdUserFieldsRequest(u"ADD_USER"_qs, f));
    EXPECT_FALSE(CmdUserMailRequest(f));
    // An ampersand is accepted and sent as it is, not turned into an entity, so the text between
    // the tags is the value itself.
    f.smtpPwd = u"s&cret"_qs;
    EXPECT_EQ(*CmdUserMailRequest(f),
              u"<ACTION>MODIFY_USER</ACTION><USER_NAME>bob</USER_NAME><EMAIL_OPT>0</EMAIL_OPT>"
              "<SMTP_ADDR></SMTP_ADDR><SMTP_USER></SMTP_USER><SMTP_PWD>s&cret</SMTP_PWD>"
              "<EMAIL_FROM></EMAIL_FROM><EMAIL_TO></EMAIL_TO>"_qs);
}
