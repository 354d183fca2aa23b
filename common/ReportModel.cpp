/*
 * Backs a report list with a table model that covers cells, colours, check marks, sorting, editing
 * and export. A row either owns its texts and images or is sourced, fetching them from m_source by
 * its user data until a first write makes it own them. Edits are held by row and column number, so
 * operations that shift those numbers end the edit first. Selection and focus live in m_selection,
 * while m_rowsByData is a lookup cache that is dropped when rows move. User checks, sorts and
 * committed edits are reported both through the Notify callback and by signals.
 */
#include "common/ReportModel.h"
#include "common/ReportSort.h"

#include "platform/text/CodePage.h"
#include "platform/text/CrtInt.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdlib>

CReportModel::CReportModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_selection(new QItemSelectionModel(this, this))
{
    // The palette needs a QGuiApplication; with a plain QCoreApplication, or none, it is not read.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QPalette palette = QGuiApplication::palette();
        m_defaultText = FromQColor(palette.color(QPalette::Text));
        m_defaultBk = FromQColor(palette.color(QPalette::Base));
    }
}

CReportModel::~CReportModel() = default;

// A COLORREF keeps red in its lowest byte, so 0x00332211 is red 0x11, green 0x22 and blue 0x33.
// FromQColor must mirror this.
QColor CReportModel::ToQColor(COLORREF color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

COLORREF CReportModel::FromQColor(const QColor &color)
{
    return COLORREF(color.red()) | (COLORREF(color.green()) << 8) | (COLORREF(color.blue()) << 16);
}

LRESULT CReportModel::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_notify ? m_notify(message, wParam, lParam) : 0;
}

// Rows stay where they are; only the memory of being sorted goes, so the next header click sorts
// ascending on whichever column it hits.
void CReportModel::ForgetSortOrder()
{
    m_sortColumn = -1;
    m_sortAscending = TRUE;
}

// An owning row needs exactly one text and one image slot for each column, as the accessors index
// them without a check of their own. Image -1 means none.
CReportModel::Row CReportModel::NewRow() const
{
    Row row;
    const int n = GetColumnCount();
    row.images.fill(-1, n);
    row.texts.resize(n);
    return row;
}

// The caller has checked the column. A sourced row asks the source anew at each call and reads as
// empty when there is none.
QString CReportModel::TextOf(const Row &row, int column) const
{
    if (!row.sourced)
        return row.texts[column];
    return m_source ? m_source->CellText(row.record.userData, column) : QString();
}

int CReportModel::ImageOf(const Row &row, int column) const
{
    if (!row.sourced)
        return row.images[column];
    return m_source ? m_source->CellImage(row.record.userData, column) : -1;
}

// Turns a sourced row into an owning one before a cell is written. All cells are copied, not just
// the one to change, because the flag covers the whole row; from then on the source is no longer
// asked for it.
void CReportModel::OwnCells(Row &row) const
{
    if (!row.sourced)
        return;
    const int n = GetColumnCount();
    row.texts.reserve(n);
    row.images.reserve(n);
    for (int column = 0; column < n; ++column) {
        row.texts.append(TextOf(row, column));
        row.images.append(ImageOf(row, column));
    }
    // Cleared last: TextOf and ImageOf must go to the source during the loop, not to the
    // half-filled lists.
    row.sourced = false;
}

// ---- columns ----

BOOL CReportModel::SetColumnHeader(const QString &description)
{
    // This also discards an open edit. It has to come before DeleteAllColumns, which would commit
    // one.
    DeleteAllItems(RC_ITEM_ALL);
    DeleteAllColumns();
    EndEdit(FALSE);
    // "Name,120;Size,60,2" gives a left-aligned column 120 wide and a right-aligned one 60 wide.
    // Empty parts are dropped, not counted, so "Name,,2" takes 2 as the width.
    const QStringList pieces = description.split(u';', Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QStringList parts = piece.split(u',', Qt::SkipEmptyParts);
        const QString title = parts.value(0);
        const int width = parts.size() > 1 ? CrtAtoI(parts[1]) : 100;
        const int code = parts.size() > 2 ? CrtAtoI(parts[2]) : 0;
        const int format = (code == 1 || code == 2) ? code : 0;
        const int index = InsertColumn(GetColumnCount(), title, format, width);
        // The described width also becomes the column's minimum.
        if (index >= 0)
            m_columns[index].minWidth = width;
    }
    return GetColumnCount() > 0;
}

