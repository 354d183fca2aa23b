#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <utility>

// The report lists of the address-book dialogs: plain multi-selection lists whose rows carry a
// value. The library keeps its widgets to itself: a Qt class with a meta-object of its own must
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
    // The selected rows, top to bottom.
    QList<int> SelectedRows() const;
};
