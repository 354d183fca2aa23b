#include "AdminTestViews.h"

#include "client/admin/AdminFrame.h"
#include "client/admin/AdminStrings.h"
#include "client/admin/CmdConnection.h"
#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ScriptedMessageSink.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace {

using FrameView = CRecordingView<IAdminView>;

AdminTimings ShortTimings()
{
    AdminTimings t;
    t.syncWaitMs = 200;
    t.plainWaitMs = 100;
    return t;
}

class AdminFrameTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadClientStrings(); }

    FrameView view;
    CScriptedMessageSink boxes;
    CFakeCommandConnection connection;
    CAdminFrame frame{view, boxes, ShortTimings()};
};

constexpr int kButton = 1046;

// The outcome of a request by what the connection did, for both kinds of wait.
TEST_F(AdminFrameTest, RequestOutcomes)
{
    struct Case
    {
        const char *name;
        void (*script)(CFakeCommandConnection &);
        CAdminFrame::Wait wait;
        AdminReply::Status status;
        intptr_t code;
        const char *box; // expected box text ("" none)
        UINT flags;
    };
    const Case cases[] = {
        {"send fails",
         [](CFakeCommandConnection &c) { c.QueueSendFailure(); },
         CAdminFrame::Wait::Sliced,
         AdminReply::SendFailed,
         0,
         "Send command failed",
         MB_ICONERROR},
        {"ok",
         [](CFakeCommandConnection &c) { c.QueueCode(-1); },
         CAdminFrame::Wait::Sliced,
         AdminReply::Answered,
         -1,
         "",
         0},
        {"not found counts as a result",
         [](CFakeCommandConnection &c) { c.QueueCode(65535); },
         CAdminFrame::Wait::Sliced,
         AdminReply::Answered,
         65535,
         "",
         0},
        {"refused",
         [](CFakeCommandConnection &c) { c.QueueCode(0); },
         CAdminFrame::Wait::Sliced,
         AdminReply::NoReply,
         0,
         "Public SMTP settings applied",
         MB_ICONERROR},
        {"sliced time-out",
         [](CFakeCommandConnection &c) { c.QueueSilence(); },
         CAdminFrame::Wait::Sliced,
         AdminReply::NoReply,
         0,
         "Public SMTP settings applied",
         MB_ICONERROR},
        {"plain time-out",
         [](CFakeCommandConnection &c) { c.QueueSilence(); },
         CAdminFrame::Wait::Plain,
         AdminReply::NoReply,
         0,
         "Public SMTP settings applied",
         MB_ICONERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFakeCommandConnection conn;
        CScriptedMessageSink sink;
        FrameView v;
        CAdminFrame f(v, sink, ShortTimings());
        c.script(conn);
        const AdminReply reply = f.Request(conn,
                                           QStringLiteral("<ACTION>X</ACTION>"),
                                           c.wait,
                                           IDS_SMTP_APPLIED,
                                           kButton);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.code, c.code);
        if (*c.box) {
            ASSERT_EQ(sink.Boxes().size(), 1u);
            EXPECT_EQ(sink.Boxes()[0].text, QString::fromUtf8(c.box));
            EXPECT_EQ(sink.Boxes()[0].caption, QStringLiteral("Orvane Message"));
            EXPECT_EQ(sink.Boxes()[0].flags, c.flags);
        } else {
            EXPECT_TRUE(sink.Boxes().empty());
        }
        // The button was disabled for the request and is enabled again; the slot is clear.
        EXPECT_TRUE(v.m_disabledOnce[kButton]);
        EXPECT_TRUE(v.m_enabled[kButton]);
        EXPECT_FALSE(conn.WaiterArmed());
        // Nothing of this request answers the next one: met by silence, it fails with its box.
        conn.QueueSilence();
        const AdminReply next
            = f.Request(conn, QStringLiteral("<ACTION>Y</ACTION>"), c.wait, IDS_SMTP_APPLY_FAILED);
        EXPECT_EQ(next.status, AdminReply::NoReply);
        ASSERT_FALSE(sink.Boxes().empty());
        EXPECT_EQ(sink.Boxes().back().text, LoadString(IDS_SMTP_APPLY_FAILED));
    }
}

TEST_F(AdminFrameTest, ReadingReplyHandsOverTheText)
{
    connection.QueueText(QStringLiteral("<ACTION>GET_X</ACTION><FEEDBACK>OK</FEEDBACK>"));
    AdminReply reply = frame.Request(connection,
                                     QStringLiteral("<ACTION>GET_X</ACTION>"),
                                     CAdminFrame::Wait::Plain,
                                     0);
    ASSERT_TRUE(reply.Ok());
    EXPECT_EQ(reply.Text(), QStringLiteral("<ACTION>GET_X</ACTION><FEEDBACK>OK</FEEDBACK>"));
}

