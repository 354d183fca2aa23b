#include "ReportList.h"

#include <QHeaderView>

CReportList::CReportList(QWidget *parent,
                         const QString &name,
                         const QList<std::pair<QString, int>> &columns)
    : QTreeWidget(parent)
{
    setObjectName(name);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setColumnCount(int(columns.size()));
    QStringList titles;
    for (const auto &column : columns)
        titles.append(column.first);
    setHeaderLabels(titles);
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns[i].second);
}

void CReportList::Fill(const QList<Item> &items)
{
    const QSignalBlocker block(this);
    clear();
    QTreeWidgetItem *last = nullptr;
    for (const Item &item : items) {
        auto *row = new QTreeWidgetItem(item.texts);
        row->setData(0, Qt::UserRole, item.value);
        addTopLevelItem(row);
        if (item.selected) {
            row->setSelected(true);
            last = row;
        }
    }
    if (last) {
        setCurrentItem(last, 0, QItemSelectionModel::NoUpdate);
        scrollToItem(last);
    }
}

QList<int> CReportList::SelectedRows() const
{
    QList<int> rows;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isSelected())
            rows.append(i);
    }
    return rows;
}
