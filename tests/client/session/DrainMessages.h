// Empties the test thread's message queue.
#pragma once

#include "platform/messages/Messages.h"

inline void drain()
{
    MSG msg;
    while (PeekMessage(msg)) {
    }
}
