#pragma once

#include "client/session/ClientSocket.h"
#include "client/session/LoginHistory.h"
#include "platform/messages/MessageWindow.h"

#include <QDialog>
#include <QPixmap>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

// The interactive login (dialog 1011). It runs modally before the main window exists, connects
// its own socket to the login port (3001 plus the port offset), answers the server's greeting
// itself and ends with IDOK once the server accepted the account, or, offline, once the
// remembered password matched. It remembers servers and logins in "login.dat" in the program
// folder and may log in automatically.
//
// Controls keep their numbers as object names: server 1029, user 1030, password 1031, remember
// 1025, offline 1026, automatic 1192, Login 1027, clear servers 1068, clear users 1069, find 1210.
class CLoginDlg : public QDialog, public CMessageWindow
{
    Q_OBJECT
public:
    explicit CLoginDlg(const QString &programFolder, QWidget *parent = nullptr);
    ~CLoginDlg() override;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();

    // Cleared by the start-up when the client was started with "restart": no automatic login.
    bool m_bFirstShow = true;

    // What the login yields.
    QString m_strUserName;
    QString m_strPassword; // the stored form (128 hexadecimal digits)
    QString m_strServerAddr;
    int m_nPermission = 0;
    QString m_strExtNum;
    bool m_bOfflineLogin = false;
    DWORD m_dwServerId = 0;
    QString m_strServerVersion;
    QStringList m_listBoundServers;

    // Test hooks: the LAN search and the remote-address query for "ORV://" addresses.
    std::function<QString(const QString &)> m_findServerById;
    std::function<QString(const QString &)> m_queryRemoteIP;
    // The limit of the wait for the server (timer 8888).
    int m_nServerTimeoutMs = 5000;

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
    LRESULT WindowProc(MSG &msg) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void OnReceive();
    void OnServerTimeout();
    void EnableControls(bool enable);
    void SaveLoginHistory();
    void ShowBox(UINT id, UINT icon);
    void StartLogin(const QString &host, int offset);
    void FindLocal();
    void FindRemote();

    QString m_programFolder;
    CLoginHistory m_history;
    CClientSocket m_socket;
    QPixmap m_logo;
    QTimer *m_serverTimer = nullptr;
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
};
