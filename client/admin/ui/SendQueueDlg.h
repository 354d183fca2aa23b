/*
 * Declares the dialog as both a window and the view its CSendQueue logic draws on, so the logic
 * handles rows and task ids without touching the widgets.
 */
#pragma once

#include "client/admin/SendQueue.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class CReportCtrl;

// "Orvane Fax Sending Task Queue": the faxes waiting on every connected server, which can be
// stopped or looked at.
class CSendQueueDlg : public CAdminDialogBase, public ISendQueueView
{
public:
    CSendQueueDlg(QWidget *parent,
                  SendQueueServices services,
                  AdminTimings timings = AdminTimings());
    ~CSendQueueDlg() override;

    // Has to be called after construction, as the constructor does not start the logic.
    void Start();
    CSendQueue &Logic() { return *m_logic; }
    CReportCtrl *List() const { return m_list; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void InsertRow(const QStringList &cells, uint32_t taskId) override;
    void RemoveRow(int row) override;
    void RemoveAllRows() override;
    int RowCount() const override;
    QString RowText(int row, int column) const override;
    uint32_t RowTaskId(int row) const override;
    QList<int> SelectedRows() const override;
    void SelectAllRows() override;

    void done(int result) override;

protected:
    bool OnPosted(MSG &msg) override;

private:
    std::unique_ptr<CSendQueue> m_logic;
    // Owned by the dialog as a Qt child, so it is not deleted by hand.
    CReportCtrl *m_list = nullptr;
    // True once done has ended the logic; the destructor then skips that step.
    bool m_destroyed = false;
};
