#pragma once

#include "client/session/LoginController.h"
#include "client/session/LoginView.h"

#include <QDialog>
#include <QPixmap>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The interactive login (dialog 1011). It runs modally before the main window exists and ends
// with IDOK once the server accepted the account, or, offline, once the remembered password
// matched. The exchange itself is CLoginController's; the dialog shows its fields, forwards the
// buttons and may log in automatically.
//
// Controls keep their numbers as object names: server 1029, user 1030, password 1031, remember
// 1025, offline 1026, automatic 1192, Login 1027, clear servers 1068, clear users 1069, find 1210.
class CLoginDlg : public QDialog, private ILoginView
{
    Q_OBJECT
public:
    // The login history lies in programFolder, the dialog's picture in installFolder.
    CLoginDlg(const QString &programFolder,
              const QString &installFolder,
              QWidget *parent = nullptr,
              std::shared_ptr<CServerLookup> lookup = std::make_shared<CServerLookup>());
    ~CLoginDlg() override;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();

    // The banner at the top of "res/orvane_login.png", in pixels: the dialog keeps its
    // controls below it. The picture is drawn over the whole dialog and made at its size.
    static constexpr int LogoBannerHeight = 64;

    // Cleared by the start-up when the client was started with "restart": no automatic login.
    bool m_bFirstShow = true;

    // What the login yields, taken from the controller when it ends.
    QString m_strUserName;
    QString m_strPassword; // the stored form (128 hexadecimal digits)
    QString m_strServerAddr;
    int m_nPermission = 0;
    QString m_strExtNum;
    bool m_bOfflineLogin = false;
    DWORD m_dwServerId = 0;
    QString m_strServerVersion;
    QStringList m_listBoundServers;

    CLoginController &Controller() { return *m_controller; }

    void OnOK();
    // Brings the dialog to the front and chooses the focus (the message posted at start).
    void OnStart();
    // Fills in the saved login of the user chosen in the list.
    void OnUserSelected();
    void OnClearServers();
    void OnClearUsers();
    void OnAutoLoginChanged(bool checked);
    void OnRememberChanged(bool checked);

    static QString HistoryFile(const QString &programFolder);
    static QString SettingsKey();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // ILoginView
    Form GetForm() const override;
    void ShowMessage(UINT id, UINT icon) override;
    void EnableControls(bool enable) override;
    void FocusServer() override;
    void SelectPassword() override;
    void LoginDone() override;

    void ShowSavedLogin(const CLoginInfo &info);
    void FindLocal();
    void FindRemote();

    QString m_programFolder;
    QString m_installFolder;
    QPixmap m_logo;
    bool m_started = false;

    QComboBox *m_server = nullptr;
    QComboBox *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_remember = nullptr;
    QCheckBox *m_offline = nullptr;
    QCheckBox *m_auto = nullptr;
    QPushButton *m_login = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_clearServers = nullptr;
    QPushButton *m_clearUsers = nullptr;
    QPushButton *m_find = nullptr;
    // Declared last, so it goes first: it calls back into the widgets until it is gone.
    std::unique_ptr<CLoginController> m_controller;
};
