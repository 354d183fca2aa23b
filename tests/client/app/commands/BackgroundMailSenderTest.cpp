// The mail helper's wait off the window's thread: a helper whose wait the user gave up still
// runs, and no second one starts on top of it until it ends.
#include "client/app/commands/BackgroundMailSender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The user's Cancel, at once.
class GivenUp : public IWaitProgress
{
public:
    bool Wait(const std::function<bool()> &) override { return false; }
};

// A helper that runs until it is let go (10 s at most).
class SlowHelper : public IMailSender
{
public:
    int Send(const QString &,
             const QString &,
             const std::vector<std::pair<QString, QString>> &) override
    {
        ++calls;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    std::atomic<int> calls{0};
    std::atomic<bool> release{false};
};

bool Within(const std::function<bool()> &done)
{
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > bound)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

TEST(BackgroundMailSender, AGivenUpHelperStillRunningKeepsASecondFromStarting)
{
    SlowHelper helper;
    GivenUp progress;
    CBackgroundMailSender sender(helper, progress);
    sender.Send(u"first"_qs, {}, {});
    ASSERT_TRUE(Within([&] { return helper.calls == 1; }));
    sender.Send(u"second"_qs, {}, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(helper.calls, 1) << "a second helper started beside the first";

    helper.release = true;
    // Once the first has ended, the next message goes.
    EXPECT_TRUE(Within([&] {
        sender.Send(u"third"_qs, {}, {});
        return helper.calls == 2;
    }));
}
