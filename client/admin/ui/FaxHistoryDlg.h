#pragma once

#include "client/admin/FaxHistory.h"
#include "client/admin/ui/AdminListDialog.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

// "Fax History": the server's record of sent and received faxes by account and dates, with
// export, viewing and permanent deletion.
class CFaxHistoryDlg : public CAdminListDialog<IFaxHistoryView>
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

    void SetUsers(const QStringList &entries) override;
    FaxHistoryQuery GetQuery() const override;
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
    bool m_destroyed = false;
};
