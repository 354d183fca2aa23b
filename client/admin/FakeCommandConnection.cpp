/*
 * Plays a script in place of a server: the Queue methods append answers, and each SendCmd takes
 * one from the front. The answer goes straight into the waiter slot during SendCmd, without a
 * thread of its own, so a test calls ArmWaiter, SendCmd and FinishWait in that order. One mutex
 * guards the script, the recorded requests and the slot.
 */
#include "FakeCommandConnection.h"

#include <utility>

void CFakeCommandConnection::QueueCode(intptr_t code)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_script.push_back({Answer::Code, code, QString(), {}});
}

void CFakeCommandConnection::QueueText(const QString &reply)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_script.push_back({Answer::Text, 0, reply, {}});
}

void CFakeCommandConnection::QueueObject(std::function<CPayload()> make)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_script.push_back({Answer::Object, 0, QString(), std::move(make)});
}

void CFakeCommandConnection::QueueSilence()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_script.push_back({Answer::Silence, 0, QString(), {}});
}

void CFakeCommandConnection::QueueSendFailure()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_script.push_back({Answer::SendFailure, 0, QString(), {}});
}

BOOL CFakeCommandConnection::SendCmd(const QString &request)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.append(request);
    // A default Answer has the kind Silence, which is how an empty script lets the wait run out.
    Answer answer;
    if (!m_script.empty()) {
        answer = m_script.front();
        m_script.pop_front();
    }
    switch (answer.kind) {
    case Answer::SendFailure:
        return FALSE;
    case Answer::Silence:
        return TRUE;
    case Answer::Code:
        m_result = answer.code;
        break;
    case Answer::Text: {
        m_object = MakePayload<QString>(answer.text);
        // The code of a parsed reply is the object's own address, valid only while the payload
        // that FinishWait hands over lives.
        m_result = reinterpret_cast<intptr_t>(m_object.Get());
        break;
    }
    case Answer::Object: {
        // Runs with m_lock held, so a make function that calls back into a locking method would
        // deadlock.
        m_object = answer.make();
        m_result = reinterpret_cast<intptr_t>(m_object.Get());
        break;
    }
    }
    if (m_event) {
        m_event->Set();
        // One signal per arming: a second SendCmd still stores its result but wakes nobody.
        // m_lastEvent keeps the event reachable.
        m_event.reset();
    }
    return TRUE;
}

EventHandle CFakeCommandConnection::ArmWaiter()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_event = CreateEvent(false, false);
    m_lastEvent = m_event;
    m_result = 0;
    // Drops what an unwaited SendCmd left behind, so that the next wait can't take an old reply.
    m_object.Reset();
    return m_event;
}

CSendCmdThread::WaitResult CFakeCommandConnection::FinishWait(DWORD waitResult)
{
    std::lock_guard<std::mutex> guard(m_lock);
    CSendCmdThread::WaitResult r;
    r.wait = waitResult;
    r.code = std::exchange(m_result, 0);
    r.object = std::move(m_object);
    m_event.reset();
    return r;
}

bool CFakeCommandConnection::Stop(DWORD boundMs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_stops;
    m_lastBound = boundMs;
    return true;
}

QStringList CFakeCommandConnection::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

bool CFakeCommandConnection::WaiterArmed() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_event != nullptr;
}
