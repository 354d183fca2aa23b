#include "platform/messages/SendCall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// A target that claims the call at once and completes it after handlerMs.
std::thread runHandler(CSendCall &call, int handlerMs, LRESULT result)
{
    return std::thread([&call, handlerMs, result] {
        if (!call.Claim())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(handlerMs));
        call.Complete(result);
    });
}

} // namespace

TEST(SendCallWait, RunningHandlerGetsTheLimitOnceMoreThenIsGivenUp)
{
    struct Case
    {
        int handlerMs;
        DWORD limitMs;
        bool handled;
    };
    const Case cases[] = {
        {300, 200, true},   // ends within the second period: its result counts
        {1500, 100, false}, // blocked far past both: the sender goes on
    };
    for (const Case &c : cases) {
        CSendCall call;
        std::thread target = runHandler(call, c.handlerMs, 42);
        // Make sure the handler runs before the limit passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        LRESULT result = 0;
        EXPECT_EQ(call.Wait(c.limitMs, result), c.handled) << c.handlerMs;
        EXPECT_EQ(result, c.handled ? 42 : 0) << c.handlerMs;
        target.join(); // a late Complete is dropped
    }
}

TEST(SendCallWait, UnclaimedCallIsAbandonedAndNeverRunsLate)
{
    CSendCall call;
    LRESULT result = 7;
    EXPECT_FALSE(call.Wait(50, result));
    EXPECT_FALSE(call.Claim());
}
