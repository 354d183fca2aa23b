#pragma once

#include "client/session/WaitProgress.h"

#include <chrono>
#include <thread>

// A wait for the logic tests: it waits until the answer is in, bounded, or gives up at once,
// as a user who presses Cancel straight away.
class CScriptedWaitProgress : public IWaitProgress
{
public:
    bool Wait(const std::function<bool()> &finished) override
    {
        ++m_waits;
        if (m_giveUp)
            return finished();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!finished()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool m_giveUp = false;
    int m_waits = 0;
};
