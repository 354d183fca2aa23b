#pragma once

#include "platform/base/WinTypes.h"

#include <QList>
#include <QString>

// The client's receive-fax connections as the administration dialogs see them: the one of
// the server logged in to and one for each further (bound) server. The client's session
// implements it; tests use CFakeReceiveConnections.
class IReceiveConnections
{
public:
    struct State
    {
        QString address;
        // 0 disconnected, 1 connecting, 2 logged in.
        int state = 0;
        // The server's identifier from its login; 0 until it logged in once.
        DWORD serverId = 0;
    };

    virtual ~IReceiveConnections() = default;

    // The server logged in to.
    virtual State Main() const = 0;
    // The further servers, in binding order.
    virtual QList<State> Further() const = 0;
    // A further connection to address, with the logged-in account, reporting to the client's
    // main window, started.
    virtual void AddFurther(const QString &address) = 0;
    // Takes the further connection of address out of the list and ends it: quit, its socket
    // shut, a join of at most boundMs; a thread that outlives the bound is left to end by
    // itself, never killed. False when there was none.
    virtual bool StopFurther(const QString &address, DWORD boundMs) = 0;
};