// An index out of range appends the column; the position really used is returned.
int CReportModel::InsertColumn(int index, const QString &title, int format, int width)
{
    EndEdit(TRUE);
    if (index < 0 || index > GetColumnCount())
        index = GetColumnCount();
    beginInsertColumns(QModelIndex(), index, index);
    Column column;
    column.title = title;
    column.format = (format == 1 || format == 2) ? format : 0;
    column.width = width;
    m_columns.insert(index, column);
    // Lists that run parallel to the columns must grow with them. An empty colour list means all
    // defaults and may stay empty, and a sourced row has no cells to shift: its source is simply
    // asked with the new column numbers.
    for (Row &row : m_rows) {
        if (!row.record.textColors.isEmpty())
            row.record.textColors.insert(index, m_defaultText);
        if (!row.record.bkColors.isEmpty())
            row.record.bkColors.insert(index, m_defaultBk);
        if (!row.sourced) {
            row.images.insert(index, -1);
            row.texts.insert(index, QString());
        }
    }
    endInsertColumns();
    return index;
}

BOOL CReportModel::DeleteColumn(int index)
{
    EndEdit(TRUE);
    if (index < 0 || index >= GetColumnCount())
        return FALSE;
    beginRemoveColumns(QModelIndex(), index, index);
    m_columns.removeAt(index);
    // The mirror of InsertColumn: only lists that are filled have an entry to take out.
    for (Row &row : m_rows) {
        if (!row.record.textColors.isEmpty())
            row.record.textColors.removeAt(index);
        if (!row.record.bkColors.isEmpty())
            row.record.bkColors.removeAt(index);
        if (!row.sourced) {
            row.images.removeAt(index);
            row.texts.removeAt(index);
        }
    }
    endRemoveColumns();
    return TRUE;
}

void CReportModel::DeleteAllColumns()
{
    EndEdit(TRUE);
    // Removing from the right end spares the other columns a shift each time.
    while (GetColumnCount() > 0)
        DeleteColumn(GetColumnCount() - 1);
}

QString CReportModel::GetColumnTitle(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].title : QString();
}

// A bad column gives -1, which is not one of the stored formats 0, 1 and 2.
int CReportModel::GetColumnFormat(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].format : -1;
}

int CReportModel::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].width : -1;
}

int CReportModel::GetMinColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].minWidth : -1;
}

// ---- rows ----

int CReportModel::InsertItem(int index, const QStringList &texts)
{
    // The edit is committed while its row number still holds. The index is checked only
    // afterwards, since a handler told of the edit may change the number of rows.
    EndEdit(TRUE);
    ForgetSortOrder();
    if (index < 0 || index > GetItemCount())
        index = GetItemCount();
    Row row = NewRow();
    // Surplus texts are ignored and missing ones stay empty.
    for (int i = 0; i < texts.size() && i < GetColumnCount(); ++i)
        row.texts[i] = texts[i];
    beginInsertRows(QModelIndex(), index, index);
    // An insertion in the middle renumbers the rows below it, so the lookup is dropped. At the end
    // no row moves and adding one entry keeps it valid.
    if (index < GetItemCount())
        ForgetDataIndex();
    else if (m_dataIndexed)
        m_rowsByData.insert(row.record.userData, index);
    m_rows.insert(index, std::move(row));
    endInsertRows();
    return index;
}

void CReportModel::AppendSourcedItems(const QVector<DWORD> &data)
{
    if (data.isEmpty())
        return;
    EndEdit(TRUE);
    ForgetSortOrder();
    const int first = GetItemCount();
    beginInsertRows(QModelIndex(), first, first + int(data.size()) - 1);
    // Rows may come in many batches: grow by half at least, never to the exact size each time.
    const qsizetype needed = first + data.size();
    // With room for 1000 rows and 1001 needed this reserves 1500; if 4000 are needed it reserves
    // 4000.
    if (m_rows.capacity() < needed)
        m_rows.reserve(std::max(needed, m_rows.capacity() + m_rows.capacity() / 2));
    for (DWORD value : data) {
        Row row;
        row.record.userData = value;
        row.sourced = true;
        // The size before the append is the number the new row will get.
        if (m_dataIndexed)
            m_rowsByData.insert(value, int(m_rows.size()));
        m_rows.append(std::move(row));
    }
    endInsertRows();
}

