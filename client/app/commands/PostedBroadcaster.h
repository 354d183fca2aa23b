#pragma once

#include "FaxBroadcaster.h"

// The session's broadcast: posted to every top-level window, not sent.
class CPostedBroadcaster : public IFaxBroadcaster
{
public:
    void Broadcast(const QString &name, WPARAM taskId, LPARAM serverId) override;
};
