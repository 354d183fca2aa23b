#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

// Tells every top-level window of the session (the viewers too) about a fax: the registered
// message `name` with the TASK_ID and the server identifier.
class IFaxBroadcaster
{
public:
    virtual ~IFaxBroadcaster() = default;
    virtual void Broadcast(const QString &name, WPARAM taskId, LPARAM serverId) = 0;
};
