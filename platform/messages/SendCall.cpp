/*
 * Settles one send between two threads by moving m_state, under m_lock, from Pending through
 * Running to an end state. Claim and a timed-out Wait compete for a pending call, and the first to
 * take the lock decides whether the handler may run. Once an end state is set, later calls of
 * Claim, Complete and Fail change nothing.
 */
#include "SendCall.h"

#include <QtGlobal>

CSendCall::CSendCall(std::function<void(bool, LRESULT)> onFinished, Clock::time_point deadline)
    : m_onFinished(std::move(onFinished))
    , m_deadline(deadline)
{}

bool CSendCall::Claim()
{
    std::unique_lock<std::mutex> locker(m_lock);
    if (m_state != Pending)
        return false;
    if (Clock::now() > m_deadline) {
        Finish(Abandoned, 0, locker);
        return false;
    }
    m_state = Running;
    return true;
}

void CSendCall::Complete(LRESULT result)
{
    std::unique_lock<std::mutex> locker(m_lock);
    if (m_state == Running)
        Finish(Done, result, locker);
}

void CSendCall::Fail()
{
    std::unique_lock<std::mutex> locker(m_lock);
    if (m_state == Pending || m_state == Running)
        Finish(Failed, 0, locker);
}

void CSendCall::Finish(State state, LRESULT result, std::unique_lock<std::mutex> &locker)
{
    m_state = state;
    m_result = result;
    // Taken out under the lock and called after the unlock, so the callback runs at most once and
    // may use this object without deadlock.
    auto onFinished = std::move(m_onFinished);
    m_onFinished = nullptr;
    locker.unlock();
    m_changed.notify_all();
    if (onFinished)
        onFinished(state == Done, result);
}

bool CSendCall::Wait(DWORD timeoutMs, LRESULT &result)
{
    std::unique_lock<std::mutex> locker(m_lock);
    const auto finished = [this] { return m_state != Pending && m_state != Running; };
    if (timeoutMs == INFINITE) {
        m_changed.wait(locker, finished);
    } else if (!m_changed.wait_for(locker, std::chrono::milliseconds(timeoutMs), finished)) {
        // With timeoutMs 500, an unclaimed call is given up after 500 ms, a running one after
        // about 1000.
        if (m_state == Pending) {
            m_state = Abandoned;
            return false;
        }
        if (!m_changed.wait_for(locker, std::chrono::milliseconds(timeoutMs), finished)) {
            qWarning("SendMessage: the handler is still running %u ms past the limit; given up",
                     unsigned(timeoutMs));
            m_state = Abandoned;
            return false;
        }
    }
    result = m_result;
    return m_state == Done;
}
