/*
 * Gives each call a thread and a shared Call record whose lock guards the done flag. Run polls
 * that flag through the progress, while the destructor waits on the condition variable. A call
 * given up stays in m_calls until a later Run or the destructor deals with it. The thread holds
 * the record too, so a detached one can still set its flag after this object is gone.
 */
#include "BackgroundCalls.h"

#include "common/LogFile.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct CBackgroundCalls::Call
{
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;

    bool Done()
    {
        std::lock_guard guard(lock);
        return done;
    }
};

CBackgroundCalls::CBackgroundCalls(IWaitProgress &progress)
    : m_progress(progress)
{}

CBackgroundCalls::~CBackgroundCalls()
{
    // One deadline serves all calls: three that hang cost 30 seconds together, not 90.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(joinBoundMs);
    for (const std::shared_ptr<Call> &call : m_calls) {
        std::unique_lock guard(call->lock);
        const bool done = call->ended.wait_until(guard, deadline, [&] { return call->done; });
        guard.unlock();
        if (done) {
            call->thread.join();
        } else {
            WriteLog(nullptr, u"CBackgroundCalls: a call to the server is left to end\r\n");
            call->thread.detach();
        }
    }
}

bool CBackgroundCalls::Run(std::function<void()> work)
{
    // Calls that ended are joined here, so that the list stays short.
    for (auto it = m_calls.begin(); it != m_calls.end();) {
        if ((*it)->Done()) {
            (*it)->thread.join();
            it = m_calls.erase(it);
        } else {
            ++it;
        }
    }
    auto call = std::make_shared<Call>();
    // The thread keeps the call's state and the work with what it holds.
    call->thread = std::thread([call, work = std::move(work)] {
        work();
        std::lock_guard guard(call->lock);
        call->done = true;
        call->ended.notify_all();
    });
    m_calls.push_back(call);
    // The second Done() catches a call that ended just as the user gave up.
    if (m_progress.Wait([&call] { return call->Done(); }) || call->Done())
        return true;
    WriteLog(nullptr, u"CBackgroundCalls: a wait for the server given up by the user\r\n");
    return false;
}
