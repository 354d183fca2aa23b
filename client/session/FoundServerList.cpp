/*
 * Keeps one row per server identifier, with newly found servers at the front.
 */
#include "FoundServerList.h"

int CFoundServerList::AddFoundServer(const QString &name,
                                     const QString &address,
                                     const QString &id,
                                     DWORD tick)
{
    if (name.isEmpty() || address.isEmpty() || id.isEmpty())
        return 0;
    const int at = Find(id);
    if (at < 0) {
        // Prepending shifts the other rows, so an index from Find holds only until the next new
        // server.
        m_rows.prepend(Row{name, address, id, tick});
        return 1;
    }
    Row &row = m_rows[at];
    int changed = 0;
    if (row.name != name) {
        row.name = name;
        changed = 1;
    }
    if (row.address != address) {
        row.address = address;
        changed = 1;
    }
    // The tick is refreshed even when nothing else differs, and that alone does not count as a
    // change.
    row.tick = tick;
    return changed;
}

int CFoundServerList::Find(const QString &id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return i;
    }
    return -1;
}
