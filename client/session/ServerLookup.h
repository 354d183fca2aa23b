#pragma once

#include <QString>

// Turns a server identifier ("ORV://" addresses) into an address: first the LAN, then the
// update server. Both calls block for seconds and run on a worker thread, never on the thread
// of the user interface; an implementation must be callable from any thread. Tests override
// them or point the defaults at loopback.
class CServerLookup
{
public:
    virtual ~CServerLookup() = default;
    // The address of the server with this identifier on the LAN, or empty (FindServerById).
    virtual QString FindOnLan(const QString &id);
    // "a.b.c.d" or "a.b.c.d:port" from the update server, or empty (QueryRemoteIP).
    virtual QString QueryRemote(const QString &id);
};