void CReportModel::ReserveItems(int count)
{
    if (count > m_rows.capacity())
        m_rows.reserve(count);
}

BOOL CReportModel::HasOwnTexts(int row) const
{
    return IsValidIndex(row) && !m_rows[row].sourced;
}

BOOL CReportModel::SetItemText(int row, int column, const QString &text)
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return FALSE;
    // An open edit is committed first, so if it is on this very cell the text given here wins.
    EndEdit(TRUE);
    ForgetSortOrder();
    OwnCells(m_rows[row]);
    m_rows[row].texts[column] = text;
    CellsChanged(row, column);
    return TRUE;
}

QString CReportModel::GetItemText(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return QString();
    return TextOf(m_rows[row], column);
}

BOOL CReportModel::DeleteItem(int row, BOOL selectNext)
{
    if (!IsValidIndex(row))
        return FALSE;
    // An edit in the row to be deleted is discarded; one in another row is committed before the
    // row numbers shift.
    EndEdit(m_editRow != row);
    beginRemoveRows(QModelIndex(), row, row);
    ForgetDataIndex();
    m_rows.removeAt(row);
    endRemoveRows();
    // The following row has moved up to this index. After the last row is deleted the index is no
    // longer valid and nothing is selected.
    if (selectNext && IsValidIndex(row))
        SetItemStates(row, RC_ITEM_SELECTED);
    return TRUE;
}

int CReportModel::DeleteAllItems(int flags)
{
    // The edit is discarded even when its row does not match the flags and stays.
    EndEdit(FALSE);
    if (flags & RC_ITEM_ALL) {
        const int count = GetItemCount();
        beginResetModel();
        ForgetDataIndex();
        m_rows.clear();
        endResetModel();
        return count;
    }
    // Indices shift with every deletion: test the same index again after deleting.
    int deleted = 0;
    int row = 0;
    while (row < GetItemCount()) {
        // Flags of 0 match no row, so nothing is deleted then.
        if (ExamItemStates(row, flags)) {
            DeleteItem(row, FALSE);
            ++deleted;
        } else {
            ++row;
        }
    }
    return deleted;
}

BOOL CReportModel::SetItemData(int row, DWORD data)
{
    if (!IsValidIndex(row))
        return FALSE;
    // The lookup still files the row under its old value, so a real change drops it.
    if (m_rows[row].record.userData != data)
        ForgetDataIndex();
    m_rows[row].record.userData = data;
    return TRUE;
}

// An invalid row gives 0, the same as a row whose data is 0.
DWORD CReportModel::GetItemData(int row) const
{
    return IsValidIndex(row) ? m_rows[row].record.userData : 0;
}

void CReportModel::ForgetDataIndex()
{
    m_dataIndexed = false;
    m_rowsByData.clear();
}

// The first search after the lookup was dropped walks all rows to rebuild it; later ones are
// single hash lookups until it is dropped again. Several rows may carry the same data.
QList<int> CReportModel::FindItemsByData(DWORD data) const
{
    if (!m_dataIndexed) {
        m_rowsByData.clear();
        m_rowsByData.reserve(m_rows.size());
        for (int row = 0; row < GetItemCount(); ++row)
            m_rowsByData.insert(m_rows[row].record.userData, row);
        m_dataIndexed = true;
    }
    QList<int> rows = m_rowsByData.values(data);
    // The hash returns equal keys in no useful row order; callers get ascending rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

BOOL CReportModel::SetItemImage(int row, int column, int image)
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return FALSE;
    // The remembered sort order stays, because sorting looks at texts only.
    OwnCells(m_rows[row]);
    m_rows[row].images[column] = image;
    CellsChanged(row, column);
    return TRUE;
}

int CReportModel::GetItemImage(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return -1;
    const int image = ImageOf(m_rows[row], column);
    // A number beyond the image list reads as -1, but the row keeps it, so it counts again once a
    // longer list is set.
    return image >= 0 && image < m_images.size() ? image : -1;
}

void CReportModel::SetImageList(const QList<QIcon> &images)
{
    m_images = images;
    // An empty table has no valid corner indices to put in the signal.
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, GetColumnCount() - 1));
}

void CReportModel::SetHeaderImageList(const QList<QIcon> &images)
{
    m_headerImages = images;
    if (GetColumnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, GetColumnCount() - 1);
}

