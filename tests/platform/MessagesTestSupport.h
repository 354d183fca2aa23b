#pragma once

#include "platform/messages/MessageWindow.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

// Every process of the message tests works in a runtime folder of its own, set before the
// message layer first reads it; peers started by a test inherit it.
inline void UsePrivateRuntimeFolder()
{
    static QTemporaryDir folder;
    static const bool set = [] {
        return ::setenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit().constData(), 1) == 0;
    }();
    (void) set;
}

// A window that records what reaches it; the handler answers wParam + lParam.
class CRecordingWindow : public CMessageWindow
{
public:
    struct Entry
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    ~CRecordingWindow() override { DestroyHandle(); }

    std::vector<Entry> Received() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_received;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_received.size();
    }
    std::function<void(MSG &)> m_onMessage;

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_received.push_back({msg.message, msg.wParam, msg.lParam});
        }
        if (m_onMessage)
            m_onMessage(msg);
        return LRESULT(msg.wParam) + msg.lParam;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Entry> m_received;
};
