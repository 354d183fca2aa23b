#include "common/ReportModel.h"

#include "platform/text/CodePage.h"
#include "platform/text/CrtInt.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool IsBlank(QChar c)
{
    // The C runtime's iswspace for the characters that matter here.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'
           || c.isSpace();
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool AllDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

// Pure digit strings of any length by value: fax and phone numbers have more digits than a
// 32-bit reading holds.
int CompareDigitStrings(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// The whole text as one unsigned 32-bit number in base 16, read as wcstoul reads it (blanks,
// sign, "0x"; a minus negates modulo 2^32). A value that does not fit is no reading at all:
// saturating would make every long number equal.
bool ReadHex(QStringView s, uint32_t *value)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i + 2 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')
        && HexDigit(s[i + 2]) >= 0)
        i += 2;
    const qsizetype digitsStart = i;
    uint64_t v = 0;
    while (i < n && HexDigit(s[i]) >= 0) {
        v = v * 16 + uint64_t(HexDigit(s[i]));
        if (v > 0xFFFFFFFFull)
            return false;
        ++i;
    }
    if (i == digitsStart || i != n)
        return false;
    uint32_t r = uint32_t(v);
    if (negative)
        r = uint32_t(0u - r);
    *value = r;
    return true;
}

// A floating-point number (as wcstod reads it) that ends the text or is followed only by "%".
bool ReadDecimal(QStringView s, double *value)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    const qsizetype start = i;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && IsDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && IsDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        if (j < n && IsDigit(s[j])) {
            while (j < n && IsDigit(s[j]))
                ++j;
            i = j;
        }
    }
    const QStringView rest = s.mid(i);
    if (!rest.isEmpty() && rest != u"%")
        return false;
    *value = std::strtod(s.mid(start, i - start).toLatin1().constData(), nullptr);
    return true;
}

// Date and time as the user would type or see them: the locale's formats and ISO forms.
bool ReadDate(const QString &s, QDateTime *value)
{
    static const QStringList dateTimeFormats = [] {
        const QLocale locale = QLocale::system();
        return QStringList{u"yyyy-MM-dd HH:mm:ss"_qs,
                           u"yyyy-MM-dd HH:mm"_qs,
                           u"yyyy/MM/dd HH:mm:ss"_qs,
                           locale.dateTimeFormat(QLocale::ShortFormat),
                           locale.dateTimeFormat(QLocale::LongFormat)};
    }();
    static const QStringList dateFormats = [] {
        const QLocale locale = QLocale::system();
        return QStringList{u"yyyy-MM-dd"_qs,
                           u"yyyy/MM/dd"_qs,
                           locale.dateFormat(QLocale::ShortFormat),
                           locale.dateFormat(QLocale::LongFormat)};
    }();
    const QString t = s.trimmed();
    if (t.isEmpty() || !(t[0].isDigit() || t[0].isLetter()))
        return false;
    // Every date has digits; plain words need not go through the parsers.
    if (std::none_of(t.cbegin(), t.cend(), [](QChar c) { return IsDigit(c); }))
        return false;
    for (const QString &f : dateTimeFormats) {
        const QDateTime d = QDateTime::fromString(t, f);
        if (d.isValid()) {
            *value = d;
            return true;
        }
    }
    for (const QString &f : dateFormats) {
        const QDate d = QDate::fromString(t, f);
        if (d.isValid()) {
            *value = QDateTime(d, QTime(0, 0));
            return true;
        }
    }
    return false;
}

template<typename T>
int Order(T a, T b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}

// Every reading of a cell text, made once per cell for a sort rather than once per comparison.
struct CellKey
{
    QString text;
    bool digits = false;
    bool hexOk = false;
    uint32_t hex = 0;
    bool decimalOk = false;
    double decimal = 0;
    // The date is read only when a comparison gets that far: most columns never do.
    mutable int dateState = -1; // -1 not read yet, 0 no date, 1 a date
    mutable QDateTime date;

    bool HasDate() const
    {
        if (dateState < 0)
            dateState = ReadDate(text, &date) ? 1 : 0;
        return dateState == 1;
    }
};

CellKey ReadCell(const QString &text)
{
    CellKey key;
    key.text = text;
    key.digits = AllDigits(text);
    key.hexOk = ReadHex(text, &key.hex);
    key.decimalOk = ReadDecimal(text, &key.decimal);
    return key;
}

