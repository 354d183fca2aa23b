/*
 * Records what a window receives so that a test can wait for it and inspect it. Messages arrive
 * through the Qt event loop of the thread that created the spy, so WaitFor runs that loop between
 * counts; the record list is guarded by a mutex.
 */
#include "MessageSpy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

CMessageSpy::CMessageSpy(bool topLevel)
{
    CreateHandle(topLevel);
}

CMessageSpy::~CMessageSpy()
{
    // WindowProc uses m_lock and m_messages, so the handle has to go before they do.
    DestroyHandle();
}

bool CMessageSpy::WaitFor(size_t count, UINT message, DWORD timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (Count(message) < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

size_t CMessageSpy::Count(UINT message) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    size_t count = 0;
    for (const auto &msg : m_messages)
        count += message == 0 || msg->message == message;
    return count;
}

std::vector<const MSG *> CMessageSpy::Messages(UINT message) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    std::vector<const MSG *> found;
    for (const auto &msg : m_messages) {
        if (message == 0 || msg->message == message)
            found.push_back(msg.get());
    }
    return found;
}

LRESULT CMessageSpy::WindowProc(MSG &msg)
{
    auto kept = std::make_unique<MSG>(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    // lParam, copied above, still names the block, which now lives as long as the record.
    kept->payload = std::move(msg.payload);
    std::lock_guard<std::mutex> locker(m_lock);
    m_messages.push_back(std::move(kept));
    return 0;
}
