#pragma once

#include "client/admin/ui/AdminDialogBase.h"

#include "common/ui/ReportCtrl.h"

#include <algorithm>

// An administration dialog around one report list: the list side of its view (View derives
// from IAdminListView) over a CReportCtrl that the dialog makes in its constructor.
template<class View>
class CAdminListDialog : public CAdminDialogBase, public View
{
public:
    explicit CAdminListDialog(QWidget *parent)
        : CAdminDialogBase(parent)
    {}

    CReportCtrl *List() const { return m_list; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void InsertRow(const QStringList &cells, uint32_t taskId) override
    {
        m_list->SetItemData(m_list->InsertItem(0, cells), taskId);
    }
    void RemoveRow(int row) override { m_list->DeleteItem(row); }
    void RemoveAllRows() override { m_list->DeleteAllItems(); }
    int RowCount() const override { return m_list->GetItemCount(); }
    QString RowText(int row, int column) const override { return m_list->GetItemText(row, column); }
    uint32_t RowTaskId(int row) const override { return uint32_t(m_list->GetItemData(row)); }
    QList<int> SelectedRows() const override
    {
        QVector<int> rows;
        m_list->GetSelectedItems(&rows, nullptr);
        QList<int> sorted(rows.begin(), rows.end());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

protected:
    // The list with its number (object name) and header text.
    CReportCtrl *MakeList(int id, const QString &header)
    {
        m_list = new CReportCtrl(this);
        m_list->setObjectName(QString::number(id));
        m_list->SetColumnHeader(header);
        return m_list;
    }

private:
    CReportCtrl *m_list = nullptr;
};