// A reply that comes after the wait gave up finds the slot empty: signalling the event the
// dialog dropped is harmless, and the next request is not answered by it.
TEST_F(AdminFrameTest, LateSignalAfterTheWait)
{
    connection.QueueSilence();
    frame.Request(connection,
                  QStringLiteral("<ACTION>A</ACTION>"),
                  CAdminFrame::Wait::Sliced,
                  IDS_SMTP_APPLY_FAILED);
    const EventHandle late = connection.LastEvent();
    ASSERT_TRUE(late);
    EXPECT_FALSE(connection.WaiterArmed());
    late->Set();
    connection.QueueCode(-1);
    const AdminReply next = frame.Request(connection,
                                          QStringLiteral("<ACTION>B</ACTION>"),
                                          CAdminFrame::Wait::Sliced,
                                          IDS_SMTP_APPLY_FAILED);
    EXPECT_TRUE(next.Ok());
}

// The wait runs through the sink's progress: a user who gives it up gets the failure at once,
// however long the wait would have been, and the connection's waiter is cleared so that the
// late reply answers nothing. The dialog's next request is sent and answered as usual.
TEST_F(AdminFrameTest, GivingUpTheWaitEndsItAndClearsTheWaiter)
{
    AdminTimings t = ShortTimings();
    t.syncWaitMs = 600000;
    t.plainWaitMs = 600000;
    for (const CAdminFrame::Wait wait : {CAdminFrame::Wait::Sliced, CAdminFrame::Wait::Plain}) {
        CFakeCommandConnection conn;
        CScriptedMessageSink sink;
        FrameView v;
        {
            CAdminFrame f(v, sink, t);
            sink.Waits().m_giveUp = true;
            conn.QueueSilence();
            const AdminReply reply
                = f.Request(conn, u"<ACTION>A</ACTION>"_qs, wait, IDS_SMTP_APPLY_FAILED, kButton);
            EXPECT_EQ(reply.status, AdminReply::NoReply);
            EXPECT_EQ(sink.Waits().m_waits, 1);
            EXPECT_FALSE(conn.WaiterArmed());
            ASSERT_EQ(sink.Boxes().size(), 1u);
            EXPECT_EQ(sink.Boxes()[0].flags, UINT(MB_ICONERROR));
            EXPECT_TRUE(v.m_enabled[kButton]);

            sink.Waits().m_giveUp = false;
            conn.QueueCode(-1);
            EXPECT_TRUE(f.Request(conn, u"<ACTION>B</ACTION>"_qs, wait, 0).Ok());
        }
        // The frame is gone with nothing left waiting on the connection's event.
        EXPECT_EQ(conn.Requests(),
                  (QStringList{u"<ACTION>A</ACTION>"_qs, u"<ACTION>B</ACTION>"_qs}));
    }
}

// While a request waits, the dialog's window keeps serving its events: a timer or a click
// that asks again meanwhile sends nothing and shows nothing.
TEST_F(AdminFrameTest, NoSecondRequestWhileOneWaits)
{
    class AskingAgain : public IWaitProgress
    {
    public:
        bool Wait(const std::function<bool()> &finished) override
        {
            inner = frame->Request(*connection,
                                   u"<ACTION>B</ACTION>"_qs,
                                   CAdminFrame::Wait::Sliced,
                                   IDS_SMTP_APPLY_FAILED,
                                   kButton);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!finished()) {
                if (std::chrono::steady_clock::now() > deadline)
                    return false;
                std::this_thread::yield();
            }
            return true;
        }
        CAdminFrame *frame = nullptr;
        ICommandConnection *connection = nullptr;
        AdminReply inner;
    } progress;
    class Sink : public CScriptedMessageSink
    {
    public:
        explicit Sink(IWaitProgress &p)
            : m_p(p)
        {}
        IWaitProgress &Progress() override { return m_p; }
        IWaitProgress &m_p;
    } sink(progress);
    FrameView v;
    CAdminFrame f(v, sink, ShortTimings());
    progress.frame = &f;
    progress.connection = &connection;
    connection.QueueCode(-1);
    const AdminReply outer = f.Request(connection,
                                       u"<ACTION>A</ACTION>"_qs,
                                       CAdminFrame::Wait::Sliced,
                                       IDS_SMTP_APPLY_FAILED,
                                       kButton);
    EXPECT_TRUE(outer.Ok());
    EXPECT_EQ(progress.inner.status, AdminReply::SendFailed);
    EXPECT_EQ(connection.Requests(), QStringList{u"<ACTION>A</ACTION>"_qs});
    EXPECT_TRUE(sink.Boxes().empty());
    EXPECT_TRUE(v.m_enabled[kButton]);
}

TEST_F(AdminFrameTest, MemberConnectionRepliesToTheDialog)
{
    view.m_handle = 4242;
    frame.PrepareMember(connection);
    EXPECT_EQ(connection.Owner(), HWND(4242));
    EXPECT_TRUE(connection.KeepConnect());
    frame.Close(&connection);
    EXPECT_EQ(connection.StopCount(), 1);
    EXPECT_EQ(connection.LastStopBound(), ShortTimings().stopBoundMs);
}

// A connection that never started has no thread to wait for: closing returns at once.
TEST(CmdConnectionTest, CloseWithoutStartReturnsAtOnce)
{
    CCmdConnection connection(QStringLiteral("127.0.0.1:1"));
    connection.SetOwner(7);
    connection.SetKeepConnect(true);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(connection.Stop(60000));
    EXPECT_EQ(connection.Thread(), nullptr);
    EXPECT_LT(clock.elapsed(), 30000); // far below the bound: no wait took place
}

} // namespace
