// The message layer within one process: thread queues, windows on the Qt loop, sends, timers,
// payload ownership.
#include "tests/platform/MessagesTestSupport.h"

#include "platform/messages/Event.h"
#include "platform/messages/MessageQueue.h"
#include "platform/messages/MessageSpy.h"
#include "platform/messages/Messages.h"
#include "platform/messages/WinThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

// Counts live blocks, so that a test sees whether a payload was freed.
struct Block
{
    // Atomic because a payload is often built on one thread and freed on another. The count is
    // shared by the whole process, so a test that reads it sets it to 0 first.
    static inline std::atomic<int> alive{0};
    explicit Block(int v)
        : value(v)
    {
        ++alive;
    }
    ~Block() { --alive; }
    int value;
};

// A worker that records its messages (in order) and stops on WM_QUIT.
class CRecordingThread : public CWinThread
{
public:
    // The workers here are owned by a test's scope. With the default of TRUE, the thread would
    // delete an object that the scope destroys as well.
    CRecordingThread() { m_bAutoDelete = FALSE; }
    // Joining in this destructor, not later in the base's, keeps m_recordLock, m_received and the
    // overrides alive while the thread may still use them. The bound keeps a failed test from
    // hanging.
    ~CRecordingThread() override { Join(5000); }

    // Moves the record out, so a second call doesn't return the same messages. Call it after Join
    // if the record has to be complete.
    std::vector<MSG> TakeReceived()
    {
        std::lock_guard<std::mutex> locker(m_recordLock);
        return std::move(m_received);
    }
    std::atomic<bool> m_initOk{true};
    std::atomic<int> m_exitInstanceRuns{0};
    // Runs on the worker thread and has no lock of its own, so set it before CreateThread.
    // Whatever it captures by reference has to outlive the worker.
    std::function<void(MSG &)> m_onMessage;

protected:
    BOOL InitInstance() override { return m_initOk ? TRUE : FALSE; }
    int ExitInstance() override
    {
        ++m_exitInstanceRuns;
        // The base's result is passed on, so the exit code that came with WM_QUIT still reaches
        // GetExitCode.
        return CWinThread::ExitInstance();
    }
    void OnThreadMessage(MSG &msg) override
    {
        // The hook runs first and outside the lock: it may take the payload from msg, and a slow
        // hook doesn't hold up TakeReceived.
        if (m_onMessage)
            m_onMessage(msg);
        // Copies the four plain fields only. The payload stays with msg and is freed with it, so a
        // recorded lParam may be a dangling pointer: compare it as a number, don't follow it.
        MSG copy(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        std::lock_guard<std::mutex> locker(m_recordLock);
        m_received.push_back(std::move(copy));
    }

private:
    std::mutex m_recordLock;
    std::vector<MSG> m_received;
};

class MessagesTest : public ::testing::Test
{
protected:
    // Runs before each test body, so before any window exists. Tests that compare the full list of
    // top-level windows rely on seeing only their own.
    void SetUp() override { UsePrivateRuntimeFolder(); }
};

// Checks that every sender's messages arrived complete and in the order it posted them.
void ExpectInOrderPerSender(const std::vector<std::pair<WPARAM, LPARAM>> &got, int senders, int each)
{
    // Checked first because the loop below would accept a sequence whose tail is missing. The
    // tests expect 4 * 2500 = 10000 entries.
    ASSERT_EQ(got.size(), size_t(senders * each));
    std::map<WPARAM, LPARAM> next;
    for (const auto &[sender, sequence] : got) {
        // A sender's first lookup creates a 0, which is also the first number it posts. After 0
        // and 1 the map holds 2, so a lost 2 (3 arrives) and a repeated 1 both fail. How the
        // senders interleave doesn't matter.
        ASSERT_EQ(sequence, next[sender]) << "sender " << sender;
        ++next[sender];
    }
}

TEST_F(MessagesTest, ThreadQueueKeepsOrderOfTenThousandPostsFromSeveralThreads)
{
    constexpr int Senders = 4;
    constexpr int Each = 2500;
    CRecordingThread worker;
    ASSERT_TRUE(worker.CreateThread());
    // Four threads add to this. A refused post returns FALSE, and the negation turns that into 1.
    std::atomic<int> refused{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < Senders; ++s) {
        // s is captured by value since the loop goes on changing it. The rest can be captured by
        // reference because the senders are joined within this scope.
        senders.emplace_back([&, s] {
            for (int i = 0; i < Each; ++i)
                refused += !PostThreadMessage(worker.m_nThreadID, WM_USER + 1, WPARAM(s), i);
        });
    }
    for (auto &sender : senders)
        sender.join();
    EXPECT_EQ(refused, 0);
    // Posted only once the senders are joined, so that it queues behind their 10000 messages. Any
    // earlier, the loop would stop with posts still waiting.
    worker.PostThreadMessage(WM_QUIT, 0, 0);
    ASSERT_EQ(worker.Join(10000), WAIT_OBJECT_0);
    std::vector<std::pair<WPARAM, LPARAM>> got;
    for (const MSG &msg : worker.TakeReceived())
        got.emplace_back(msg.wParam, msg.lParam);
    ExpectInOrderPerSender(got, Senders, Each);
}

TEST_F(MessagesTest, WindowKeepsOrderOfTenThousandPostsFromSeveralThreads)
{
    // QCoreApplication keeps a reference to argc, so argc has to outlive it. The window is
    // declared after app and is therefore destroyed while app still exists.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    CRecordingWindow window;
    ASSERT_TRUE(window.CreateHandle(false));
    const HWND hwnd = window.GetSafeHwnd();
    constexpr int Senders = 4;
    constexpr int Each = 2500;
    std::atomic<int> refused{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < Senders; ++s) {
        senders.emplace_back([&, s] {
            for (int i = 0; i < Each; ++i)
                refused += !PostMessage(hwnd, WM_USER + 1, WPARAM(s), i);
        });
    }
    // This thread doesn't pump until here, so the posts pile up and are delivered in one go
    // afterwards.
    for (auto &sender : senders)
        sender.join();
    // Stops the test here: with even one post refused, the count below could not be reached and
    // the pump would run its full 20 seconds.
    ASSERT_EQ(refused, 0);
    ASSERT_TRUE(PumpUntil([&] { return window.Count() == Senders * Each; }, 20000));
    std::vector<std::pair<WPARAM, LPARAM>> got;
    for (const auto &entry : window.Received())
        got.emplace_back(entry.wParam, entry.lParam);
    ExpectInOrderPerSender(got, Senders, Each);
}

TEST_F(MessagesTest, PostsBeforeStartAreKeptAndPostsAfterEndFail)
{
    CRecordingThread worker;
    // The id exists from construction on. It is saved because starting the object again replaces
    // m_nThreadID.
    const DWORD firstId = worker.m_nThreadID;
    ASSERT_NE(firstId, 0u);
    ASSERT_TRUE(PostThreadMessage(firstId, WM_USER + 833, 1, 0)); // before the thread exists
    // The wParam of WM_QUIT becomes the exit code, here 3.
    ASSERT_TRUE(worker.PostThreadMessage(WM_QUIT, 3, 0));
    ASSERT_TRUE(worker.CreateThread());
    ASSERT_EQ(worker.Join(5000), WAIT_OBJECT_0);
    const auto got = worker.TakeReceived();
    // One entry, not two: WM_QUIT ends the loop without reaching OnThreadMessage.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, UINT(WM_USER + 833));
    EXPECT_EQ(worker.GetExitCode(), 3);
    EXPECT_FALSE(PostThreadMessage(firstId, WM_USER, 0, 0));
    EXPECT_FALSE(worker.PostThreadMessage(WM_USER, 0, 0));

    // Started again on the same object: a new queue under a new id.
    ASSERT_TRUE(worker.CreateThread());
    EXPECT_NE(worker.m_nThreadID, firstId);
    ASSERT_TRUE(worker.PostThreadMessage(WM_QUIT, 4, 0));
    ASSERT_EQ(worker.Join(5000), WAIT_OBJECT_0);
    // 4 and not the 3 of the first run: the code belongs to the latest run.
    EXPECT_EQ(worker.GetExitCode(), 4);
}

// A worker left to end alone (its owner's wait for it had a bound) may post its result after
// main returned, while the process runs its exit handlers: the post fails, nothing it reads
// is gone.
HWND g_windowGone = 0;
// Globals, because a function given to atexit can't capture anything.
DWORD g_threadGone = 0;

void PostFromExitHandlerAndExit()
{
    // Registered before the message layer's state is built, so that it runs after whatever
    // the layer would tear down at exit.
    std::atexit([] {
        const bool window = PostMessage(g_windowGone, WM_USER, 0, 0);
        const bool thread = PostThreadMessage(g_threadGone, WM_USER, 0, 0);
        // Written to stderr because that is the stream a death test matches its pattern against.
        std::fprintf(stderr, "late posts: %d %d\n", int(window), int(thread));
    });
    // A window that lives on to the end, one that is gone, and a thread that ended.
    static auto *const kept = new CRecordingWindow;
    // Code 2 marks a failed set-up, so that it can't pass for the expected exit with 0.
    if (!kept->CreateHandle(false))
        std::exit(2);
    CRecordingWindow gone;
    if (!gone.CreateHandle(false))
        std::exit(2);
    g_windowGone = gone.GetSafeHwnd();
    gone.DestroyHandle();
    CRecordingThread worker;
    g_threadGone = worker.m_nThreadID;
    // The Join makes sure that the thread has ended before the exit handler posts to its id.
    if (!worker.CreateThread() || !worker.PostThreadMessage(WM_QUIT, 0, 0)
        || worker.Join(5000) != WAIT_OBJECT_0)
        std::exit(2);
    // std::exit doesn't unwind the stack, so the destructors of gone and worker don't run; both
    // were already shut down above.
    std::exit(0);
}

TEST_F(MessagesTest, PostsAfterMainReturnedFailSafely)
{
    // A process of its own, started afresh, so that this test alone built the layer's state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both posts have to return FALSE and the exit code has to be 0. A crash inside the exit
    // handler would end the process by a signal and fail the test.
    EXPECT_EXIT(PostFromExitHandlerAndExit(), ::testing::ExitedWithCode(0), "late posts: 0 0");
}

TEST_F(MessagesTest, FailedInitInstanceSkipsTheLoopButRunsExitInstance)
{
    CRecordingThread worker;
    worker.m_initOk = false;
    // Accepted before the start, so a loop that did run would record it. No WM_QUIT is posted
    // either: such a loop would also let the Join below time out.
    worker.PostThreadMessage(WM_USER, 0, 0);
    ASSERT_TRUE(worker.CreateThread());
    ASSERT_EQ(worker.Join(5000), WAIT_OBJECT_0);
    EXPECT_TRUE(worker.TakeReceived().empty());
    EXPECT_EQ(worker.m_exitInstanceRuns, 1);
}

TEST_F(MessagesTest, AutoDeletingThreadDeletesItselfAndSignalsItsExitEvent)
{
    // Static because a local class can't use the automatic variables of the function around it.
    static std::atomic<bool> destroyed{false};
    class CSelfDeleting : public CWinThread
    {
    public:
        ~CSelfDeleting() override { destroyed = true; }
    };
    auto *worker = new CSelfDeleting; // m_bAutoDelete is TRUE by default
    const EventHandle exited = worker->GetExitEvent();
    ASSERT_TRUE(worker->CreateThread());
    // Fetched while the worker surely exists. This handle keeps the event alive after the worker
    // has deleted itself.
    const EventHandle runExited = worker->GetExitEvent();
    // The last use of worker: from here on it may be deleted at any moment.
    worker->PostThreadMessage(WM_QUIT, 0, 0);
    ASSERT_EQ(WaitForSingleObject(runExited, 5000), WAIT_OBJECT_0);
    // Read right after the wait, which requires the event to be signalled after the destructor has
    // run, not before.
    EXPECT_TRUE(destroyed);
    (void) exited;
}

TEST_F(MessagesTest, ThreadTimersAreCoalescedAndYieldToPostedMessages)
{
    CMessageQueue queue(1);
    // With id 0 the queue picks an id itself: not 0, and a different one for each live timer.
    const UINT_PTR a = queue.SetTimer(0, 100);
    const UINT_PTR b = queue.SetTimer(0, 100);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    // Leaves a as the only timer, so the WM_TIMER below can carry no other id.
    ASSERT_TRUE(queue.KillTimer(b));
    EXPECT_FALSE(queue.KillTimer(b));

    // Four periods pass while the thread is busy: one WM_TIMER, not four.
    CEvent never;
    // Nobody sets this event, so the wait is a plain pause: 450 ms hold four full periods of 100
    // ms.
    never.Wait(450);
    // Posted after the timer fell due, and still handed out before it.
    queue.Post(MSG(0, WM_USER, 0, 0));
    MSG msg;
    ASSERT_TRUE(queue.Peek(msg));
    EXPECT_EQ(msg.message, UINT(WM_USER)); // posted messages first
    ASSERT_TRUE(queue.Peek(msg));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    EXPECT_EQ(msg.wParam, a);
    EXPECT_FALSE(queue.Peek(msg));

    // A waiting Get is woken by the timer.
    ASSERT_EQ(queue.Get(msg, 5000), 1);
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    queue.KillTimer(a);
    // 150 ms is longer than the timer's period, so a timer that survived KillTimer would show up
    // here. Get returns -1 when its time runs out.
    EXPECT_EQ(queue.Get(msg, 150), -1);
}

TEST_F(MessagesTest, ThreadTimerReachesAWorkerThroughItsLoop)
{
    CRecordingThread worker;
    worker.m_onMessage = [](MSG &msg) {
        // Set from inside the handler because a timer without a window belongs to the calling
        // thread, which here is the worker.
        if (msg.message == WM_USER)
            SetTimer(0, 0, 10);
        if (msg.message == WM_TIMER) {
            KillTimer(0, msg.wParam);
            // The only way this worker is told to stop, so a successful Join with code 9 proves
            // that the timer message arrived.
            PostQuitMessage(9);
        }
    };
    worker.PostThreadMessage(WM_USER, 0, 0);
    ASSERT_TRUE(worker.CreateThread());
    ASSERT_EQ(worker.Join(5000), WAIT_OBJECT_0);
    EXPECT_EQ(worker.GetExitCode(), 9);
}

TEST_F(MessagesTest, SendRunsTheHandlerOnTheWindowsThreadAndReturnsItsResult)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    CRecordingWindow window;
    ASSERT_TRUE(window.CreateHandle(false));
    const HWND hwnd = window.GetSafeHwnd();
    std::thread::id handlerThread;
    window.m_onMessage = [&](MSG &) { handlerThread = std::this_thread::get_id(); };