BOOL CReportModel::SetHeaderImage(int column, int image, BOOL leftSide)
{
    if (column < 0 || column >= GetColumnCount())
        return FALSE;
    m_columns[column].image = image;
    m_columns[column].imageLeft = leftSide ? TRUE : FALSE;
    emit headerDataChanged(Qt::Horizontal, column, column);
    return TRUE;
}

BOOL CReportModel::IsHeaderImageLeft(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].imageLeft : FALSE;
}

void CReportModel::CellsChanged(int row, int column)
{
    emit dataChanged(index(row, column), index(row, column));
}

// ---- states ----

int CReportModel::GetItemStates(int row) const
{
    if (!IsValidIndex(row))
        return 0;
    // Exactly one flag of each pair is set, so a filter can ask for either side. An invalid row
    // has none of them.
    int states = 0;
    states |= m_selection->isSelected(index(row, 0)) ? RC_ITEM_SELECTED : RC_ITEM_UNSELECTED;
    states |= m_rows[row].check > 0 ? RC_ITEM_CHECKED : RC_ITEM_UNCHECKED;
    states |= m_selection->currentIndex().row() == row ? RC_ITEM_FOCUSED : RC_ITEM_UNFOCUSED;
    return states;
}

// All the given flags must hold: selected plus checked needs both, and both sides of one pair
// match no row. RC_ITEM_ALL matches any valid row, whatever else is set.
BOOL CReportModel::ExamItemStates(int row, int flags) const
{
    if (!IsValidIndex(row) || flags == 0)
        return FALSE;
    if (flags & RC_ITEM_ALL)
        return TRUE;
    return (GetItemStates(row) & flags) == flags;
}

// The row must be valid. An unchanged value sends no signal, which keeps UncheckAllBut from
// repainting rows that were already clear.
void CReportModel::SetCheck(int row, int check)
{
    if (m_rows[row].check == check)
        return;
    m_rows[row].check = check;
    if (GetColumnCount() > 0)
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

void CReportModel::UncheckAllBut(int row)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (i != row)
            SetCheck(i, 0);
    }
}

// The flags are applied in a fixed order, each setting before its opposite, so when both sides of
// a pair are given the clearing one wins.
BOOL CReportModel::SetItemStates(int row, int flags)
{
    if (!IsValidIndex(row) || flags == 0)
        return FALSE;
    const QModelIndex first = index(row, 0);
    if (flags & RC_ITEM_SELECTED)
        m_selection->select(first, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (flags & RC_ITEM_UNSELECTED)
        m_selection->select(first, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (flags & RC_ITEM_CHECKED) {
        SetCheck(row, 1);
        // Single check means one checked row in the whole list, above as well as below.
        if (m_checkStyle == 2)
            UncheckAllBut(row);
    }
    if (flags & RC_ITEM_UNCHECKED)
        SetCheck(row, 0);
    // NoUpdate moves the focus without touching the selection.
    if (flags & RC_ITEM_FOCUSED)
        m_selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    // Only the row that has the focus can give it up.
    if ((flags & RC_ITEM_UNFOCUSED) && m_selection->currentIndex().row() == row)
        m_selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return TRUE;
}

int CReportModel::SetAllItemStates(int filter, int flags)
{
    if (filter == 0 || flags == 0)
        return 0;
    const bool single = (flags & RC_ITEM_CHECKED) && m_checkStyle == 2;
    int count = 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (!ExamItemStates(row, filter))
            continue;
        // The single-check rule is applied once below, keeping the first checked row.
        const int restore = m_checkStyle;
        // With single check on, each matching row would clear the one before it: for matches 2, 5
        // and 7 row 7 would remain. Multiple check is therefore used for the pass.
        if (single)
            m_checkStyle = 1;
        SetItemStates(row, flags);
        m_checkStyle = restore;
        ++count;
    }
    if (single) {
        // The search starts at the top of the whole list, so a row that was checked before and did
        // not match the filter can be the one that is kept.
        for (int row = 0; row < GetItemCount(); ++row) {
            if (m_rows[row].check > 0) {
                UncheckAllBut(row);
                break;
            }
        }
    }
    return count;
}

int CReportModel::GetItemCountByState(int flags) const
{
    if (flags & RC_ITEM_ALL)
        return GetItemCount();
    int count = 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (ExamItemStates(row, flags))
            ++count;
    }
    return count;
}

