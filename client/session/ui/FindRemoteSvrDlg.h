#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;

// The find-remote-server dialog (189): the user types a server identifier (edit 1145, at most
// 8 characters) and Find (1150) asks the update server for the server's address; the result
// shows in 1172. OK leaves the identifier and the address found for the caller.
class CFindRemoteSvrDlg : public QDialog
{
    Q_OBJECT
public:
    using Query = std::function<QString(const QString &identifier)>;

    // query defaults to QueryRemoteIP.
    explicit CFindRemoteSvrDlg(QWidget *parent = nullptr, Query query = {});

    QString m_strSvrId;
    QString m_strSvrAddr;

    void OnFind();
    void accept() override;

private:
    Query m_query;
    QLineEdit *m_id = nullptr;
    QLabel *m_result = nullptr;
};