    // Same thread: a direct call.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 40, 2), 42);

    // From a worker while this thread pumps.
    std::atomic<bool> done{false};
    LRESULT result = 0;
    BOOL handled = FALSE;
    std::thread sender([&] {
        handled = SendMessageTimeout(hwnd, WM_USER, 7, 8, 5000, &result);
        // Set last, so that the pump below doesn't stop before handled and result are written.
        done = true;
    });
    // Pumping has to come before the join: only this thread can run the handler, and joining first
    // would block it until the send's 5 seconds were over.
    const bool returned = PumpUntil([&] { return done.load(); });
    sender.join();
    // Asserted after the join, since leaving the test with a joinable std::thread would terminate
    // the process.
    ASSERT_TRUE(returned);
    EXPECT_TRUE(handled);
    EXPECT_EQ(result, 15);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST_F(MessagesTest, SendToABlockedWindowFailsWithinItsBoundAndNeverRunsLater)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    CRecordingWindow window;
    ASSERT_TRUE(window.CreateHandle(false));
    const HWND hwnd = window.GetSafeHwnd();
    // Both start with the opposite of what is expected, so the checks show that the failed send
    // set them.
    LRESULT result = -1;
    BOOL handled = TRUE;
    // This thread does not pump while the worker sends: the target is blocked.
    std::thread sender([&] { handled = SendMessageTimeout(hwnd, WM_USER + 5, 1, 1, 100, &result); });
    sender.join();
    EXPECT_FALSE(handled);
    EXPECT_EQ(result, 0);
    // Gives an abandoned send the chance to run: were it still queued, the window would count 1
    // message.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Count(), 0u);

