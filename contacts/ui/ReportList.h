#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <utility>

// The report lists of the address-book dialogs: multi-selection lists whose rows carry a value,
// sorted by a click on a column's title (numbers by value, texts without regard to case) and
// whose columns keep their shares of the width when the list is resized. The library keeps its widgets to itself: a Qt class with a meta-object of its own must
// not be linked both into the library and into the programs that load it.
class CReportList : public QTreeWidget
{
public:
    // columns: pairs of title and width.
    CReportList(QWidget *parent, const QString &name, const QList<std::pair<QString, int>> &columns);

    struct Item
    {
        QStringList texts;
        int value;
        bool selected;
    };
    // Shows the rows; the last selected row becomes current and is scrolled into view.
    void Fill(const QList<Item> &items);
    // The selected rows, by their places in the list given to Fill (whatever the sort shows),
    // in that order.
    QList<int> SelectedRows() const;
    // What a click on the column's title does: sorts by it, ascending, or the other way round
    // when it is sorted by that column already. Later fills keep the order.
    void SortBy(int column);
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitColumns();
    int minimumColumnWidth(int column) const;

    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
