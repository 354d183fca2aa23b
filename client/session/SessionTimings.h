#pragma once

#include "platform/base/WinTypes.h"

// The periods of one connection to the server, given to the connection by its creator. The
// initial values are the product's; tests pass shorter ones to the connection they make, so
// that no setting outlives its test.
struct CSessionTimings
{
    // Connect limit, and the time the server has for its greeting and the login's verdict.
    UINT connectMs = 5000;
    // A keep-alive goes out after this much silence of ours.
    UINT pingMs = 10000;
    // The connection is dropped after this much silence of the server.
    UINT keepAliveMs = 75000;
    // One send to a server that stopped reading.
    int sendMs = 30000;
    // An upload ends with a failure when the server has asked for no block for this long
    // while blocks are left (its keep-alives alone do not keep an upload going).
    UINT uploadStallMs = 75000;
    // Once every block is out, the server's verdict is awaited this long; after that the fax
    // counts as not confirmed (the server may hold it, so it is not uploaded again).
    UINT uploadVerdictMs = 120000;
    // A waiter's wait for its reply (the command connection).
    DWORD replyWaitMs = 10000;
    // The receive-fax connection reconnects after base plus up to spread ms.
    UINT reconnectBaseMs = 5000;
    UINT reconnectSpreadMs = 10000;
};