// The first rule that applies to both texts decides: digits only, hexadecimal, decimal, date,
// then the texts code unit by code unit.
int CompareKeys(const CellKey &a, const CellKey &b)
{
    if (a.digits && b.digits)
        return CompareDigitStrings(a.text, b.text);
    if (a.hexOk && b.hexOk)
        return Order(a.hex, b.hex);
    if (a.decimalOk && b.decimalOk)
        return Order(a.decimal, b.decimal);
    if (a.HasDate() && b.HasDate())
        return Order(a.date, b.date);
    const int c = a.text.compare(b.text, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The quicksort of the list: middle element as pivot, indices moving inwards, recursion on the
// left part and a loop on the right. Not stable. keys[row] is the row's reading.
void SortGroup(const QVector<CellKey> &keys, bool ascending, int first, int last, QVector<int> &order)
{
    auto compare = [&](int row, const CellKey &pivot) {
        const int c = CompareKeys(keys[row], pivot);
        return ascending ? c : -c;
    };
    while (first < last) {
        int i = first;
        int j = last;
        const CellKey &pivot = keys[order[(first + last) / 2]];
        do {
            while (i < last && compare(order[i], pivot) < 0)
                ++i;
            while (j > first && compare(order[j], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(order[i], order[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (first < j)
            SortGroup(keys, ascending, first, j, order);
        first = i;
    }
}

} // namespace

CReportModel::CReportModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_selection(new QItemSelectionModel(this, this))
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QPalette palette = QGuiApplication::palette();
        m_defaultText = FromQColor(palette.color(QPalette::Text));
        m_defaultBk = FromQColor(palette.color(QPalette::Base));
    }
}

CReportModel::~CReportModel() = default;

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

void CReportModel::ForgetSortOrder()
{
    m_sortColumn = -1;
    m_sortAscending = TRUE;
}

CReportModel::Row CReportModel::NewRow() const
{
    Row row;
    const int n = GetColumnCount();
    row.record.textColors.fill(m_defaultText, n);
    row.record.bkColors.fill(m_defaultBk, n);
    row.images.fill(-1, n);
    for (int i = 0; i < n; ++i)
        row.texts.append(QString());
    return row;
}

// ---- columns ----

BOOL CReportModel::SetColumnHeader(const QString &description)
{
    DeleteAllItems(RC_ITEM_ALL);
    DeleteAllColumns();
    EndEdit(FALSE);
    const QStringList pieces = description.split(u';', Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QStringList parts = piece.split(u',', Qt::SkipEmptyParts);
        const QString title = parts.value(0);
        const int width = parts.size() > 1 ? CrtAtoI(parts[1]) : 100;
        const int code = parts.size() > 2 ? CrtAtoI(parts[2]) : 0;
        const int format = (code == 1 || code == 2) ? code : 0;
        const int index = InsertColumn(GetColumnCount(), title, format, width);
        if (index >= 0)
            m_columns[index].minWidth = width;
    }
    return GetColumnCount() > 0;
}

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
    for (Row &row : m_rows) {
        row.record.textColors.insert(index, m_defaultText);
        row.record.bkColors.insert(index, m_defaultBk);
        row.images.insert(index, -1);
        row.texts.insert(index, QString());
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
    for (Row &row : m_rows) {
        row.record.textColors.removeAt(index);
        row.record.bkColors.removeAt(index);
        row.images.removeAt(index);
        row.texts.removeAt(index);
    }
    endRemoveColumns();
    return TRUE;
}

void CReportModel::DeleteAllColumns()
{
    EndEdit(TRUE);
    while (GetColumnCount() > 0)
        DeleteColumn(GetColumnCount() - 1);
}

QString CReportModel::GetColumnTitle(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].title : QString();
}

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
    EndEdit(TRUE);
    ForgetSortOrder();
    if (index < 0 || index > GetItemCount())
        index = GetItemCount();
    Row row = NewRow();
    for (int i = 0; i < texts.size() && i < GetColumnCount(); ++i)
        row.texts[i] = texts[i];
    beginInsertRows(QModelIndex(), index, index);
    m_rows.insert(index, row);
    endInsertRows();
    return index;
}

BOOL CReportModel::SetItemText(int row, int column, const QString &text)
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return FALSE;
    EndEdit(TRUE);
    ForgetSortOrder();
    m_rows[row].texts[column] = text;
    CellsChanged(row, column);
    return TRUE;
}

QString CReportModel::GetItemText(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return QString();
    return m_rows[row].texts[column];
}

BOOL CReportModel::DeleteItem(int row, BOOL selectNext)
{
    if (!IsValidIndex(row))
        return FALSE;
    EndEdit(m_editRow != row);
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    if (selectNext && IsValidIndex(row))
        SetItemStates(row, RC_ITEM_SELECTED);
    return TRUE;
}

int CReportModel::DeleteAllItems(int flags)
{
    EndEdit(FALSE);
    if (flags & RC_ITEM_ALL) {
        const int count = GetItemCount();
        beginResetModel();
        m_rows.clear();
        endResetModel();
        return count;
    }
    // Indices shift with every deletion: test the same index again after deleting.
    int deleted = 0;
    int row = 0;
    while (row < GetItemCount()) {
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
    m_rows[row].record.userData = data;
    return TRUE;
}

DWORD CReportModel::GetItemData(int row) const
{
    return IsValidIndex(row) ? m_rows[row].record.userData : 0;
}

BOOL CReportModel::SetItemImage(int row, int column, int image)
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return FALSE;
    m_rows[row].images[column] = image;
    CellsChanged(row, column);
    return TRUE;
}

int CReportModel::GetItemImage(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return -1;
    const int image = m_rows[row].images[column];
    return image >= 0 && image < m_images.size() ? image : -1;
}

void CReportModel::SetImageList(const QList<QIcon> &images)
{
    m_images = images;
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, GetColumnCount() - 1));
}

