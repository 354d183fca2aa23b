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

bool RunBusy(const QString &text, const BusyCall &call)
{
    BusyHandler handler;
    {
        std::lock_guard guard(g_lock);
        handler = g_handler;
    }
    std::atomic<bool> cancel{false};
    if (!handler || !IsGuiThread()) {
        call(cancel);
        return true;
    }
    // The call below goes on by itself on its worker, but its wait cannot end while a second
    // one is stacked above it on this thread; the second call may also need what the first
    // holds (metafile conversions take turns). It is refused instead.
    if (t_waiting)
        return false;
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
    return true;
}
