/*
 * Shows flat rows in a tree widget, sorts them in natural order and spreads the columns over the
 * width. Each row carries its place in the list given to Fill, and both the tie-break of the sort
 * and SelectedRows rely on it, so callers can use the results as indexes into their own data.
 * SortBy records column and direction, and Fill applies them again to new rows. Both block the
 * widget's signals, so an owner listening to selection changes hears nothing of a rebuild or a
 * sort.
 */
#include "ReportList.h"

#include <QHeaderView>
#include <QStyle>

#include <algorithm>

namespace {

// The row's place in the list it was filled from.
constexpr int kRowRole = Qt::UserRole + 1;

// Texts as people read them: runs of digits by their value ("9" before "10", "0101" after
// both), the rest without regard to case, in the order of the user's language.
int compareTexts(const QString &a, const QString &b)
{
    // Both texts are walked in step, one run of digits or non-digits at a time, and the first
    // unequal pair decides. For "Room 9" and "Room 10" the runs "Room " are equal, then 9 comes
    // before 10. An empty text skips the loop and comes first.
    qsizetype i = 0, j = 0;
    auto run = [](const QString &text, qsizetype from, bool digits) {
        qsizetype end = from;
        while (end < text.size() && text[end].isDigit() == digits)
            ++end;
        return end;
    };
    while (i < a.size() && j < b.size()) {
        const bool digits = a[i].isDigit();
        // Where one text has a digit and the other does not, the digit goes first: "1a" before
        // "a1".
        if (digits != b[j].isDigit())
            return digits ? -1 : 1;
        const qsizetype endA = run(a, i, digits);
        const qsizetype endB = run(b, j, digits);
        QStringView partA = QStringView(a).sliced(i, endA - i);
        QStringView partB = QStringView(b).sliced(j, endB - j);
        int order = 0;
        if (digits) {
            // Leading zeros do not count, but one digit is kept, so "000" becomes "0" and not an
            // empty run.
            while (partA.size() > 1 && partA.front() == u'0')
                partA = partA.sliced(1);
            while (partB.size() > 1 && partB.front() == u'0')
                partB = partB.sliced(1);
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // digit by digit. Nothing is converted to an integer, so long phone numbers cannot
            // overflow.
            order = partA.size() != partB.size() ? (partA.size() < partB.size() ? -1 : 1)
                                                 : partA.compare(partB);
        } else {
            order = QString::localeAwareCompare(partA.toString().toCaseFolded(),
                                                partB.toString().toCaseFolded());
        }
        if (order != 0)
            return order;
        i = endA;
        j = endB;
    }
    // All compared runs were equal, so a text that ends first goes first. "007" and "7" both end
    // here and count as equal.
    const qsizetype restA = a.size() - i, restB = b.size() - j;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}

// A row sorted by compareTexts on the list's sort column.
class ReportItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const int order = compareTexts(text(column), other.text(column));
        if (order != 0)
            return order < 0;
        // Equal texts keep the order they were filled in.
        return data(0, kRowRole).toInt() < other.data(0, kRowRole).toInt();
    }
};

} // namespace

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
    // The columns share the list's width themselves (fitColumns); a click on a column's title
    // sorts by it, a second click the other way round.
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    // Qt's own setSortingEnabled stays unused: rows keep the order of Fill until the first SortBy,
    // while m_sortColumn is -1.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
}

void CReportList::Fill(const QList<Item> &items)
{
    const QSignalBlocker block(this);
    clear();
    QTreeWidgetItem *last = nullptr;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        auto *row = new ReportItem(item.texts);
        row->setData(0, Qt::UserRole, item.value);
        row->setData(0, kRowRole, static_cast<int>(i));
        addTopLevelItem(row);
        if (item.selected) {
            // The row must be in the tree by now, because the selection is kept by the view and
            // not by the item.
            row->setSelected(true);
            last = row;
        }
    }
    // Sorted before the scroll below, which needs the row's final position.
    if (m_sortColumn >= 0)
        sortItems(m_sortColumn, m_sortOrder);
    if (last) {
        // NoUpdate moves the current row alone; the default would reduce a multiple selection to
        // this one row.
        setCurrentItem(last, 0, QItemSelectionModel::NoUpdate);
        scrollToItem(last);
    }
}

void CReportList::SortBy(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    // Compares with the previous column, so it must run before m_sortColumn is set. Clicks on
    // column 1 give ascending, descending, ascending; a click on another column starts with
    // ascending.
    m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                              : Qt::AscendingOrder;
    m_sortColumn = column;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, m_sortOrder);
    const QSignalBlocker block(this);
    sortItems(column, m_sortOrder);
    if (QTreeWidgetItem *current = currentItem())
        scrollToItem(current);
}

QList<int> CReportList::SelectedRows() const
{
    QList<int> rows;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isSelected())
            rows.append(topLevelItem(i)->data(0, kRowRole).toInt());
    }
    // The loop collects rows as they are shown. Selected rows displayed as 4, 0, 2 are returned as
    // 0, 2, 4.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CReportList::minimumColumnWidth(int column) const
{
    const QString title = headerItem()->text(column);
    // Room for the title, a margin on each side and the sort mark, so that the mark does not cover
    // the text.
    return header()->fontMetrics().horizontalAdvance(title)
           + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin)
           + style()->pixelMetric(QStyle::PM_HeaderMarkSize);
}

void CReportList::fitColumns()
{
    const int total = viewport()->width();
    const int columns = columnCount();
    int sum = 0;
    for (int c = 0; c < columns; ++c)
        sum += header()->sectionSize(c);
    // Leaves early when there is no width to share, when a zero sum would be a divisor, or when
    // the columns fit already.
    if (total <= 0 || sum <= 0 || sum == total)
        return;
    // Each column keeps its share of the width, and at least its title's width; the last one
    // takes what is left.
    int used = 0;
    // Widths of 80 and 105 in a viewport of 370 give 80 * 370 / 185 = 160, then 370 - 160 = 210
    // for the last, which also takes up the rounding. The product is 64-bit so it cannot overflow.
    // If the title widths need more than the viewport has, the columns run past it.
    for (int c = 0; c < columns; ++c) {
        int width
            = c + 1 == columns
                  ? total - used
                  : static_cast<int>(static_cast<qint64>(header()->sectionSize(c)) * total / sum);
        width = std::max(width, minimumColumnWidth(c));
        header()->resizeSection(c, width);
        used += width;
    }
}

void CReportList::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    fitColumns();
}