    // A send to a window that goes away while the sender waits fails at once.
    std::atomic<bool> done{false};
    std::thread second([&] {
        // The bound of 60 seconds is far beyond the 5 seconds of pumping below, so a return within
        // those can't come from the timeout.
        handled = SendMessageTimeout(hwnd, WM_USER + 6, 0, 0, 60000, &result);
        done = true;
    });
    CEvent().Wait(50); // not pumping: the send waits in the window's queue
    window.DestroyHandle();
    const bool returned = PumpUntil([&] { return done.load(); }, 5000);
    second.join();
    ASSERT_TRUE(returned);
    EXPECT_FALSE(handled);
}

TEST_F(MessagesTest, PayloadIsFreedWhenTheMessageIsNeverDelivered)
{
    Block::alive = 0;
    {
        // Queue destroyed with the message in it.
        CRecordingThread never;
        // This worker is never started, so its queue is the only owner of the Block until the
        // scope ends.
        ASSERT_TRUE(never.PostThreadMessage(WM_USER, 0, MakePayload<Block>(1)));
        EXPECT_EQ(Block::alive, 1);
    }
    EXPECT_EQ(Block::alive, 0);

    // Target gone: refused and freed at once.
    EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, WM_USER, 0, MakePayload<Block>(2)));
    // No window has this handle. A refused post frees the payload itself, so the caller has
    // nothing to clean up.
    EXPECT_FALSE(PostMessage(0x7FFFFFF0, WM_USER, 0, MakePayload<Block>(3)));
    EXPECT_FALSE(PostMessage(HWND_BROADCAST, WM_USER, 0, MakePayload<Block>(4)));
    EXPECT_EQ(Block::alive, 0);

    // Window destroyed before its loop ran.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    {
        CRecordingWindow window;
        ASSERT_TRUE(window.CreateHandle(true));
        // Accepted, but nothing pumps before the scope ends, so the Block has to be freed along
        // with the window.
        ASSERT_TRUE(PostMessage(window.GetSafeHwnd(), WM_USER, 0, MakePayload<Block>(5)));
        EXPECT_EQ(Block::alive, 1);
    }
    EXPECT_EQ(Block::alive, 0);
}

