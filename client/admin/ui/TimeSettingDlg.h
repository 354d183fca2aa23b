/*
 * Declares a dialog that is both the window and the view through which its CTimeSetting reaches
 * the controls. It owns the logic and the command connection. Timer ticks enter through
 * OnTimerTick, picker focus through eventFilter and closing through done(), and each is handed on
 * to the logic.
 */
#pragma once

#include "client/admin/TimeSetting.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QTimeEdit;

// "Server Datetime Settings": the server's clock, refreshed every second until the user
// starts to edit it, and the caller-id (FSK) clock options.
class CTimeSettingDlg : public CAdminDialogBase, public ITimeSettingView
{
public:
    // Takes over the connection; null makes a CCmdConnection instead.
    explicit CTimeSettingDlg(QWidget *parent = nullptr,
                             std::unique_ptr<ICommandConnection> connection = nullptr,
                             AdminTimings timings = AdminTimings(),
                             CTimeZoneList zones = CTimeZoneList::System());
    ~CTimeSettingDlg() override;

    CTimeSetting &Logic() { return *m_logic; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void SetDateTime(const QDate &date, const QTime &time) override;
    QDate GetDate() const override;
    QTime GetTime() const override;
    void SetAutoRefresh(bool on) override;
    bool GetAutoRefresh() const override;
    void SetFskSync(bool on) override;
    bool GetFskSync() const override;
    void FillZones(const std::vector<TimeZoneItem> &zones) override;
    void SelectZone(int index) override;
    int SelectedZone() const override;

    void done(int result) override;

protected:
    void OnTimerTick(UINT_PTR id) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Keep this before m_logic: members are destroyed in reverse order, so the logic, which was
    // given a reference to the connection, goes first.
    std::unique_ptr<ICommandConnection> m_connection;
    std::unique_ptr<CTimeSetting> m_logic;
    // The dialog is the Qt parent of these widgets and deletes them; the pointers own nothing.
    QDateEdit *m_date = nullptr;
    QTimeEdit *m_time = nullptr;
    QCheckBox *m_autoRefresh = nullptr;
    QCheckBox *m_fskSync = nullptr;
    QComboBox *m_zone = nullptr;
};
