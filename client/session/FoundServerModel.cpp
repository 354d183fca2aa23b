/*
 * Wraps one found-server list as a flat table: a search result enters through AddFoundServer,
 * which changes the list and signals the views, and they then read the cells back through data().
 */
#include "FoundServerModel.h"

#include "platform/ui/StringTable.h"

CFoundServerModel::CFoundServerModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

int CFoundServerModel::AddFoundServer(const QString &name,
                                      const QString &address,
                                      const QString &id,
                                      DWORD tick)
{
    // Tested before the list does its own check, because beginInsertRows below must not announce a
    // row that the list then refuses.
    if (name.isEmpty() || address.isEmpty() || id.isEmpty())
        return 0;
    const int at = m_list.Find(id);
    if (at < 0) {
        beginInsertRows(QModelIndex(), 0, 0);
        const int result = m_list.AddFoundServer(name, address, id, tick);
        endInsertRows();
        return result;
    }
    const int result = m_list.AddFoundServer(name, address, id, tick);
    // Sent even when the result is 0: a repeated answer with the same name and address still
    // brings a new tick, which views read under Qt::UserRole.
    emit dataChanged(index(at, 0), index(at, COL_COUNT - 1));
    return result;
}

int CFoundServerModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent yields 0.
    return parent.isValid() ? 0 : m_list.Count();
}

int CFoundServerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COL_COUNT;
}

QVariant CFoundServerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.Count())
        return QVariant();
    const CFoundServerList::Row &row = m_list.At(index.row());
    // The tick comes back for whichever column is asked.
    if (role == Qt::UserRole)
        return QVariant::fromValue<quint32>(row.tick);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case COL_NAME:
        return row.name;
    case COL_ADDRESS:
        return row.address;
    case COL_ID:
        return row.id;
    default:
        return QVariant();
    }
}

QVariant CFoundServerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // Indexed by Column, so the order must match: section 1, COL_ADDRESS, loads 61448.
    static constexpr UINT ids[COL_COUNT] = {61449, 61448, 52488};
    return section >= 0 && section < COL_COUNT ? LoadString(ids[section]) : QVariant();
}
