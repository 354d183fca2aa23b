#pragma once

#include "platform/base/WinTypes.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QItemSelectionModel>
#include <QList>
#include <QString>
#include <QVector>

#include <cstdio>
#include <functional>

using COLORREF = DWORD; // 0x00BBGGRR

// Notices of the report list to its parent window (wParam, lParam as noted).
constexpr UINT WM_REPORT_CHECKCHANGED = 0xA710; // row, the mouse message that changed it
constexpr UINT WM_REPORT_SORTED = 0xA711;       // sort column, 1 ascending / 0 descending
constexpr UINT WM_REPORT_EDITED = 0xA712;       // row, column

// Row state flags: to select rows and to set their state.
constexpr int RC_ITEM_ALL = 0x01;
constexpr int RC_ITEM_SELECTED = 0x02;
constexpr int RC_ITEM_UNSELECTED = 0x04;
constexpr int RC_ITEM_CHECKED = 0x08;
constexpr int RC_ITEM_UNCHECKED = 0x10;
constexpr int RC_ITEM_FOCUSED = 0x20;
constexpr int RC_ITEM_UNFOCUSED = 0x40;

// The record behind every row: the caller's value and a colour pair per cell.
struct CReportRow
{
    DWORD userData = 0;
    QVector<COLORREF> textColors;
    QVector<COLORREF> bkColors;
};

// Where the rows that keep no texts of their own get them: asked by the row's user data when a
// cell is shown, sorted or exported. A list of many rows then holds no strings for them until a
// cell of the row is set.
class IReportCellSource
{
public:
    virtual QString CellText(DWORD data, int column) const = 0;
    virtual int CellImage(DWORD data, int column) const = 0;

protected:
    ~IReportCellSource() = default;
};

// The logic of the report list without its window: columns from a description string, rows
// with their records, texts, images and check marks, the row states (selection and focus live
// in the selection model that the view shares), the typed sort inside separator groups, the
// in-place edit state, the column spreading and the text export. The notices to the parent
// go out as signals and through the notify callback (the parent window's SendMessage).
class CReportModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using NotifyFn = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit CReportModel(QObject *parent = nullptr);
    ~CReportModel() override;

    QItemSelectionModel *SelectionModel() const { return m_selection; }
    void SetNotify(NotifyFn notify) { m_notify = std::move(notify); }

    // Columns.
    BOOL SetColumnHeader(const QString &description);
    int InsertColumn(int index, const QString &title, int format = 0, int width = 100);
    BOOL DeleteColumn(int index);
    void DeleteAllColumns();
    int GetColumnCount() const { return int(m_columns.size()); }
    QString GetColumnTitle(int column) const;
    int GetColumnFormat(int column) const; // 0 left, 1 centre, 2 right
    int GetColumnWidth(int column) const;  // the width the column was created with
    int GetMinColumnWidth(int column) const;

    // Rows.
    int InsertItem(int index, const QStringList &texts);
    // Rows at the end whose texts and images come from the cell source (which must be set and
    // outlive them), one per user data value; one notice for all. Setting a text or an image
    // of such a row gives it texts and images of its own, read from the source first.
    void AppendSourcedItems(const QVector<DWORD> &data);
    // Room for this many rows in all, for an owner that knows how many will come in batches.
    void ReserveItems(int count);
    void SetCellSource(const IReportCellSource *source) { m_source = source; }
    // Called first by what needs every row (a sort, the export), so that an owner still
    // adding rows in the background can add the rest.
    void SetBeforeAllRows(std::function<void()> beforeAllRows)
    {
        m_beforeAllRows = std::move(beforeAllRows);
    }
    // False for a row that takes its texts from the cell source.
    BOOL HasOwnTexts(int row) const;
    BOOL SetItemText(int row, int column, const QString &text);
    QString GetItemText(int row, int column) const;
    BOOL DeleteItem(int row, BOOL selectNext = FALSE);
    int DeleteAllItems(int flags = RC_ITEM_ALL);
    int GetItemCount() const { return int(m_rows.size()); }
    BOOL IsValidIndex(int row) const { return row >= 0 && row < GetItemCount(); }
    BOOL SetItemData(int row, DWORD data);
    DWORD GetItemData(int row) const;
    // The rows whose item data is data, in row order. A list of many rows finds them without
    // looking at every row: an index of the data is kept from the first look until the rows
    // are sorted, removed or their data changed (appended rows join it).
    QList<int> FindItemsByData(DWORD data) const;
    BOOL SetItemImage(int row, int column, int image);
    int GetItemImage(int row, int column) const;
    void SetImageList(const QList<QIcon> &images);
    const QList<QIcon> &GetImageList() const { return m_images; }
    // The header's own images (its image list); without them the titles take the rows'.
    void SetHeaderImageList(const QList<QIcon> &images);
    // The image shows on the right of the title unless leftSide.
    BOOL SetHeaderImage(int column, int image, BOOL leftSide = FALSE);
    BOOL IsHeaderImageLeft(int column) const;

    // States.
    int GetItemStates(int row) const;
    BOOL SetItemStates(int row, int flags);
    int SetAllItemStates(int filter, int flags);
    int GetItemCountByState(int flags) const;
    int GetNextItemByState(int flags, int after = -1) const;
    BOOL ExamItemStates(int row, int flags) const;
    // The selected rows and their user data, in list order.
    int GetSelectedItems(QVector<int> *rows, QVector<DWORD> *values) const;

    // Check boxes show only when the owner turns them on; the style says how they behave:
    // 0 none, 1 free, 2 single check, 3 read-only.
    void SetCheckBoxes(BOOL on);
    BOOL HasCheckBoxes() const { return m_checkBoxes; }
    void SetCheckStyle(int style);
    int GetCheckStyle() const { return m_checkStyle; }
    // A check change made by the user: the new state is set, then the style's rules apply.
    // Returns TRUE when the change was evaluated (the style reacts to it).
    BOOL UserSetCheck(int row, BOOL checked, UINT mouseMessage);

    // Colours; -1 stands for the default text or background colour.
    void SetItemTextColor(int row, int column, COLORREF color);
    void SetItemBkColor(int row, int column, COLORREF color);
    COLORREF GetItemTextColor(int row, int column) const;
    COLORREF GetItemBkColor(int row, int column) const;
    COLORREF DefaultTextColor() const { return m_defaultText; }
    COLORREF DefaultBkColor() const { return m_defaultBk; }
    // A change of the system colours: cells that showed the old defaults take the new ones.
    void SysColorChange(COLORREF text, COLORREF bk);
    static QColor ToQColor(COLORREF color);
    static COLORREF FromQColor(const QColor &color);

    // Sorting.
    void SetSeparatorText(const QString &text) { m_separator = text; }
    QString GetSeparatorText() const { return m_separator; }
    void SetSortable(BOOL sortable) { m_sortable = sortable; }
    void SortItems(int column, BOOL ascending);
    void OnColumnClick(int column);
    int GetSortColumn() const { return m_sortColumn; }
    BOOL IsSortAscending() const { return m_sortAscending; }

    // In-place editing.
    void SetEditable(BOOL editable) { m_editable = editable; }
    BOOL IsEditable() const { return m_editable; }
    BOOL StartEdit(int row, int column);
    BOOL EndEdit(BOOL commit);
    BOOL IsEditing() const { return m_editRow >= 0 && m_editColumn >= 0; }
    int GetEditRow() const { return m_editRow; }
    int GetEditColumn() const { return m_editColumn; }
    // The view supplies the editor's text and shows or hides the editor.
    void SetEditorText(std::function<QString()> editorText)
    {
        m_editorText = std::move(editorText);
    }

    // Widths for the columns when a total width is spread over them; never below a column's
    // minimum. Columns that have no width yet share the total equally.
    static QVector<int> SpreadWidths(const QVector<int> &widths,
                                     const QVector<int> &minimums,
                                     int total);

    // The header and every row as text lines in the OEM code page of the installation's
    // language, or of the language set here.
    BOOL ExportText(FILE *file) const;
    QByteArray ExportBytes() const;
    void SetUserLanguage(int language) { m_userLanguage = language; }

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void checkChanged(int row, UINT mouseMessage);
    void sorted(int column, bool ascending);
    void edited(int row, int column);
    void editStarted(int row, int column);
    void editEnded();

