#include "BusyWait.h"

#include "GuiThread.h"

#include <mutex>
#include <thread>

namespace {

std::mutex g_lock;
BusyHandler g_handler;
// A busy wait of this thread is under way: the windows' timers and posted messages run inside
// it, and a call they ask for finds the call already waited for in the middle of its work.
thread_local bool t_waiting = false;

} // namespace

void SetBusyHandler(BusyHandler handler)
{
    std::lock_guard guard(g_lock);
    g_handler = std::move(handler);
}

void RunBusy(const QString &text, const BusyCall &call)
{
    BusyHandler handler;
    {
        std::lock_guard guard(g_lock);
        handler = g_handler;
    }
    std::atomic<bool> cancel{false};
    if (!handler || !IsGuiThread()) {
        call(cancel);
        return;
    }
    if (t_waiting) {
        // The call is given up before it starts: waited for here, it would keep the wait below
        // it from ending, and it may need what the call below holds (metafile conversions
        // take turns).
        cancel = true;
        call(cancel);
        return;
    }
    t_waiting = true;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        call(cancel);
        done = true;
    });
    handler(
        text, [&done] { return done.load(); }, cancel);
    // A box that ended first (the application quits) gives the call up: it ends soon after.
    if (!done)
        cancel = true;
    worker.join();
    t_waiting = false;
}
