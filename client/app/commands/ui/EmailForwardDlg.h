#pragma once

#include "client/app/commands/EmailForwardOptions.h"

#include <QDialog>

#include <vector>

class ICommandWaiter;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// "Fax forward to Email Options": when the server forwards the account's received faxes by
// e-mail, to which address, and through which SMTP server. The options are read shortly after
// the dialog shows (from the main server) and OK writes them to every server of the account;
// the dialog closes only when every server confirmed.
class CEmailForwardDlg : public QDialog
{
    Q_OBJECT
public:
    // `servers`: the main server first, then the bound ones.
    CEmailForwardDlg(ICommandWaiter &waiter,
                     const QString &userName,
                     std::vector<QString> servers,
                     QWidget *parent = nullptr);

    // Reads the options now (the dialog does it 50 ms after it opened).
    void Load();
    bool IsLoaded() const { return m_loaded; }
    const CEmailForwardOptions &Options() const { return m_options; }

    // A control by its old number (1047 forwarding, 1048/1049 the SMTP choice, 1056-1061 the
    // edits, 1200 security, 1062 the wait text), for tests.
    QWidget *Control(int id) const;

    void accept() override;

private:
    void ShowOptions();
    void ReadFields();
    void UpdateEnabling();
    void Error(const QString &text);

    ICommandWaiter &m_waiter;
    QString m_userName;
    std::vector<QString> m_servers;
    CEmailForwardOptions m_options;
    bool m_loaded = false;

    QComboBox *m_forwarding;
    QRadioButton *m_publicSmtp;
    QRadioButton *m_ownSmtp;
    QLineEdit *m_from;
    QLineEdit *m_to;
    QLineEdit *m_server;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLineEdit *m_port;
    QComboBox *m_security;
    QLabel *m_wait;
};