TEST_F(MessagesTest, HandlerThatTakesThePayloadOwnsIt)
{
    Block::alive = 0;
    // Declared before the worker, whose destructor joins the thread, so the handler can't write to
    // a variable that is gone.
    std::unique_ptr<Block> kept;
    int seenInPlace = 0;
    CRecordingThread worker;
    worker.m_onMessage = [&](MSG &msg) {
        if (msg.message == WM_USER)
            kept = msg.TakePayload<Block>();
        // Reading through lParam leaves ownership with the message. The pointer is good only while
        // the handler runs.
        if (msg.message == WM_USER + 1)
            seenInPlace = reinterpret_cast<Block *>(msg.lParam)->value;
        if (msg.message == WM_USER + 2) {
            EXPECT_EQ(msg.TakePayload<int>(), nullptr); // wrong type: stays with the message
        }
    };
    worker.PostThreadMessage(WM_USER, 0, MakePayload<Block>(11));
    worker.PostThreadMessage(WM_USER + 1, 0, MakePayload<Block>(12));
    worker.PostThreadMessage(WM_USER + 2, 0, MakePayload<Block>(13));
    worker.PostThreadMessage(WM_QUIT, 0, 0);
    ASSERT_TRUE(worker.CreateThread());
    ASSERT_EQ(worker.Join(5000), WAIT_OBJECT_0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->value, 11);
    EXPECT_EQ(seenInPlace, 12);
    // Three Blocks were made. 12 was only read and 13 was asked for as the wrong type, so both
    // went with their messages and 11 remains.
    EXPECT_EQ(Block::alive, 1); // only the one taken
}

