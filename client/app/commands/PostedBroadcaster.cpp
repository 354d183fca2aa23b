/*
 * Turns the name into its registered message number and posts without waiting.
 */
#include "PostedBroadcaster.h"

#include "platform/messages/Messages.h"

void CPostedBroadcaster::Broadcast(const QString &name, WPARAM taskId, LPARAM serverId)
{
    PostMessage(HWND_BROADCAST, RegisterWindowMessage(name), taskId, serverId);
}
