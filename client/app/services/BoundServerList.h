#pragma once

#include "platform/base/WinTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// The servers of a session: the logged-in one and the bound ones the further receive
// connections serve, with the lookups the dialogs make over them.
class CBoundServerList
{
public:
    struct Server
    {
        DWORD id = 0;
        QString address;
        int state = 0; // of its receive connection; 2 is logged in
    };

    CBoundServerList(DWORD mainId, const QString &mainAddress, const QList<Server> &bound);

    // The bound servers whose receive connection is not logged in, one a line ("\r\n").
    QString DisconnectedServers() const;
    // The logged-in server first, then the bound ones in their order.
    QStringList AllServerAddresses() const;
    // The logged-in server for its id, else the first bound one with it; empty when none.
    QString ServerAddressById(DWORD id) const;
    // The same for an id as text, matched against "%08X": upper-case hexadecimal, 8 digits.
    QString ServerAddressById(const QString &idText) const;

private:
    DWORD m_mainId;
    QString m_mainAddress;
    QList<Server> m_bound;
};
