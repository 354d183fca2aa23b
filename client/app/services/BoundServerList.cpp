/*
 * Answers lookups over the logged-in server and a list of bound servers, both fixed at
 * construction. The address lookups test the logged-in server first, so it wins when a bound
 * server carries the same id. The list of disconnected servers is drawn from the bound ones alone.
 */
#include "BoundServerList.h"

#include "platform/text/WFormat.h"

CBoundServerList::CBoundServerList(DWORD mainId,
                                   const QString &mainAddress,
                                   const QList<Server> &bound)
    : m_mainId(mainId)
    , m_mainAddress(mainAddress)
    , m_bound(bound)
{}

QString CBoundServerList::DisconnectedServers() const
{
    QString text;
    for (const Server &server : m_bound) {
        if (server.state != 2)
            text += server.address + QStringLiteral("\r\n");
    }
    // Each address was added with its own line break, so the last break is cut here: "a" and "b"
    // give "a\r\nb".
    while (text.endsWith(u'\r') || text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QStringList CBoundServerList::AllServerAddresses() const
{
    QStringList addresses{m_mainAddress};
    for (const Server &server : m_bound)
        addresses << server.address;
    return addresses;
}

QString CBoundServerList::ServerAddressById(DWORD id) const
{
    if (id == m_mainId)
        return m_mainAddress;
    for (const Server &server : m_bound) {
        if (server.id == id)
            return server.address;
    }
    return QString();
}

QString CBoundServerList::ServerAddressById(const QString &idText) const
{
    if (idText == wformat(u"%08X", m_mainId))
        return m_mainAddress;
    for (const Server &server : m_bound) {
        if (idText == wformat(u"%08X", server.id))
            return server.address;
    }
    return QString();
}
