#pragma once

#include "common/RepaintPacer.h"
#include "common/ReportModel.h"

#include <QElapsedTimer>
#include <QTreeView>

#include <cstdio>

class QLineEdit;
class QTimer;

// The sortable report list of every list in the system: a view over a CReportModel, which holds
// the rows and all the rules. The view adds what needs a window: the check-box clicks, the
// click that starts an in-place edit, the editor and its keys, column widths, grid lines and
// the system colours. The notices go to the parent window (the nearest ancestor with a window
// handle) with SendMessage, and out as the model's signals; SetNotify sends them elsewhere.
// Changes to the rows repaint the list at most once a frame: a burst of changes (a server
// pushing reports) costs one paint, not one a change.
class CReportCtrl : public QTreeView
{
    Q_OBJECT

public:
    explicit CReportCtrl(QWidget *parent = nullptr);
    // Over the caller's model, which must outlive the control (a controller's rows).
    CReportCtrl(QWidget *parent, CReportModel *model);
    ~CReportCtrl() override;

    CReportModel *Model() const { return m_model; }
    void SetNotify(CReportModel::NotifyFn notify) { m_model->SetNotify(std::move(notify)); }
    // The handle of the window that receives the notices; 0 when no ancestor has one.
    HWND GetParentHandle() const;

    BOOL SetColumnHeader(const QString &description)
    {
        return m_model->SetColumnHeader(description);
    }
    int InsertColumn(int index, const QString &title, int format = 0, int width = 100)
    {
        return m_model->InsertColumn(index, title, format, width);
    }
    BOOL DeleteColumn(int index) { return m_model->DeleteColumn(index); }
    int GetColumnCount() const { return m_model->GetColumnCount(); }
    QHeaderView *GetHeaderCtrl() const { return header(); }
    void SetGridLines(BOOL on);

    int InsertItem(int index, const QStringList &texts)
    {
        return m_model->InsertItem(index, texts);
    }
    BOOL SetItemText(int row, int column, const QString &text)
    {
        return m_model->SetItemText(row, column, text);
    }
    QString GetItemText(int row, int column) const { return m_model->GetItemText(row, column); }
    BOOL DeleteItem(int row, BOOL selectNext = FALSE)
    {
        return m_model->DeleteItem(row, selectNext);
    }
    int DeleteAllItems(int flags = RC_ITEM_ALL) { return m_model->DeleteAllItems(flags); }
    int GetItemCount() const { return m_model->GetItemCount(); }
    BOOL IsValidIndex(int row) const { return m_model->IsValidIndex(row); }
    BOOL SetItemData(int row, DWORD data) { return m_model->SetItemData(row, data); }
    DWORD GetItemData(int row) const { return m_model->GetItemData(row); }
    BOOL SetItemImage(int row, int column, int image)
    {
        return m_model->SetItemImage(row, column, image);
    }
    int GetItemImage(int row, int column) const { return m_model->GetItemImage(row, column); }
    void SetImageList(const QList<QIcon> &images) { m_model->SetImageList(images); }
    // The image shows on the right of the title unless leftSide.
    BOOL SetHeaderImage(int column, int image, BOOL leftSide = FALSE)
    {
        return m_model->SetHeaderImage(column, image, leftSide);
    }

    int GetItemStates(int row) const { return m_model->GetItemStates(row); }
    BOOL SetItemStates(int row, int flags) { return m_model->SetItemStates(row, flags); }
    int SetAllItemStates(int filter, int flags) { return m_model->SetAllItemStates(filter, flags); }
    int GetItemCountByState(int flags) const { return m_model->GetItemCountByState(flags); }
    int GetNextItemByState(int flags, int after = -1) const
    {
        return m_model->GetNextItemByState(flags, after);
    }
    int GetSelectedItems(QVector<int> *rows, QVector<DWORD> *values) const
    {
        return m_model->GetSelectedItems(rows, values);
    }

    // Check boxes show only when turned on; the style says how they behave.
    void SetCheckBoxes(BOOL on) { m_model->SetCheckBoxes(on); }
    void SetCheckStyle(int style) { m_model->SetCheckStyle(style); }
    int GetCheckStyle() const { return m_model->GetCheckStyle(); }
    void SetEditable(BOOL editable) { m_model->SetEditable(editable); }
    void SetSeparatorText(const QString &text) { m_model->SetSeparatorText(text); }

    void SetItemTextColor(int row, int column, COLORREF color)
    {
        m_model->SetItemTextColor(row, column, color);
    }
    void SetItemBkColor(int row, int column, COLORREF color)
    {
        m_model->SetItemBkColor(row, column, color);
    }
    COLORREF GetItemTextColor(int row, int column) const
    {
        return m_model->GetItemTextColor(row, column);
    }
    COLORREF GetItemBkColor(int row, int column) const
    {
        return m_model->GetItemBkColor(row, column);
    }

    void SortItems(int column, BOOL ascending);
    BOOL StartEdit(int row, int column) { return m_model->StartEdit(row, column); }
    BOOL EndEdit(BOOL commit) { return m_model->EndEdit(commit); }
    QLineEdit *Editor() const { return m_editor; }

    // Spreads a width over the columns (total < 1: the list's client width).
    void ResizeColumns(int total = 0);
    // Fills the parent's client area and spreads the columns over the new width.
    void AdjustColumnWidths();
    BOOL ExportText(FILE *file) const { return m_model->ExportText(file); }

    // The check box of a cell, in viewport coordinates (empty when it shows none).
    QRect CheckRect(const QModelIndex &index) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void dataChanged(const QModelIndex &topLeft,
                     const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void changeEvent(QEvent *event) override;
    void drawRow(QPainter *painter,
                 const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;

private:
    void HandleButton(QMouseEvent *event, bool doubleClick);
    void ShowEditor(int row, int column);
    void HideEditor();
    bool EditorKey(QKeyEvent *event);
    void UpdateSortable();
    // A change to the cells (or to all rows, without cells): true when it shows now, false
    // when it is held to the end of the frame.
    bool PaceChange(const QRect *cells);
    void RowsChanged() { PaceChange(nullptr); }
    void ReleaseRepaint();
    // What the column's title needs: a translated title is often longer than the width the
    // code gives in pixels.
    int TitleWidth(int column) const;

    CReportModel *m_model = nullptr;
    QLineEdit *m_editor = nullptr;
    BOOL m_gridLines = FALSE;
    CRepaintPacer m_pacer;
    QElapsedTimer m_clock;
    QTimer *m_release = nullptr;
};