TEST_F(MessagesTest, SpyKeepsWhatAWorkerReportedWithItsPayload)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    Block::alive = 0;
    {
        CMessageSpy spy;
        const HWND owner = spy.GetSafeHwnd();
        std::thread worker([owner] {
            PostMessage(owner, 0x5F9, 777, MakePayload<Block>(21));
            PostMessage(owner, 0x5F8, 0, 0);
        });
        // Both posts are queued before the spy starts to wait, so no message arrives during the
        // checks.
        worker.join();
        // Waits for the message posted last, by which time the one with the payload has been
        // recorded too.
        ASSERT_TRUE(spy.WaitFor(1, 0x5F8));
        ASSERT_EQ(spy.Count(), 2u);
        // Points to a message that the spy holds, so it must not be used after the inner scope. If
        // the message is missing, at(0) throws.
        const MSG *header = spy.Messages(0x5F9).at(0);
        EXPECT_EQ(header->wParam, 777u);
        EXPECT_EQ(reinterpret_cast<const Block *>(header->lParam)->value, 21);
        // The spy keeps the message together with its payload, which is why lParam could be
        // followed after delivery.
        EXPECT_EQ(Block::alive, 1);
    }
    EXPECT_EQ(Block::alive, 0);
}

TEST_F(MessagesTest, WindowTimerIsDeliveredCoalescedAndStopsWhenKilled)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    CRecordingWindow window;
    ASSERT_TRUE(window.CreateHandle(false));
    const HWND hwnd = window.GetSafeHwnd();
    EXPECT_EQ(SetTimer(hwnd, 0, 10), 0u); // window timers need an id
    ASSERT_EQ(SetTimer(hwnd, 8888, 10), 8888u);
    // Two messages, to show that the timer repeats and doesn't fire just once.
    ASSERT_TRUE(PumpUntil([&] { return window.Count() >= 2; }));
    for (const auto &entry : window.Received()) {
        EXPECT_EQ(entry.message, WM_TIMER);
        EXPECT_EQ(entry.wParam, 8888u);
    }
    // The GUI thread was busy for many periods: one WM_TIMER when it gets back.
    const size_t before = window.Count();
    // 120 ms without pumping are twelve periods of 10 ms, yet only one message may come of them.
    CEvent().Wait(120);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Count(), before + 1);

    EXPECT_TRUE(KillTimer(hwnd, 8888));
    EXPECT_FALSE(KillTimer(hwnd, 8888));
    const size_t count = window.Count();
    // The condition is never true, so this pumps for the full 60 ms, six periods in which a live
    // timer would have fired.
    PumpUntil([] { return false; }, 60);
    EXPECT_EQ(window.Count(), count);
}

