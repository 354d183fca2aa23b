#include "BusyWait.h"

#include "GuiThread.h"

#include <mutex>
#include <thread>

namespace {

std::mutex g_lock;
BusyHandler g_handler;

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
}
