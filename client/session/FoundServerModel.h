#pragma once

#include "FoundServerList.h"

#include <QAbstractTableModel>

// The found servers as the nearby-servers list shows them: columns device name, IP address and
// server identifier; the tick of the last answer under Qt::UserRole. It lives on the GUI thread;
// the search thread hands it its finds through queued calls.
class CFoundServerModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { COL_NAME, COL_ADDRESS, COL_ID, COL_COUNT };

    explicit CFoundServerModel(QObject *parent = nullptr);

    // As CFoundServerList::AddFoundServer, telling the views what changed.
    int AddFoundServer(const QString &name, const QString &address, const QString &id, DWORD tick);
    const CFoundServerList &List() const { return m_list; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section,
                        Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    CFoundServerList m_list;
};
