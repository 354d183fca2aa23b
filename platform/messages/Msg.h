#pragma once

#include "platform/base/WinTypes.h"
#include "platform/messages/Payload.h"

// One message as a queue or a window receives it. When the sender attached a payload, lParam
// holds the block's address and the message owns the block (see CPayload).
struct MSG
{
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    CPayload payload;

    MSG() = default;
    MSG(HWND h, UINT m, WPARAM w, LPARAM l)
        : hwnd(h)
        , message(m)
        , wParam(w)
        , lParam(l)
    {}
    MSG(HWND h, UINT m, WPARAM w, CPayload p)
        : hwnd(h)
        , message(m)
        , wParam(w)
        , lParam(reinterpret_cast<LPARAM>(p.Get()))
        , payload(std::move(p))
    {}

    // The handler keeps the block: from now on it is the handler's to free.
    template<class T>
    std::unique_ptr<T> TakePayload()
    {
        return payload.Take<T>();
    }
};
