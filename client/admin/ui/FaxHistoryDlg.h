#pragma once

#include "client/admin/FaxHistory.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class CReportCtrl;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

// "Fax History": the server's record of sent and received faxes by account and dates, with
// export, viewing and permanent deletion.
class CFaxHistoryDlg : public CAdminDialogBase, public IFaxHistoryView
{
public:
    CFaxHistoryDlg(QWidget *parent,
                   FaxHistoryServices services,
                   std::unique_ptr<ICommandConnection> member = nullptr,
                   AdminTimings timings = AdminTimings());
    ~CFaxHistoryDlg() override;

    // Asks for the account list; false when that cannot even start (the dialog does not open).
    bool Start();
    CFaxHistory &Logic() { return *m_logic; }
    CReportCtrl *List() const { return m_list; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void SetUsers(const QStringList &entries) override;
    FaxHistoryQuery GetQuery() const override;
    void InsertRow(const QStringList &cells, uint32_t taskId) override;
    void RemoveRow(int row) override;
    void RemoveAllRows() override;
    int RowCount() const override;
    QString RowText(int row, int column) const override;
    uint32_t RowTaskId(int row) const override;
    QList<int> SelectedRows() const override;
    QString AskExportPath(const QString &suggestedName) override;
    bool ExportRows(const QString &path) override;

    void done(int result) override;

protected:
    bool OnPosted(MSG &msg) override;

private:
    std::unique_ptr<ICommandConnection> m_member;
    std::unique_ptr<CFaxHistory> m_logic;
    QComboBox *m_user = nullptr;
    QDateEdit *m_begin = nullptr;
    QDateEdit *m_end = nullptr;
    QCheckBox *m_send = nullptr;
    QCheckBox *m_receive = nullptr;
    QLineEdit *m_number = nullptr;
    CReportCtrl *m_list = nullptr;
    bool m_destroyed = false;
};

// Selected rows of a report list, top first.
QList<int> SelectedReportRows(const CReportCtrl *list);
