#include "platform/messages/WinThread.h"
#include "platform/messages/Event.h"
#include "platform/messages/Messages.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <vector>

namespace {

// A worker whose handler of WM_USER blocks until its gate opens; WakeThread opens the wake
// gate only, so a test chooses whether a stop can reach the handler.
class CBlockingThread : public CWinThread
{
public:
    explicit CBlockingThread(std::atomic<bool> *destroyed = nullptr)
        : m_destroyed(destroyed)
    {
        m_bAutoDelete = FALSE;
    }
    ~CBlockingThread() override
    {
        StopBeforeDestruction();
        if (m_destroyed)
            *m_destroyed = true;
    }

    EventHandle m_wake = CreateEvent(true, false);
    EventHandle m_release = CreateEvent(true, false);
    EventHandle m_entered = CreateEvent(true, false);
    bool m_wakeReachesHandler = true;
    std::atomic<int> m_handled{0};
    std::atomic<int> m_exitRuns{0};
    std::vector<int> m_trace; // touched by the thread until its very end

protected:
    void WakeThread() override
    {
        if (m_wakeReachesHandler)
            m_wake->Set();
    }
    void OnThreadMessage(MSG &msg) override
    {
        if (msg.message != WM_USER)
            return;
        ++m_handled;
        m_entered->Set();
        // Bounded, as every wait; far longer than any stop in these tests.
        for (int i = 0;
             i < 300 && m_wake->Wait(0) != WAIT_OBJECT_0 && m_release->Wait(100) != WAIT_OBJECT_0;
             ++i) {
        }
        m_trace.push_back(int(msg.wParam));
    }
    int ExitInstance() override
    {
        ++m_exitRuns;
        m_trace.push_back(-1);
        return CWinThread::ExitInstance();
    }

private:
    std::atomic<bool> *m_destroyed;
};

} // namespace

TEST(WinThreadStop, WakesABlockedHandlerAndSkipsWhatIsStillQueued)
{
    CBlockingThread t;
    ASSERT_TRUE(t.CreateThread());
    t.PostThreadMessage(WM_USER, 1, 0);
    t.PostThreadMessage(WM_USER, 2, 0);
    ASSERT_EQ(t.m_entered->Wait(5000), WAIT_OBJECT_0);
    EXPECT_TRUE(t.Stop(5000));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.m_handled, 1);
    EXPECT_EQ(t.m_exitRuns, 1);
    EXPECT_EQ(t.m_trace, (std::vector<int>{1, -1}));
    // A stopped thread may run again; the stop does not carry over.
    ASSERT_TRUE(t.CreateThread());
    t.m_wake->Reset();
    t.m_release->Set();
    t.PostThreadMessage(WM_USER, 3, 0);
    t.PostThreadMessage(WM_QUIT, 0, 0);
    ASSERT_EQ(t.Join(5000), WAIT_OBJECT_0);
    EXPECT_EQ(t.m_handled, 2);
}

TEST(WinThreadStop, StopOfAThreadThatNeverRanOrEndedIsImmediate)
{
    CBlockingThread idle;
    EXPECT_TRUE(idle.Stop(0));
    CBlockingThread ended;
    ASSERT_TRUE(ended.CreateThread());
    ended.PostThreadMessage(WM_QUIT, 0, 0);
    ASSERT_EQ(ended.Join(5000), WAIT_OBJECT_0);
    EXPECT_TRUE(ended.Stop(0));
}

TEST(WinThreadStop, ThreadPastItsBoundKeepsItsObjectAndDeletesItWhenItEnds)
{
    std::atomic<bool> destroyed{false};
    auto *t = new CBlockingThread(&destroyed);
    t->m_wakeReachesHandler = false; // stuck where the stop cannot reach
    ASSERT_TRUE(t->CreateThread());
    const EventHandle release = t->m_release;
    t->PostThreadMessage(WM_USER, 1, 0);
    ASSERT_EQ(t->m_entered->Wait(5000), WAIT_OBJECT_0);
    const EventHandle exited = t->GetExitEvent();

    EXPECT_FALSE(CWinThread::StopAndDelete(t, 100));
    EXPECT_FALSE(destroyed); // still in use by its thread
    release->Set();          // the handler returns and writes its trace
    ASSERT_EQ(exited->Wait(5000), WAIT_OBJECT_0);
    EXPECT_TRUE(destroyed);
}

