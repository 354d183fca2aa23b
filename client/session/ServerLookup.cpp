/*
 * Forwards both lookups unchanged to the free functions FindServerById and QueryRemoteIP.
 */
#include "ServerLookup.h"

#include "FindServerById.h"
#include "RemoteIp.h"

QString CServerLookup::FindOnLan(const QString &id)
{
    return FindServerById(id);
}

QString CServerLookup::QueryRemote(const QString &id)
{
    return QueryRemoteIP(id);
}