// The search begins after the given row, and a negative value begins at row 0. To walk all
// matches, start with -1 and pass each result back until -1 is returned.
int CReportModel::GetNextItemByState(int flags, int after) const
{
    for (int row = after < 0 ? 0 : after + 1; row < GetItemCount(); ++row) {
        if (ExamItemStates(row, flags))
            return row;
    }
    return -1;
}

// Rows come in ascending order and are appended, so the lists are not emptied first. Either
// pointer may be null; with both null this only counts.
int CReportModel::GetSelectedItems(QVector<int> *rows, QVector<DWORD> *values) const
{
    int count = 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (!m_selection->isSelected(index(row, 0)))
            continue;
        if (rows)
            rows->append(row);
        if (values)
            values->append(m_rows[row].record.userData);
        ++count;
    }
    return count;
}

void CReportModel::SetCheckBoxes(BOOL on)
{
    // The marks in the rows are kept while the boxes are hidden.
    m_checkBoxes = on ? TRUE : FALSE;
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, 0), {Qt::CheckStateRole});
}

void CReportModel::SetCheckStyle(int style)
{
    m_checkStyle = style;
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, 0), {Qt::CheckStateRole});
}

// Applies a user's click on a check box. Style 0 has no boxes, 2 allows one checked row and 3 is
// read-only. A click that would not change the state gives FALSE.
BOOL CReportModel::UserSetCheck(int row, BOOL checked, UINT mouseMessage)
{
    if (!IsValidIndex(row) || m_checkStyle == 0)
        return FALSE;
    const bool before = m_rows[row].check > 0;
    const bool after = checked != FALSE;
    if (before == after)
        return FALSE;
    if (m_checkStyle == 3)
        return TRUE; // read-only: the box keeps its state and nobody is told
    // Checks, selection and focus are all settled before the callback and the signal, so a handler
    // sees the final state. Rows unchecked by the single-check rule are not reported on their own.
    SetCheck(row, after ? 1 : 0);
    if (m_checkStyle == 2 && after)
        UncheckAllBut(row);
    m_selection->clearSelection();
    SetItemStates(row, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    Notify(WM_REPORT_CHECKCHANGED, WPARAM(row), LPARAM(mouseMessage));
    emit checkChanged(row, mouseMessage);
    return TRUE;
}

// ---- colours ----

void CReportModel::SetItemTextColor(int row, int column, COLORREF color)
{
    // COLORREF(-1) asks for the default. The current default colour itself is stored, which is how
    // SysColorChange later recognises such cells.
    SetCellColors(row,
                  column,
                  color == COLORREF(-1) ? m_defaultText : color,
                  &CReportRow::textColors);
}

void CReportModel::SetItemBkColor(int row, int column, COLORREF color)
{
    SetCellColors(row, column, color == COLORREF(-1) ? m_defaultBk : color, &CReportRow::bkColors);
}

// The member pointer selects the text or the background list, so one loop serves both. Row -1 with
// column 2 colours that column in all rows; row 3 with column -1 colours the whole of row 3.
void CReportModel::SetCellColors(int row,
                                 int column,
                                 COLORREF color,
                                 QVector<COLORREF> CReportRow::*colors)
{
    // An invalid row or column stands for all of them.
    const bool rowValid = IsValidIndex(row);
    const bool columnValid = column >= 0 && column < GetColumnCount();
    for (int r = 0; r < GetItemCount(); ++r) {
        if (rowValid && r != row)
            continue;
        for (int c = 0; c < GetColumnCount(); ++c) {
            if (columnValid && c != column)
                continue;
            QVector<COLORREF> &cells = m_rows[r].record.*colors;
            // The list is made at the first colour set in a row. It is filled with defaults so
            // that the other cells keep their look and can be indexed.
            if (cells.isEmpty())
                cells.fill(colors == &CReportRow::textColors ? m_defaultText : m_defaultBk,
                           GetColumnCount());
            cells[c] = color;
        }
    }
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, GetColumnCount() - 1));
}

// COLORREF(-1) is given only for a bad position; a cell without a colour of its own gives the
// actual default.
COLORREF CReportModel::GetItemTextColor(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return COLORREF(-1);
    const QVector<COLORREF> &colors = m_rows[row].record.textColors;
    return colors.isEmpty() ? m_defaultText : colors[column];
}

