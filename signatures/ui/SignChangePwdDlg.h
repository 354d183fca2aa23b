#pragma once

#include "signatures/VessikExport.h"

#include <QDialog>
#include <QString>

class QLineEdit;

// "Change password": the new password twice. On IDOK the owner reads m_strNewPassword.
class VESSIK_EXPORT CSignChangePwdDlg : public QDialog
{
public:
    explicit CSignChangePwdDlg(QWidget *parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();
    // The OK button: both fields filled and equal close the dialog; otherwise a message, and
    // for an empty field the focus on the first empty one.
    void OnOK();

    QString m_strNewPassword;
    QString m_strConfirmPassword;

private:
    QLineEdit *m_new;
    QLineEdit *m_confirm;
};