TEST_F(MessagesTest, WindowMayDestroyItselfOnWmClose)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    CRecordingWindow window;
    ASSERT_TRUE(window.CreateHandle(true));
    const HWND hwnd = window.GetSafeHwnd();
    window.m_onMessage = [&](MSG &msg) {
        // Destroys the window while its own handler is still on the stack; the message layer has
        // to cope with that.
        if (msg.message == WM_CLOSE)
            window.DestroyHandle();
    };
    ASSERT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
    ASSERT_TRUE(PostMessage(hwnd, WM_USER, 0, 0)); // queued behind it, dropped with the window
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
    // Pumps a little longer, so that a WM_USER that outlived the window would be counted.
    PumpUntil([] { return false; }, 30);
    // Only WM_CLOSE, which is recorded although its handler destroyed the window.
    EXPECT_EQ(window.Count(), 1u);
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
}

TEST_F(MessagesTest, HandlesAreUniqueGrowingAndNeverReused)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    HWND last = 0;
    for (int i = 0; i < 3; ++i) {
        CRecordingWindow window;
        // Top-level for i = 0 and 2, not for 1: both kinds take their handles from one growing
        // sequence. Each window is gone before the next is made, so a reused number would fail the
        // check below.
        ASSERT_TRUE(window.CreateHandle(i % 2 == 0));
        const HWND hwnd = window.GetSafeHwnd();
        EXPECT_GT(hwnd, last);
        EXPECT_GT(hwnd, HWND_BROADCAST);
        EXPECT_TRUE(IsWindow(hwnd));
        last = hwnd;
    }
    EXPECT_FALSE(IsWindow(last));
    EXPECT_FALSE(IsWindow(0));
    EXPECT_FALSE(IsWindow(-5));
}