private:
    void SetCellColors(int row, int column, COLORREF color, QVector<COLORREF> CReportRow::*colors);
    struct Column
    {
        QString title;
        int format = 0;
        int width = 100;
        int minWidth = 0;
        int image = -1;
        BOOL imageLeft = FALSE;
    };
    // Empty colour lists mean the default colours; a sourced row keeps no texts or images.
    struct Row
    {
        CReportRow record;
        QStringList texts;
        QVector<int> images;
        int check = 0;
        bool sourced = false;
    };
    QString TextOf(const Row &row, int column) const;
    int ImageOf(const Row &row, int column) const;
    void OwnCells(Row &row) const;

    LRESULT Notify(UINT message, WPARAM wParam, LPARAM lParam);
    void ForgetSortOrder();
    void SetCheck(int row, int check);
    void UncheckAllBut(int row);
    void CellsChanged(int row, int column);
    Row NewRow() const;

    QItemSelectionModel *m_selection = nullptr;
    NotifyFn m_notify;
    const IReportCellSource *m_source = nullptr;
    std::function<QString()> m_editorText;
    std::function<void()> m_beforeAllRows;
    QVector<Column> m_columns;
    QVector<Row> m_rows;
    // Row numbers by item data (FindItemsByData); valid while m_dataIndexed.
    mutable QMultiHash<DWORD, int> m_rowsByData;
    mutable bool m_dataIndexed = false;
    void ForgetDataIndex();
    QList<QIcon> m_images;
    QList<QIcon> m_headerImages;
    COLORREF m_defaultText = 0x000000;
    COLORREF m_defaultBk = 0xFFFFFF;
    QString m_separator;
    BOOL m_editable = FALSE;
    int m_editRow = -1;
    int m_editColumn = -1;
    BOOL m_checkBoxes = FALSE;
    int m_checkStyle = 1;
    BOOL m_sortable = TRUE;
    int m_sortColumn = -1;
    BOOL m_sortAscending = TRUE;
    int m_userLanguage = 0; // 0: the installation's (UserLanguage)
};
