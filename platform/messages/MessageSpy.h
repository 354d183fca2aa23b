#pragma once

#include "platform/messages/MessageWindow.h"

#include <mutex>
#include <vector>

// A test double for the owner of a worker: a window (on the thread that creates it, which must
// run Qt events) that records every message with its payload, so that a test can check what a
// worker reported and read the block it sent. Recorded payloads are freed with the spy.
class CMessageSpy : public CMessageWindow
{
public:
    explicit CMessageSpy(bool topLevel = false);
    ~CMessageSpy() override;

    // Runs Qt events until count messages of that number arrived (0: any number), at most
    // timeoutMs; true when they did.
    bool WaitFor(size_t count, UINT message = 0, DWORD timeoutMs = 5000);
    size_t Count(UINT message = 0) const;
    // The recorded messages; the payloads stay with the spy.
    std::vector<const MSG *> Messages(UINT message = 0) const;

protected:
    LRESULT WindowProc(MSG &msg) override;

private:
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<MSG>> m_messages;
};
