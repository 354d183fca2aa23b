// The bounded waits of the tests: until a condition holds or the time is up (true when it
// held). WaitUntil sleeps between looks, for conditions that other threads or processes make
// true; PumpUntil runs the calling thread's Qt events between looks, for what reaches the
// thread through them (timers, window messages, sockets, child processes).
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace WaitDetail {

inline bool Until(const std::function<bool()> &done, int timeoutMs, bool pumpEvents)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (pumpEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace WaitDetail

inline bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    return WaitDetail::Until(done, timeoutMs, false);
}

inline bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    return WaitDetail::Until(done, timeoutMs, true);
}
