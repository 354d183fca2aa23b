// A worker that posts to a window stays a few steps ahead of it, whatever the window does.
#include "client/session/WindowPostFlow.h"

#include "platform/messages/MessageWindow.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class MarkSink : public CMessageWindow
{
public:
    MarkSink() { CreateHandle(false, nullptr); }
    int marks = 0;

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        if (msg.message == CWindowPostFlow::WM_POST_FLOW_MARK)
            ++marks;
        return 0;
    }
};

TEST(WindowPostFlow, AWorkerWaitsForTheWindowUnlessItIsGoneOrStopped)
{
    TestApplication();
    MarkSink sink;
    CWindowPostFlow flow;
    std::atomic<int> steps{0};
    std::atomic<bool> stop{false};
    const auto run = [&](HWND window, int count) {
        return std::thread([&, window, count] {
            for (int i = 0; i < count; ++i) {
                flow.Step(window, [&] { return stop.load(); });
                ++steps;
            }
        });
    };

    // A window that handles nothing yet holds the worker a few steps ahead of it...
    std::thread worker = run(sink.GetSafeHwnd(), 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(steps.load(), 2 * CWindowPostFlow::kStepsPerMark);
    EXPECT_EQ(flow.Pending(), 2);
    // ... and as it handles its queue the worker goes on to its end.
    ASSERT_TRUE(ProcessEventsUntil([&] { return steps.load() == 100; }));
    worker.join();
    ProcessEventsUntil([&] { return flow.Pending() == 0; });
    EXPECT_EQ(flow.Pending(), 0);
    EXPECT_EQ(sink.marks, 100 / CWindowPostFlow::kStepsPerMark);

    // A stop ends the wait at once.
    steps = 0;
    worker = run(sink.GetSafeHwnd(), 40);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QElapsedTimer clock;
    clock.start();
    stop = true;
    worker.join();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(steps.load(), 40);
    stop = false;
    ProcessEventsUntil([&] { return flow.Pending() == 0; });

    // A window that is gone holds nobody: its markers go with the posts that failed.
    HWND gone = 0;
    {
        MarkSink closed;
        gone = closed.GetSafeHwnd();
    }
    steps = 0;
    clock.restart();
    run(gone, 40).join();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(flow.Pending(), 0);
}

} // namespace
