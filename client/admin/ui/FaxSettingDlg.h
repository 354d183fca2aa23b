/*
 * Declares a dialog that serves as the view of a CFaxSetting object, which it owns together with
 * the command connection the object works on. The caller constructs it, calls Load and shows it
 * only if that returns true.
 */
#pragma once

#include "client/admin/FaxSetting.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabBar;

// "Fax Settings": the settings of each of the server's fax lines, one tab per line above one
// set of controls. It loads line 1 before it shows (Load) and does not open without it.
class CFaxSettingDlg : public CAdminDialogBase, public IFaxSettingView
{
public:
    // A null connection makes the dialog create its own CCmdConnection; one that is passed in
    // becomes the dialog's property.
    explicit CFaxSettingDlg(QWidget *parent = nullptr,
                            std::unique_ptr<ICommandConnection> connection = nullptr,
                            AdminTimings timings = AdminTimings());
    ~CFaxSettingDlg() override;

    // Returns the logic's result on the first call and true on later calls, which load nothing.
    bool Load();
    CFaxSetting &Logic() { return *m_logic; }
    QTabBar *Tabs() const { return m_tabs; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void SetFields(const FaxLineFields &fields) override;
    FaxLineFields GetFields() const override;
    void SetSpeedLists(const QStringList &send, const QStringList &recv) override;
    void SetTabs(const QStringList &titles) override;
    void ShowPriority(bool show) override;

    void done(int result) override;

private:
    QLineEdit *Edit(int id, int maxLength);
    QCheckBox *Check(int id, const QString &text);

    // Must stay declared before m_logic: members are destroyed in reverse order, and the logic is
    // built on this connection.
    std::unique_ptr<ICommandConnection> m_connection;
    std::unique_ptr<CFaxSetting> m_logic;
    bool m_loaded = false;
    // True only while SetTabs rebuilds the tab bar; tab changes in that time are not passed to the
    // logic.
    bool m_filling = false;
    // This and the widgets below are children of the dialog, so Qt deletes them after m_logic has
    // gone.
    QTabBar *m_tabs = nullptr;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_faxNumber = nullptr;
    QLineEdit *m_csid = nullptr;
    QLineEdit *m_tagFormat = nullptr;
    QComboBox *m_sendSpeed = nullptr;
    QComboBox *m_recvSpeed = nullptr;
    QCheckBox *m_ecmSend = nullptr;
    QCheckBox *m_ecmRecv = nullptr;
    QLineEdit *m_rings = nullptr;
    QLineEdit *m_ipPrefix = nullptr;
    QLineEdit *m_outPrefix = nullptr;
    QLineEdit *m_inPrefix = nullptr;
    QLineEdit *m_localCode = nullptr;
    QComboBox *m_callTransfer = nullptr;
    QComboBox *m_priority = nullptr;
    QLabel *m_priorityLabel = nullptr;
    QLabel *m_priorityNote = nullptr;
    QCheckBox *m_disableSend = nullptr;
    QCheckBox *m_autoRecv = nullptr;
    QCheckBox *m_mustDiv = nullptr;
    QCheckBox *m_divErrRecv = nullptr;
    QCheckBox *m_disBeep = nullptr;
    QCheckBox *m_rstLine = nullptr;
    QCheckBox *m_disSendVoice = nullptr;
    QCheckBox *m_disWelcome = nullptr;
};
