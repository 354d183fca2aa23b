#pragma once

#include <functional>

// What the window shows while it waits for the server: it keeps the window's events running
// until `finished` says the answer is in, and lets the user give up on the wait.
class IWaitProgress
{
public:
    virtual ~IWaitProgress() = default;
    // False when the user gave up before `finished` was true.
    virtual bool Wait(const std::function<bool()> &finished) = 0;
};