TEST(WinThreadStop, StopAndDeleteOfAThreadThatEndsInTime)
{
    std::atomic<bool> destroyed{false};
    auto *t = new CBlockingThread(&destroyed);
    ASSERT_TRUE(t->CreateThread());
    t->PostThreadMessage(WM_USER, 1, 0);
    ASSERT_EQ(t->m_entered->Wait(5000), WAIT_OBJECT_0);
    EXPECT_TRUE(CWinThread::StopAndDelete(t, 5000));
    EXPECT_TRUE(destroyed);
}

TEST(WinThreadStop, StopAllEndsEveryRunningThreadOwnedOrAutoDeletingAndNamesThoseLeft)
{
    // What a program leaves running at its end: an owned thread busy in a handler, and one that
    // deletes itself, also busy.
    CBlockingThread owned;
    std::atomic<bool> destroyed{false};
    auto *detached = new CBlockingThread(&destroyed);
    detached->m_bAutoDelete = TRUE;
    ASSERT_TRUE(owned.CreateThread());
    ASSERT_TRUE(detached->CreateThread());
    const EventHandle detachedExited = detached->GetExitEvent();
    owned.PostThreadMessage(WM_USER, 1, 0);
    detached->PostThreadMessage(WM_USER, 1, 0);
    ASSERT_EQ(owned.m_entered->Wait(5000), WAIT_OBJECT_0);

    EXPECT_TRUE(CWinThread::StopAll(5000));
    EXPECT_FALSE(owned.IsRunning());
    EXPECT_EQ(detachedExited->Wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(destroyed);

    // A thread the stop cannot reach is waited for only as long as asked, and left running.
    CBlockingThread stuck;
    stuck.m_wakeReachesHandler = false;
    ASSERT_TRUE(stuck.CreateThread());
    stuck.PostThreadMessage(WM_USER, 1, 0);
    ASSERT_EQ(stuck.m_entered->Wait(5000), WAIT_OBJECT_0);
    EXPECT_FALSE(CWinThread::StopAll(100));
    EXPECT_TRUE(stuck.IsRunning());
    stuck.m_release->Set();
    EXPECT_EQ(stuck.Join(5000), WAIT_OBJECT_0);
    EXPECT_TRUE(CWinThread::StopAll(0));
}

namespace {

// Never set: the handler below waits on it far beyond the test.
EventHandle &NeverSet()
{
    static EventHandle event = CreateEvent(true, false);
    return event;
}

// Stuck in a handler where no stop reaches; the handler touches nothing of its object.
class CStuckThread : public CWinThread
{
public:
    CStuckThread() { m_bAutoDelete = FALSE; }
    ~CStuckThread() override { StopBeforeDestruction(); }
    EventHandle m_entered = CreateEvent(true, false);

protected:
    void OnThreadMessage(MSG &msg) override
    {
        if (msg.message != WM_USER)
            return;
        // Copies: the object goes while the handler still waits.
        const EventHandle never = NeverSet();
        const EventHandle entered = m_entered;
        entered->Set();
        never->Wait(3600 * 1000);
    }
};

QStringList g_warnings;

} // namespace

TEST(WinThreadStop, DestructorOfAThreadThatNeverEndsStopsWaitingAndSaysWhichWasLeft)
{
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { g_warnings << text; });
    auto *t = new CStuckThread;
    t->m_dwDestroyBoundMs = 200;
    ASSERT_TRUE(t->CreateThread());
    const DWORD id = t->m_nThreadID;
    t->PostThreadMessage(WM_USER, 0, 0);
    ASSERT_EQ(t->m_entered->Wait(5000), WAIT_OBJECT_0);
    delete t; // returns: one bound, not one per bound for ever
    qInstallMessageHandler(previous);
    const QStringList left = g_warnings.filter(QString::asprintf("CWinThread %u (", unsigned(id)))
                                 .filter(QStringLiteral("CStuckThread)"))
                                 .filter(QStringLiteral("left running"));
    EXPECT_EQ(left.size(), 1) << g_warnings.join(u'\n').toStdString();
}