BOOL CReportModel::SetHeaderImage(int column, int image)
{
    if (column < 0 || column >= GetColumnCount())
        return FALSE;
    m_columns[column].image = image;
    emit headerDataChanged(Qt::Horizontal, column, column);
    return TRUE;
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
    int states = 0;
    states |= m_selection->isSelected(index(row, 0)) ? RC_ITEM_SELECTED : RC_ITEM_UNSELECTED;
    states |= m_rows[row].check > 0 ? RC_ITEM_CHECKED : RC_ITEM_UNCHECKED;
    states |= m_selection->currentIndex().row() == row ? RC_ITEM_FOCUSED : RC_ITEM_UNFOCUSED;
    return states;
}

BOOL CReportModel::ExamItemStates(int row, int flags) const
{
    if (!IsValidIndex(row) || flags == 0)
        return FALSE;
    if (flags & RC_ITEM_ALL)
        return TRUE;
    return (GetItemStates(row) & flags) == flags;
}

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
    if (flags & RC_ITEM_FOCUSED)
        m_selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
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
        if (single)
            m_checkStyle = 1;
        SetItemStates(row, flags);
        m_checkStyle = restore;
        ++count;
    }
    if (single) {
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

int CReportModel::GetNextItemByState(int flags, int after) const
{
    for (int row = after < 0 ? 0 : after + 1; row < GetItemCount(); ++row) {
        if (ExamItemStates(row, flags))
            return row;
    }
    return -1;
}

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

void CReportModel::SetCheckStyle(int style)
{
    m_checkStyle = style;
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, 0), {Qt::CheckStateRole});
}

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
    SetCellColors(row,
                  column,
                  color == COLORREF(-1) ? m_defaultText : color,
                  &CReportRow::textColors);
}

void CReportModel::SetItemBkColor(int row, int column, COLORREF color)
{
    SetCellColors(row, column, color == COLORREF(-1) ? m_defaultBk : color, &CReportRow::bkColors);
}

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
            (m_rows[r].record.*colors)[c] = color;
        }
    }
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, GetColumnCount() - 1));
}

COLORREF CReportModel::GetItemTextColor(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return COLORREF(-1);
    return m_rows[row].record.textColors[column];
}

COLORREF CReportModel::GetItemBkColor(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return COLORREF(-1);
    return m_rows[row].record.bkColors[column];
}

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
    m_defaultText = text;
    m_defaultBk = bk;
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, GetColumnCount() - 1));
}

// ---- sorting ----

int CReportModel::CompareCells(const QString &a, const QString &b)
{
    return CompareKeys(ReadCell(a), ReadCell(b));
}

void CReportModel::OnColumnClick(int column)
{
    if (column != m_sortColumn)
        SortItems(column, TRUE);
    else
        SortItems(column, !m_sortAscending);
}