COLORREF CReportModel::GetItemBkColor(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return COLORREF(-1);
    const QVector<COLORREF> &colors = m_rows[row].record.bkColors;
    return colors.isEmpty() ? m_defaultBk : colors[column];
}

// Cells that hold the old default follow to the new one, also when that colour was set explicitly,
// since the two cannot be told apart.
void CReportModel::SysColorChange(COLORREF text, COLORREF bk)
{
    if (text == m_defaultText && bk == m_defaultBk)
        return;
    for (Row &row : m_rows) {
        for (COLORREF &c : row.record.textColors) {
            if (c == m_defaultText)
                c = text;
        }
        for (COLORREF &c : row.record.bkColors) {
            if (c == m_defaultBk)
                c = bk;
        }
    }
    // Replaced only after the loop, which compares against the old values.
    m_defaultText = text;
    m_defaultBk = bk;
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, GetColumnCount() - 1));
}

// ---- sorting ----

void CReportModel::OnColumnClick(int column)
{
    // A new column starts ascending and a repeated click flips the direction. Once the order is
    // forgotten the column is -1, so a click on the same header starts ascending too.
    if (column != m_sortColumn)
        SortItems(column, TRUE);
    else
        SortItems(column, !m_sortAscending);
}

void CReportModel::SortItems(int column, BOOL ascending)
{
    // Runs before anything is read, so rows that the callback adds or changes take part in the
    // sort.
    if (m_beforeAllRows)
        m_beforeAllRows();
    // Must come before the sort column is set, because a committed edit forgets the sort order.
    EndEdit(TRUE);
    if (column < 0 || column >= GetColumnCount() || !m_sortable)
        return;
    m_sortColumn = column;
    m_sortAscending = ascending ? TRUE : FALSE;

    // order[k] is the old row that goes to position k; separator rows keep their places and
    // the rows between them are sorted as groups of their own.
    const int n = GetItemCount();
    // The keys look into the texts: the texts of sourced rows are held here while sorting.
    std::vector<QString> sourced(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (m_rows.at(i).sourced)
            sourced[size_t(i)] = TextOf(m_rows.at(i), column);
    }
    // Returns a reference, so a sourced text needs a place that outlives the call. Reading with
    // at() does not detach the list, which could copy the rows and move the texts.
    auto text = [&](int i) -> const QString & {
        return m_rows.at(i).sourced ? sourced[size_t(i)] : m_rows.at(i).texts.at(column);
    };
    std::vector<ReportSort::CellKey> keys;
    keys.reserve(size_t(n));
    // Each cell is two pointers away from its row: ask for the cells a little ahead, so that
    // reading them does not wait for memory one row at a time.
    constexpr int ahead = 8;
    for (int i = 0; i < n; ++i) {
        // Two stages: 16 rows ahead the string object is fetched, and 8 ahead, when it should have
        // arrived, its characters. Sourced rows are skipped because their text list is empty.
        if (i + 2 * ahead < n && !m_rows.at(i + 2 * ahead).sourced)
            __builtin_prefetch(m_rows.at(i + 2 * ahead).texts.constData() + column);
        if (i + ahead < n && !m_rows.at(i + ahead).sourced)
            __builtin_prefetch(m_rows.at(i + ahead).texts.at(column).constData());
        keys.push_back(ReportSort::ReadCell(text(i)));
    }
    QVector<int> order(n);
    std::vector<int> group;
    int groupStart = 0;
    // Runs one step past the end to close the last group. For B, A, separator, D, C ascending,
    // rows 0 to 1 and 3 to 4 are sorted apart, and order becomes 1 0 2 4 3.
    for (int i = 0; i <= n; ++i) {
        const bool separator = i < n && !m_separator.isNull() && text(i) == m_separator;
        if (i < n)
            order[i] = i;
        if (i == n || separator) {
            // A group of one row or none needs no sorting.
            if (i - 1 > groupStart) {
                group.assign(order.begin() + groupStart, order.begin() + i);
                ReportSort::SortGroup(keys, ascending != FALSE, group);
                std::copy(group.begin(), group.end(), order.begin() + groupStart);
            }
            groupStart = i + 1;
        }
    }
    // The keys refer to texts of rows that are about to move.
    keys.clear();

    // Must be sent before the first row moves, so that views can store their positions as
    // persistent indices.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    ForgetDataIndex();
    // The rows move into place along the cycles of the permutation: each is moved once and
    // no second list is built.
    QVector<int> newPosition(n);
    // The inverse of order, for moving indices: order 2 0 1 gives newPosition 1 2 0.
    for (int k = 0; k < n; ++k)
        newPosition[order[k]] = k;
    std::vector<bool> placed(size_t(n), false);
    for (int start = 0; start < n; ++start) {
        if (placed[size_t(start)] || order[start] == start)
            continue;
        // One row is held aside to free its place, and the cycle is then followed. With order 2 0
        // 1, row 0 is held, old row 2 goes to place 0, old row 1 to place 2, and the held row to
        // place 1.
        Row held = std::move(m_rows[start]);
        int k = start;
        while (order[k] != start) {
            m_rows[k] = std::move(m_rows[order[k]]);
            placed[size_t(k)] = true;
            k = order[k];
        }
        m_rows[k] = std::move(held);
        placed[size_t(k)] = true;
    }
    // Selection, focus and every other held index travel with their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // Both lists pair up by position, so after must keep the sequence of before.
    for (const QModelIndex &i : before)
        after.append(index(newPosition[i.row()], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);

    // Sent after layoutChanged, so handlers find the rows in their new order.
    Notify(WM_REPORT_SORTED, WPARAM(column), LPARAM(m_sortAscending ? 1 : 0));
    emit sorted(column, m_sortAscending);
}

// ---- editing ----

BOOL CReportModel::StartEdit(int row, int column)
{
    if (!m_editable || !IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return FALSE;
    // Starting again on the cell being edited keeps the editor and its text.
    if (row == m_editRow && column == m_editColumn)
        return TRUE;
    EndEdit(TRUE);
    m_editRow = row;
    m_editColumn = column;
    m_selection->clearSelection();
    SetItemStates(row, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    emit editStarted(row, column);
    return TRUE;
}

// Returns TRUE only when a changed text was stored. Methods that shift rows or columns call this
// first, so it must do nothing when no edit is open.
BOOL CReportModel::EndEdit(BOOL commit)
{
    if (!IsEditing())
        return FALSE;
    if (!m_editable)
        commit = FALSE;
    const int row = m_editRow;
    const int column = m_editColumn;
    // Read before editEnded is sent, since a receiver may take the editor down. Without an editor
    // callback the cell's own text is used, which then counts as unchanged.
    const QString text = m_editorText ? m_editorText() : GetItemText(row, column);
    // The edit state is cleared before anyone is told, so a parent that changes the list in
    // its handler does not end this edit a second time.
    m_editRow = -1;
    m_editColumn = -1;
    emit editEnded();
    // Checked again because a receiver of editEnded may have removed the row or column. An
    // unchanged text is not stored and leaves the sort order remembered.
    if (!commit || !IsValidIndex(row) || column >= GetColumnCount()
        || text.compare(TextOf(m_rows[row], column), Qt::CaseSensitive) == 0)
        return FALSE;
    OwnCells(m_rows[row]);
    m_rows[row].texts[column] = text;
    CellsChanged(row, column);
    // Forgotten before the notices, so a handler that sorts again keeps the order it has just set.
    ForgetSortOrder();
    Notify(WM_REPORT_EDITED, WPARAM(row), LPARAM(column));
    emit edited(row, column);
    return TRUE;
}

// ---- layout and export ----

QVector<int> CReportModel::SpreadWidths(const QVector<int> &widths,
                                        const QVector<int> &minimums,
                                        int total)
{
    // Scales the widths in proportion: 100 and 50 spread over 300 become 200 and 100. Fractions
    // are cut, so three equal widths over 100 give 33 each, 99 in all, while minimums can push the
    // sum above the total.
    QVector<int> result = widths;
    const int count = int(widths.size());
    if (count == 0)
        return result;
    long long sum = 0;
    for (int w : widths)
        sum += w;
    // Widths that already fit come back as they are, without the minimums being applied.
    if (sum == total)
        return result;
    for (int i = 0; i < count; ++i) {
        int w;
        if (sum <= 0) {
            // Before the first layout every width may be 0: share the total equally.
            w = total / count;
        } else {
            const float f = float(widths[i]) / float(sum) * float(total);
            // Converting an infinite, undefined or too large float to int is undefined, so such a
            // result becomes 0 and the minimum decides.
            w = std::isfinite(f) && std::fabs(f) < 1e9f ? int(f) : 0;
        }
        // A missing minimum counts as 0.
        result[i] = std::max(w, minimums.value(i, 0));
    }
    return result;
}

QByteArray CReportModel::ExportBytes() const
{
    if (m_beforeAllRows)
        m_beforeAllRows();
    QByteArray out;
    if (GetColumnCount() == 0)
        return out;
    // Each field is a quote, a TAB (so spreadsheets keep numbers as text), the text with its
    // quotes doubled, and a quote. Lines are written whole: a cut would split a double-byte
    // character and glue the next row onto the line.
    auto field = [](QString text) {
        // A text a"b comes out as a quote, a TAB, a""b and a quote.
        text.replace(u"\""_qs, u"\"\""_qs);
        return u"\"\t"_qs + text + u"\""_qs;
    };
    // A set language takes precedence; 0 falls back to the user's.
    const int language = m_userLanguage ? m_userLanguage : UserLanguage();
    auto writeLine = [&](const QStringList &fields) {
        out += ToOem(fields.join(u',') + u"\r\n"_qs, language);
    };
    QStringList header;
    // Titles are cut to 255 UTF-16 units before quoting, so the closing quote is always there.
    // Cell texts are not cut.
    for (const Column &c : m_columns)
        header.append(field(c.title.left(255)));
    writeLine(header);
    for (const Row &row : m_rows) {
        QStringList fields;
        for (int c = 0; c < GetColumnCount(); ++c)
            fields.append(field(TextOf(row, c)));
        writeLine(fields);
    }
    return out;
}

// The stream stays the caller's and is not closed here. The lines already end in "\r\n", so on
// Windows a stream opened in text mode would add a second "\r".
BOOL CReportModel::ExportText(FILE *file) const
{
    if (!file)
        return FALSE;
    const QByteArray bytes = ExportBytes();
    if (!bytes.isEmpty())
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    return TRUE;
}

// ---- model interface ----

int CReportModel::rowCount(const QModelIndex &parent) const
{
    // A table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : GetItemCount();
}

int CReportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : GetColumnCount();
}

static QVariant Alignment(int format)
{
    if (format == 1)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter));
    if (format == 2)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
}

