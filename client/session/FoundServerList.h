#pragma once

#include "platform/base/WinTypes.h"

#include <QList>
#include <QString>

// The servers a LAN search has found, newest first, one row per server identifier.
class CFoundServerList
{
public:
    struct Row
    {
        QString name;
        QString address;
        QString id;
        DWORD tick = 0; // when the server last answered

        bool operator==(const Row &) const = default;
    };

    // Adds or refreshes the server's row. An empty name, address or identifier is ignored.
    // A new identifier goes in at the top; a known one takes the name and address given and the
    // tick. 1 when a row was added or its name or address changed, 0 otherwise.
    int AddFoundServer(const QString &name, const QString &address, const QString &id, DWORD tick);

    // The row of the identifier, or -1.
    int Find(const QString &id) const;
    int Count() const { return int(m_rows.size()); }
    const Row &At(int row) const { return m_rows.at(row); }
    const QList<Row> &Rows() const { return m_rows; }

private:
    QList<Row> m_rows;
};
