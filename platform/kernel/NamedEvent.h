#pragma once

#include "SharedBlock.h"

#include "platform/base/WinTypes.h"

#include <QString>

// A named auto-reset event of the user's session ("ORVANE_UI_GOT_RECV_NEW_FAX",
// "ORVANE_CLN_PRINT_DONE", ...). The state word lives in a shared block of its own kind
// ("<name>.event" in the runtime folder), so the event has the lifetime of a Windows event: it
// exists while some process holds it, and one made anew starts unsignalled. Set() wakes one
// waiter, which resets the event as it returns.
class NamedEvent
{
public:
    NamedEvent() = default;

    // Creates the event, unsignalled, or opens it when some process holds it already.
    bool Create(const QString &name);
    // Opens the event only when some process holds it (false otherwise).
    bool OpenExisting(const QString &name);
    void Close() { m_block.Close(); }
    bool IsOpen() const { return m_block.IsOpen(); }
    // True when Create() found the event already held by some process.
    bool AlreadyExisted() const { return m_block.IsOpen() && !m_block.Created(); }

    bool Set();
    bool Reset();
    // Waits at most `milliseconds` (INFINITE: no limit) for the event to be set and takes the
    // signal: WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED when the event is not open.
    DWORD Wait(DWORD milliseconds);

private:
    SharedBlock m_block;
};