QVariant CReportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IsValidIndex(index.row()) || index.column() >= GetColumnCount())
        return {};
    const Row &row = m_rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return TextOf(row, column);
    case Qt::TextAlignmentRole:
        return Alignment(m_columns[column].format);
    case Qt::ForegroundRole:
        // Only a colour that differs from the default is reported; otherwise the empty answer lets
        // the view use its own palette.
        if (!row.record.textColors.isEmpty() && row.record.textColors[column] != m_defaultText)
            return ToQColor(row.record.textColors[column]);
        return {};
    case Qt::BackgroundRole:
        if (!row.record.bkColors.isEmpty() && row.record.bkColors[column] != m_defaultBk)
            return ToQColor(row.record.bkColors[column]);
        return {};
    case Qt::CheckStateRole:
        // The box belongs to the first column and needs both the switch and a style other than 0.
        if (column == 0 && m_checkBoxes && m_checkStyle != 0)
            return row.check > 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole: {
        const int image = ImageOf(row, column);
        if (image >= 0 && image < m_images.size())
            return m_images[image];
        return {};
    }
    case Qt::UserRole:
        return QVariant::fromValue(uint(row.record.userData));
    default:
        return {};
    }
}

QVariant CReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= GetColumnCount())
        return {};
    const Column &c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole:
        return c.title;
    case Qt::TextAlignmentRole:
        return Alignment(c.format);
    case Qt::DecorationRole: {
        // Without header images of its own the header shares the list's images, and the column's
        // number then refers to those.
        const QList<QIcon> &images = m_headerImages.isEmpty() ? m_images : m_headerImages;
        if (c.image >= 0 && c.image < images.size())
            return images[c.image];
        return {};
    }
    default:
        return {};
    }
}

// ItemIsEditable is absent as well: an edit is opened through StartEdit, not by the view's own
// edit triggers.
Qt::ItemFlags CReportModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsUserCheckable: the list toggles check boxes itself, on the button press.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