TEST_F(MessagesTest, UserDataFindsTheFirstTopLevelWindowInCreationOrder)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    // The top bit is set, so reading it back below also shows that such a value survives
    // unchanged.
    const LONG marker = LONG(0xFAFA00FCu);
    CRecordingWindow child, first, second;
    ASSERT_TRUE(child.CreateHandle(false));
    ASSERT_TRUE(first.CreateHandle(true));
    ASSERT_TRUE(second.CreateHandle(true));
    SetWindowLong(child.GetSafeHwnd(), GWL_USERDATA, marker); // not top-level: not found
    EXPECT_EQ(FindTopLevelWindow(marker), 0);
    // Returns the previous word, which is 0 in a new window.
    EXPECT_EQ(SetWindowLong(second.GetSafeHwnd(), GWL_USERDATA, marker), 0);
    EXPECT_EQ(FindTopLevelWindow(marker), second.GetSafeHwnd());
    // Marked after second but created before it: the order of creation decides, not the order of
    // marking.
    SetWindowLong(first.GetSafeHwnd(), GWL_USERDATA, marker);
    EXPECT_EQ(FindTopLevelWindow(marker), first.GetSafeHwnd());
    EXPECT_EQ(GetWindowLong(first.GetSafeHwnd(), GWL_USERDATA), marker);

    const std::vector<HWND> all = EnumTopLevelWindows();
    // The child is not listed, although it was created first.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], first.GetSafeHwnd());
    EXPECT_EQ(all[1], second.GetSafeHwnd());
    first.DestroyHandle();
    EXPECT_EQ(FindTopLevelWindow(marker), second.GetSafeHwnd());
}

TEST_F(MessagesTest, FollowsTheRuntimeFolderWhenItMoves)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // Held by pointer so that the folder can be deleted in the middle of the test.
    auto first = std::make_unique<QTemporaryDir>();
    QTemporaryDir second;
    qputenv("XDG_RUNTIME_DIR", first->path().toLocal8Bit());
    {
        // Makes the layer use the first folder, so that the change below is a real move.
        CRecordingWindow early;
        ASSERT_TRUE(early.CreateHandle(true));
    }
    first.reset(); // a test's folder goes away with the test
    qputenv("XDG_RUNTIME_DIR", second.path().toLocal8Bit());
    CRecordingWindow window;
    ASSERT_TRUE(window.CreateHandle(true));
    // An exact match: the new window is found through the second folder, and nothing is left over
    // from the first.
    EXPECT_EQ(EnumTopLevelWindows(), std::vector<HWND>{window.GetSafeHwnd()});
    // Destroyed while the variable still names the folder in which the window was created.
    window.DestroyHandle();
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST_F(MessagesTest, RegisteredMessagesComeFromTheSharedTable)
{
    const UINT reply = RegisterWindowMessage(QStringLiteral("ORVANE_VIEWER_GOT_REPLY_FAX"));
    const UINT print = RegisterWindowMessage(QStringLiteral("ORVANE_VIEWER_GOT_PRINT_FAX"));
    // 0xC000 is where the range of registered messages starts, above WM_USER and the numbers that
    // programs choose themselves.
    EXPECT_GE(reply, 0xC000u);
    EXPECT_GE(print, 0xC000u);
    EXPECT_NE(reply, print);
    // Names are compared without regard to case.
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("orvane_viewer_got_reply_fax")), reply);
    // A name that isn't in the table gives 0; it is not added.
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("NO_SUCH_MESSAGE")), 0u);
}

TEST_F(MessagesTest, EventsReleaseOneWaiterOrAllAndTimeOut)
{
    // The first argument asks for a manual reset, the second for the initial state: this event
    // starts unset and lets one wait through per Set.
    const EventHandle autoReset = CreateEvent(false, false);
    EXPECT_EQ(WaitForSingleObject(autoReset, 20), WAIT_TIMEOUT);
    // It doesn't matter whether the Set comes before or after the wait begins, since the event
    // stays set until a wait takes it.
    std::thread setter([autoReset] { SetEvent(autoReset); });
    const DWORD woken = WaitForSingleObject(autoReset, 5000);
    setter.join();
    EXPECT_EQ(woken, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT); // reset by the wait

    const EventHandle manual = CreateEvent(true, true);
    // Waited on twice because a manual event stays set until ResetEvent.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);

    // The waiter gave up and dropped its handle; the worker's late Set is harmless.
    EventHandle waiter = CreateEvent(false, false);
    EventHandle workerCopy = waiter;
    EXPECT_EQ(WaitForSingleObject(waiter, 10), WAIT_TIMEOUT);
    // Drops one of two handles to the same event; workerCopy keeps it alive for the Set below.
    waiter.reset();
    EXPECT_TRUE(SetEvent(workerCopy));
}

} // namespace