void CReportModel::SortItems(int column, BOOL ascending)
{
    EndEdit(TRUE);
    if (column < 0 || column >= GetColumnCount() || !m_sortable)
        return;
    m_sortColumn = column;
    m_sortAscending = ascending ? TRUE : FALSE;

    // order[k] is the old row that goes to position k; separator rows keep their places and
    // the rows between them are sorted as groups of their own.
    const int n = GetItemCount();
    QVector<int> order(n);
    QVector<CellKey> keys(n);
    for (int i = 0; i < n; ++i) {
        order[i] = i;
        keys[i] = ReadCell(m_rows[i].texts[column]);
    }
    int groupStart = 0;
    for (int i = 0; i <= n; ++i) {
        const bool separator = i < n && !m_separator.isNull()
                               && m_rows[i].texts[column] == m_separator;
        if (i == n || separator) {
            if (i - 1 > groupStart)
                SortGroup(keys, ascending != FALSE, groupStart, i - 1, order);
            groupStart = i + 1;
        }
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<Row> rows;
    rows.reserve(n);
    QVector<int> newPosition(n);
    for (int k = 0; k < n; ++k) {
        rows.append(m_rows[order[k]]);
        newPosition[order[k]] = k;
    }
    m_rows = rows;
    // Selection, focus and every other held index travel with their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(index(newPosition[i.row()], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);

    Notify(WM_REPORT_SORTED, WPARAM(column), LPARAM(m_sortAscending ? 1 : 0));
    emit sorted(column, m_sortAscending);
}

// ---- editing ----

BOOL CReportModel::StartEdit(int row, int column)
{
    if (!m_editable || !IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return FALSE;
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

BOOL CReportModel::EndEdit(BOOL commit)
{
    if (!IsEditing())
        return FALSE;
    if (!m_editable)
        commit = FALSE;
    const int row = m_editRow;
    const int column = m_editColumn;
    const QString text = m_editorText ? m_editorText() : GetItemText(row, column);
    // The edit state is cleared before anyone is told, so a parent that changes the list in
    // its handler does not end this edit a second time.
    m_editRow = -1;
    m_editColumn = -1;
    emit editEnded();
    if (!commit || !IsValidIndex(row) || column >= GetColumnCount()
        || text.compare(m_rows[row].texts[column], Qt::CaseSensitive) == 0)
        return FALSE;
    m_rows[row].texts[column] = text;
    CellsChanged(row, column);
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
    QVector<int> result = widths;
    const int count = int(widths.size());
    if (count == 0)
        return result;
    long long sum = 0;
    for (int w : widths)
        sum += w;
    if (sum == total)
        return result;
    for (int i = 0; i < count; ++i) {
        int w;
        if (sum <= 0) {
            // Before the first layout every width may be 0: share the total equally.
            w = total / count;
        } else {
            const float f = float(widths[i]) / float(sum) * float(total);
            w = std::isfinite(f) && std::fabs(f) < 1e9f ? int(f) : 0;
        }
        result[i] = std::max(w, minimums.value(i, 0));
    }
    return result;
}

QByteArray CReportModel::ExportBytes() const
{
    QByteArray out;
    if (GetColumnCount() == 0)
        return out;
    // Each field is a quote, a TAB (so spreadsheets keep numbers as text), the text with its
    // quotes doubled, and a quote. Lines are written whole: a cut would split a double-byte
    // character and glue the next row onto the line.
    auto field = [](QString text) {
        text.replace(u"\""_qs, u"\"\""_qs);
        return u"\"\t"_qs + text + u"\""_qs;
    };
    auto writeLine = [&](const QStringList &fields) {
        out += ToOem(fields.join(u',') + u"\r\n"_qs, m_userLanguage);
    };
    QStringList header;
    for (const Column &c : m_columns)
        header.append(field(c.title.left(255)));
    writeLine(header);
    for (const Row &row : m_rows) {
        QStringList fields;
        for (int c = 0; c < GetColumnCount(); ++c)
            fields.append(field(row.texts[c]));
        writeLine(fields);
    }
    return out;
}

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
        return row.texts[column];
    case Qt::TextAlignmentRole:
        return Alignment(m_columns[column].format);
    case Qt::ForegroundRole:
        if (row.record.textColors[column] != m_defaultText)
            return ToQColor(row.record.textColors[column]);
        return {};
    case Qt::BackgroundRole:
        if (row.record.bkColors[column] != m_defaultBk)
            return ToQColor(row.record.bkColors[column]);
        return {};
    case Qt::CheckStateRole:
        if (column == 0 && m_checkStyle != 0)
            return row.check > 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole: {
        const int image = row.images[column];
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
    case Qt::DecorationRole:
        if (c.image >= 0 && c.image < m_images.size())
            return m_images[c.image];
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags CReportModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsUserCheckable: the list toggles check boxes itself, on the button press.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
